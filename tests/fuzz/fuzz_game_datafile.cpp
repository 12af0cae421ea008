// fuzz_game_datafile.cpp -- arbitrary bytes as one of the game's own
// datafiles (ships.dat, zarvel2.dat): walked as start-up walks them, fonts
// and sounds allowed, then loaded by the library and unloaded when the walk
// passed. The first byte chooses packed or plain as for the tile sets; the
// layout asked is only that object 0 be a picture, as of ships.dat, so that
// files of every other shape reach the library's loaders too.
#include <allegro.h>
#include "fuzz_common.h"
#include "world/datacheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    const char *name = "fuzz_game.dat";
    if (fuzz_packfile(name, data, size))
        return 0;
    static const DataRun ships_like[] = {{0, 0, DAT_BITMAP}};
    char why[128];
    bool picture_first = size > 1 && (data[0] & 2);
    if (check_game_datafile(name, ships_like, picture_first ? 1 : 0, why, sizeof why))
        return 0;
    DATAFILE *d = load_datafile(name);
    if (!d)
        __builtin_trap();   // a file the walk passed must load
    unload_datafile(d);
    return 0;
}
