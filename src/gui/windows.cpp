// windows.cpp -- the window manager: the window list, the frame, the window
// pass and the mouse dispatch.
//
// Rules that are easy to break:
// - window_list is drawing order: a new window goes to the front (lowest) and
//   comes on top only when it takes the mouse or its opener raises it.
// - Window procedures may close their own window (a unit window whose unit is
//   gone, a close box released); every loop over the list takes the successor
//   first and checks a window is still open before touching it again.
// - Closing a window clears every pointer to it in kind_state, so no kind
//   keeps dragging or arming a freed window.
#include "gui/windows.h"
#include "gui/editor.h"
#include "gui/gamewins.h"
#include "frame/clocks.h"
#include "frame/lists.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "view/mapview.h"
#include <cstdlib>
#include <cstring>
#include <vector>

GuiWindow *window_list = nullptr;
bool windows_hidden = false;
bool window_jitter = false;
BITMAP *mouse_sprite = nullptr;
bool gui_first_init = true;
WinKindState kind_state[WINDOW_KINDS];
bool press_began = false;

// A press belongs to what it began on until the button is released: the
// window that took it then, or else the map (press_window null).
static GuiWindow *press_window = nullptr;
static bool press_on_map = false;
static bool button_was_down = false;

void forget_press()
{
    press_window = nullptr;
    press_on_map = false;
    button_was_down = false;
    press_began = false;
}

static void allegro_move_pointer(int x, int y)
{
    position_mouse(x, y);
    mouse_x = x;        // without a mouse driver position_mouse changes nothing
    mouse_y = y;
    seen.mouse_x = x;   // and the rest of this pass sees the pointer where it was put
    seen.mouse_y = y;
}
void (*move_pointer)(int x, int y) = allegro_move_pointer;

// frame colours: looked up on first use, then every 101st frame / 401st button
struct Colours { int white, light, face, shadow, black, blue; };
struct ColourCache { Colours col; int countdown; int period; bool ready; };
static ColourCache frame_cache = {{}, 0, 100, false}, button_cache = {{}, 0, 400, false};

static void lookup_colours(Colours &c)
{
    c.white = makecol(255, 255, 255);
    c.light = makecol(191, 191, 191);
    c.face = makecol(223, 223, 223);
    c.shadow = makecol(127, 127, 127);
    c.black = makecol(0, 0, 0);
    c.blue = makecol(0, 0, 127);
}

static const Colours &cached_colours(ColourCache &k)
{
    if (!k.ready || k.countdown == 0) {
        lookup_colours(k.col);
        k.ready = true;
        k.countdown = k.period;
    } else {
        k.countdown--;
    }
    return k.col;
}

void gui_colours_reload()
{
    frame_cache.ready = false;
    button_cache.ready = false;
}


// drawing in screen coordinates
static void hl(int x1, int y, int x2, int c) { hline(draw_page, x1 + PAGE_MARGIN, y + PAGE_MARGIN, x2 + PAGE_MARGIN, c); }
static void vl(int x, int y1, int y2, int c) { vline(draw_page, x + PAGE_MARGIN, y1 + PAGE_MARGIN, y2 + PAGE_MARGIN, c); }
static void px(int x, int y, int c) { putpixel(draw_page, x + PAGE_MARGIN, y + PAGE_MARGIN, c); }
static void box(int x1, int y1, int x2, int y2, int c)
{
    rectfill(draw_page, x1 + PAGE_MARGIN, y1 + PAGE_MARGIN, x2 + PAGE_MARGIN, y2 + PAGE_MARGIN, c);
}

// A title bar holds its title between its left end and the close box.
static int title_room(const GuiWindow *w) { return w->title && font ? text_length(font, w->title) + 30 : 0; }

void fit_title(GuiWindow *w)
{
    window_geometry(w);
    if ((w->flags & WIN_NOTITLE) || w->w >= title_room(w))
        return;
    w->cw += title_room(w) - w->w;
    window_geometry(w);
}

