// windows.cpp -- the window manager.
#include "gui/windows.h"

GuiWindow *window_list = nullptr;
bool windows_hidden = false;
bool window_jitter = false;
BITMAP *mouse_sprite = nullptr;
bool gui_first_init = true;

GuiWindow *open_window(int, int, int, int, int, const char *, void (*)(GuiWindow *), int (*)(GuiWindow *), void *) { return nullptr; }
void close_window(GuiWindow *) {}
void close_all_windows() {}
void raise_window(GuiWindow *) {}
void set_window_title(GuiWindow *, const char *) {}
void window_geometry(GuiWindow *) {}
void init_gui() {}
void draw_windows() {}
void draw_window_frame(GuiWindow *) {}
void draw_bevel_button(int, int, int, int, int) {}
void close_unit_windows(const void *) {}
