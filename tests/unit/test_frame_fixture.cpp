// test_frame_fixture.cpp -- the program frame's test fixture.
#include "test_frame_fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "gui/windows.h"
#include "net/packets.h"
#include "sim/pilot.h"
#include "sim/craft.h"
#include "sim/projectiles.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

// Builds and removes the surroundings a frame test runs in: a scratch working directory, bitmaps
// that stand for the screen and the two pages, and world grids when a test asks for them. SetUp
// extends the base fixture and moves the process into the scratch folder, so files named without a
// path land there; TearDown frees what was built and goes back. The game's globals are the shared
// state: make_world points them at arrays the fixture owns, and the small helpers drive the
// console line or read back messages, windows and files.
void FrameTest::SetUp()
{
    GameTest::SetUp();
    char cwd[4096];
    home = getcwd(cwd, sizeof cwd) ? cwd : ".";
    snprintf(scratch, sizeof scratch, "/tmp/zarvel-frame.XXXXXX");
    ASSERT_NE(mkdtemp(scratch), nullptr);
    ASSERT_EQ(chdir(scratch), 0);
    settings.screen_w = 640;
    settings.screen_h = 480;
    settings.virtual_w = 704;
    settings.virtual_h = 544;
    fake_screen = create_bitmap(640, 480);
    clear_bitmap(fake_screen);
    screen = fake_screen;
    // The pages are 32 rows taller than virtual_h: 544 + 32 = 576.
    draw_page = create_bitmap(704, 576);
    shown_page = create_bitmap(704, 576);
    clear_bitmap(draw_page);
    clear_bitmap(shown_page);
    typed_max = 68;
    player.max_speed = 5 * 65536;
    memset(local_pilot.weapon_on, 0, sizeof local_pilot.weapon_on);
    ship_count = 4;
}

void FrameTest::TearDown()
{
    close_all_windows();
    clear_messages();
    messages_ready = log_enabled = false;
    for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
    // A test may have destroyed the pages itself and nulled the pointers, so each is checked.
    if (draw_page)
        destroy_bitmap(draw_page);
    if (shown_page)
        destroy_bitmap(shown_page);
    draw_page = shown_page = nullptr;
    screen = nullptr;
    destroy_bitmap(fake_screen);
    // own_map answers for all four grids, as make_world allocates them together.
    if (own_map) {
        delete[] own_map;
        delete[] own_terrain;
        delete[] own_unit_at;
        delete[] own_overlay;
        map = nullptr;
        terrain = nullptr;
        unit_at = nullptr;
        overlay = nullptr;
        map_width = map_height = 100;
    }
    player.carried = nullptr;
    // The scratch folder is left before it is deleted.
    ASSERT_EQ(chdir(home.c_str()), 0);
    std::string rm = std::string("rm -rf ") + scratch;
    ASSERT_EQ(system(rm.c_str()), 0);
}

void FrameTest::make_world(int w, int h, int terrain_code, int tile)
{
    map_width = w;
    map_height = h;
    own_map = new uint16_t[w * h];
    own_terrain = new uint8_t[w * h];
    // The trailing () zeroes the array: no cell starts out occupied.
    own_unit_at = new uint8_t[w * h]();
    own_overlay = new uint16_t[w * h]();
    for (int i = 0; i < w * h; i++) {
        own_map[i] = (uint16_t)tile;
        own_terrain[i] = (uint8_t)terrain_code;
    }
    map = own_map;
    terrain = own_terrain;
    unit_at = own_unit_at;
    overlay = own_overlay;
}

void FrameTest::open_messages() { start_messages(); }

void FrameTest::type_line(const char *line)
{
    typing = true;
    typed_len = static_cast<int>(strlen(line));
    // No ending zero is copied; typed_len alone marks the end.
    memcpy(typed_line, line, static_cast<size_t>(typed_len));
    submit_console_line();
}

std::string FrameTest::file_text(const char *name)
{
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> FrameTest::listed()
{
    std::vector<std::string> v;
    for (ScreenMessage *m = messages; m; m = m->next)
        v.push_back(m->text);
    return v;
}

int FrameTest::window_count()
{
    int n = 0;
    for (GuiWindow *w = window_list; w; w = w->next)
        n++;
    return n;
}
