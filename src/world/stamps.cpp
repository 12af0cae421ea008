// stamps.cpp -- stamps, picture import and the world image.
//
// Painting never writes row 0 or column 0 (the last row and column it does
// write). Import fits the coast in five passes that update cells in place,
// so a cell sees what the cells before it in the same pass became.
#include "world/stamps.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/savefile.h"
#include "sim/craft.h"
#include "sim/units.h"
#include "world/datacheck.h"
#include "world/grid.h"
#include "world/random.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>

// Paints a rectangular stamp onto the map, turns a picture's pixel values into a new map, and
// draws the whole map into one picture file. Painting goes through stamp_at, which does the
// clipping; fill_map and toss_stamps only choose where the copies go. An import first checks the
// picture, then smooths it, resizes the grids, sets water and land, blocks the border and fits the
// shore, in that order, since each step reads what the one before left. The stamp's size and
// tables are shared globals, and the size is read through stamp_cols and stamp_rows.
int stamp_w = 1, stamp_h = 1;
uint16_t stamp_tiles[STAMP_MAX][STAMP_MAX];
uint32_t stamp_terrain[STAMP_MAX][STAMP_MAX];

// the stamp's size as far as the tables go
static int stamp_cols() { return stamp_w < 1 ? 1 : stamp_w > STAMP_MAX ? STAMP_MAX : stamp_w; }
// The lower bound of 1 also keeps fill_map moving: it steps by these values, and a step of 0 would
// never end.
static int stamp_rows() { return stamp_h < 1 ? 1 : stamp_h > STAMP_MAX ? STAMP_MAX : stamp_h; }

void stamp_at(int x, int y)
{
    int rows = stamp_rows(), cols = stamp_cols();
    for (int i = 0; i < rows && map; i++) {
        int cy = y + i;
        // Rows off the map are skipped, not shifted: a stamp of 5 rows at y = -2 paints only its
        // rows 3 and 4, onto map rows 1 and 2.
        if (cy < 1 || cy > map_height - 1)
            continue;
        for (int j = 0; j < cols; j++) {
            int cx = x + j;
            if (cx < 1 || cx > map_width - 1)
                continue;
            map[cell_index(cx, cy)] = stamp_tiles[i][j];
            terrain[cell_index(cx, cy)] = (uint8_t)(stamp_terrain[i][j] & 0xff);
        }
    }
    // Counted once for the whole stamp, since the cells are written directly and not through
    // set_terrain.
    terrain_changes++;
    map_dirty = 1;
}

void fill_map()
{
    // Copies at the right and bottom may hang over the edge, and stamp_at cuts them. A map 10
    // cells wide with a stamp of 4 gets copies at x = 0, 4 and 8.
    for (int y = 0; y < map_height; y += stamp_rows())
        for (int x = 0; x < map_width; x += stamp_cols())
            stamp_at(x, y);
}

// does the stamp's rectangle at (x, y) touch a taken cell?
static bool stamp_room(const uint8_t *taken, int x, int y, bool mark)
{
    for (int i = 0; i < stamp_rows(); i++)
        for (int j = 0; j < stamp_cols(); j++) {
            // Cells outside the map are neither tested nor marked, so a tossed stamp may hang over
            // the edge.
            if (!cell_inside(x + j, y + i))
                continue;
            // The cast is valid only because toss_stamps passes a writable calloc buffer. With
            // mark set the call takes the cells and returns true whatever they held, so it must
            // follow a call without mark that returned true.
            uint8_t &t = const_cast<uint8_t &>(taken[cell_index(x + j, y + i)]);
            if (mark)
                t = 1;
            else if (t)
                return false;
        }
    return true;
}

