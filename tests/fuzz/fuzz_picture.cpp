// fuzz_picture.cpp -- arbitrary bytes as a picture for "/loadpic",
// "/loadpal" and "/loadvista": through the header check and then the
// library's loader. The first byte chooses the kind by its extension (PCX,
// BMP, TGA, or LBM and GIF, which are refused); the rest is the file.
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include "fuzz_common.h"
#include "world/datacheck.h"
#include "world/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if (size < 1)
        return 0;
    static const char *const names[] = {"fuzz.pcx", "fuzz.bmp", "fuzz.tga", "fuzz.lbm", "fuzz.gif"};
    const char *only = getenv("FUZZ_KIND");
    const char *name = only ? names[atoi(only)] : names[data[0] % 5];
    FILE *f = fopen(name, "wb");
    if (!f)
        return 0;
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    PALETTE pal;
    { char why[96]; static int k = 0; if (getenv("DUMP") && !check_picture(name, MAP_MAX_SIDE, why, sizeof why)) { char n[128]; snprintf(n, sizeof n, "%s/p%06d", getenv("DUMP"), k++); FILE *o = fopen(n, "wb"); fwrite(data, 1, size, o); fclose(o); } }
    BITMAP *b = load_checked_picture(name, pal, MAP_MAX_SIDE);
    if (b)
        destroy_bitmap(b);
    remove(name);
    return 0;
}
