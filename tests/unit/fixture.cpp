// fixture.cpp -- the common start of every unit test.
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "gui/windows.h"
#include <cerrno>
#include <cstdlib>

void headless_allegro()
{
    static bool installed = false;
    if (!installed) {
        set_uformat(U_ASCII);   // as the game runs
        install_allegro(SYSTEM_NONE, &errno, atexit);
        installed = true;
    }
    set_color_depth(8);
    rgb_map = nullptr;      // no colour table of an earlier test's palette
    gui_colours_reload();   // nor window colours looked up in an earlier test's depth or palette
    forget_press();         // nor a mouse press an earlier test left held
    platform_headless(640, 480);
}

void GameTest::SetUp()
{
    headless_allegro();
    settings_defaults();
    reset_clocks();
    srand(1);
}
