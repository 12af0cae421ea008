// windows.h -- the in-game window manager.
//
// Every coordinate is a screen coordinate; drawing goes to draw_page at
// (x + 32, y + 32).  Windows look at Allegro's mouse_x, mouse_y and mouse_b
// once per frame: there is no event queue.
#pragma once
#include <allegro.h>
#include <cstdint>
#include "view/colours.h"

enum { WIN_HSCROLL = 1, WIN_VSCROLL = 2, WIN_SCROLL = 4, WIN_NOTITLE = 8 };
enum { WIN_TITLE_MAX = 255 };       // longest caption kept
enum { PAGE_MARGIN = 32 };          // screen point (x, y) is page pixel (x + 32, y + 32)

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

// What the standard window behaviour remembers for one kind of window.
// Closing a window clears every pointer to it here.
struct WinKindState {
    GuiWindow *dragged;     // the window being dragged, or null
    GuiWindow *armed;       // the window whose close box is pressed, or null
    GuiWindow *resizing;    // the window being resized (tile sheet), or null
    GuiWindow *selecting;   // the window with a selection under way (tile sheet), or null
    int last_x, last_y;     // mouse position of the last drag step
};

enum { WINDOW_ORDER, WINDOW_UNIT, WINDOW_MINIMAP, WINDOW_TILE, WINDOW_TILESET, WINDOW_KINDS };
enum { DRAG_NONE, DRAG_TITLE, DRAG_WHOLE };  // drag regions of the standard behaviour

extern GuiWindow *window_list;      // drawing order: last is topmost
extern bool windows_hidden;         // windows neither drawn nor given the mouse
extern bool window_jitter;          // windows wander
extern BITMAP *mouse_sprite;        // the mouse pointer picture
extern bool gui_first_init;         // init_gui has not run yet
extern WinKindState kind_state[WINDOW_KINDS];     // the standard behaviour's state per kind
extern bool press_began;            // the mouse button went down this frame: what a press does once, it does now
extern void (*move_pointer)(int x, int y);      // moves the mouse pointer (position_mouse); tests replace it

GuiWindow *open_window(int x, int y, int cw, int ch, int flags, const char *title,
                       void (*draw)(GuiWindow *), int (*input)(GuiWindow *), void *data);
void close_window(GuiWindow *w);    // unlinks and frees it; a window not in the list is left alone
void close_all_windows();           // frees every window
void raise_window(GuiWindow *w);    // makes it topmost
bool window_is_open(const GuiWindow *w);    // w is in window_list
GuiWindow *topmost_window();        // the last window of the list, or null
int  window_count();                // windows in the list
void set_window_title(GuiWindow *w, const char *title);  // replaces its caption
void window_geometry(GuiWindow *w); // client area and size from x, y, cw, ch and flags
void fit_title(GuiWindow *w);       // window_geometry, the client area first widened so the title fits its bar
void init_gui();                    // the window system and its Mini-Map
void draw_windows();                // the window pass: windows, mouse dispatch, pointer
void dispatch_mouse();              // a new press goes to the topmost window that takes it, else the map; it stays there until released
void forget_press();                // no press under way (start of a test)
void draw_window_frame(GuiWindow *w);   // the bevelled frame, title bar, close box, scroll bars
void draw_bevel_button(int x1, int y1, int x2, int y2, int glyph);  // a raised button with a glyph
void close_unit_windows(const void *data);  // closes every window showing data
void gui_colours_reload();          // the frame and button colours are looked up again on next use

// The standard window behaviour: release, close box, drag, then the kind's own
// client handling (non-zero: taken), then the 2-pixel surround test.
int  standard_input(GuiWindow *w, WinKindState &s, bool close_box, int drag, int (*client)(GuiWindow *));
bool mouse_pressed();               // the left or the right button is down
bool on_close_box(const GuiWindow *w);      // the mouse is on the window's close box
bool in_drag_region(const GuiWindow *w, int drag);  // the mouse is in that drag region
bool in_surround(const GuiWindow *w);       // the mouse is on the window or within 2 pixels of it
