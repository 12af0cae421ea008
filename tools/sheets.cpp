// sheets.cpp -- contact sheets: every object of each built datafile in a grid with its
// number, plus the pieces put together (a small island, the bases on grass) so seams show.
#include "datatable.h"
#include "gen.h"
#include "palette.h"
#include <cstdio>

// Loads the four built datafiles and saves one PCX contact sheet for each. Every sheet starts with
// the object grid. Below it the sheet with craft gets the turned units and craft, the tiles sheet
// a small island, and the frill sheet the bases. The drawing routines share one Layout cursor and
// accept a null bitmap, so the same placing code can first measure the height a sheet needs and
// then draw on it. Pictures are copied as raw palette indices, so they get their colours from the
// game palette saved with each sheet.
static const int SHEET_W = 680, INK = 35, PAPER = 8, LABEL = 228;

struct Layout { int x = 8, y = 8, row_h = 0; };

// Finds room for a w x h cell (with a label line above it) and returns its top-left.
static void place(Layout &l, int w, int h, int &x, int &y)
{
    // Starts a new row when the cell would cross the right margin. Cells 32 wide advance by 40, so
    // sixteen fit: the last starts at 608, and the next, at 648, would end at 680, past 672.
    if (l.x + w > SHEET_W - 8) {
        l.x = 8;
        l.y += l.row_h + 6;
        l.row_h = 0;
    }
    x = l.x;
    y = l.y + 10;
    l.x += w + 8;
    if (h + 10 > l.row_h) l.row_h = h + 10;
}

static void draw_sample(BITMAP *dst, SAMPLE *s, int x, int y, int w, int h)
{
    rectfill(dst, x, y, x + w - 1, y + h - 1, 1);
    int len = (int)s->len;
    for (int i = 0; i < w && len > 0; i++) {
        int k = (int)((long)i * len / w), v;
        // Allegro keeps samples unsigned, so the midpoint is subtracted to get a signed value, and
        // 8-bit data is scaled up to the same range.
        if (s->bits == 16) v = ((unsigned short *)s->data)[k] - 32768;
        else v = (((unsigned char *)s->data)[k] - 128) * 256;
        // Scales to half the cell height and mirrors it about the centre line. With h 24, a raw
        // 49152 becomes 16384 and then 5, a bar from 5 above to 5 below.
        int a = v * (h / 2 - 1) / 32768;
        vline(dst, x + i, y + h / 2 - (a < 0 ? -a : a), y + h / 2 + (a < 0 ? -a : a), 58);
    }
}

// Paints each index as a 4 x 4 square, 16 to a row, which fills the 64 x 64 that size_of reserves.
// The colours seen are those of the sheet's own palette.
static void draw_palette(BITMAP *dst, RGB *pal, int x, int y)
{
    (void)pal;
    for (int i = 0; i < 256; i++) rectfill(dst, x + (i % 16) * 4, y + (i / 16) * 4, x + (i % 16) * 4 + 3, y + (i / 16) * 4 + 3, i);
}

static void size_of(DATAFILE *d, int &w, int &h)
{
    w = 64;
    h = 24;
    if (d->type == DAT_BITMAP) { w = ((BITMAP *)d->dat)->w; h = ((BITMAP *)d->dat)->h; }
    if (d->type == DAT_PALETTE) { w = 64; h = 64; }
    if (d->type == DAT_FONT) { w = 200; h = 30; }
}

