// test_world_helpers.cpp -- small worlds, tile sets and scratch folders for the world and view tests.
#include "test_world_helpers.h"
#include "sim/bases.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// The fatal assertion returns from this helper only: after a failed resize the grids are not
// filled, yet the calling test runs on.
void make_world(int w, int h, int terrain_code, int tile)
{
    ASSERT_EQ(resize_map_grids(w, h), 0);
    for (int i = 0; i < w * h; i++) {
        terrain[i] = (uint8_t)terrain_code;
        map[i] = (uint16_t)tile;
    }
}

void stand_bases(std::vector<MainBase> &keep, const std::vector<BaseAt> &at)
{
    // The vector gets its full size before any link is made, because next and mbases point into
    // its storage; growing keep afterwards would leave them dangling.
    keep.assign(at.size(), MainBase{});
    for (size_t i = 0; i < at.size(); i++) {
        keep[i].owner = static_cast<uint8_t>(at[i].owner);
        keep[i].health = 100;
        keep[i].tile_x = static_cast<int16_t>(at[i].x);
        keep[i].tile_y = static_cast<int16_t>(at[i].y);
        keep[i].next = i + 1 < at.size() ? &keep[i + 1] : nullptr;
    }
    mbases = keep.empty() ? nullptr : &keep[0];
}

void paint_terrain(const std::vector<std::string> &rows)
{
    const char codes[] = ".#sx";
    for (size_t y = 0; y < rows.size(); y++)
        for (size_t x = 0; x < rows[y].size(); x++) {
            // A character's place in codes is its terrain code, so 's' at index 2 gives 2; a
            // character not listed becomes 0, the same as '.'.
            const char *c = strchr(codes, rows[y][x]);
            terrain[cell_index((int)x, (int)y)] = c ? (uint8_t)(c - codes) : 0;
        }
}

TestTiles::TestTiles(int n) : count(n)
{
    // One entry more than the tiles, for the DAT_END marker that closes the array.
    objects = new DATAFILE[n + 1];
    memset(objects, 0, sizeof(DATAFILE) * (n + 1));
    for (int i = 0; i < n; i++) {
        BITMAP *b = create_bitmap(32, 32);
        clear_to_color(b, i + 1);
        objects[i].type = DAT_BITMAP;
        objects[i].dat = b;
    }
    objects[n].type = DAT_END;
    tile_datafile = objects;
    tile_count = n;
}

TestTiles::~TestTiles()
{
    for (int i = 0; i < count; i++) {
        // An entry may hold a compiled sprite by now instead of the bitmap made above, and each
        // kind has its own release call.
        if (objects[i].type == DAT_BITMAP)
            destroy_bitmap(static_cast<BITMAP *>(objects[i].dat));
        else if (objects[i].type == DAT_XC_SPRITE || objects[i].type == DAT_C_SPRITE)
            destroy_compiled_sprite(static_cast<COMPILED_SPRITE *>(objects[i].dat));
    }
    // The globals are cleared only while they still point here, so a set installed later stays in
    // place.
    if (tile_datafile == objects) {
        tile_datafile = nullptr;
        tile_count = 0;
    }
    delete[] objects;
}

ScratchDir::ScratchDir()
{
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/zarvel_world_XXXXXX";
    char *d = mkdtemp(tmpl);
    dir = d ? d : "/tmp";
    char cwd[1024];
    old_cwd = getcwd(cwd, sizeof cwd) ? cwd : ".";
    if (chdir(dir.c_str()) != 0)
        ADD_FAILURE() << "cannot enter " << dir;
}

ScratchDir::~ScratchDir()
{
    // Step out first, so that the process is not left standing in a removed folder.
    if (chdir(old_cwd.c_str()) != 0)
        ADD_FAILURE() << "cannot go back to " << old_cwd;
    std::string cmd = "rm -rf '" + dir + "'";
    // The prefix test comes before the command, so the fallback folder /tmp is never deleted.
    if (dir.rfind("/tmp/zarvel_world_", 0) == 0 && system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot remove " << dir;
}

std::string ScratchDir::path(const char *name) const { return dir + "/" + name; }

static void grey_palette(PALETTE pal)
{
    // Allegro palette levels run from 0 to 63, hence the division: 255 / 4 = 63.
    for (int i = 0; i < 256; i++)
        pal[i].r = pal[i].g = pal[i].b = (unsigned char)(i / 4);
}

void write_picture(const std::string &file, const std::vector<std::vector<int>> &pixels)
{
    // The first row sets the width, so there must be at least one row and none shorter than it.
    int h = (int)pixels.size(), w = (int)pixels[0].size();
    BITMAP *b = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            putpixel(b, x, y, pixels[y][x]);
    PALETTE pal;
    grey_palette(pal);
    save_pcx(file.c_str(), b, pal);
    destroy_bitmap(b);
}

static int run(const std::string &cmd)
{
    return system((cmd + " >/dev/null 2>&1").c_str());
}

// The PCX files go into the current folder under fixed names, so call this from inside a
// ScratchDir. Each dat step that fails ends the build with 1.
int make_tile_datafile(const std::string &file, int n, bool with_palette, bool palette_first)
{
    PALETTE pal;
    for (int i = 0; i < 256; i++) {
        pal[i].r = (unsigned char)(i % 64);
        pal[i].g = (unsigned char)((i * 7) % 64);
        pal[i].b = (unsigned char)(63 - i % 64);
    }
    std::string tiles;
    for (int i = 0; i < n; i++) {
        char name[64];
        snprintf(name, sizeof name, "T%03d.PCX", i);
        BITMAP *b = create_bitmap_ex(8, 32, 32);
        clear_to_color(b, i + 1);
        save_pcx(name, b, pal);
        destroy_bitmap(b);
        tiles += std::string(" ") + name;
    }
    BITMAP *p = create_bitmap_ex(8, 4, 4);
    clear(p);
    save_pcx("ZPAL.PCX", p, pal);
    destroy_bitmap(p);
    std::string base = "dat -a -n0 -s1 ";
    // The -a runs below add to a datafile that exists, so objects from an earlier build would
    // otherwise stay in it.
    remove(file.c_str());
    if (palette_first && run(base + "-t PAL '" + file + "' ZPAL.PCX"))
        return 1;
    if (n > 0 && run(base + "-bpp 8 -t BMP '" + file + "'" + tiles))
        return 1;
    // Skipped when the palette already went in ahead of the tiles, so it is added once.
    if (with_palette && !palette_first && run(base + "-t PAL '" + file + "' ZPAL.PCX"))
        return 1;
    if ((with_palette || palette_first) && run("dat -n0 -s1 '" + file + "' ZPAL_PCX NAME=ZZZ_PALETTE"))
        return 1;
    return 0;
}
