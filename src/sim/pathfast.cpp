// pathfast.cpp -- cell indexes, the ordered open list and the region check
// for the path finder.
//
// The open list's order is the game's: a new node goes in front of the first
// node whose *current* f is greater than or equal to its own, and a node whose
// f is lowered in place (re-parented while open) keeps its place. The list is
// therefore not always sorted, so it is held in a treap ordered by list
// position whose every subtree knows its largest f: the first position with
// f >= v is found by walking down, never scanning. Priorities come from a
// generator of our own, so searching never moves the game's rand().
#include "sim/pathfast.h"
#include <cstdlib>
#include <vector>
#include "sim/pathfind.h"
#include "sim/regions.h"
#include "world/grid.h"

namespace {

struct TreapNode {
    int left, right, up;    // children and parent; -1 none
    uint32_t prio;          // heap priority
    int32_t f, max_f;       // the node's f and the largest f below it
    PathNode *node;
};


std::vector<TreapNode> tree;
int root = -1;
int first = -1;             // the slot at the first position
int open_count = 0;
uint32_t prio_seed = 2463534242u;

// What the search in progress has on a cell, in one record so that a lookup
// touches one cache line.
struct CellEntry {
    uint32_t stamp;         // search number that last touched the cell
    int32_t slot;           // treap slot of an open node; SLOT_CLOSED, SLOT_NONE
    PathNode *node;
};
enum { SLOT_CLOSED = -1, SLOT_NONE = -2 };

std::vector<CellEntry> cells;
uint32_t search_number = 0;

uint32_t next_prio()
{
    prio_seed ^= prio_seed << 13;
    prio_seed ^= prio_seed >> 17;
    prio_seed ^= prio_seed << 5;
    return prio_seed;
}

int32_t max_of(int t) { return t < 0 ? INT32_MIN : tree[t].max_f; }

void pull(int t)
{
    int32_t m = tree[t].f;
    if (max_of(tree[t].left) > m)
        m = max_of(tree[t].left);
    if (max_of(tree[t].right) > m)
        m = max_of(tree[t].right);
    tree[t].max_f = m;
}

void set_left(int t, int c)
{
    tree[t].left = c;
    if (c >= 0)
        tree[c].up = t;
}

void set_right(int t, int c)
{
    tree[t].right = c;
    if (c >= 0)
        tree[c].up = t;
}

void replace_child(int parent, int old_child, int new_child)
{
    if (parent < 0) {
        root = new_child;
        if (new_child >= 0)
            tree[new_child].up = -1;
    } else if (tree[parent].left == old_child) {
        set_left(parent, new_child);
    } else {
        set_right(parent, new_child);
    }
}

// x takes its parent's place; the parent becomes x's child on the other side
void rotate_up(int x)
{
    int p = tree[x].up, g = tree[p].up;
    if (tree[p].left == x) {
        set_left(p, tree[x].right);
        set_right(x, p);
    } else {
        set_right(p, tree[x].left);
        set_left(x, p);
    }
    replace_child(g, p, x);
    pull(p);
    pull(x);
}

// the first position of t's subtree
int first_of(int t)
{
    while (tree[t].left >= 0)
        t = tree[t].left;
    return t;
}

// the last position of t's subtree
int last_of(int t)
{
    while (tree[t].right >= 0)
        t = tree[t].right;
    return t;
}

// Links slot t in just before position at.
void link_before(int t, int at)
{
    if (tree[at].left < 0)
        set_left(at, t);
    else
        set_right(last_of(tree[at].left), t);
}

// Links slot t in before the first position of subtree at whose f >= v;
// the subtree holds one.
void link_in_subtree(int t, int at, int32_t v)
{
    for (;;) {
        int left = tree[at].left;
        if (max_of(left) >= v) {
            at = left;
            continue;
        }
        if (tree[at].f >= v) {
            link_before(t, at);
            return;
        }
        at = tree[at].right;
    }
}

// Puts slot t just before the first position whose f >= v (at the end when
// none is), then restores the heap order of the priorities. New nodes mostly
// go near the front, so the walk starts at the first position and climbs
// the left spine (a finger search) instead of coming down from the root.
void insert_before_ge(int t, int32_t v)
{
    if (root < 0) {
        root = first = t;
        return;
    }
    for (int a = first;;) {
        if (tree[a].f >= v) {
            link_before(t, a);
            if (a == first)
                first = t;
            break;
        }
        int right = tree[a].right;
        if (max_of(right) >= v) {
            link_in_subtree(t, right, v);
            break;
        }
        if (tree[a].up < 0) {
            set_right(last_of(a), t);   // after everything
            break;
        }
        a = tree[a].up;                 // a was its left child: the next position
    }
    for (int u = tree[t].up; u >= 0 && tree[u].max_f < v; u = tree[u].up)
        tree[u].max_f = v;
    while (tree[t].up >= 0 && tree[t].prio > tree[tree[t].up].prio)
        rotate_up(t);
}

// the largest f below each ancestor, from t up, until one stays as it was
void pull_up(int t)
{
    for (; t >= 0; t = tree[t].up) {
        int32_t old = tree[t].max_f;
        pull(t);
        if (tree[t].max_f == old)
            return;
    }
}

bool stamped(int cell) { return cells[cell].stamp == search_number; }

} // namespace

