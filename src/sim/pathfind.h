// pathfind.h -- the A* path finder over the map cells.
#pragma once
#include <cstdint>

struct PathNode {
    int32_t f, h, g;        // g + h; squared distance to the goal; steps from the start
    int32_t x, y;           // cell
    int32_t cell;           // cell_index of it
    PathNode *parent;       // the node it was reached from
    PathNode *children[8];  // successors in generation order; null ends the list
    PathNode *next;         // link in the open or closed list
};

struct StackCell { PathNode *node; StackCell *next; };
struct NodeStack { StackCell *top; };

extern NodeStack *Stack;            // the work stack of the improvement propagation
extern PathNode *open_head;         // open list head of the latest search
extern PathNode *closed_head;       // closed list head of the latest search
extern bool show_path;              // step-by-step debug mode
extern int path_step_limit;         // nodes the step-by-step mode expands this call

int  start_path_finder();           // allocates Stack; 0 on success
void stop_path_finder();            // frees Stack
PathNode *path_find(int sx, int sy, int gx, int gy);    // the node on the goal, or null; on success the caller owns open_head and closed_head
int  free_node_list(PathNode *head);    // releases a list and its head; the nodes released
