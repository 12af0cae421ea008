// mapview.cpp -- the map view.
#include "view/mapview.h"

int bgx = 1, bgy = 1;
int bgxoff = 0, bgyoff = 0;
int craft_locator_x = 0, craft_locator_y = 0;
int mouse_cell_x = 0, mouse_cell_y = 0;
bool show_grid = false, show_terrain = false;
int seen_request = 75;
BITMAP *overview_picture = nullptr;

void draw_map_view() {}
void draw_sprites() {}
void draw_frills() {}
void build_overview() {}
void draw_overview() {}
void paint_minimap_terrain() {}
void free_overview() {}