void path_index_begin()
{
    size_t n = static_cast<size_t>(map_width) * map_height;
    if (cells.size() != n)
        cells.assign(n, CellEntry{0, SLOT_NONE, nullptr});
    if (++search_number == 0) {     // the stamps wrapped: forget them all
        cells.assign(n, CellEntry{0, SLOT_NONE, nullptr});
        search_number = 1;
    }
    tree.clear();
    root = first = -1;
    open_count = 0;
}

PathNode *path_index_open(int cell)
{
    return stamped(cell) && cells[cell].slot >= 0 ? cells[cell].node : nullptr;
}

PathNode *path_index_closed(int cell)
{
    return stamped(cell) && cells[cell].slot == SLOT_CLOSED ? cells[cell].node : nullptr;
}

void open_insert(PathNode *n)
{
    int t = static_cast<int>(tree.size());
    tree.push_back(TreapNode{-1, -1, -1, next_prio(), n->f, n->f, n});
    insert_before_ge(t, n->f);
    cells[n->cell] = CellEntry{search_number, t, n};
    open_count++;
}

PathNode *open_pop_first()
{
    if (root < 0)
        return nullptr;
    int t = first, parent = tree[t].up, right = tree[t].right;
    replace_child(parent, t, right);
    first = right >= 0 ? first_of(right) : parent;
    pull_up(parent);
    open_count--;
    PathNode *n = tree[t].node;
    cells[n->cell].slot = SLOT_NONE;
    return n;
}

void open_f_lowered(PathNode *n)
{
    int t = cells[n->cell].slot;
    tree[t].f = n->f;
    pull_up(t);
}


void open_link(PathNode *head)
{
    PathNode *last = head;
    std::vector<int> stack;
    int t = root;
    while (t >= 0 || !stack.empty()) {
        while (t >= 0) {
            stack.push_back(t);
            t = tree[t].left;
        }
        t = stack.back();
        stack.pop_back();
        last->next = tree[t].node;
        last = tree[t].node;
        t = tree[t].right;
    }
    last->next = nullptr;
}

void close_node(PathNode *n)
{
    cells[n->cell] = CellEntry{search_number, SLOT_CLOSED, n};
}

bool path_goal_unreachable(int sx, int sy, int gx, int gy)
{
    if (!terrain || !cell_inside(gx, gy))
        return false;       // left to the search, which decides such goals as it always did
    int goal = cell_index(gx, gy);
    if (terrain[goal] != search_terrain)
        return true;
    regions_update();
    int32_t want = region_of(goal);
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int x = sx + dx, y = sy + dy;
            if ((dx || dy) && cell_inside(x, y) && region_of(cell_index(x, y)) == want)
                return false;
        }
    return true;
}

// ---- the search itself, step for step the game's path finder ----

#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "sim/craft.h"

