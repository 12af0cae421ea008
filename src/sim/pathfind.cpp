// pathfind.cpp -- the path finder.
#include "sim/pathfind.h"

NodeStack *Stack = nullptr;
PathNode *open_head = nullptr;
PathNode *closed_head = nullptr;
bool show_path = false;
int path_step_limit = 0;

int start_path_finder() { return 0; }
void stop_path_finder() {}
PathNode *path_find(int, int, int, int) { return nullptr; }
void free_node_list(PathNode *) {}
