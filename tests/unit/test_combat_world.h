// test_combat_world.h -- a small world for the combat tests: grids of our own,
// a stand-in main datafile with sounds and unit pictures, a quiet craft, units
// made by hand, and a recording sound seam.
#pragma once
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/keys.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "net/packets.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/tiles.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Builds the world the combat tests run in and records the sounds they cause. SetUp installs a
// sound function that only appends to a list, points main_datafile at a small table inside the
// fixture and makes a 40 x 40 land map; TearDown undoes this in the same object. Tests then place
// units with add_unit, advance time with step and count live table entries with the two counting
// helpers. The game reads all of it through its usual globals, so each pointer set here must be
// cleared before its memory goes away.
struct PlayedSound { SAMPLE *s; int vol, pan, freq, loop; };
// A static inside an inline function is one object for the whole program, so the recorder and the
// tests see the same list. It outlives each test, hence the clear in SetUp.
inline std::vector<PlayedSound> &played_sounds()
{
    static std::vector<PlayedSound> v;
    return v;
}
inline void record_play(SAMPLE *s, int vol, int pan, int freq, int loop)
{
    played_sounds().push_back({s, vol, pan, freq, loop});
}

// The picture size is also the hit area of a unit, so changing it moves the bounds tested in
// UnitPictureBoundsTheHit.
enum { FAKE_OBJECTS = 46, UNIT_PIC_W = 30, UNIT_PIC_H = 24 };

class CombatWorld : public GameTest {
protected:
    DATAFILE fake_main[FAKE_OBJECTS + 1];
    std::vector<Unit *> made_units;

    void SetUp() override
    {
        GameTest::SetUp();
        played_sounds().clear();
        platform.play = record_play;
        player.health = 100;
        // Shots of a standing craft take this limit as their speed, so the expected value 3 in the
        // tests comes from here.
        player.max_speed = itofix(3);
        player.tile_x = player.tile_y = 20;
        build_fake_main();
        make_map(40, 40, TERRAIN_LAND);
    }

    void TearDown() override
    {
        free_all_bases();
        free_pulses();
        // made_units remembers each unit add_unit made, so a unit is freed even if the game has
        // unlinked it from the list. The list head is cleared afterwards because its nodes are
        // gone.
        for (Unit *u : made_units)
            free(u);
        made_units.clear();
        units = nullptr;
        drop_map();
        for (int i = 0; i < FAKE_OBJECTS; i++) {
            if (fake_main[i].type == DAT_SAMPLE)
                destroy_sample((SAMPLE *)fake_main[i].dat);
            if (fake_main[i].type == DAT_BITMAP)
                destroy_bitmap((BITMAP *)fake_main[i].dat);
        }
        // The table is a member of this fixture and ends with it.
        main_datafile = nullptr;
        platform_headless(640, 480);
    }

    // Entries start as empty data, so TearDown can tell by type which ones own a sample or bitmap.
    // The samples need no real sound, since tests compare only their pointers, and the bitmaps are
    // left undrawn because only their size matters. The extra last entry is the end mark of an
    // Allegro datafile.
    void build_fake_main()
    {
        for (int i = 0; i < FAKE_OBJECTS; i++) {
            fake_main[i].dat = nullptr;
            fake_main[i].type = DAT_DATA;
            fake_main[i].size = 0;
            fake_main[i].prop = nullptr;
        }
        const int sounds[] = {OBJ_SND_HIT, OBJ_SND_CANNON, OBJ_SND_MISSILE};
        for (int s : sounds) {
            fake_main[s].type = DAT_SAMPLE;
            fake_main[s].dat = create_sample(8, 0, 11025, 4);
        }
        for (int t = 0; t < 4; t++) {
            fake_main[OBJ_UNIT + t].type = DAT_BITMAP;
            fake_main[OBJ_UNIT + t].dat = create_bitmap(UNIT_PIC_W, UNIT_PIC_H);
        }
        fake_main[FAKE_OBJECTS].type = DAT_END;
        fake_main[FAKE_OBJECTS].dat = nullptr;
        main_datafile = fake_main;
    }

    // grids and mini-map images of w x h cells, all of one terrain, tile 0
    void make_map(int w, int h, int code)
    {
        // Releasing the old grids first lets a test call make_map again with another size.
        drop_map();
        map_width = w;
        map_height = h;
        map = (uint16_t *)calloc(w * h, sizeof *map);
        terrain = (uint8_t *)malloc(w * h);
        memset(terrain, code, w * h);
        overlay = (uint16_t *)calloc(w * h, sizeof *overlay);
        unit_at = (uint8_t *)calloc(w * h, 1);
        minimap_terrain = create_bitmap_ex(8, w, h);
        minimap_marks = create_bitmap_ex(8, w, h);
        minimap_radar = create_bitmap_ex(8, w, h);
        clear_bitmap(minimap_terrain);
        clear_bitmap(minimap_marks);
        clear_bitmap(minimap_radar);
    }

    void drop_map()
    {
        free(map);
        free(terrain);
        free(overlay);
        free(unit_at);
        map = nullptr;
        terrain = nullptr;
        overlay = nullptr;
        unit_at = nullptr;
        if (minimap_terrain) destroy_bitmap(minimap_terrain);
        if (minimap_marks) destroy_bitmap(minimap_marks);
        if (minimap_radar) destroy_bitmap(minimap_radar);
        minimap_terrain = minimap_marks = minimap_radar = nullptr;
    }

    // The newest unit becomes the list head, so units points at the last one added. calloc leaves
    // the remaining fields zero; carrier is set to 255 because 0 is a player id in use. The
    // unit_at grid is not marked.
    Unit *add_unit(int type, int x, int y, int owner)
    {
        Unit *u = (Unit *)calloc(1, sizeof *u);
        u->type = (uint8_t)type;
        u->tile_x = x;
        u->tile_y = y;
        u->pix_x = 0;
        u->pix_y = 0;
        u->owner = (uint8_t)owner;
        u->health = u->max_health = 500;
        u->carrier = 255;
        u->next = units;
        units = u;
        made_units.push_back(u);
        return u;
    }

    int frills_in_use(int kind = -1)
    {
        int n = 0;
        for (int i = 0; i < frill_count; i++)
            if (frills[i].kind != FRILL_FREE && (kind < 0 || frills[i].kind == kind))
                n++;
        return n;
    }

    int shots_in_flight()
    {
        int n = 0;
        for (int i = 0; i < projectile_count; i++)
            if (projectiles[i].kind != KIND_FREE)
                n++;
        return n;
    }

    // one 20 ms projectile step
    void step() { projectile_clock = 21; projectiles_step(); }
};

// what msg_printf said while the body ran (messages go to stdout before start_messages)
template <class F> std::string said(F body)
{
    // Only one stdout capture can be active at a time, so the body must not start its own.
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