void window_geometry(GuiWindow *w)
{
    bool notitle = w->flags & WIN_NOTITLE;
    w->cx = w->x + 6;
    w->cy = w->y + (notitle ? 6 : 19);
    w->w = w->cw + 12;
    w->h = w->ch + (notitle ? 12 : 25);
    if (w->flags & (WIN_VSCROLL | WIN_SCROLL))
        w->w += 18;
    if (w->flags & (WIN_HSCROLL | WIN_SCROLL))
        w->h += 18;
}

static char *copy_title(const char *title)
{
    if (!title)
        title = "";
    size_t n = strnlen(title, WIN_TITLE_MAX);
    char *t = static_cast<char *>(malloc(n + 1));
    if (!t)
        return nullptr;
    memcpy(t, title, n);
    t[n] = 0;
    return t;
}

GuiWindow *open_window(int x, int y, int cw, int ch, int flags, const char *title,
                       void (*draw)(GuiWindow *), int (*input)(GuiWindow *), void *data)
{
    GuiWindow *w = static_cast<GuiWindow *>(calloc(1, sizeof(GuiWindow)));
    if (!w)
        return nullptr;
    w->title = copy_title(title);
    if (!w->title) {
        free(w);
        return nullptr;
    }
    w->x = x;
    w->y = y;
    w->cw = cw;
    w->ch = ch;
    w->flags = static_cast<uint8_t>(flags);
    w->draw = draw;
    w->input = input;
    w->data = data;
    fit_title(w);
    w->next = window_list;
    window_list = w;
    alloc_tally += sizeof(GuiWindow) + strlen(w->title) + 1;
    return w;
}

void set_window_title(GuiWindow *w, const char *title)
{
    if (!w)
        return;
    char *t = copy_title(title);
    if (!t)
        return;
    if (w->title) {
        alloc_tally -= strlen(w->title) + 1;
        free(w->title);
    }
    w->title = t;
    alloc_tally += strlen(t) + 1;
    fit_title(w);
}

bool window_is_open(const GuiWindow *w)
{
    for (GuiWindow *i = window_list; i; i = i->next)
        if (i == w)
            return true;
    return false;
}

GuiWindow *topmost_window()
{
    GuiWindow *w = window_list;
    while (w && w->next)
        w = w->next;
    return w;
}

int window_count()
{
    return list_length(window_list);
}

static void forget_window(const GuiWindow *w)
{
    if (press_window == w)
        press_window = nullptr;
    for (WinKindState &s : kind_state) {
        if (s.dragged == w) s.dragged = nullptr;
        if (s.armed == w) s.armed = nullptr;
        if (s.resizing == w) s.resizing = nullptr;
        if (s.selecting == w) s.selecting = nullptr;
    }
}

static void free_window(GuiWindow *w)
{
    forget_window(w);
    alloc_tally -= sizeof(GuiWindow) + strlen(w->title) + 1;
    free(w->title);
    free(w);
}

void close_window(GuiWindow *w)
{
    if (w && unlink_node(window_list, w))
        free_window(w);
}

void close_all_windows()
{
    while (window_list) {
        GuiWindow *w = window_list;
        window_list = w->next;
        free_window(w);
    }
}

void raise_window(GuiWindow *w)
{
    if (!window_list || !w || !w->next)
        return;     // empty list, or w is already last (or not a window at all)
    if (!unlink_node(window_list, w))
        return;
    GuiWindow *last = w->next;
    while (last->next)
        last = last->next;
    last->next = w;
    w->next = nullptr;
}

void close_unit_windows(const void *data)
{
    if (!data)
        return;
    GuiWindow *w = window_list;
    while (w) {
        GuiWindow *next = w->next;
        if (w->data == data)
            close_window(w);
        w = next;
    }
}

void init_gui()
{
    if (gui_first_init) {
        close_all_windows();
        mouse_sprite = main_bitmap(OBJ_POINTER);
        gui_first_init = false;
        atexit(close_all_windows);
    } else {
        msg_printf(MSG_INFO, "Warning: init_gui() called again!");
    }
    open_minimap_window();
}

