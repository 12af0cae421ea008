// test_gui_world.h -- a small world for the window tests: a drawing page, a
// palette with one entry per frame colour, a main datafile with pointer and
// unit pictures, a map with its mini-map bitmaps, and units made by hand.
#pragma once
#include "fixture.h"
#include "gui/editor.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// palette indices of the colours the windows use
enum { P_WHITE = 1, P_LIGHT = 2, P_FACE = 3, P_SHADOW = 4, P_BLACK = 5, P_BLUE = 6, P_RED = 7, P_DEBUG = 8,
       P_BACK = 9 };

// unit picture sizes, objects 41 to 44
static const int pic_w[4] = {20, 24, 28, 26};
// Paired by index with pic_w: entry i sizes object 41 + i in make_datafile, so object 43 (i = 2)
// is 28 wide and 20 high.
static const int pic_h[4] = {16, 18, 20, 22};

// SetUp points the global page, map, mini-map and datafile pointers at storage the fixture owns.
// TearDown frees that storage and puts back the map globals that make_map saved.
class GuiTest : public GameTest {
public:
    DATAFILE objects[46];
    BITMAP *page = nullptr;
    uint16_t *saved_map = nullptr;
    uint8_t *saved_terrain = nullptr;
    BITMAP *saved_bitmaps[3] = {};
    int saved_w = 0, saved_h = 0;
    // Owns the units from add_unit. TearDown frees through this vector and not through the units
    // list, so a unit that a test unlinks is still freed, and one that a test frees itself would
    // be freed twice.
    std::vector<Unit *> made;
    std::vector<int> pointer_moves;     // x, y pairs given to move_pointer

    // record_pointer is static and has no this, so it reaches the running test through here; SetUp
    // must set it before a pointer move can be recorded.
    inline static GuiTest *current = nullptr;
    static void record_pointer(int x, int y)
    {
        current->pointer_moves.push_back(x);
        current->pointer_moves.push_back(y);
        seen.mouse_x = x;
        seen.mouse_y = y;
    }

    void SetUp() override
    {
        GameTest::SetUp();
        current = this;
        PALETTE pal;
        // Palette components run from 0 to 63. Entries not set below stay magenta, which none of
        // the P_ colours uses, and those all differ, so a pixel's index tells which colour was
        // drawn.
        for (int i = 0; i < 256; i++)
            pal[i] = RGB{63, 0, 63, 0};
        pal[P_WHITE] = RGB{63, 63, 63, 0};
        pal[P_LIGHT] = RGB{47, 47, 47, 0};
        pal[P_FACE] = RGB{55, 55, 55, 0};
        pal[P_SHADOW] = RGB{31, 31, 31, 0};
        pal[P_BLACK] = RGB{0, 0, 0, 0};
        pal[P_BLUE] = RGB{0, 0, 31, 0};
        pal[P_RED] = RGB{31, 0, 0, 0};
        pal[P_DEBUG] = RGB{55, 51, 59, 0};
        pal[P_BACK] = RGB{10, 40, 10, 0};
        select_palette(pal);
        // Comes after select_palette, so that the reload runs with the test palette current.
        gui_colours_reload();
        // The 640 x 480 screen has a margin of 32 pixels on each side, which is why at() adds 32
        // to both coordinates.
        page = create_bitmap(640 + 64, 480 + 64);
        clear_to_color(page, P_BACK);
        draw_page = page;
        make_datafile();
        make_map(40, 30);
        seen.mouse_x = seen.mouse_y = 300;
        bgx = bgy = 0;
        set_tile_sheet_layout(8, 8, 8);
        move_pointer = record_pointer;
        gui_first_init = false;
    }

    void TearDown() override
    {
        // Windows close first, while the units, pictures, page and map they may refer to still
        // exist.
        close_all_windows();
        for (Unit *u : made)
            free(u);
        units = nullptr;
        player.carried = nullptr;
        player.home_base = nullptr;
        for (int i : {9, 10, 41, 42, 43, 44})
            destroy_bitmap(static_cast<BITMAP *>(objects[i].dat));
        main_datafile = nullptr;
        destroy_bitmap(page);
        draw_page = nullptr;
        free(map);
        free(terrain);
        destroy_bitmap(minimap_terrain);
        destroy_bitmap(minimap_marks);
        destroy_bitmap(minimap_radar);
        // The saved pointers go back only after the test's own grids and bitmaps are freed; the
        // other way round the frees above would hit the saved ones.
        map = saved_map;
        terrain = saved_terrain;
        minimap_terrain = saved_bitmaps[0];
        minimap_marks = saved_bitmaps[1];
        minimap_radar = saved_bitmaps[2];
        map_width = saved_w;
        map_height = saved_h;
    }

