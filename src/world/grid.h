// grid.h -- the map grids, terrain codes, free-cell search and the mini-map bitmaps.
#pragma once
#include <allegro.h>
#include <cstdint>

enum { TERRAIN_WATER = 0, TERRAIN_LAND = 1, TERRAIN_SHORE = 2, TERRAIN_BLOCKED = 3 };
enum { MAP_MIN_SIDE = 5, MAP_MAX_SIDE = 4096 };     // sizes a map may have

extern int32_t map_width, map_height;   // the map's size in cells
extern uint16_t *map;                   // tile index of each cell
extern uint8_t *terrain;                // terrain code of each cell
extern uint16_t *overlay;               // frill picture over each cell (base pictures)
extern uint8_t *unit_at;                // 1 while a unit stands on the cell
extern uint8_t map_dirty;               // cells changed since the mini-map was painted
extern uint8_t search_terrain;          // the terrain cell_is_free looks for
extern uint32_t terrain_changes;        // bumped by every write to terrain (region labels follow it)
extern BITMAP *minimap_terrain;         // one pixel per cell: terrain colours
extern BITMAP *minimap_marks;           // one pixel per cell: units and shots of this frame
extern BITMAP *minimap_radar;           // one pixel per cell: what the radar has shown

bool map_size_ok(int width, int height);       // a map of that size may be made
int  resize_map_grids(int width, int height);  // new empty grids and bitmaps; 0 on success, 1 refused/failed (old world kept when refused)
void free_map_grids();                         // releases the grids and bitmaps
int  cell_index(int x, int y);                 // x + y * map_width
bool cell_inside(int x, int y);                // the cell lies on the map
bool cell_is_free(int x, int y);               // terrain is search_terrain and no unit stands there
void set_terrain(int x, int y, uint8_t code);  // writes one terrain cell and bumps terrain_changes
void find_free_cell(int &x, int &y);           // nearest free cell in ring order; unchanged when none
void block_border();                           // terrain 3 on the map's outer rows and columns