void draw_bevel_button(int x1, int y1, int x2, int y2, int glyph)
{
    if (!draw_page)
        return;
    const Colours &c = cached_colours(button_cache);
    hl(x1, y1, x2 - 1, c.face);
    vl(x1, y1 + 1, y2 - 1, c.face);
    hl(x1 + 1, y1 + 1, x2 - 2, c.white);
    vl(x1 + 1, y1 + 1, y2 - 2, c.white);
    hl(x1, y2, x2, c.black);
    vl(x2, y1, y2 - 1, c.black);
    hl(x1 + 1, y2 - 1, x2 - 1, c.shadow);
    vl(x2 - 1, y1 + 1, y2 - 2, c.shadow);
    box(x1 + 2, y1 + 2, x2 - 2, y2 - 2, c.light);

    int gx = (x1 + x2) / 2, gy = (y1 + y2) / 2, k = c.black;
    switch (glyph) {
    case 1:     // up
        px(gx, gy - 2, k);
        for (int i = 1; i <= 3; i++) hl(gx - i, gy - 2 + i, gx + i, k);
        break;
    case 2:     // down
        for (int i = 3; i >= 1; i--) hl(gx - i, gy + 2 - i, gx + i, k);
        px(gx, gy + 2, k);
        break;
    case 3:     // left
        px(gx - 2, gy, k);
        for (int i = 1; i <= 3; i++) vl(gx - 2 + i, gy - i, gy + i, k);
        break;
    case 4:     // right
        px(gx + 2, gy, k);
        for (int i = 1; i <= 3; i++) vl(gx + 2 - i, gy - i, gy + i, k);
        break;
    case 5:     // cross
        line(draw_page, x1 + 3 + PAGE_MARGIN, y1 + 3 + PAGE_MARGIN, x2 - 3 + PAGE_MARGIN, y2 - 3 + PAGE_MARGIN, k);
        line(draw_page, x1 + 3 + PAGE_MARGIN, y2 - 3 + PAGE_MARGIN, x2 - 3 + PAGE_MARGIN, y1 + 3 + PAGE_MARGIN, k);
        break;
    default:
        break;
    }
}

static void draw_scroll_bars(GuiWindow *w, const Colours &c)
{
    int cx = w->cx, cy = w->cy, cw = w->cw, ch = w->ch;
    if (w->flags & (WIN_HSCROLL | WIN_SCROLL)) {
        int y1 = w->y + w->h - 24, y2 = w->y + w->h - 6;
        draw_bevel_button(cx, y1, cx + 18, y2, 3);
        draw_bevel_button(cx + cw - 19, y1, cx + cw - 1, y2, 4);
        box(cx + 19, y1, cx + cw - 20, y2, c.face);
    }
    if (w->flags & (WIN_VSCROLL | WIN_SCROLL)) {
        int x1 = cx + cw, x2 = cx + cw + 18;
        draw_bevel_button(x1, cy, x2, cy + 18, 1);
        draw_bevel_button(x1, cy + ch - 19, x2, cy + ch - 1, 2);
        box(x1, cy + 19, x2, cy + ch - 20, c.face);
    }
    if (w->flags & WIN_SCROLL)
        box(cx + cw, cy + ch, cx + cw + 18, cy + ch + 18, c.face);
}

// The active window is the topmost one with a title bar: the untitled
// Mini-Map on top of the list does not hide which one that is.
static bool is_active(const GuiWindow *w)
{
    for (const GuiWindow *n = w->next; n; n = n->next)
        if (!(n->flags & WIN_NOTITLE))
            return false;
    return true;
}

static void draw_title_bar(GuiWindow *w, const Colours &c)
{
    bool active = is_active(w);
    int X = w->x, Y = w->y, W = w->w;
    box(X + 4, Y + 4, X + W - 4, Y + 16, active ? c.blue : c.shadow);
    // A title wider than its bar (a unit's address on a 64-bit machine)
    // starts at the bar's left end and is cut at its right end, never drawn
    // over the map beside the window.
    int x = X + 2 + (W - 12) / 2, width = text_length(font, w->title);
    int left = X + 2 + (W - 12) / 2 - width / 2;
    if (left < X + 6)
        x += X + 6 - left;
    int cl, ct, cr, cb, clipping = get_clip_state(draw_page);
    get_clip_rect(draw_page, &cl, &ct, &cr, &cb);
    add_clip_rect(draw_page, X + 4 + PAGE_MARGIN, Y + 4 + PAGE_MARGIN, X + W - 4 + PAGE_MARGIN, Y + 16 + PAGE_MARGIN);
    textout_centre_ex(draw_page, font, w->title, x + PAGE_MARGIN, Y + 6 + PAGE_MARGIN,
                      active ? c.white : c.face, -1);
    set_clip_rect(draw_page, cl, ct, cr, cb);
    set_clip_state(draw_page, clipping);
}

