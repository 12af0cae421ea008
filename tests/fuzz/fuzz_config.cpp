// fuzz_config.cpp -- arbitrary bytes as "zarvel2.cfg": the player's name and
// the settings after it, read line by line as the options dialog reads them,
// then written back as the dialog does.
#include <allegro.h>
#include <cstdio>
#include "fuzz_common.h"
#include "frame/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    FILE *f = fopen("fuzz.cfg", "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    settings_defaults();
    char name[16];
    if (read_config("fuzz.cfg", name, sizeof name) == 0)
        write_config("fuzz.cfg", name);
    return 0;
}
