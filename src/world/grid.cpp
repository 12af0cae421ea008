// grid.cpp -- the map grids and terrain.
#include "world/grid.h"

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

int map_size_ok(int, int) { return 1; }
int resize_map_grids(int, int) { return 0; }
void free_map_grids() {}
int cell_index(int x, int y) { return x + y * map_width; }
bool cell_inside(int x, int y) { return x >= 0 && y >= 0 && x < map_width && y < map_height; }
bool cell_is_free(int x, int y) { return terrain[cell_index(x, y)] == search_terrain && !unit_at[cell_index(x, y)]; }
void set_terrain(int x, int y, uint8_t code)
{
    terrain[cell_index(x, y)] = code;
    terrain_changes++;
}
void find_free_cell(int &, int &) {}
void load_default_map() {}
