// editor.cpp -- the map editor windows.
#include "gui/editor.h"

int tilearea[2] = {8, 8};
int tilestride = 8;
int tileoffsets[2] = {0, 0};
int xorigin = 0, yorigin = 0;
int lmemtilew = 0, lmemtileh = 0;
int pick_start = 0, pick_stride = 8;
uint32_t scroll_time = 0;
bool stamp_selecting = false;
int sel_x = 0, sel_y = 0;

void set_tile_sheet_layout(int w, int h, int stride)
{
    tilearea[0] = w;
    tilearea[1] = h;
    tilestride = stride;
}
void open_editor_windows() {}
void open_tile_window() {}
void edit_mouse() {}
void draw_stamp_outline(int, int) {}
