// tiles.cpp -- tile and frill graphics.
#include "world/tiles.h"

DATAFILE *tile_datafile = nullptr;
int tile_count = 0;
char tileset_name[256] = "";
DATAFILE *frill_gfx = nullptr;
int frill_gfx_count = 0;

void load_tile_datafile(const char *) {}
void load_frill_gfx(const char *) {}
void unload_tile_datafile() {}
void remap_bitmap(BITMAP *, const RGB *, const RGB *) {}
void convert_datafile_depth(DATAFILE *) {}
void replace_color(BITMAP *, int, int) {}
void draw_sprite_clipped(BITMAP *, DATAFILE *, int, int) {}
void draw_tile(BITMAP *, int, int, int) {}
