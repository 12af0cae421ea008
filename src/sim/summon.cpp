// summon.cpp -- a recall's ways: one search from the craft reaches every guard.
//
// A search made for each guard alone floods the same cells again and again;
// with hundreds of guards a recall took longer than all else a pass does.
// So one breadth-first flood per terrain gives every guard the shortest way.
// Rules that are easy to break:
// - The flood starts where a search for one guard would: the craft's cell,
//   or, from a blocked one, the nearest free cell of the guard's terrain; the
//   start itself is entered whatever it is.
// - It steps in the path finder's neighbour order through cells of the
//   terrain where no unit stands. A guard's cell is reached but never passed
//   through, so no way leads over another unit, as none did before.
// - Each guard's way is a chain of its own path nodes from its cell to the
//   start, linked through `next` as its closed list, so free_path returns them.
#include "sim/summon.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/pathfast.h"
#include "sim/pathfind.h"
#include "sim/units.h"
#include "world/grid.h"
#include <vector>

static std::vector<int32_t> came_from;   // a cell: the cell the flood reached it from; -1 not reached
static std::vector<int32_t> frontier;    // cells in the order reached
static std::vector<uint8_t> is_goal;     // a cell a guard of the flooded terrain stands on

static const int nx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
static const int ny[8] = {-1, -1, -1, 0, 1, 1, 1, 0};

static void flood(int start, uint8_t want)
{
    came_from.assign(is_goal.size(), -1);
    frontier.clear();
    came_from[start] = start;
    frontier.push_back(start);
    for (size_t k = 0; k < frontier.size(); k++) {
        int c = frontier[k], x = c % map_width, y = c / map_width;
        for (int i = 0; i < 8; i++) {
            int ax = x + nx[i], ay = y + ny[i];
            if (!cell_inside(ax, ay))
                continue;
            int a = cell_index(ax, ay);
            if (came_from[a] != -1 || terrain[a] != want || (unit_at[a] && !is_goal[a]))
                continue;
            came_from[a] = c;
            if (!is_goal[a])
                frontier.push_back(a);
        }
    }
}

// The nodes from the guard's cell to the start, each the parent of the one before.
static PathNode *way_from(int cell, int start)
{
    int steps = 0;
    for (int c = cell; c != start; c = came_from[c])
        steps++;
    PathNode *first = nullptr, *last = nullptr;
    for (int c = cell;; c = came_from[c]) {
        PathNode *n = path_node_new();
        n->x = c % map_width;
        n->y = c / map_width;
        n->cell = c;
        n->g = steps--;
        if (last)
            last->parent = last->next = n;
        else
            first = n;
        last = n;
        if (c == start)
            return first;
    }
}

static bool summoned(const Player &c, const Unit *u)
{
    return u->owner == c.id && u->order == ORDER_GUARD && u->carrier == 255 && cell_inside(u->tile_x, u->tile_y);
}

static uint8_t terrain_of(const Unit *u) { return unit_types[u->type & 3].terrain; }

// Ways for the guards of one terrain, into `ways` beside `guards`; the start into x, y.
static void ways_on(const Player &c, uint8_t want, const std::vector<Unit *> &guards, std::vector<PathNode *> &ways,
                    int &x, int &y)
{
    x = c.tile_x;
    y = c.tile_y;
    search_terrain = want;
    if (terrain[cell_index(x, y)] == TERRAIN_BLOCKED)
        find_free_cell(x, y);
    bool any = false;
    for (const Unit *u : guards) {
        if (terrain_of(u) != want)
            continue;
        is_goal[cell_index(u->tile_x, u->tile_y)] = 1;
        any = true;
    }
    if (!any)
        return;
    int start = cell_index(x, y);
    flood(start, want);
    for (size_t k = 0; k < guards.size(); k++) {
        int c = cell_index(guards[k]->tile_x, guards[k]->tile_y);
        if (terrain_of(guards[k]) == want && came_from[c] != -1)
            ways[k] = way_from(c, start);
    }
    for (const Unit *u : guards)
        is_goal[cell_index(u->tile_x, u->tile_y)] = 0;
}

void summon_by_flood(const Player &c)
{
    if (!terrain || !cell_inside(c.tile_x, c.tile_y))
        return;
    std::vector<Unit *> guards;
    for (Unit *u = units; u; u = u->next)
        if (summoned(c, u))
            guards.push_back(u);
    if (guards.empty())
        return;
    is_goal.assign(static_cast<size_t>(map_width) * map_height, 0);
    std::vector<PathNode *> ways(guards.size(), nullptr);
    int to_x[2], to_y[2];
    for (uint8_t want = TERRAIN_WATER; want <= TERRAIN_LAND; want++)
        ways_on(c, want, guards, ways, to_x[want], to_y[want]);
    for (size_t k = 0; k < guards.size(); k++) {     // in the list's order, as the events always came
        Unit *u = guards[k];
        if (!ways[k])
            continue;
        free_path(u);
        u->path = ways[k];
        u->closed_nodes = ways[k];
        set_order(u, ORDER_TRAVEL);
        u->dest_x = static_cast<int16_t>(to_x[terrain_of(u)]);
        u->dest_y = static_cast<int16_t>(to_y[terrain_of(u)]);
        emit_unit(EV_UNIT_CHANGED, u);
    }
}
