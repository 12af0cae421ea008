// editing.cpp -- the world-changing keys' commands.
#include "sim/editing.h"
#include "frame/game.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/effects.h"
#include "sim/input.h"
#include "sim/pathfind.h"
#include "sim/pilot.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include "world/tiles.h"

// Changes only the map entry: terrain and map_dirty are left to the caller, and a cell outside the
// map is ignored.
static void set_tile(int x, int y, int value)
{
    if (map && cell_inside(x, y))
        map[cell_index(x, y)] = static_cast<uint16_t>(value);
}

void lay_path(int x1, int y1, int x2, int y2, int value)
{
    if (!map || !terrain || !cell_inside(x1, y1) || !cell_inside(x2, y2))
        return;
    // search_terrain comes from the local craft's cell, not from either end of the path; with that
    // craft outside the map it keeps its last value.
    if (cell_inside(player.tile_x, player.tile_y))
        search_terrain = terrain[cell_index(player.tile_x, player.tile_y)];
    PathNode *node = path_find(x1, y1, x2, y2);
    if (!node)
        return;
    set_tile(x1, y1, value);
    set_tile(x2, y2, value);
    // a path never holds more nodes than the map has cells: that bounds a bad chain
    long limit = static_cast<long>(map_width) * map_height;
    for (long n = 0; node && n < limit; node = node->parent, n++) {
        set_tile(node->x, node->y, value);
        // The last node of the chain has no parent, so it gets the tile but keeps its terrain.
        if (node->parent && cell_inside(node->x, node->y))
            set_terrain(node->x, node->y, TERRAIN_BLOCKED);
    }
    map_dirty = 1;
    // The walk above reads the nodes, so the lists are freed only after it, and the heads are
    // cleared so that they don't point at freed nodes.
    free_node_list(open_head);
    open_head = nullptr;
    free_node_list(closed_head);
    closed_head = nullptr;
}

static int craft_cell(const Player &c)
{
    // -1 stands for no map as well as for a craft outside it, so callers must test the result
    // before using it as an index.
    if (!map || !cell_inside(c.tile_x, c.tile_y))
        return -1;
    return cell_index(c.tile_x, c.tile_y);
}

// The debug overlay's space bar: the craft's cell blocked.
static void block_cell(const Player &c)
{
    int k = craft_cell(c);
    if (k < 0)
        return;
    map[k] = 2;
    set_terrain(c.tile_x, c.tile_y, TERRAIN_BLOCKED);
    map_dirty = 1;
}

static void step_tile(const Player &c, int delta)
{
    int k = craft_cell(c);
    if (k < 0 || tile_count <= 0)
        return;
    // Only the sign of delta counts. With 10 tiles, a step back from 0 gives 9 and a step on from
    // 9 gives 0.
    int t = map[k];
    if (delta < 0)
        t = t <= 0 ? tile_count - 1 : t - 1;
    else
        t = (t + 1) % tile_count;
    map[k] = (uint16_t)t;
    map_dirty = 1;
}

static void lay_blocks(const Player &c)
{
    if (!map)
        return;
    int x = c.tile_x, y = c.tile_y;
    // x and y carry over, so each search starts where the last one ended; a cell outside the map
    // ends the laying, and blocks already laid stay.
    for (int i = 0; i < 4; i++) {
        find_free_cell(x, y);
        if (!cell_inside(x, y))
            return;
        map[cell_index(x, y)] = 2;
        set_terrain(x, y, TERRAIN_BLOCKED);
        map_dirty = 1;
    }
}

// F10 and F11: a unit of the highest type that suits the craft's cell.
static void make_unit_here(const Player &c, bool enemy)
{
    if (settings.net_role != 0)
        return;
    int k = craft_cell(c);
    if (k < 0 || unit_at[k] != 0)
        return;
    // Counting down makes the highest match win: if types 1 and 2 both suit the cell, 2 is made.
    // -1 means that none does.
    int type = 3;
    while (type >= 0 && unit_types[type].terrain != terrain[k])
        type--;
    if (type < 0)
        return;
    Unit *u = unit_create(type, c.tile_x, c.tile_y, c.dir, enemy ? c.id + 1 : c.id);
    if (enemy || !u)
        return;
    // For draws of 0 or more this gives 8 to 37 rings, 30 to 99 ms per ring and a period of 2000
    // to 5999 ms.
    int rings = 8 + sim_rand() % 30;
    int step = 30 + sim_rand() % 70;
    int period = 2000 + sim_rand() % 4000;
    pulse_add(0, period, step, rings, 0, 0, u);
}

static void next_picture(Player &c)
{
    c.sprite++;
    if (c.sprite >= ship_count)
        c.sprite = 0;
}

// The backquote: invulnerable in turn, and in single player 100 funds (a
// server counts what its players can buy).
static void cheat(Pilot &p)
{
    p.invulnerable = !p.invulnerable;
    if (settings.net_role == 0)
        p.craft->funds += 100;
}

static void mark_here(Pilot &p)
{
    p.mark_x = p.craft->tile_x;
    p.mark_y = p.craft->tile_y;
}

void editing_commands(Pilot &p, const CraftInput &in)
{
    Player &c = *p.craft;
    if (in.block_cell)
        block_cell(c);
    if (in.next_picture)
        next_picture(c);
    if (in.overlay)
        p.overlay = !p.overlay;
    if (in.mark_cell)
        mark_here(p);
    if (in.lay_path) {
        // The mark moves only after the laying, so the next path starts where this one ended. With
        // mark_cell set in the same record, the mark is already here and both ends are the craft's
        // cell.
        lay_path(p.mark_x, p.mark_y, c.tile_x, c.tile_y, 2);
        mark_here(p);
    }
    if (in.cheat)
        cheat(p);
    if (in.step_tile)
        step_tile(c, in.step_tile);
    if (in.lay_blocks)
        lay_blocks(c);
    if (in.make_unit)
        make_unit_here(c, in.make_unit == MAKE_ENEMY_UNIT);
}
