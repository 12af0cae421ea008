// fuzz_command.cpp -- arbitrary typed lines, submitted as the player submits
// them: through the console line's submit path, which runs "/" lines.
// The folder holds a small picture "p.pcx" and a map "m.map" for the lines
// that read files. Lines that would write files (saved maps, the world picture) are skipped so
// a long run does not fill the disk.
#include <allegro.h>
#include <cctype>
#include <cstring>
#include <string>
#include "frame/keys.h"
#include "frame/messages.h"
#include "fuzz_common.h"
#include "sim/units.h"
#include "world/mapfile.h"

static bool writes_files(const std::string &line)
{
    std::string low;
    for (char c : line)
        low += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return low.find("save") != std::string::npos || low.find("render") != std::string::npos;
}

// A 64 x 48 picture of land and water, and the 100 x 100 map saved once.
static void make_files()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    BITMAP *b = create_bitmap(64, 48);
    clear_to_color(b, 1);
    rectfill(b, 10, 10, 40, 30, 200);
    PALETTE pal;
    for (int i = 0; i < 256; i++)
        pal[i].r = pal[i].g = pal[i].b = static_cast<unsigned char>(i / 4);
    save_pcx("p.pcx", b, pal);
    destroy_bitmap(b);
    char name[] = "m.map";
    save_map(name, sizeof name);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    make_files();
    std::string line(reinterpret_cast<const char *>(data), size);
    if (writes_files(line))
        return 0;
    size_t n = size < 400 ? size : 400;     // a typed line is at most a few hundred characters
    memcpy(typed_line, data, n);
    typed_len = static_cast<int>(n);
    typing = true;
    submit_console_line();
    if (unit_list_length() > 1000)
        destroy_all_units();
    return 0;
}