void draw_window_frame(GuiWindow *w)
{
    if (!w || !draw_page)
        return;
    const Colours &c = cached_colours(frame_cache);
    int X = w->x, Y = w->y, W = w->w, H = w->h;
    bool titled = !(w->flags & WIN_NOTITLE);
    int T = titled ? 12 : 0;

    hl(X, Y, X + W - 1, c.face);
    hl(X + 1, Y + 1, X + W - 2, c.white);
    hl(X + 2, Y + 2, X + W - 2, c.light);
    hl(X + 2, Y + 3, X + W - 2, c.light);
    vl(X, Y + 1, Y + H - 1, c.face);
    vl(X + 1, Y + 2, Y + H - 2, c.white);
    vl(X + 2, Y + 4, Y + H - 2, c.light);
    vl(X + 3, Y + 4, Y + H - 2, c.light);
    if (titled) {
        draw_title_bar(w, c);
        hl(X + 4, Y + 16, X + W - 2, c.light);
        hl(X + 4, Y + 17, X + W - 3, c.shadow);
        hl(X + 5, Y + 18, X + W - 4, c.black);
    } else {
        hl(X + 4, Y + 4, X + W - 2, c.light);
        hl(X + 4, Y + 5, X + W - 3, c.shadow);
    }
    vl(X + 4, Y + T + 6, Y + H - 5, c.shadow);
    vl(X + 5, Y + T + 7, Y + H - 6, c.black);
    vl(X + W, Y, Y + H, c.black);
    vl(X + W - 1, Y + 1, Y + H - 1, c.shadow);
    vl(X + W - 2, Y + 4, Y + H - 2, c.light);
    vl(X + W - 3, Y + 4, Y + H - 2, c.light);
    vl(X + W - 4, Y + T + 6, Y + H - 5, c.white);
    vl(X + W - 5, Y + T + 7, Y + H - 6, c.face);
    hl(X, Y + H, X + W, c.black);
    hl(X + 1, Y + H - 1, X + W - 1, c.shadow);
    hl(X + 2, Y + H - 2, X + W - 2, c.light);
    hl(X + 2, Y + H - 3, X + W - 2, c.light);
    hl(X + 4, Y + H - 4, X + W - 4, c.white);
    hl(X + 5, Y + H - 5, X + W - 5, c.face);
    draw_scroll_bars(w, c);
    if (titled)
        draw_bevel_button(X + W - 13, Y + 5, X + W - 4, Y + 14, 5);
}

static void jitter(GuiWindow *w)
{
    if (rand() % 4 != 0)
        return;
    int r1 = rand(), r2 = rand();
    w->x += r1 % 3 - 1;
    w->y += r2 % 3 - 1;
    w->cx = w->x + 6;
    w->cy = w->y + (w->flags & WIN_NOTITLE ? 6 : 19);
}

static void draw_all_windows()
{
    int i = 0;
    GuiWindow *w = window_list;
    while (w) {
        GuiWindow *next = w->next;  // a draw procedure may close its own window
        i++;
        if (window_jitter)
            jitter(w);
        draw_window_frame(w);
        if (w->draw)
            w->draw(w);
        if (diagnostics && window_is_open(w))
            textprintf_ex(draw_page, font, 202 + PAGE_MARGIN, 32 + 12 * i + PAGE_MARGIN, debug_text_colour(), -1,
                          "Window %d (%p) (%d,%d)", i, static_cast<void *>(w), w->x, w->y);
        w = next;
    }
}

// Gives the mouse to w; true when it took it (it is raised then).
static bool offer_mouse(GuiWindow *w)
{
    if (!w->input(w))
        return false;
    if (window_is_open(w))
        raise_window(w);
    return true;
}