// One cell per object: its number, then the picture on a chequer so colour 0 shows.
static int draw_objects(BITMAP *dst, DATAFILE *df, Layout &l)
{
    for (int i = 0; df[i].type != DAT_END; i++) {
        int w, h, x, y;
        size_of(&df[i], w, h);
        // Narrow pictures still get 24 pixels, which leaves room for the number above them.
        int cw = w < 24 ? 24 : w;
        place(l, cw, h, x, y);
        // The skip comes after place, so a measuring run moves the cursor exactly as a drawing run
        // does.
        if (!dst) continue;
        textprintf_ex(dst, font, x, y - 9, LABEL, -1, "%d", i);
        for (int j = 0; j < h; j += 4)
            for (int k = 0; k < w; k += 4)
                rectfill(dst, x + k, y + j, x + k + 3, y + j + 3, ((j + k) / 4) % 2 ? 12 : 14);
        if (df[i].type == DAT_BITMAP) draw_sprite(dst, (BITMAP *)df[i].dat, x, y);
        if (df[i].type == DAT_PALETTE) draw_palette(dst, (RGB *)df[i].dat, x, y);
        if (df[i].type == DAT_SAMPLE) draw_sample(dst, (SAMPLE *)df[i].dat, x, y, w, h);
        if (df[i].type == DAT_FONT) {
            rectfill(dst, x, y, x + w - 1, y + h - 1, 1);
            textout_ex(dst, (FONT *)df[i].dat, "ZARVEL 2 the quick brown", x + 2, y + 3, INK, -1);
            textout_ex(dst, (FONT *)df[i].dat, "fox jumps! 0123456789 ?%$", x + 2, y + 13, INK, -1);
            textout_ex(dst, (FONT *)df[i].dat, "{[(<@#&*+=-_/|\\>)]}~^;:", x + 2, y + 22, INK, -1);
        }
    }
    return 0;
}

// A small island fitted with the shore pieces the way the picture import does it.
static const char *const island[10] = {
    "..............",
    "...#####......",
    "..########....",
    "..#########...",
    "...##..####...",
    "...##...###...",
    "..####.####...",
    "..#########...",
    "....####......",
    "..............",
};

// Picks the tile for a land cell from which neighbours are water (0). Outer corners are tested
// first, since a single-side test would also match them, then straight sides, then diagonals for
// inner corners, and 26 is plain land. In the island, cell (3,1) has water above and to the left
// and gives 14, while (3,2) touches water only at its upper left and gives 15. All eight
// neighbours may be read, so the cell must not lie on the map edge.
static int fit_shore(const int *t, int w, int x, int y)
{
    auto water = [&](int dx, int dy) { return t[(y + dy) * w + x + dx] == 0; };
    bool n = water(0, -1), s = water(0, 1), e = water(1, 0), wv = water(-1, 0);
    if (wv && n) return 14;
    if (e && n) return 19;
    if (e && s) return 16;
    if (wv && s) return 12;
    if (n) return 25;
    if (s) return 24;
    if (e) return 22;
    if (wv) return 23;
    if (water(1, 1)) return 17;
    if (water(-1, 1)) return 13;
    if (water(1, -1)) return 18;
    if (water(-1, -1)) return 15;
    return 26;
}

static int draw_island(BITMAP *dst, DATAFILE *tiles, int x0, int y0)
{
    const int w = 14, h = 10;
    int terrain[w * h];
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) terrain[y * w + x] = island[y][x] == '#';
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Water alternates tiles 0 and 1 like a chessboard, so the seams between both variants
            // show.
            int t = (x + y) % 2;
            if (terrain[y * w + x] && x > 0 && y > 0 && x < w - 1 && y < h - 1) t = fit_shore(terrain, w, x, y);
            if (dst) blit((BITMAP *)tiles[t].dat, dst, 0, 0, x0 + x * 32, y0 + y * 32, 32, 32);
        }
    return h * 32;
}

// A main-base with its corner lights and a mini-base, drawn over grass as the map does.
static int draw_bases(BITMAP *dst, DATAFILE *frill, DATAFILE *tiles, int x0, int y0)
{
    const int w = 12, h = 7;
    for (int y = 0; y < h && dst; y++)
        for (int x = 0; x < w; x++) blit((BITMAP *)tiles[26].dat, dst, 0, 0, x0 + x * 32, y0 + y * 32, 32, 32);
    if (!dst) return h * 32;
    auto piece = [&](int o, int cx, int cy) { draw_sprite(dst, (BITMAP *)frill[o].dat, x0 + cx * 32, y0 + cy * 32); };
    // The 25 main pieces run row by row through a 5 x 5 block starting at cell (1,1), so piece 7
    // lands on cell (3,2). The corner pieces sit diagonally outside that block.
    for (int i = 0; i < 25; i++) piece(FRILL_MAIN_FIRST + i, 1 + i % 5, 1 + i / 5);
    piece(FRILL_CORNER_FIRST, 0, 0);
    piece(FRILL_CORNER_FIRST + 1, 6, 0);
    piece(FRILL_CORNER_FIRST + 2, 0, 6);
    piece(FRILL_CORNER_FIRST + 3, 6, 6);
    for (int i = 0; i < 9; i++) piece(FRILL_MINI_FIRST + i, 8 + i % 3, 2 + i / 3);
    return h * 32;
}

