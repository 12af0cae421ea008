// stamps.cpp -- stamps, picture import and the world image.
#include "world/stamps.h"

int stamp_w = 1, stamp_h = 1;
uint16_t stamp_tiles[STAMP_MAX][STAMP_MAX];
uint32_t stamp_terrain[STAMP_MAX][STAMP_MAX];

void stamp_at(int, int) {}
void fill_map() {}
void toss_stamps(int) {}
int import_picture(const char *, int, int) { return 1; }
void render_world() {}