    void make_datafile()
    {
        memset(objects, 0, sizeof objects);
        for (int i = 0; i < 45; i++)
            objects[i].type = DAT_DATA;
        objects[45].type = DAT_END;
        objects[9].type = objects[10].type = DAT_BITMAP;
        objects[9].dat = create_bitmap(8, 8);
        clear_to_color(static_cast<BITMAP *>(objects[9].dat), P_RED);
        objects[10].dat = create_bitmap(8, 8);
        clear_to_color(static_cast<BITMAP *>(objects[10].dat), P_BLUE);
        for (int i = 0; i < 4; i++) {
            BITMAP *b = create_bitmap(pic_w[i], pic_h[i]);
            clear_to_color(b, P_RED);
            objects[41 + i].type = DAT_BITMAP;
            objects[41 + i].dat = b;
        }
        main_datafile = objects;
    }

    void make_map(int w, int h)
    {
        // Saving has to precede the new allocations. Call make_map once per test, since a second
        // call would save the test's own map as the one to restore.
        saved_map = map;
        saved_terrain = terrain;
        saved_bitmaps[0] = minimap_terrain;
        saved_bitmaps[1] = minimap_marks;
        saved_bitmaps[2] = minimap_radar;
        saved_w = map_width;
        saved_h = map_height;
        map_width = w;
        map_height = h;
        map = static_cast<uint16_t *>(calloc(w * h, sizeof(uint16_t)));
        terrain = static_cast<uint8_t *>(calloc(w * h, 1));
        for (int i = 0; i < w * h; i++) {
            // Each cell holds its own index, so a cell can be told from its value: on the 40 x 30
            // map cell (3, 2) holds 2 * 40 + 3 = 83 and has terrain 83 % 4 = 3.
            map[i] = static_cast<uint16_t>(i);
            terrain[i] = static_cast<uint8_t>(i % 4);
        }
        minimap_terrain = create_bitmap(w, h);
        minimap_marks = create_bitmap(w, h);
        minimap_radar = create_bitmap(w, h);
        clear(minimap_terrain);
        clear(minimap_marks);
        clear(minimap_radar);
        map_dirty = 1;
    }

    // The unit starts zeroed and goes to the head of the units list, so the last one added is met
    // first.
    Unit *add_unit(int x, int y, int type = UNIT_TANK)
    {
        Unit *u = static_cast<Unit *>(calloc(1, sizeof(Unit)));
        u->tile_x = x;
        u->tile_y = y;
        u->type = static_cast<uint8_t>(type);
        u->health = u->max_health = 100;
        u->owner = 255;
        u->carrier = 255;
        u->dest_x = u->dest_y = -1;
        u->next = units;
        units = u;
        made.push_back(u);
        return u;
    }

    // page pixel of screen point (x, y)
    int at(int x, int y) { return getpixel(page, x + 32, y + 32); }

    void mouse(int x, int y, int b)
    {
        seen.mouse_x = x;
        seen.mouse_y = y;
        seen.mouse_b = b;
    }

    // one frame of the window pass with the mouse as given
    void frame(int x, int y, int b)
    {
        mouse(x, y, b);
        draw_windows();
    }

    int count_unit_windows()
    {
        int n = 0;
        // The sum is a count as long as is_unit_window gives 0 or 1.
        for (GuiWindow *w = window_list; w; w = w->next)
            n += is_unit_window(w);
        return n;
    }

    int count_order_windows()
    {
        int n = 0;
        for (GuiWindow *w = window_list; w; w = w->next)
            n += is_order_window(w);
        return n;
    }

    // Compares whole titles and gives the first match in list order, or null when no window has
    // that title.
    GuiWindow *window_titled(const char *t)
    {
        for (GuiWindow *w = window_list; w; w = w->next)
            if (strcmp(w->title, t) == 0)
                return w;
        return nullptr;
    }
};