void toss_stamps(int n)
{
    size_t cells = (size_t)map_width * map_height;
    uint8_t *taken = static_cast<uint8_t *>(calloc(cells, 1));
    if (!taken || !map) {
        free(taken);
        msg_printf(MSG_INFO, "Tossed %d out of %d requested.", 0, n);
        return;
    }
    alloc_tally += (long)cells;
    int placed = 0;
    // The first stamp that finds no room in 2000 tries ends the whole toss, so a crowded map
    // cannot hold it up for long; placed then reports how many went down.
    for (; placed < n; placed++) {
        bool done = false;
        for (int tries = 0; tries < 2000 && !done; tries++) {
            // Each try takes two numbers from the simulation's generator, x before y. Changing the
            // number or order of the draws changes every later result from the same seed.
            int x = sim_rand() % map_width;
            int y = sim_rand() % map_height;
            if (!stamp_room(taken, x, y, false))
                continue;
            stamp_room(taken, x, y, true);
            stamp_at(x, y);
            done = true;
        }
        if (!done)
            break;
    }
    free(taken);
    alloc_tally -= (long)cells;
    msg_printf(MSG_INFO, "Tossed %d out of %d requested.", placed, n);
}

// the row's sums of three across (pixels outside counting -1) into out
static void sum_across(BITMAP *pic, int y, int32_t *out)
{
    int32_t left = -1, here = getpixel(pic, 0, y);
    for (int x = 0; x < pic->w; x++) {
        int32_t right = x + 1 < pic->w ? getpixel(pic, x + 1, y) : -1;
        out[x] = left + here + right;
        left = here;
        here = right;
    }
}

// One 3 x 3 box blur of the picture's values in place: each pixel the mean
// of the nine around it (outside pixels count as -1), rounded toward zero and
// at least 0. The sums across of three rows are kept, so a pixel is read once
// and written once; `rows` holds three lines of sums.
static void smooth_once(BITMAP *pic, int32_t *rows)
{
    int w = pic->w;
    int32_t *above = rows, *here = rows + w, *below = rows + 2 * w;
    for (int x = 0; x < w; x++)
        above[x] = -3;
    sum_across(pic, 0, here);
    for (int y = 0; y < pic->h; y++) {
        if (y + 1 < pic->h)
            sum_across(pic, y + 1, below);
        else
            for (int x = 0; x < w; x++)
                below[x] = -3;
        for (int x = 0; x < w; x++) {
            int32_t v = (above[x] + here[x] + below[x]) / 9;
            putpixel(pic, x, y, v < 0 ? 0 : v);
        }
        int32_t *t = above;
        above = here;
        here = below;
        below = t;
    }
}

static void make_water(int i, int tile)
{
    // Terrain and tile change together but the change is not counted here; fit_coast bumps
    // terrain_changes once after its passes, which in an import covers read_picture_cells too.
    terrain[i] = TERRAIN_WATER;
    map[i] = (uint16_t)tile;
}

static void make_land(int i)
{
    terrain[i] = TERRAIN_LAND;
    map[i] = 26;
}

static bool is_water(int x, int y) { return terrain[cell_index(x, y)] == TERRAIN_WATER; }

// the shore tile for a land cell, from its neighbours; -1 when none fits
static int shore_tile(int x, int y)
{
    // No bounds are checked, so the cell must have all eight neighbours on the map. The first
    // match wins: corners with water on two sides, then single sides, then diagonals. Water to the
    // north, west and east gives 14, from the first test. -1 comes back only when none of the
    // eight is water.
    bool n = is_water(x, y - 1), s = is_water(x, y + 1), e = is_water(x + 1, y), w = is_water(x - 1, y);
    bool ne = is_water(x + 1, y - 1), nw = is_water(x - 1, y - 1);
    bool se = is_water(x + 1, y + 1), sw = is_water(x - 1, y + 1);
    if (w && n) return 14;
    if (e && n) return 19;
    if (e && s) return 16;
    if (w && s) return 12;
    if (n && !w && !e) return 25;
    if (s && !w && !e) return 24;
    if (e && !n && !s) return 22;
    if (w && !n && !s) return 23;
    if (se && !s && !e) return 17;
    if (sw && !w && !s) return 13;
    if (ne && !n && !e) return 18;
    if (nw && !w && !n) return 15;
    return -1;
}

