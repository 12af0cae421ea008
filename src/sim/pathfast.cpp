// pathfast.cpp -- cell indexes, the ordered open list and the region check
// for the path finder.
//
// The open list's order is the game's: a new node goes in front of the first
// node whose *current* f is greater than or equal to its own, and a node whose
// f is lowered in place (re-parented while open) keeps its place. The list is
// therefore not always sorted, so it is held as a short list of blocks of
// positions, each block knowing an upper bound of the f it holds: the first
// position with f >= v is found by skipping whole blocks below v and scanning
// one block's f values, which lie side by side in memory. Inside a block the
// positions run backwards (the list's first node last), because nodes are
// taken from the front and most new ones go in near it: neither moves the
// rest of the block.
#include "sim/pathfast.h"
#include <cstdlib>
#include <utility>
#include <vector>
#include "sim/pathfind.h"
#include "sim/regions.h"
#include "world/grid.h"

namespace {

enum { BLOCK = 64, HALF = BLOCK / 2 };

struct Block {
    int32_t count;              // positions held
    int32_t f[BLOCK];           // their f, the list's later positions first
    PathNode *node[BLOCK];
};

std::vector<Block> blocks;      // by block number; numbers up to blocks_made are in use or spare
int blocks_made = 0;
std::vector<int> spare_blocks;
std::vector<int> order;         // block numbers, the list's last block first
std::vector<int32_t> order_max; // beside each: no f in the block is larger

// What the search in progress has on a cell, in one record so that a lookup
// touches one cache line.
struct CellEntry {
    uint32_t stamp;         // search number that last touched the cell
    int32_t slot;           // block number of an open node; SLOT_CLOSED, SLOT_NONE
    PathNode *node;
};
enum { SLOT_CLOSED = -1, SLOT_NONE = -2 };

std::vector<CellEntry> cells;
uint32_t search_number = 0;

int new_block()
{
    int b;
    if (!spare_blocks.empty()) {
        b = spare_blocks.back();
        spare_blocks.pop_back();
    } else {
        b = blocks_made++;
        if (static_cast<size_t>(b) >= blocks.size())
            blocks.resize(blocks.size() * 2 + 16);
    }
    blocks[b].count = 0;
    return b;
}

int32_t block_max(const Block &b)
{
    int32_t m = INT32_MIN;
    for (int i = 0; i < b.count; i++)
        m = b.f[i] > m ? b.f[i] : m;
    return m;
}

// The block at order[k] is full: its earlier half moves to a new block just
// in front of it.
void split(int k)
{
    int nb = new_block();
    Block &lo = blocks[order[k]], &hi = blocks[nb];
    for (int i = 0; i < HALF; i++) {
        hi.f[i] = lo.f[HALF + i];
        hi.node[i] = lo.node[HALF + i];
        cells[hi.node[i]->cell].slot = nb;
    }
    hi.count = HALF;
    lo.count = HALF;
    order.insert(order.begin() + k + 1, nb);
    order_max.insert(order_max.begin() + k + 1, block_max(hi));
    order_max[k] = block_max(lo);
}

// Puts n at index at of the block at order[k], in front of what was there.
void put(int k, int at, PathNode *n)
{
    if (blocks[order[k]].count == BLOCK) {
        split(k);
        if (at > HALF) {
            k++;
            at -= HALF;
        }
    }
    int b = order[k];
    Block &blk = blocks[b];
    // carried up one index at a time: mostly one or two move, too few for a
    // call to memmove
    int32_t f = n->f;
    PathNode *carried = n;
    for (int i = at; i < blk.count; i++) {
        std::swap(f, blk.f[i]);
        std::swap(carried, blk.node[i]);
    }
    blk.f[blk.count] = f;
    blk.node[blk.count] = carried;
    blk.count++;
    if (order_max[k] < n->f)
        order_max[k] = n->f;
    cells[n->cell] = CellEntry{search_number, b, n};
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
    blocks_made = 0;
    spare_blocks.clear();
    order.clear();
    order_max.clear();
}

PathNode *path_index_open(int cell)
{
    return stamped(cell) && cells[cell].slot >= 0 ? cells[cell].node : nullptr;
}

PathNode *path_index_closed(int cell)
{
    return stamped(cell) && cells[cell].slot == SLOT_CLOSED ? cells[cell].node : nullptr;
}

// Block by block from the front, skipping those whose f are all below n's;
// a block wrongly hoped for gets its bound made exact on the way.
void open_insert(PathNode *n)
{
    const int32_t v = n->f;
    for (int k = static_cast<int>(order.size()) - 1; k >= 0; k--) {
        if (order_max[k] < v)
            continue;
        const Block &blk = blocks[order[k]];
        int i = blk.count - 1;
        while (i >= 0 && blk.f[i] < v)
            i--;
        if (i >= 0) {
            put(k, i + 1, n);
            return;
        }
        order_max[k] = block_max(blk);
    }
    if (order.empty()) {
        order.push_back(new_block());
        order_max.push_back(INT32_MIN);
    }
    put(0, 0, n);       // after everything
}

PathNode *open_pop_first()
{
    if (order.empty())
        return nullptr;
    int b = order.back();
    Block &blk = blocks[b];
    PathNode *n = blk.node[--blk.count];
    if (!blk.count) {
        order.pop_back();
        order_max.pop_back();
        spare_blocks.push_back(b);
    }
    cells[n->cell].slot = SLOT_NONE;
    return n;
}

// The block's bound stays a bound: f only goes down.
void open_f_lowered(PathNode *n)
{
    Block &blk = blocks[cells[n->cell].slot];
    for (int i = 0; i < blk.count; i++)
        if (blk.node[i] == n) {
            blk.f[i] = n->f;
            return;
        }
}

void open_link(PathNode *head)
{
    PathNode *last = head;
    for (int k = static_cast<int>(order.size()) - 1; k >= 0; k--) {
        const Block &blk = blocks[order[k]];
        for (int i = blk.count - 1; i >= 0; i--) {
            last->next = blk.node[i];
            last = blk.node[i];
        }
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

static PathNode *new_node(int x, int y, int c, int g, int gx, int gy, PathNode *parent)
{
    PathNode *n = path_node_new();
    n->x = x;
    n->y = y;
    n->cell = c;
    n->g = g;
    n->h = (x - gx) * (x - gx) + (y - gy) * (y - gy);
    n->f = g + n->h;
    n->parent = parent;
    return n;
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

// The node expanded gets its successors in the order offered; it was never
// expanded before, so its children list is empty when it starts.
static void offer(PathNode *best, int &kids, int x, int y, int c, int gx, int gy)
{
    int g = best->g + 1;
    if (stamped(c) && cells[c].slot != SLOT_NONE) {
        PathNode *old = cells[c].node;
        best->children[kids++] = old;
        if (g >= old->g)
            return;
        old->parent = best;
        old->g = g;
        old->f = g + old->h;
        if (cells[c].slot >= 0)
            open_f_lowered(old);
        else if (cells[c].slot == SLOT_CLOSED)
            propagate(old);
        return;
    }
    PathNode *n = new_node(x, y, c, g, gx, gy, best);
    open_insert(n);
    best->children[kids++] = n;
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

// Bit i set when neighbour i (north-west first, clockwise) is inside the map
// and free. Away from the edges the eight cells are read without a branch:
// on broken ground which of them are free cannot be guessed.
static unsigned free_neighbours(const PathNode *n, int w, int h, uint8_t want)
{
    unsigned mask = 0;
    if (n->x > 0 && n->y > 0 && n->x < w - 1 && n->y < h - 1) {
        const int off[8] = {-w - 1, -w, -w + 1, 1, w + 1, w, w - 1, -1};
        for (int i = 0; i < 8; i++) {
            int c = n->cell + off[i];
            mask |= static_cast<unsigned>((terrain[c] == want) & (unit_at[c] == 0)) << i;
        }
        return mask;
    }
    for (int i = 0; i < 8; i++) {
        int x = n->x + nx[i], y = n->y + ny[i];
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        int c = x + y * w;
        if (terrain[c] == want && !unit_at[c])     // cell_is_free, without the calls
            mask |= 1u << i;
    }
    return mask;
}

uint32_t path_searches = 0;
bool (*search_time_up)(uint32_t, uint32_t) = plain_time_up;

bool plain_time_up(uint32_t started, uint32_t) { return clock_now() - started >= 200; }

PathNode *path_find_indexed(int sx, int sy, int gx, int gy)
{
    int goal = cell_index(gx, gy);
    open_head = path_node_new();
    closed_head = path_node_new();
    path_index_begin();
    open_insert(new_node(sx, sy, cell_index(sx, sy), 0, gx, gy, nullptr));
    const int w = map_width, h = map_height;
    const uint8_t want = search_terrain;
    uint32_t t0 = clock_now();
    path_searches++;
    uint32_t steps = 0;
    bool spent = false;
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
        int kids = 0;
        for (unsigned m = free_neighbours(best, w, h, want); m; m &= m - 1) {
            int i = __builtin_ctz(m), x = best->x + nx[i], y = best->y + ny[i];
            offer(best, kids, x, y, x + y * w, gx, gy);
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
    } while (!(spent = search_time_up(t0, ++steps)));
    if (!spent && best)
        spent = search_time_up(t0, ++steps);   // the step that reached the goal is timed too
    path_step_limit = 0;
    uint32_t took = clock_now() - t0;           // for the message only: the verdict is spent
    if (show_path)
        msg_printf(MSG_INFO, "Pathfind (%d,%d) -> (%d,%d) took %d loops, %dms", sx, sy, gx, gy, loops, static_cast<int>(took));
    if (!best) {
        if (show_path)
            msg_printf(MSG_INFO, "BestNode == NULL!");
        release_search();
        return nullptr;
    }
    if (spent) {
        if (show_path)
            msg_printf(MSG_INFO, "Gave up on pathfinding after %d loops, %dms!", loops, static_cast<int>(took));
        release_search();
        return nullptr;
    }
    open_link(open_head);
    return best;
}
