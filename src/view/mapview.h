// mapview.h -- the scrolling map view, sprites, explosions and the overview map.
#pragma once
#include <allegro.h>

extern int bgx, bgy;                // map column and row of the first tile drawn
extern int bgxoff, bgyoff;          // pixel offsets of the view inside that tile
extern int craft_locator_x, craft_locator_y;    // where the local craft is drawn
extern int mouse_cell_x, mouse_cell_y;          // the map cell under the mouse
extern bool show_grid, show_terrain;            // display switches
extern int seen_request;            // the last visibility request sent: 75 or 200
extern BITMAP *overview_picture;    // the whole map shrunk to the screen
extern BITMAP *overview_cells;      // one pixel per cell in the overview's terrain colours

struct Event;

void draw_player_craft(BITMAP *dest);   // the local craft (and a carried unit) at the craft locator
void view_take_event(const Event &e);   // what the view shows of an event of the simulation
void draw_map_view();               // view origin, craft locator, mouse cell, tile layers
void draw_sprites();                // units, projectiles and other craft; visibility requests
void draw_frills();                 // the running explosions
void build_overview();              // builds overview_picture
void draw_overview();               // the overview into draw_page (a corner while connecting)
void paint_overview_cells();        // overview_cells from the terrain grid, sized to the map
void free_overview();               // releases overview_picture and overview_cells
void view_setup();                  // the view origin with its clamps, the craft locator and the mouse cell
int  view_columns();                // view cells across: virtual_w / 32
int  view_rows();                   // view cells down: those that start above the page's bottom
bool horizontal_step_of_four();     // the screen scrolls in 4-pixel steps (planar screens only)
