// editor.h -- the map editor windows: tile sheet, tile and palette windows, painting.
#pragma once
#include <cstdint>

struct GuiWindow;

extern int tileoffsets[2];          // sheet cell shown at the window's top-left: x, y
extern int xorigin, yorigin;        // the tile sheet window's drag/resize/selection anchor
extern int lmemtilew, lmemtileh;    // the selection's size minus one
extern int pick_start, pick_stride; // the selection's first tile and the stride then
extern uint32_t scroll_time;        // game_time of the last arrow step
extern bool edit_mode;              // map editor mode (key E)
extern bool stamp_selecting;        // a right-button map selection is under way
extern int sel_x, sel_y;            // where it started (screen pixels)

void open_editor_windows();         // "Internal Tileset", "Tile" and "Palette"
void open_tile_window();            // one more "Tile" window
void edit_mouse();                  // the map's mouse in edit mode: pick and paint
void draw_stamp_outline(int x, int y);  // the flashing stamp rectangle
