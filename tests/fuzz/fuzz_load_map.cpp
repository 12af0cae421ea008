// fuzz_load_map.cpp -- arbitrary bytes as a map file, stored plain or packed.
// The first byte chooses: odd, the rest is written through a packed handle;
// even, it is stored behind the plain-file signature.
#include <allegro.h>
#include <cstdio>
#include "fuzz_common.h"
#include "world/mapfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    if (size < 1)
        return 0;
    char name[] = "fuzz.map";
    if (data[0] & 1) {
        PACKFILE *f = pack_fopen(name, "wp");
        if (!f)
            return 0;
        pack_fwrite(data + 1, static_cast<long>(size - 1), f);
        pack_fclose(f);
    } else {
        FILE *f = fopen(name, "wb");
        if (!f)
            return 0;
        fwrite("slh.", 1, 4, f);
        fwrite(data + 1, 1, size - 1, f);
        fclose(f);
    }
    load_map(name);
    return 0;
}
