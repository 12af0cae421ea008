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
// - The search gives up when 200 ms of game_time have passed, measured after
//   each iteration (also after the one that reached the goal).
// - With show_path on, every call expands one node more than the previous
//   one, marks that node's tile 2, puts the craft there and gives up.
#include "sim/pathfind.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "sim/craft.h"
#include "world/grid.h"

enum { NODE_BYTES = 68, STACK_CELL_BYTES = 8, STACK_HEAD_BYTES = 8, SEARCH_BUDGET_MS = 200 };

NodeStack *Stack = nullptr;
PathNode *open_head = nullptr;
PathNode *closed_head = nullptr;
bool show_path = false;
int path_step_limit = 0;

// neighbour offsets: north-west first, clockwise
static const int step_x[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
static const int step_y[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

int start_path_finder()
{
    if (Stack)
        return 0;
    Stack = new NodeStack{};
    alloc_tally += STACK_HEAD_BYTES;
    return 0;
}

static void push_node(PathNode *n)
{
    if (!Stack)
        start_path_finder();
    StackCell *c = new StackCell{n, Stack->top};
    alloc_tally += STACK_CELL_BYTES;
    Stack->top = c;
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

void stop_path_finder()
{
    if (!Stack)
        return;
    while (Stack->top)
        pop_node();
    delete Stack;
    alloc_tally -= STACK_HEAD_BYTES;
    Stack = nullptr;
}

static PathNode *new_node()
{
    alloc_tally += NODE_BYTES;
    return new PathNode{};
}

int free_node_list(PathNode *head)
{
    int n = 0;
    while (head) {
        PathNode *next = head->next;
        delete head;
        alloc_tally -= NODE_BYTES;
        n++;
        head = next;
    }
    return n;
}

static void release_search()
{
    free_node_list(open_head);
    free_node_list(closed_head);
    open_head = closed_head = nullptr;
}

static void add_child(PathNode *parent, PathNode *child)
{
    for (int i = 0; i < 8; i++)
        if (!parent->children[i]) {
            parent->children[i] = child;
            return;
        }
}

static PathNode *find_in_list(PathNode *head, int cell)
{
    for (PathNode *n = head->next; n; n = n->next)
        if (n->cell == cell)
            return n;
    return nullptr;
}

// Children of n that n now reaches more cheaply take n as parent; so on down.
static void improve_children(PathNode *n)
{
    for (int i = 0; i < 8 && n->children[i]; i++) {
        PathNode *k = n->children[i];
        if (n->g + 1 < k->g) {
            k->g = n->g + 1;
            k->f = k->h + k->g;
            k->parent = n;
            push_node(k);
        }
    }
}

static void propagate(PathNode *n)
{
    improve_children(n);
    while (PathNode *f = pop_node())
        improve_children(f);
}

static void insert_open(PathNode *n)
{
    PathNode *p = open_head;
    while (p->next && p->next->f < n->f)
        p = p->next;
    n->next = p->next;
    p->next = n;
}

static void offer(PathNode *best, int x, int y, int gx, int gy)
{
    int g = best->g + 1;
    int c = cell_index(x, y);
    if (PathNode *old = find_in_list(open_head, c)) {
        add_child(best, old);
        if (g < old->g) {
            old->parent = best;
            old->g = g;
            old->f = g + old->h;
        }
        return;
    }
    if (PathNode *old = find_in_list(closed_head, c)) {
        add_child(best, old);
        if (g < old->g) {
            old->parent = best;
            old->g = g;
            old->f = g + old->h;
            propagate(old);
        }
        return;
    }
    PathNode *n = new_node();
    n->parent = best;
    n->g = g;
    n->h = (x - gx) * (x - gx) + (y - gy) * (y - gy);
    n->f = g + n->h;
    n->x = x;
    n->y = y;
    n->cell = c;
    insert_open(n);
    add_child(best, n);
}

static void expand(PathNode *best, int gx, int gy)
{
    for (int i = 0; i < 8; i++) {
        int x = best->x + step_x[i], y = best->y + step_y[i];
        if (cell_inside(x, y) && cell_is_free(x, y))
            offer(best, x, y, gx, gy);
    }
}

// show_path: the node this call stops at is marked and the craft put on it.
static void mark_step(PathNode *best)
{
    path_step_limit++;
    if (map)
        map[best->cell] = 2;
    player.tile_x = best->x;
    player.tile_y = best->y;
}

PathNode *path_find(int sx, int sy, int gx, int gy)
{
    int goal = cell_index(gx, gy);
    open_head = new_node();
    closed_head = new_node();
    PathNode *start = new_node();
    start->h = (sx - gx) * (sx - gx) + (sy - gy) * (sy - gy);
    start->f = start->h;
    start->x = sx;
    start->y = sy;
    start->cell = cell_index(sx, sy);
    open_head->next = start;

    uint32_t t0 = game_time;
    int loops = 0;
    PathNode *best = nullptr;
    do {
        best = open_head->next;
        if (!best)
            break;
        open_head->next = best->next;
        best->next = closed_head->next;
        closed_head->next = best;
        if (best->cell == goal)
            break;
        expand(best, gx, gy);
        if (show_path && ++loops > path_step_limit) {
            mark_step(best);
            release_search();
            return nullptr;
        }
    } while (game_time - t0 < SEARCH_BUDGET_MS);

    path_step_limit = 0;
    int elapsed = (int)(game_time - t0);
    if (show_path)
        msg_printf(MSG_INFO, "Pathfind (%d,%d) -> (%d,%d) took %d loops, %dms", sx, sy, gx, gy, loops, elapsed);
    if (!best) {
        if (show_path)
            msg_printf(MSG_INFO, "BestNode == NULL!");
        release_search();
        return nullptr;
    }
    if (elapsed >= SEARCH_BUDGET_MS) {
        if (show_path)
            msg_printf(MSG_INFO, "Gave up on pathfinding after %d loops, %dms!", loops, elapsed);
        release_search();
        return nullptr;
    }
    return best;
}