static void fit_cell(int x, int y)
{
    int i = cell_index(x, y);
    int wet = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if ((dx || dy) && is_water(x + dx, y + dy))
                wet++;
    // Single cells are cleared up first: land with water all round sinks, water with none round it
    // fills in.
    if (wet == 8 && terrain[i] != TERRAIN_WATER) {
        make_water(i, 0);
        return;
    }
    if (wet == 0 && terrain[i] == TERRAIN_WATER) {
        make_land(i);
        return;
    }
    // A shore cell keeps the tile it first got, even if a later pass changes its neighbours; only
    // the all-water case above still turns it.
    if (terrain[i] == TERRAIN_WATER || terrain[i] == TERRAIN_SHORE)
        return;
    int tile = shore_tile(x, y);
    if (tile < 0)
        return;
    terrain[i] = TERRAIN_SHORE;
    map[i] = (uint16_t)tile;
}

void fit_coast()
{
    // The outer ring is read as neighbours but never fitted, which keeps the 3 x 3 lookups on the
    // map. A 5 x 5 map fits x and y from 1 to 3.
    for (int pass = 0; pass < 5; pass++)
        for (int y = 1; y <= map_height - 2; y++)
            for (int x = 1; x <= map_width - 2; x++)
                fit_cell(x, y);
    terrain_changes++;
}

// water and land from the picture's values
static void read_picture_cells(BITMAP *pic, int threshold)
{
    for (int y = 0; y < map_height; y++)
        for (int x = 0; x < map_width; x++) {
            int v = getpixel(pic, x, y);
            // A threshold of 40 makes values 0 to 40 water; -7 makes only the value 7 water.
            bool water = threshold >= 0 ? v <= threshold : v == -threshold;
            if (water)
                make_water(cell_index(x, y), sim_rand() % 2 == 0 ? 1 : 0);
            else
                make_land(cell_index(x, y));
        }
}

// The picture's own values, whatever the screen's depth: an 8-bit picture
// keeps its indices (not the mask colour that sprites get for index 0), a
// true-colour one is reduced as in an 8-bit game.
static BITMAP *load_as_indices(const char *name, RGB *pal)
{
    // Depth and conversion are global to Allegro, so both are put back straight after the load,
    // whether it worked or not.
    int depth = get_color_depth();
    int conversion = get_color_conversion();
    set_color_depth(8);
    set_color_conversion(COLORCONV_TOTAL);
    BITMAP *pic = load_checked_picture(name, pal, MAP_MAX_SIDE);
    set_color_depth(depth);
    set_color_conversion(conversion);
    return pic;
}

BITMAP *check_import_picture(const char *name, int passes)
{
    if (passes > IMPORT_MAX_PASSES) {    // a typed number: a few passes smooth, millions only hang
        msg_printf(MSG_INFO, "Error: at most %d smoothing passes.", (int)IMPORT_MAX_PASSES);
        return nullptr;
    }
    PALETTE pal;
    BITMAP *pic = load_as_indices(name, pal);
    if (!pic) {
        msg_printf(MSG_INFO, "Unable to load %s!", name);
        return nullptr;
    }
    if (!map_size_ok(pic->w, pic->h)) {
        msg_printf(MSG_INFO, "Error: %s is %dx%d pixels; a map needs %d to %d cells each way.",
                   name, pic->w, pic->h, (int)MAP_MIN_SIDE, (int)MAP_MAX_SIDE);
        destroy_bitmap(pic);
        return nullptr;
    }
    if ((long)passes * pic->w * pic->h > IMPORT_SMOOTH_WORK) {     // the game waits for the passes
        msg_printf(MSG_INFO, "Error: a picture of %dx%d pixels takes at most %ld smoothing passes.", pic->w, pic->h,
                   (long)IMPORT_SMOOTH_WORK / ((long)pic->w * pic->h));
        destroy_bitmap(pic);
        return nullptr;
    }
    return pic;
}

