// windows.h -- the in-game window manager.
#pragma once
#include <allegro.h>
#include <cstdint>

enum { WIN_HSCROLL = 1, WIN_VSCROLL = 2, WIN_SCROLL = 4, WIN_NOTITLE = 8 };

struct GuiWindow {
    int x, y;               // top-left corner of the whole window (screen pixels)
    int cx, cy;             // top-left corner of the client area
    int w, h;               // size of the whole window
    int cw, ch;             // size of the client area
    uint8_t flags;          // WIN_*
    char *title;            // owned caption
    void (*draw)(GuiWindow *w);     // draws its contents; may be null
    int (*input)(GuiWindow *w);     // non-zero when it took the mouse; may be null
    void *data;             // what it shows (a unit window's Unit), else null
    GuiWindow *next;        // next window, drawn above this one
};

extern GuiWindow *window_list;      // drawing order: last is topmost
extern bool windows_hidden;         // windows neither drawn nor given the mouse
extern bool window_jitter;          // windows wander
extern BITMAP *mouse_sprite;        // the mouse pointer picture
extern bool gui_first_init;         // init_gui has not run yet

GuiWindow *open_window(int x, int y, int cw, int ch, int flags, const char *title,
                       void (*draw)(GuiWindow *), int (*input)(GuiWindow *), void *data);
void close_window(GuiWindow *w);    // unlinks and frees it; a window not in the list is left alone
void close_all_windows();           // frees every window
void raise_window(GuiWindow *w);    // makes it topmost
void set_window_title(GuiWindow *w, const char *title);  // replaces its caption
void window_geometry(GuiWindow *w); // client area and size from x, y, cw, ch and flags
void init_gui();                    // the window system and its Mini-Map
void draw_windows();                // the window pass: windows, mouse dispatch, pointer
void draw_window_frame(GuiWindow *w);   // the bevelled frame, title bar, close box, scroll bars
void draw_bevel_button(int x1, int y1, int x2, int y2, int glyph);  // a raised button with a glyph
void close_unit_windows(const void *data);  // closes every window showing data