static PathNode *new_node(int x, int y, int g, int gx, int gy, PathNode *parent)
{
    PathNode *n = path_node_new();
    n->x = x;
    n->y = y;
    n->cell = cell_index(x, y);
    n->g = g;
    n->h = (x - gx) * (x - gx) + (y - gy) * (y - gy);
    n->f = g + n->h;
    n->parent = parent;
    return n;
}

static void add_child(PathNode *best, PathNode *child)
{
    for (PathNode *&slot : best->children)
        if (!slot) {
            slot = child;
            return;
        }
}

static void push_stack(PathNode *n)
{
    if (!Stack)
        start_path_finder();
    Stack->top = new StackCell{n, Stack->top};
    alloc_tally += 8;
}

static PathNode *pop_stack()
{
    StackCell *c = Stack->top;
    Stack->top = c->next;
    PathNode *n = c->node;
    delete c;
    alloc_tally -= 8;
    return n;
}

static void improve_children(PathNode *n)
{
    for (PathNode *k : n->children) {
        if (!k)
            break;
        if (n->g + 1 < k->g) {
            k->g = n->g + 1;
            k->f = k->h + k->g;
            k->parent = n;
            if (path_index_open(k->cell) == k)
                open_f_lowered(k);
            push_stack(k);
        }
    }
}

static void propagate(PathNode *n)
{
    improve_children(n);
    while (Stack && Stack->top)
        improve_children(pop_stack());
}

static void offer(PathNode *best, int x, int y, int c, int gx, int gy)
{
    int g = best->g + 1;
    if (PathNode *old = path_index_open(c)) {
        add_child(best, old);
        if (g < old->g) {
            old->parent = best;
            old->g = g;
            old->f = g + old->h;
            open_f_lowered(old);
        }
        return;
    }
    if (PathNode *old = path_index_closed(c)) {
        add_child(best, old);
        if (g < old->g) {
            old->parent = best;
            old->g = g;
            old->f = g + old->h;
            propagate(old);
        }
        return;
    }
    PathNode *n = new_node(x, y, g, gx, gy, best);
    open_insert(n);
    add_child(best, n);
}

static void release_search()
{
    open_link(open_head);
    free_node_list(open_head);
    free_node_list(closed_head);
    open_head = closed_head = nullptr;
}

static const int nx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
static const int ny[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

PathNode *path_find_indexed(int sx, int sy, int gx, int gy)
{
    int goal = cell_index(gx, gy);
    open_head = path_node_new();
    closed_head = path_node_new();
    path_index_begin();
    open_insert(new_node(sx, sy, 0, gx, gy, nullptr));
    const int w = map_width, h = map_height;
    const uint8_t want = search_terrain;
    uint32_t t0 = game_time;
    int loops = 0;
    PathNode *best = nullptr;
    do {
        best = open_pop_first();
        if (!best)
            break;
        best->next = closed_head->next;
        closed_head->next = best;
        close_node(best);
        if (best->cell == goal)
            break;
        for (int i = 0; i < 8; i++) {
            int x = best->x + nx[i], y = best->y + ny[i];
            if (x < 0 || y < 0 || x >= w || y >= h)
                continue;
            int c = x + y * w;
            if (terrain[c] == want && !unit_at[c])     // cell_is_free, without the calls
                offer(best, x, y, c, gx, gy);
        }
        if (show_path && ++loops > path_step_limit) {
            path_step_limit++;
            if (map)
                map[best->cell] = 2;
            player.tile_x = best->x;
            player.tile_y = best->y;
            release_search();
            return nullptr;
        }
    } while (game_time - t0 < 200);
    path_step_limit = 0;
    uint32_t took = game_time - t0;
    if (show_path)
        msg_printf(MSG_INFO, "Pathfind (%d,%d) -> (%d,%d) took %d loops, %dms", sx, sy, gx, gy, loops, static_cast<int>(took));
    if (!best) {
        if (show_path)
            msg_printf(MSG_INFO, "BestNode == NULL!");
        release_search();
        return nullptr;
    }
    if (took >= 200) {
        if (show_path)
            msg_printf(MSG_INFO, "Gave up on pathfinding after %d loops, %dms!", loops, static_cast<int>(took));
        release_search();
        return nullptr;
    }
    open_link(open_head);
    return best;
}