void smooth_picture(BITMAP *pic, int passes)
{
    int32_t *rows = passes > 0 ? static_cast<int32_t *>(malloc(3 * sizeof(int32_t) * (size_t)pic->w)) : nullptr;
    for (int p = 0; p < passes && rows; p++)
        smooth_once(pic, rows);
    free(rows);
}

int apply_import_picture(BITMAP *pic, int threshold, int passes)
{
    smooth_picture(pic, passes);
    if (resize_map_grids(pic->w, pic->h)) {
        msg_printf(MSG_INFO, "Error: not enough memory for a %dx%d map.", pic->w, pic->h);
        destroy_bitmap(pic);
        return 1;
    }
    map_dirty = 1;
    read_picture_cells(pic, threshold);
    destroy_bitmap(pic);
    block_border();
    fit_coast();
    return 0;
}

int import_picture(const char *name, int threshold, int passes)
{
    BITMAP *pic = check_import_picture(name, passes);
    return pic ? apply_import_picture(pic, threshold, passes) : 1;
}

// a line of progress text on the page on show, on a solid background
static void progress(const char *text)
{
    if (!shown_page)
        return;
    acquire_bitmap(shown_page);
    textout_ex(shown_page, font, text, 32, 128, debug_text_colour(), 0);
    release_bitmap(shown_page);
}

static void draw_world_sprites(BITMAP *image)
{
    for (Unit *u = units; u; u = u->next) {
        if (u->carrier != 255)
            continue;
        BITMAP *b = main_bitmap(OBJ_UNIT + u->type);
        if (b)
            draw_rotated(image, b, 32 * u->tile_x + u->pix_x, 32 * u->tile_y + u->pix_y, itofix(u->facing & 255));
    }
    BITMAP *s = ship_bitmap(player.sprite);
    if (s)
        draw_rotated(image, s, 32 * player.tile_x, 32 * player.tile_y, itofix(player.dir & 255));
}

// the picture's bytes, and whether a picture that big is sensible to make
static long world_bytes() { return 1024L * map_width * map_height; }
enum { WORLD_IMAGE_LIMIT = 512 << 20 };
enum { PCX_SIDE_MAX = 65535 };      // a PCX picture's width and height are 16-bit fields

void render_world()
{
    PALETTE pal;
    get_palette(pal);
    int bpp = (screen_depth() + 7) / 8;
    bool fits_memory = world_bytes() * bpp <= WORLD_IMAGE_LIMIT;
    if (fits_memory && (32L * map_width > PCX_SIDE_MAX || 32L * map_height > PCX_SIDE_MAX)) {
        msg_printf(MSG_INFO, "The world is %ldx%ld pixels, more than a PCX picture holds (%d each way): "
                   "world.pcx was not written.", 32L * map_width, 32L * map_height, (int)PCX_SIDE_MAX);
        return;
    }
    BITMAP *image = fits_memory ? create_bitmap_ex(screen_depth(), 32 * map_width, 32 * map_height) : nullptr;
    if (!image) {
        msg_printf(MSG_INFO, "Couldn't allocate %ld bytes!", world_bytes());
        if (shown_page) {
            acquire_bitmap(shown_page);
            textprintf_ex(shown_page, font, 32, 128, debug_text_colour(), -1,
                          "Couldn't allocate %ld bytes!", world_bytes());
            release_bitmap(shown_page);
        }
        platform.rest_ms(2000);
        return;
    }
    clear(image);
    for (int y = 0; y < map_height; y++) {
        for (int x = 0; x < map_width; x++)
            draw_tile(image, map[cell_index(x, y)], 32 * x, 32 * y);
        char line[64];
        snprintf(line, sizeof line, "Processing tile: (%d,%d)  ", (int)map_width - 1, y);
        progress(line);
    }
    draw_world_sprites(image);
    progress("Saving bitmap to disk...  ");
    if (save_picture("world.pcx", image, pal) == 0)
        msg_printf(MSG_INFO, "Saved the world as world.pcx (%dx%d pixels).", image->w, image->h);
    destroy_bitmap(image);
}
