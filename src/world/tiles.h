// tiles.h -- tile and frill graphics, palettes and datafile pictures.
#pragma once
#include <allegro.h>

extern DATAFILE *tile_datafile;     // the tile set in use, or null
extern int  tile_count;             // tiles in front of its first palette
extern char tileset_name[256];      // its file name as opened; empty when none
extern DATAFILE *frill_gfx;         // "frill.dat": pictures drawn through the overlay grid
extern int  frill_gfx_count;
extern int tilearea[2];             // the tile sheet's size in tiles: columns, rows (larger for a large set)
extern int tilestride;              // tiles per sheet row        // its objects that are not palettes

void set_tile_sheet_layout(int w, int h, int stride);   // the sheet's size and stride
void load_tile_datafile(const char *name);  // loads a tile set (".dat" added when needed) and its ".ani"
void load_frill_gfx(const char *name);      // loads the frill graphics datafile
void unload_tile_datafile();                // releases the tile set
void unload_frill_gfx();                    // releases the frill graphics
int  screen_depth();                        // the screen's colour depth (the current depth without a screen)
void use_palette(const RGB *pal);           // set_palette and its colour lookup table as rgb_map
void animation_name(const char *tileset, char *out, size_t cap);  // the ".ani" name that goes with a tile set
void remap_bitmap(BITMAP *bmp, const RGB *from, const RGB *to);  // each pixel to the nearest colour of the new palette
void convert_datafile_depth(DATAFILE *d);   // its first 45 objects to the current colour depth
void replace_color(BITMAP *bmp, int from, int to);  // every pixel equal to from becomes to
void draw_sprite_clipped(BITMAP *dest, DATAFILE *obj, int x, int y);  // one datafile picture; nothing at negative x or y
void draw_rotated(BITMAP *dest, BITMAP *sprite, int x, int y, fixed angle);  // rotate_sprite, also at negative x or y
bool is_compiled(const DATAFILE *obj);      // a compiled sprite (either kind: linear or planar)
bool draw_tile(BITMAP *dest, int index, int x, int y);  // tile (index mod tile_count) at (x, y); false (nothing drawn) without tiles or when that tile is not a whole 32 x 32 picture