// The units and craft as the map shows them: on water and on grass, turned every 45 degrees.
static int draw_in_place(BITMAP *dst, DATAFILE *main, DATAFILE *ships, DATAFILE *tiles, int x0, int y0)
{
    const int rows = 4 + SHIP_COUNT;
    if (!dst) return rows * 32;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < 16; c++) {
            int ground = c < 8 ? 0 : 26;   // eight turns on water, eight on grass
            blit((BITMAP *)tiles[ground].dat, dst, 0, 0, x0 + c * 32, y0 + r * 32, 32, 32);
        }
    // A second loop, because a turned sprite can reach beyond its 32 x 32 cell and ground drawn
    // later would cover the overhang.
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < 16; c++) {
            BITMAP *b = (BITMAP *)(r < 4 ? main[FIRST_UNIT + r].dat : ships[r - 4].dat);
            // Allegro angles have 256 steps to a full turn, so each column adds 32, or 45 degrees.
            // Subtracting half the bitmap size centres sprites of any size in the cell.
            rotate_sprite(dst, b, x0 + c * 32 + 16 - b->w / 2, y0 + r * 32 + 16 - b->h / 2, itofix((c % 8) * 32));
        }
    return rows * 32;
}

// The optional datafiles choose the extra picture. With ships, df must be the datafile holding the
// units, and both ships and frill need tiles for their ground.
static int save_sheet(const std::string &run_dir, const char *name, DATAFILE *df, DATAFILE *tiles, DATAFILE *frill,
                      DATAFILE *ships = nullptr)
{
    for (int pass = 0; pass < 2; pass++) {
        static BITMAP *sheet;
        Layout l;
        sheet = nullptr;
        if (pass == 1) {
            Layout m;
            draw_objects(nullptr, df, m);
            // Height reserved below the grid, chosen by the same cases as the drawing below. The
            // island takes 320 of its 330 and the bases 224 of their 240, so a larger picture
            // needs a larger figure here.
            int extra = ships ? (4 + SHIP_COUNT) * 32 + 8 : tiles && !frill ? 330 : frill ? 240 : 0;
            sheet = create_bitmap_ex(8, SHEET_W, m.y + m.row_h + 16 + extra);
            clear_to_color(sheet, PAPER);
        }
        draw_objects(sheet, df, l);
        if (!sheet) continue;
        int y = l.y + l.row_h + 12;
        if (ships) draw_in_place(sheet, df, ships, tiles, 8, y);
        else if (tiles && !frill) draw_island(sheet, tiles, 8, y);
        if (frill) draw_bases(sheet, frill, tiles, 8, y);
        std::string path = run_dir + "/" + name;
        int bad = save_pcx(path.c_str(), sheet, game_pal) != 0;
        // Freed before the result is checked, so a failed save releases the bitmap too.
        destroy_bitmap(sheet);
        if (bad) { printf("Cannot write %s\n", path.c_str()); return 1; }
    }
    return 0;
}

int make_sheets(const std::string &run_dir)
{
    // Must come before loading, because Allegro converts bitmaps to the current colour depth as it
    // reads a datafile.
    set_color_depth(8);
    set_palette(game_pal);
    const char *files[4] = {"zarvel2.dat", "ships.dat", "tiles.dat", "frill.dat"};
    DATAFILE *df[4];
    for (int i = 0; i < 4; i++) {
        std::string path = run_dir + "/" + files[i];
        df[i] = load_datafile(path.c_str());
        if (!df[i]) {
            printf("Cannot load %s\n", path.c_str());
            for (int j = 0; j < i; j++) unload_datafile(df[j]);
            return 1;
        }
    }
    // The first sheet that fails stops the rest, but all four datafiles are still unloaded below.
    int bad = save_sheet(run_dir, "sheet_zarvel2.pcx", df[0], df[2], nullptr, df[1]) ||
              save_sheet(run_dir, "sheet_ships.pcx", df[1], nullptr, nullptr) ||
              save_sheet(run_dir, "sheet_tiles.pcx", df[2], df[2], nullptr) ||
              save_sheet(run_dir, "sheet_frill.pcx", df[3], df[2], df[3]);
    for (int i = 0; i < 4; i++) unload_datafile(df[i]);
    return bad;
}
