// fuzz_animations.cpp -- arbitrary text as an ".ani" file for a small datafile
// of ten pictures and a palette, then a few animation passes.
#include <allegro.h>
#include <cstdio>
#include <cstring>
#include "frame/clocks.h"
#include "fuzz_common.h"
#include "sim/effects.h"

static DATAFILE *small_datafile()
{
    static DATAFILE d[12];
    static PALETTE pal;
    if (d[0].dat)
        return d;
    for (int i = 0; i < 10; i++) {
        d[i].type = DAT_BITMAP;
        d[i].dat = create_bitmap(4, 4);
        d[i].size = 16;
    }
    d[10].type = DAT_PALETTE;
    d[10].dat = pal;
    d[11].type = DAT_END;
    return d;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    DATAFILE *d = small_datafile();
    FILE *f = fopen("fuzz.ani", "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    read_animations("fuzz.ani", d);
    for (int i = 0; i < 4; i++) {
        game_time += 1000;
        animate_cycles();
    }
    drop_cycles_of(d);
    void *pictures[10];
    for (int i = 0; i < 10; i++)
        pictures[i] = d[i].dat;
    for (int i = 0; i < 10; i++)        // cycling only ever moves pictures among our own objects
        for (int j = i + 1; j < 10; j++)
            if (pictures[i] == pictures[j] || !pictures[i])
                __builtin_trap();
    if (d[10].type != DAT_PALETTE || d[11].type != DAT_END)
        __builtin_trap();
    return 0;
}
