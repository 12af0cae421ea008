// gamewins.h -- the game windows: the Mini-Map, the order window and unit windows.
#pragma once
#include "view/colours.h"

struct GuiWindow;
struct Event;


extern bool inspect_latch;          // a press on the map opened unit windows

GuiWindow *open_minimap_window();   // the "Mini-Map" in the bottom-right corner
void minimaps_follow_corner(int old_w, int old_h);  // after a new screen size, each Mini-Map keeps its place from the bottom-right corner
void gui_take_event(const Event &e);    // what the windows do on an event of the simulation
void toggle_order_window();         // Enter: closes every order window, or opens one
void set_order_window_titles(const char *title);    // every open order window's caption
bool is_order_window(const GuiWindow *w);           // w is an order window
bool is_unit_window(const GuiWindow *w);            // w is a unit window
bool is_minimap_window(const GuiWindow *w);         // w is a Mini-Map window
int  open_unit_windows(int x, int y);   // a window for every unit on the cell; how many
void inspect_units();               // the map's mouse outside edit mode
void repaint_minimap_terrain();     // minimap_terrain in Mini-Map pixel values; clears map_dirty
void reveal_minimap();              // the backquote key: the whole terrain image onto the radar image
