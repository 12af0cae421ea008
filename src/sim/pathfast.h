// pathfast.h -- indexes that make the path finder fast without changing its answers.
#pragma once
#include <cstdint>

struct PathNode;

// Which cells belong to the search in progress: a node per cell, whether it is
// open or closed, and for open nodes their place in the ordered open list.
// Stamped with a search number, so a new search clears nothing.
void path_index_begin();                    // a new search: every cell forgotten
PathNode *path_index_open(int cell);        // the open node on the cell, or null
PathNode *path_index_closed(int cell);      // the closed node on the cell, or null

// The open list, kept in the order the game defines (sorted by f at the time
// of insertion, newest first among equals, a re-parented node keeping its
// place), with "the first node whose f is greater than or equal" found by
// skipping blocks of positions whose f all lie below it.
void open_insert(PathNode *n);              // before the first node whose f >= n->f
PathNode *open_pop_first();                 // removes and returns the first node, or null
void open_f_lowered(PathNode *n);           // n's f changed in place; its place stays
void open_link(PathNode *head);             // writes the list order into head->next ... (the list as the caller keeps it)
void close_node(PathNode *n);               // marks n closed on its cell

// The regions of regions.h answer "no path" at once.
bool path_goal_unreachable(int sx, int sy, int gx, int gy);  // true when the goal is not of search_terrain or no neighbour of the start shares its region (goals off the map: false)

// The 200 ms budget is the one thing a search reads from outside: it goes
// through a seam, so a recording keeps the verdicts and a replay gives them back.
extern uint32_t path_searches;                                  // searches begun since start: a recording names a search by it
extern bool (*search_time_up)(uint32_t started, uint32_t step); // the budget of the search begun at clock_now `started` is spent after `step` steps
bool plain_time_up(uint32_t started, uint32_t step);            // 200 ms of clock_now have passed since started

PathNode *path_node_new();                  // a cleared node, counted in alloc_tally (free_node_list gives it back)
PathNode *path_find_indexed(int sx, int sy, int gx, int gy);   // path_find's search on the indexes above
