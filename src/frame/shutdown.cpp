// shutdown.cpp -- shutdown and the closing report.
//
// Two exit handlers share the releasing. release_library_objects is
// registered right after allegro_init, so it runs before the library's own
// exit handler and frees bitmaps, datafiles and music while the library is
// up. shutdown is registered before allegro_init, so it runs last: it frees
// only plain memory and never calls the library. Each release is skipped for
// what does not exist, and each pointer is cleared, so any order, and a
// second call, is harmless.
#include "frame/shutdown.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "frame/version.h"
#include "sim/bases.h"
#include "sim/effects.h"
#include "sim/pathfind.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cstdio>

static void say(const char *text)
{
    if (diagnostics)
        msg_printf(1, "%s", text);
}

static bool library_up() { return system_driver != nullptr; }

static void destroy(BITMAP *&b)
{
    if (b)
        destroy_bitmap(b);
    b = nullptr;
}

static void unload(DATAFILE *&d)
{
    if (!d)
        return;
    drop_cycles_of(d);
    unload_datafile(d);
    d = nullptr;
}

void destroy_pages()
{
    if (!library_up())
        return;
    destroy(draw_page);
    destroy(shown_page);
}

void release_library_objects()
{
    if (!library_up())
        return;
    say("Freeing datafiles..");
    unload(main_datafile);
    if (tile_datafile)
        unload_tile_datafile();
    unload(ship_datafile);
    unload(frill_gfx);
    destroy(minimap_terrain);
    destroy(minimap_marks);
    destroy(minimap_radar);
    destroy_pages();
    free_overview();
    if (game_music) {
        stop_midi();
        destroy_midi(game_music);
        game_music = nullptr;
    }
}

void shutdown()
{
    say("Freeing helptext..");
    help_count = 0;     // the help text lives in a fixed table
    say("Freeing map, terrain, and unit_at..");
    if (!library_up()) {
        // the library is down: its bitmaps cannot be freed any more, only forgotten
        minimap_terrain = minimap_marks = minimap_radar = nullptr;
    }
    free_map_grids();
    say("Freeing Stack..");
    if (Stack)
        stop_path_finder();
    say("Freeing bases..");
    say("Freeing mbases..");
    free_all_bases();
    release_library_objects();
    say("Freeing units..");
    // the game is over: freeing the units here must not tell the peers they died
    settings.net_role = 0;
    destroy_all_units();
    clear_messages();
}

void closing_report()
{
    close_log();
    destroy_pages();
    set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
    printf("Congratulations.  You probably survived running this program!\n");
    printf("\nThis fairly early version of Zarvel 2 was brought to you by Vusk Brellik.\n");
    printf("Please contact me at vusk@zarvel2.example.org and tell me what you think!\n");
    printf("Or check out the web site at:  http://zarvel2.example.org/\n\n");
    // a dedicated server has no screen: its passes per second are the figure that tells
    if (settings.dedicated) {
        printf("Video mode:     none (a dedicated server)\n\n");
    } else {
        printf("Video mode:     %dx%dx%d-bit color\n", settings.screen_w, settings.screen_h,
               settings.color_depth);
        printf("Video driver:   %s - %s\n", driver_name, driver_desc);
        printf("Drawing method: %s\n\n",
               settings.double_buffering ? "Double buffering" : "Page flipping");
    }
    double seconds = (uint32_t)game_time.load() * 0.001;
    double rate = seconds > 0 ? frame_count.load() / seconds : 0;  // a game ended before its clock ran shows 0, not nan
    printf("%d frames / %.2f seconds = %.2f frames per second\n", (int)frame_count.load(),
           seconds, rate);
    if (!settings.dedicated)
        printf("\nThis is a -minimum- of %.0f pixels drawn per second!\n",
               (double)settings.screen_w * settings.screen_h * rate);
    printf("%s\n", zarvel_name_version);
    uint32_t sum = 0;
    if (recorded_checksum(&sum) || replayed_checksum(&sum))
        printf("World checksum: %08x\n", static_cast<unsigned>(sum));
    fflush(stdout);
}
