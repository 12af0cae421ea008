// fuzz_tile_datafile.cpp -- arbitrary bytes as a tile datafile, loaded as
// "/loadgfx" and a map's tile set load it: through the check and then the
// library's loader. The first byte chooses: odd, the rest is written through
// a packed handle; even, it is stored behind the plain-file signature.
#include <allegro.h>
#include <cstdio>
#include "fuzz_common.h"
#include "world/tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    const char *name = "fuzz.dat";
    if (fuzz_packfile(name, data, size))
        return 0;
    load_tile_datafile(name);
    unload_tile_datafile();
    return 0;
}
