// path_linear.h -- the path finder as first written, with linear lists
// scanned from the head: the reference the fast one is tested and measured
// against. Kept out of the game.
#pragma once

struct PathNode;

extern PathNode *ref_open, *ref_closed;     // the lists of the last reference search

PathNode *ref_path_find(int sx, int sy, int gx, int gy);   // the node on the goal, or null (no time budget)
void ref_free(PathNode *head);              // releases a list and its head
