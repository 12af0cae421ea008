// grid.cpp -- the map grids and terrain.
//
// All grids are replaced together: resize_map_grids builds the new grids and
// bitmaps first and only then releases the old ones, so a refused size or a
// failed allocation leaves the whole old world in place.
#include "world/grid.h"
#include "frame/game.h"
#include "frame/settings.h"
#include "world/mapfile.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t map_width = 100, map_height = 100;
uint16_t *map = nullptr;
uint8_t *terrain = nullptr;
uint16_t *overlay = nullptr;
uint8_t *unit_at = nullptr;
uint8_t map_dirty = 1;
uint8_t search_terrain = 1;
uint32_t terrain_changes = 0;
BITMAP *minimap_terrain = nullptr;
BITMAP *minimap_marks = nullptr;
BITMAP *minimap_radar = nullptr;

// what the current grids hold in alloc_tally
static long grid_bytes(int width, int height)
{
    return (long)width * height * 6;    // map and overlay 2 each, terrain and unit_at 1 each
}

bool map_size_ok(int width, int height)
{
    return width >= MAP_MIN_SIDE && height >= MAP_MIN_SIDE &&
           width <= MAP_MAX_SIDE && height <= MAP_MAX_SIDE;
}

static BITMAP *new_minimap(int width, int height)
{
    BITMAP *b = create_bitmap(width, height);
    if (b)
        clear(b);
    return b;
}

static void destroy_if(BITMAP *&b)
{
    if (b)
        destroy_bitmap(b);
    b = nullptr;
}

int resize_map_grids(int width, int height)
{
    if (!map_size_ok(width, height))
        return 1;
    size_t cells = (size_t)width * height;
    uint16_t *new_map = static_cast<uint16_t *>(calloc(cells, 2));
    uint8_t *new_terrain = static_cast<uint8_t *>(calloc(cells, 1));
    uint16_t *new_overlay = static_cast<uint16_t *>(calloc(cells, 2));
    uint8_t *new_unit_at = static_cast<uint8_t *>(calloc(cells, 1));
    BITMAP *new_bitmaps[3] = {new_minimap(width, height), new_minimap(width, height),
                              new_minimap(width, height)};
    if (!new_map || !new_terrain || !new_overlay || !new_unit_at ||
        !new_bitmaps[0] || !new_bitmaps[1] || !new_bitmaps[2]) {
        free(new_map);
        free(new_terrain);
        free(new_overlay);
        free(new_unit_at);
        for (BITMAP *&b : new_bitmaps)
            destroy_if(b);
        return 1;
    }
    free_map_grids();
    map_width = width;
    map_height = height;
    map = new_map;
    terrain = new_terrain;
    overlay = new_overlay;
    unit_at = new_unit_at;
    minimap_terrain = new_bitmaps[0];
    minimap_marks = new_bitmaps[1];
    minimap_radar = new_bitmaps[2];
    alloc_tally += grid_bytes(width, height);
    terrain_changes++;
    map_dirty = 1;
    return 0;
}

void free_map_grids()
{
    destroy_if(minimap_terrain);
    destroy_if(minimap_marks);
    destroy_if(minimap_radar);
    if (map)
        alloc_tally -= grid_bytes(map_width, map_height);
    free(map);
    free(terrain);
    free(overlay);
    free(unit_at);
    map = nullptr;
    terrain = nullptr;
    overlay = nullptr;
    unit_at = nullptr;
}

int cell_index(int x, int y) { return x + y * map_width; }
bool cell_inside(int x, int y) { return x >= 0 && y >= 0 && x < map_width && y < map_height; }
bool cell_is_free(int x, int y) { return terrain[cell_index(x, y)] == search_terrain && !unit_at[cell_index(x, y)]; }

void set_terrain(int x, int y, uint8_t code)
{
    terrain[cell_index(x, y)] = code;
    terrain_changes++;
}

// One ring of the search: the 2r x 2r square from (x - r, y - r) to
// (x + r - 1, y + r - 1), rows downwards, columns left to right, clipped to
// the map. Earlier rings are inside it and are simply tried again.
static bool search_ring(int x, int y, int r, int &fx, int &fy)
{
    int top = y - r < 0 ? 0 : y - r;
    int bottom = y + r - 1 > map_height - 1 ? map_height - 1 : y + r - 1;
    int left = x - r < 0 ? 0 : x - r;
    int right = x + r - 1 > map_width - 1 ? map_width - 1 : x + r - 1;
    for (int cy = top; cy <= bottom; cy++)
        for (int cx = left; cx <= right; cx++)
            if (cell_is_free(cx, cy)) {
                fx = cx;
                fy = cy;
                return true;
            }
    return false;
}

void find_free_cell(int &x, int &y)
{
    if (!terrain || !cell_inside(x, y) || cell_is_free(x, y))
        return;
    // a map taller than wide needs rings up to its height to reach every row
    int rings = map_width > map_height ? map_width : map_height;
    for (int r = 1; r <= rings; r++) {
        int fx, fy;
        if (search_ring(x, y, r, fx, fy)) {
            x = fx;
            y = fy;
            return;
        }
    }
}

// terrain 3 around the map's edge
void block_border()
{
    for (int x = 0; x < map_width; x++) {
        terrain[cell_index(x, 0)] = TERRAIN_BLOCKED;
        terrain[cell_index(x, map_height - 1)] = TERRAIN_BLOCKED;
    }
    for (int y = 0; y < map_height; y++) {
        terrain[cell_index(0, y)] = TERRAIN_BLOCKED;
        terrain[cell_index(map_width - 1, y)] = TERRAIN_BLOCKED;
    }
    terrain_changes++;
}
