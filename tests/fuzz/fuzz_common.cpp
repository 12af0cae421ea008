// fuzz_common.cpp -- the common start of the fuzz targets.
#include "fuzz_common.h"
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/pathfind.h"
#include "world/grid.h"

// Prepares one process for many fuzz inputs: the first call builds the headless game and later
// calls return at once, so the world carries over from one input to the next. The working folder
// becomes a new private one, which is why bare file names can be handed to fuzz_packfile.
void fuzz_init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    char dir[] = "/tmp/zarvel-fuzz.XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        perror("fuzz folder");
        exit(1);
    }
    set_uformat(U_ASCII);       // as the game runs
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    platform_headless(640, 480);
    settings_defaults();
    settings.screen_w = 640;
    settings.screen_h = 480;
    settings.virtual_w = 704;
    settings.virtual_h = 544;
    reset_clocks();
    draw_page = create_bitmap(settings.virtual_w, settings.virtual_h + 32);
    shown_page = create_bitmap(settings.virtual_w, settings.virtual_h + 32);
    start_path_finder();
    resize_map_grids(100, 100);
    start_messages();
    log_enabled = false;        // millions of messages would only fill the disk
    player.health = 100;
}

int fuzz_packfile(const char *name, const uint8_t *data, size_t size)
{
    if (size < 1)
        return 1;
    if (data[0] & 1) {
        PACKFILE *f = pack_fopen(name, "wp");
        if (!f)
            return 1;
        pack_fwrite(data + 1, static_cast<long>(size - 1), f);
        pack_fclose(f);
        return 0;
    }
    FILE *f = fopen(name, "wb");
    if (!f)
        return 1;
    // Written by hand because "wp" mode would compress; behind this signature Allegro reads the
    // rest as stored. Input bytes 02 41 42 become "slh.AB": the choosing byte is stored in neither
    // form.
    fwrite("slh.", 1, 4, f);
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    return 0;
}
