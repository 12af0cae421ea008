// stamps.h -- the editing stamp, picture import and the world image.
#pragma once
#include <cstdint>

enum { STAMP_MAX = 100 };

extern int stamp_w, stamp_h;                            // the stamp's size in cells
extern uint16_t stamp_tiles[STAMP_MAX][STAMP_MAX];      // [row][column] tile indices
extern uint32_t stamp_terrain[STAMP_MAX][STAMP_MAX];    // [row][column] terrain codes (low byte)

void stamp_at(int x, int y);        // paints the stamp with its top-left cell at (x, y)
void fill_map();                    // tiles the whole map with the stamp
void toss_stamps(int n);            // n non-overlapping copies at random places
enum { IMPORT_MAX_PASSES = 255 };   // smoothing passes an import takes at most
enum { IMPORT_SMOOTH_WORK = 1 << 26 };  // ... and pixels times passes (a 4096 x 4096 picture: 4 passes)
int  import_picture(const char *name, int threshold, int passes);  // a picture as a new island map; 0 on success
struct BITMAP;
BITMAP *check_import_picture(const char *name, int passes);         // the picture loaded and fit for a map; null with the reason shown
int  apply_import_picture(BITMAP *pic, int threshold, int passes);  // the checked picture (taken over) as the new map; 0 on success
void smooth_picture(BITMAP *pic, int passes);       // passes of the import's 3 x 3 box blur, in place
void fit_coast();                   // the five shore passes of the import over the inner cells
void render_world();                // the whole world as "world.pcx"
