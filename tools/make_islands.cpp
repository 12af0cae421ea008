// make_islands.cpp -- draws the shipped maps, the default "islands.map",
// "ice.map" and "strait.map", with the game's own picture import and map writer.
//
// Four large islands, one in each quarter, each roomy enough for a main-base
// and two mini-bases; a few islets between them; water channels at least three
// cells wide between every pair of islands, so boats can reach every coast.
// The picture is drawn in grey levels (0 deep water, 255 high land), smoothed
// by the import and cut at a threshold, so the coasts come out round and the
// import's shore pieces fit them.
//
// "ice" is six ice floes in two rows with a round one between them and two
// small ones beside it, the channels as wide as the islands' are.
//
// "strait" is a long one, 1700 cells by 60: an island at each end, more than
// 52,000 pixels apart, and a few islets along the water between.
//
//   make_islands <out.map> [tileset [islands|ice|strait]]   (run in the folder the game runs in)
#include <allegro.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "sim/craft.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/stamps.h"
#include "world/tiles.h"

enum { SIDE = 120, SMOOTHING = 2, THRESHOLD = 110 };

struct Island {
    double x, y;        // centre in cells
    double radius;      // mean radius in cells
    double wobble;      // how far the coast swings in and out
    double phase;       // where the swings start
};

// the four main islands, then the islets of the middle and the edges
static const Island islands[] = {
    {31, 31, 21, 2.5, 0.3}, {89, 30, 20, 2.5, 1.7}, {30, 89, 20, 2.5, 2.9}, {89, 89, 21, 2.5, 4.1},
    {60, 60, 7, 1.2, 0.8}, {60, 14, 4, 0.8, 2.0}, {14, 60, 4, 0.8, 3.0}, {106, 60, 4, 0.8, 1.0},
    {60, 106, 4, 0.8, 5.0},
};

// the ice floes: two rows of three, one in the middle, two small ones beside it
static const Island floes[] = {
    {20, 20, 15, 1.5, 0.5}, {60, 18, 14, 1.8, 1.1}, {100, 22, 15, 1.5, 2.2},
    {22, 98, 15, 1.6, 3.3}, {60, 100, 14, 1.5, 4.4}, {98, 97, 15, 1.7, 5.5},
    {60, 60, 10, 1.0, 0.9}, {36, 60, 4, 0.6, 1.9}, {84, 60, 4, 0.6, 2.9},
};

// the strait's two end islands, then the islets along it
static const Island strait[] = {
    {30, 30, 22, 2.0, 0.4}, {1670, 30, 22, 2.0, 2.6},
    {425, 18, 5, 1.0, 1.2}, {850, 42, 6, 1.0, 3.1}, {1275, 20, 5, 1.0, 4.7},
};

struct Layout {
    const char *name;
    const Island *islands;
    int count;
    uint32_t seed;      // of the coasts' noise
    int width, height;  // cells
};
static const Layout layouts[] = {
    {"islands", islands, (int)(sizeof islands / sizeof islands[0]), 0x2a17u, SIDE, SIDE},
    {"ice", floes, (int)(sizeof floes / sizeof floes[0]), 0x1ce5u, SIDE, SIDE},
    {"strait", strait, (int)(sizeof strait / sizeof strait[0]), 0x57a1u, 1700, 60},
};
static const Layout *layout = &layouts[0];

static uint32_t noise_state = 0x2a17u;

static double noise()
{
    noise_state = noise_state * 1664525u + 1013904223u;
    return (noise_state >> 8) / 16777216.0;
}

// how far inside an island's coast a point lies, in cells (negative outside)
static double inside(const Island &i, double x, double y)
{
    double dx = x - i.x, dy = y - i.y;
    double a = atan2(dy, dx);
    double coast = i.radius + i.wobble * (sin(3 * a + i.phase) + 0.6 * sin(5 * a + 2 * i.phase) +
                                         0.3 * sin(9 * a + 3 * i.phase));
    return coast - sqrt(dx * dx + dy * dy);
}

static int level_at(int x, int y)
{
    double best = -1e9;
    for (int k = 0; k < layout->count; k++) {
        double d = inside(layout->islands[k], x + 0.5, y + 0.5);
        if (d > best)
            best = d;
    }
    double v = 128 + best * 40 + (noise() - 0.5) * 30;
    return v < 0 ? 0 : v > 255 ? 255 : (int)v;
}

static BITMAP *draw_picture(PALETTE pal)
{
    BITMAP *b = create_bitmap_ex(8, layout->width, layout->height);
    if (!b)
        return nullptr;
    for (int y = 0; y < layout->height; y++)
        for (int x = 0; x < layout->width; x++)
            putpixel(b, x, y, level_at(x, y));
    for (int i = 0; i < 256; i++)
        pal[i].r = pal[i].g = pal[i].b = (unsigned char)(i / 4);
    return b;
}

// a main-base spot: an 8 x 8 block of plain land with the placement margins
static int main_base_spots()
{
    int spots = 0;
    for (int y = 7; y <= map_height - 7; y += 9)
        for (int x = 7; x <= map_width - 7; x += 9) {
            bool land = true;
            for (int j = -1; j <= 6 && land; j++)
                for (int i = -1; i <= 6 && land; i++)
                    land = cell_inside(x + i, y + j) && terrain[cell_index(x + i, y + j)] == TERRAIN_LAND;
            spots += land;
        }
    return spots;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: make_islands <out.map> [tileset [islands|ice|strait]]\n");
        return 1;
    }
    if (argc > 3) {
        layout = nullptr;
        for (const Layout &l : layouts)
            if (!strcmp(argv[3], l.name))
                layout = &l;
        if (!layout) {
            fprintf(stderr, "make_islands: no layout named %s\n", argv[3]);
            return 1;
        }
    }
    noise_state = layout->seed;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "make_islands: Allegro did not start\n");
        return 1;
    }
    set_color_depth(8);
    PALETTE pal;
    BITMAP *pic = draw_picture(pal);
    // the picture is named after its map: the build draws both maps at once in one folder
    char picture[MAP_NAME_CAP + 16];
    snprintf(picture, sizeof picture, "%s.source.pcx", argv[1]);
    if (!pic || save_pcx(picture, pic, pal) != 0) {
        fprintf(stderr, "make_islands: cannot write %s\n", picture);
        return 1;
    }
    destroy_bitmap(pic);
    srand(24785);
    if (import_picture(picture, THRESHOLD, SMOOTHING) != 0)
        return 1;
    remove(picture);
    int spots = main_base_spots();
    if (spots < 4) {
        fprintf(stderr, "make_islands: only %d main-base sites; the islands are too small\n", spots);
        return 1;
    }
    snprintf(player.name, sizeof player.name, "Zarvel2");
    snprintf(tileset_name, sizeof tileset_name, "%s", argc > 2 ? argv[2] : "tiles.dat");
    char name[MAP_NAME_CAP];
    snprintf(name, sizeof name, "%s", argv[1]);
    if (save_map(name) != 0)
        return 1;
    printf("make_islands: %s, %dx%d cells, %d main-base sites on a coarse grid\n", name,
           (int)map_width, (int)map_height, spots);
    free_map_grids();
    return 0;
}
