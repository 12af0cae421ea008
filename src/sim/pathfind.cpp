// pathfind.cpp -- the path finder.
//
// Rules of the search (its results are relied on; keep them):
// - Callers search from the destination to the unit: the node returned stands
//   on the goal (the unit's cell) and its parent links lead to the start.
// - The open list is sorted by f ascending; a new node goes in front of the
//   first node whose f is greater or equal, so among equal f the newest is
//   expanded first. A node reached again while open is updated in place and
//   keeps its position (the list is not re-sorted).
// - The closed list has the newest first. A closed node reached more cheaply
//   is updated and the improvement is pushed down its children through Stack.
// - Neighbours are offered north-west first, clockwise; a cell is entered
//   only when it is inside the grid and free (cell_is_free), so a goal cell
//   that is not free is never reached.
// - The search gives up when 200 ms of game time have passed, measured after
//   each iteration (also after the one that reached the goal) on clock_now,
//   which counts the timer's milliseconds not yet taken by this pass. The
//   verdict comes through search_time_up, so a recording keeps it and a
//   replay gives it back at the same step.
// - With show_path on, every call expands one node more than the previous
//   one, marks that node's tile 2, puts the craft there and gives up.
// The search itself runs on the cell indexes of pathfast.cpp, which keep
// every one of these rules; this file owns the lists' memory and the entry.
#include "sim/pathfind.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "sim/pathfast.h"
#include "world/grid.h"

enum { NODE_BYTES = 68, STACK_CELL_BYTES = 8, STACK_HEAD_BYTES = 8 };

NodeStack *Stack = nullptr;
PathNode *open_head = nullptr;
PathNode *closed_head = nullptr;
bool show_path = false;
int path_step_limit = 0;

int start_path_finder()
{
    if (Stack)
        return 0;
    Stack = new NodeStack{};
    alloc_tally += STACK_HEAD_BYTES;
    return 0;
}

static PathNode *pop_node()
{
    StackCell *c = Stack->top;
    if (!c)
        return nullptr;
    PathNode *n = c->node;
    Stack->top = c->next;
    delete c;
    alloc_tally -= STACK_CELL_BYTES;
    return n;
}

static void release_spares();

void stop_path_finder()
{
    if (!Stack)
        return;
    while (Stack->top)
        pop_node();
    delete Stack;
    alloc_tally -= STACK_HEAD_BYTES;
    Stack = nullptr;
    release_spares();
}

// Released nodes wait here for the next search instead of going back to the
// heap; a search takes and gives back hundreds of them. They are kept as an
// array of addresses rather than linked through the nodes, so that taking
// one never waits for a node's memory to be read. A plain array: it outlives
// every destructor run at exit, so the nodes stay reachable until then.
enum { SPARE_MAX = 1 << 16 };
static PathNode *spare_nodes[SPARE_MAX];
static int spare_count = 0;

// Field by field: a copy of a cleared record compiles to a string store,
// whose start-up costs more than the few stores it replaces.
static void clear_node(PathNode *n)
{
    n->f = n->h = n->g = 0;
    n->x = n->y = n->cell = 0;
    n->parent = nullptr;
    for (PathNode *&k : n->children)
        k = nullptr;
    n->next = nullptr;
}

PathNode *path_node_new()
{
    alloc_tally += NODE_BYTES;
    if (!spare_count)
        return new PathNode{};
    PathNode *n = spare_nodes[--spare_count];
    clear_node(n);
    return n;
}

static void release_spares()
{
    while (spare_count)
        delete spare_nodes[--spare_count];
}

int free_node_list(PathNode *head)
{
    int n = 0;
    while (head) {
        PathNode *next = head->next;
        if (spare_count < SPARE_MAX)
            spare_nodes[spare_count++] = head;
        else
            delete head;
        alloc_tally -= NODE_BYTES;
        n++;
        head = next;
    }
    return n;
}

// Start on the goal first (the search returns the start node at once), then,
// outside the step-by-step mode, a goal in no region the start can enter:
// the search would flood all it reaches and find nothing.
PathNode *path_find(int sx, int sy, int gx, int gy)
{
    if (show_path || cell_index(sx, sy) == cell_index(gx, gy))
        return path_find_indexed(sx, sy, gx, gy);
    if (path_goal_unreachable(sx, sy, gx, gy)) {
        path_step_limit = 0;
        open_head = closed_head = nullptr;
        return nullptr;
    }
    return path_find_indexed(sx, sy, gx, gy);
}
