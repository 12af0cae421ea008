// fuzz_load_map.cpp -- arbitrary bytes as a map file, stored plain or packed.
// The first byte chooses: odd, the rest is written through a packed handle;
// even, it is stored behind the plain-file signature. A load that is refused
// must leave the world it found exactly as it was: a difference aborts.
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "fuzz_common.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/tiles.h"

// what a refused load may not change, in a few numbers
struct WorldPrint {
    int32_t width, height;
    uint16_t *map;
    uint8_t *terrain;
    uint64_t cells;         // a hash of every terrain code and tile index
    MapHeader header;
    char path[256], tileset[256];
    DATAFILE *tiles;
};

static uint64_t hash_cells()
{
    uint64_t h = 1469598103934665603ull;
    long n = (long)map_width * map_height;
    for (long i = 0; i < n; i++)
        h = (h ^ terrain[i] ^ ((uint64_t)map[i] << 8)) * 1099511628211ull;
    return h;
}

static WorldPrint print_world()
{
    WorldPrint p;
    memset(&p, 0, sizeof p);
    p.width = map_width;
    p.height = map_height;
    p.map = map;
    p.terrain = terrain;
    p.cells = hash_cells();
    p.header = map_header;
    memcpy(p.path, map_path, sizeof p.path);
    memcpy(p.tileset, tileset_name, sizeof p.tileset);
    p.tiles = tile_datafile;
    return p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if ((long)map_width * map_height > 100 * 100)
        resize_map_grids(100, 100);     // a big map loaded before would only slow the checks
    char name[] = "fuzz.map";
    if (fuzz_packfile(name, data, size))
        return 0;
    WorldPrint before = print_world();
    if (load_map(name) == 0)
        return 0;
    WorldPrint after = print_world();
    if (memcmp(&before, &after, sizeof before) != 0) {
        fprintf(stderr, "a refused map load changed the world\n");
        abort();
    }
    return 0;
}
