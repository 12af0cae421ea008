// gamewins.h -- the game windows: the Mini-Map, the order window and unit windows.
#pragma once

struct GuiWindow;

extern bool inspect_latch;          // a press on the map opened unit windows

GuiWindow *open_minimap_window();   // the "Mini-Map" in the bottom-right corner
void toggle_order_window();         // Enter: closes every order window, or opens one
void set_order_window_titles(const char *title);    // every open order window's caption
int  open_unit_windows(int x, int y);   // a window for every unit on the cell; how many
void inspect_units();               // the map's mouse outside edit mode
