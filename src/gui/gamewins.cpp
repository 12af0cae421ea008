// gamewins.cpp -- the game windows.
#include "gui/gamewins.h"

bool inspect_latch = false;

GuiWindow *open_minimap_window() { return nullptr; }
void toggle_order_window() {}
void set_order_window_titles(const char *) {}
int open_unit_windows(int, int) { return 0; }
void inspect_units() {}