// The topmost window that takes the mouse, or null when none did.
static GuiWindow *offer_to_windows()
{
    if (windows_hidden || stamp_selecting)
        return nullptr;
    std::vector<GuiWindow *> takers;
    for (GuiWindow *w = window_list; w; w = w->next)
        if (w->input)
            takers.push_back(w);
    for (size_t i = takers.size(); i-- > 0;)
        if (window_is_open(takers[i]) && offer_mouse(takers[i]))
            return takers[i];
    return nullptr;
}

static void map_mouse()
{
    if (edit_mode)
        edit_mouse();
    else
        inspect_units();
}

void dispatch_mouse()
{
    if (!edit_mode)
        stamp_selecting = false;    // a map selection ends with edit mode
    if (edit_mode && stamp_selecting)
        draw_stamp_outline(sel_x, sel_y);
    bool down = mouse_pressed();
    press_began = down && !button_was_down;
    bool held = down && button_was_down;
    button_was_down = down;
    if (held) {
        if (press_on_map)
            map_mouse();
        else if (press_window)
            offer_mouse(press_window);
        return;     // a window that closed under its press leaves the rest of it to nobody
    }
    GuiWindow *taker = offer_to_windows();
    press_window = down ? taker : nullptr;
    press_on_map = down && !taker;
    if (!taker)
        map_mouse();
}

void draw_windows()
{
    mouse_sprite = main_bitmap(OBJ_POINTER);
    mouse_cell_x = bgx + (seen.mouse_x + bgxoff) / 32;
    mouse_cell_y = bgy + (seen.mouse_y + bgyoff) / 32;
    if (!draw_page)
        return;
    if (edit_mode && !stamp_selecting)
        draw_stamp_outline(seen.mouse_x, seen.mouse_y);
    if (!windows_hidden)
        draw_all_windows();
    dispatch_mouse();
    if (!mouse_sprite)
        return;
    int off = mouse_sprite == main_bitmap(OBJ_RESIZE_POINTER) ? 4 : 0;
    draw_sprite(draw_page, mouse_sprite, seen.mouse_x - off + PAGE_MARGIN, seen.mouse_y - off + PAGE_MARGIN);
}

// the standard window behaviour

bool mouse_pressed() { return (seen.mouse_b & 3) != 0; }

bool on_close_box(const GuiWindow *w)
{
    return seen.mouse_x > w->x + w->w - 13 && seen.mouse_x < w->x + w->w - 4 &&
           seen.mouse_y > w->y + 5 && seen.mouse_y < w->y + 14;
}

bool in_drag_region(const GuiWindow *w, int drag)
{
    if (drag == DRAG_NONE)
        return false;
    int bottom = drag == DRAG_TITLE ? w->y + 19 : w->y + w->h - 6;
    return seen.mouse_x > w->x + 6 && seen.mouse_x < w->x + w->w - 6 && seen.mouse_y > w->y + 6 && seen.mouse_y < bottom;
}

bool in_surround(const GuiWindow *w)
{
    return seen.mouse_x > w->x - 2 && seen.mouse_x < w->x + w->w + 2 && seen.mouse_y > w->y - 2 && seen.mouse_y < w->y + w->h + 2;
}

int standard_input(GuiWindow *w, WinKindState &s, bool close_box, int drag, int (*client)(GuiWindow *))
{
    if (!mouse_pressed()) {
        if (s.dragged == w)
            s.dragged = nullptr;
        if (s.armed == w) {
            s.armed = nullptr;
            close_window(w);
            return 1;
        }
        return 0;
    }
    if (!s.dragged && close_box) {
        if (on_close_box(w)) {
            s.armed = w;
            return 1;
        }
        if (s.armed == w)
            s.armed = nullptr;
    }
    if (!s.dragged && in_drag_region(w, drag)) {
        s.dragged = w;
        s.last_x = seen.mouse_x;
        s.last_y = seen.mouse_y;
        return 1;
    }
    if (s.dragged == w) {
        int dx = seen.mouse_x - s.last_x, dy = seen.mouse_y - s.last_y;
        w->x += dx;
        w->cx += dx;
        w->y += dy;
        w->cy += dy;
        s.last_x = seen.mouse_x;
        s.last_y = seen.mouse_y;
        return 1;
    }
    if (client && client(w))
        return 1;
    return in_surround(w) ? 1 : 0;
}
