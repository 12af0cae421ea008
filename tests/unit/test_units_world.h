// test_units_world.h -- a small island in memory for the unit and path tests.
#pragma once
#include "fixture.h"
#include <cstring>
#include "frame/clocks.h"
#include "frame/game.h"
#include "net/packets.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"
#include "gui/gamewins.h"
#include "gui/windows.h"

// A GameTest on a map of land (or water) of its own, with no units, bases,
// shots or pulses, the craft of player 0 parked on (1, 1).
class UnitWorld : public GameTest {
protected:
    long tally_at_start = 0;

    void SetUp() override
    {
        GameTest::SetUp();
        make_map(20, 20, TERRAIN_LAND);
        player.health = 100;
        player.tile_x = player.tile_y = 1;
        start_path_finder();
        tally_at_start = alloc_tally;
    }

    void TearDown() override
    {
        destroy_all_units();
        while (mbases) {
            MainBase *b = mbases;
            mbases = b->next;
            delete b;
        }
        while (pulses) {
            RadarPulse *p = pulses;
            pulses = p->next;
            delete p;
        }
        player.home_base = nullptr;
        player.carried = nullptr;
        free_grids();
        show_path = false;
    }

    // grids of any size, even below what a map may have; released the world's way
    void make_map(int w, int h, uint8_t code)
    {
        free_map_grids();
        map_width = w;
        map_height = h;
        map = static_cast<uint16_t *>(calloc(w * h, 2));
        terrain = static_cast<uint8_t *>(malloc(w * h));
        memset(terrain, code, w * h);
        terrain_changes++;      // the path finder's regions follow this count
        overlay = static_cast<uint16_t *>(calloc(w * h, 2));
        unit_at = static_cast<uint8_t *>(calloc(w * h, 1));
        alloc_tally += (long)w * h * 6;
        tally_at_start = alloc_tally;   // a new world: the count starts here
    }

    void free_grids() { free_map_grids(); }

    void set_cell(int x, int y, uint8_t code) { set_terrain(x, y, code); }
    uint8_t &occupied(int x, int y) { return unit_at[cell_index(x, y)]; }

    MainBase *add_mainbase(int x, int y, int owner)
    {
        MainBase *b = new MainBase{x, y, (uint8_t)owner, BASE_HEALTH, mbases};
        mbases = b;
        return b;
    }

    // runs n unit steps
    void steps(int n)
    {
        for (int i = 0; i < n; i++) {
            base_clock = 51;
            units_step();
        }
    }

    // runs unit steps, each 50 ms of game time later, until done() or the limit
    template <class F> int steps_until(F done, int limit)
    {
        for (int i = 0; i < limit; i++) {
            if (done())
                return i;
            game_time += 50;
            steps(1);
        }
        return limit;
    }

    static int path_length(const PathNode *n)
    {
        int k = 0;
        for (; n; n = n->parent)
            k++;
        return k;
    }
};

// A dependency of another subsystem that is still a placeholder skips the test.
inline bool geometry_ready()
{
    int r = -1;
    direction_to(0, 0, 0, 0, 0, 1, 0, 0, r);
    int a = 0;
    turn_toward(a, 64, 8);
    return r == 64 && a == 8;
}
inline bool free_cell_search_ready()
{
    if (!terrain)
        return false;
    uint8_t keep = search_terrain;
    search_terrain = 255;   // no such terrain: stays where it is
    int x = 1, y = 1;
    find_free_cell(x, y);
    search_terrain = terrain[cell_index(2, 2)];
    uint8_t code = terrain[cell_index(1, 1)];
    set_terrain(1, 1, 3);
    x = 1, y = 1;
    find_free_cell(x, y);
    set_terrain(1, 1, code);
    search_terrain = keep;
    return !(x == 1 && y == 1);
}
inline bool projectiles_ready()
{
    int n = projectile_count;
    int slot = fire_projectile(1.0f, KIND_SHOT, 7, TARGET_NONE, nullptr, 5, 5, 0, 0, 0);
    if (slot < 0)
        return false;
    projectiles[slot].kind = KIND_FREE;
    projectile_count = n;
    return true;
}
inline int shots_in_flight()
{
    int n = 0;
    for (int i = 0; i < projectile_count; i++)
        if (projectiles[i].kind != KIND_FREE)
            n++;
    return n;
}
#define NEEDS(ready, what) \
    do { if (!(ready)) GTEST_SKIP() << what << " is not built yet"; } while (0)
