// editor.cpp -- the map editor windows: the "Internal Tileset" sheet with its
// scroll bars, resize corner and selection, the "Tile" and "Palette" windows,
// and the editor's mouse on the map (right-drag picks, left paints).
//
// Rules that are easy to break:
// - A sheet selection is counted in visible client cells (xorigin, yorigin);
//   the scroll offsets are added only when it becomes the stamp.
// - Nothing is written outside the stamp's 100 x 100 cells or outside the
//   map: a selection larger than the stamp, or a right-drag past the map's
//   edge, is cut to fit.
#include "gui/editor.h"
#include "gui/windows.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <cstdio>
#include <cstdlib>

int tileoffsets[2] = {0, 0};
int xorigin = 0, yorigin = 0;
int lmemtilew = 0, lmemtileh = 0;
int pick_start = 0, pick_stride = 8;
uint32_t scroll_time = 0;
bool edit_mode = false;
bool stamp_selecting = false;
int sel_x = 0, sel_y = 0;

static void tileset_draw(GuiWindow *w);
static int tileset_input(GuiWindow *w);
static void tile_draw(GuiWindow *w);
static void palette_draw(GuiWindow *w);
static int tile_input(GuiWindow *w);

static int sx(int v) { return v + PAGE_MARGIN; }   // screen to page
static int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void open_editor_windows()
{
    open_window(120, 120, 128, 128, WIN_SCROLL, "Internal Tileset", tileset_draw, tileset_input, nullptr);
    open_window(40, 40, 32, 32, 0, "Tile", tile_draw, tile_input, nullptr);
    open_window(80, 80, 64, 64, 0, "Palette", palette_draw, tile_input, nullptr);
}

void open_tile_window()
{
    int r1 = rand(), r2 = rand();
    int w = scr_w() > 0 ? scr_w() : 1, h = scr_h() > 0 ? scr_h() : 1;
    open_window(r2 % w, r1 % h, 32, 32, 0, "Tile", tile_draw, tile_input, nullptr);
}

// sheet cells

static void draw_tile_object(int t, int X, int Y)
{
    DATAFILE *d = &tile_datafile[t];
    switch (d->type) {
    case DAT_BITMAP:
        draw_sprite(draw_page, static_cast<BITMAP *>(d->dat), sx(X), sx(Y));
        break;
    case DAT_RLE_SPRITE:
        draw_rle_sprite(draw_page, static_cast<RLE_SPRITE *>(d->dat), sx(X), sx(Y));
        break;
    case DAT_C_SPRITE:
    case DAT_XC_SPRITE:     // not clipped: only drawn wholly inside the page
        if (sx(X) >= 0 && sx(Y) >= 0 && sx(X) + 32 <= draw_page->w && sx(Y) + 32 <= draw_page->h)
            draw_compiled_sprite(draw_page, static_cast<COMPILED_SPRITE *>(d->dat), sx(X), sx(Y));
        break;
    default:
        break;
    }
}

static void draw_placeholder(int X, int Y)
{
    rectfill(draw_page, sx(X), sx(Y), sx(X + 31), sx(Y + 31), makecol(255, 255, 255));
    textout_centre_ex(draw_page, font, "Oy", sx(X + 16), sx(Y + 16), makecol(0, 0, 0), -1);
}

static bool cell_on_screen(int X, int Y) { return X >= -32 && X <= scr_w() && Y >= -32 && Y <= scr_h(); }

// one cell showing tile t; with sheet_limit, tiles past the sheet's size stay empty
static void draw_cell(int t, int X, int Y, bool sheet_limit)
{
    if (t < 0 || t >= tile_count || !tile_datafile)
        draw_placeholder(X, Y);
    else if (!sheet_limit || t < tilearea[0] * tilearea[1])
        draw_tile_object(t, X, Y);
}

// cell (c, r) of the client area shows tile `first + r * stride + c`
static void draw_cells(GuiWindow *w, int first, int stride, bool sheet_limit)
{
    for (int r = 0; 32 * r <= w->ch - 32; r++)
        for (int c = 0; 32 * c <= w->cw - 32; c++) {
            int X = w->cx + 32 * c, Y = w->cy + 32 * r;
            if (cell_on_screen(X, Y))
                draw_cell(first + r * stride + c, X, Y, sheet_limit);
        }
}

// the Internal Tileset window

static int visible_columns(const GuiWindow *w) { return w->cw / 32; }
static int visible_rows(const GuiWindow *w) { return w->ch / 32; }

static void draw_thumbs(GuiWindow *w)
{
    if ((w->flags & (WIN_HSCROLL | WIN_SCROLL)) && tilearea[0] > 0) {
        int a = static_cast<int>((w->cw - 36) * static_cast<double>(tileoffsets[0]) / tilearea[0]);
        int b = static_cast<int>((w->cw - 36) * static_cast<double>(w->cw / 32) / tilearea[0]);
        draw_bevel_button(w->cx + 19 + a, w->y + w->h - 24, w->cx + 19 + a + b - 3, w->y + w->h - 6, 0);
    }
    if ((w->flags & (WIN_VSCROLL | WIN_SCROLL)) && tilearea[1] > 0) {
        int a = static_cast<int>((w->ch - 36) * static_cast<double>(tileoffsets[1]) / tilearea[1]);
        int b = static_cast<int>((w->ch - 36) * static_cast<double>(w->ch / 32) / tilearea[1]);
        draw_bevel_button(w->cx + w->cw, w->cy + 19 + a, w->cx + w->cw + 18, w->cy + 19 + a + b - 3, 0);
    }
}

static void tileset_draw(GuiWindow *w)
{
    draw_thumbs(w);
    if (diagnostics) {
        int c = debug_text_colour();
        textprintf_ex(draw_page, font, sx(102), sx(scr_h() - 48), c, -1, "Size: %dx%d  int: %dx%d  tot: %dx%d",
                      w->cw / 32, w->ch / 32, w->cw, w->ch, w->w, w->h);
        textprintf_ex(draw_page, font, sx(102), sx(scr_h() - 28), c, -1, "Tilearea: %dx%d  tileoffsets: %dx%d",
                      tilearea[0], tilearea[1], tileoffsets[0], tileoffsets[1]);
    }
    int first = tileoffsets[1] * tilestride + tileoffsets[0];
    draw_cells(w, first, tilestride, true);
}

static bool on_resize_corner(const GuiWindow *w)
{
    return seen.mouse_x > w->x + w->w - 10 && seen.mouse_x < w->x + w->w + 2 &&
           seen.mouse_y > w->y + w->h - 10 && seen.mouse_y < w->y + w->h + 2;
}

static bool on_title_strip(const GuiWindow *w)
{
    return seen.mouse_x > w->x + 6 && seen.mouse_x < w->x + w->w - 6 && seen.mouse_y > w->y + 6 && seen.mouse_y < w->y + 19;
}

static void clamp_offsets(const GuiWindow *w)
{
    int mx = tilearea[0] - visible_columns(w), my = tilearea[1] - visible_rows(w);
    tileoffsets[0] = clampi(tileoffsets[0], 0, mx > 0 ? mx : 0);
    tileoffsets[1] = clampi(tileoffsets[1], 0, my > 0 ? my : 0);
}

// the selection becomes the stamp, cut to the stamp's 100 x 100 cells
static void finish_selection()
{
    stamp_w = clampi(lmemtilew + 1, 1, STAMP_MAX);
    stamp_h = clampi(lmemtileh + 1, 1, STAMP_MAX);
    if (tilestride != 0)
        pick_stride = tilestride;
    pick_start = (yorigin + tileoffsets[1]) * pick_stride + xorigin + tileoffsets[0];
    for (int i = 0; i < stamp_h; i++)
        for (int j = 0; j < stamp_w; j++) {
            stamp_tiles[i][j] = static_cast<uint16_t>(pick_start + i * pick_stride + j);
            stamp_terrain[i][j] = TERRAIN_LAND;
        }
}

static void fit_scroll_flags(GuiWindow *w)
{
    w->w = w->cw + 12;
    w->h = w->ch + 25;
    bool wide = visible_columns(w) < tilearea[0], tall = visible_rows(w) < tilearea[1];
    if (wide && tall) {
        w->flags = WIN_SCROLL;
        w->w += 18;
        w->h += 18;
    } else if (wide) {
        w->flags = WIN_HSCROLL;
        w->h += 18;
    } else if (tall) {
        w->flags = WIN_VSCROLL;
        w->w += 18;
    } else {
        w->flags = 0;
    }
}

// One edge of the client area follows the pointer in whole cells, two cells
// at the least and `most` pixels at the most (0: no bound); the pointer is
// put back on the edge it moved.
static bool follow_edge(int mouse, int &origin, int start, int &size, int most, int &pointer)
{
    if (abs(mouse - origin) < 32)
        return false;
    int step = mouse > origin ? 32 : -32;
    size += step;
    pointer = origin + step;
    if (size < 64) {
        size = 64;
        pointer = start + size;
    }
    if (most != 0 && size > most) {
        size = most;
        pointer = start + size;
    }
    origin = pointer;
    return true;
}

static void resize_step(GuiWindow *w)
{
    int px = seen.mouse_x, py = seen.mouse_y;
    bool across = follow_edge(seen.mouse_x, xorigin, w->cx, w->cw, 32 * tilestride, px);
    bool down = follow_edge(seen.mouse_y, yorigin, w->cy, w->ch, 0, py);
    if (across || down)
        move_pointer(px, py);
    clamp_offsets(w);
    fit_scroll_flags(w);
}

static bool arrow_ready()
{
    if (game_time - scroll_time <= 100)
        return false;
    scroll_time = game_time;
    return true;
}

// One scroll bar along an axis: the arrows at its ends step the offset, a
// press on the trough between them jumps to that part of the sheet.
static void scroll_bar(int along, int start, int len, int total, int shown, int &offset)
{
    int limit = total - shown;
    if (along > start && along < start + 18 && arrow_ready() && offset > 0)
        offset--;
    else if (along > start + len - 19 && along < start + len - 1 && arrow_ready() && offset < limit)
        offset++;
    else if (along > start + 18 && along < start + len - 19 && len > 38) {
        int v = (along - start - 18) * total / (len - 38) - len / 64;
        offset = clampi(v, 0, limit > 0 ? limit : 0);
    }
}

static void scroll_controls(GuiWindow *w)
{
    int mx = seen.mouse_x, my = seen.mouse_y, cx = w->cx, cy = w->cy, cw = w->cw, ch = w->ch;
    if ((w->flags & (WIN_HSCROLL | WIN_SCROLL)) && my > w->y + w->h - 24 && my < w->y + w->h - 6)
        scroll_bar(mx, cx, cw, tilearea[0], visible_columns(w), tileoffsets[0]);
    if ((w->flags & (WIN_VSCROLL | WIN_SCROLL)) && mx > cx + cw && mx < cx + cw + 18)
        scroll_bar(my, cy, ch, tilearea[1], visible_rows(w), tileoffsets[1]);
}

// the client cell under the mouse, kept inside the visible client area
static void sheet_cell(const GuiWindow *w, int &ix, int &iy)
{
    ix = clampi((seen.mouse_x - w->x - 6) / 32, 0, visible_columns(w) - 1);
    iy = clampi((seen.mouse_y - w->y - 19) / 32, 0, visible_rows(w) - 1);
}

static int anchor_x = 0, anchor_y = 0;     // the sheet cell a selection began on

static void start_selection(GuiWindow *w, WinKindState &s)
{
    int ix, iy;
    sheet_cell(w, ix, iy);
    rect(draw_page, sx(w->cx + 32 * ix), sx(w->cy + 32 * iy), sx(w->cx + 32 * ix + 31), sx(w->cy + 32 * iy + 31),
         makecol(255, 255, 255));
    textprintf_ex(draw_page, font, sx(102), sx(scr_h() - 34), debug_text_colour(), -1,
                  "IntMouse: %d,%d  Tiles: %d,%d", seen.mouse_x - w->x - 6, seen.mouse_y - w->y - 19, ix, iy);
    xorigin = anchor_x = ix;
    yorigin = anchor_y = iy;
    lmemtilew = lmemtileh = 1;
    s.selecting = w;
}

// The selection spans the cell it began on and the one under the mouse,
// whichever way it is dragged.
static void extend_selection(GuiWindow *w)
{
    int ix, iy;
    sheet_cell(w, ix, iy);
    lmemtilew = abs(ix - anchor_x);
    lmemtileh = abs(iy - anchor_y);
    xorigin = ix < anchor_x ? ix : anchor_x;
    yorigin = iy < anchor_y ? iy : anchor_y;
    int x1 = w->cx + 32 * xorigin, y1 = w->cy + 32 * yorigin;
    rect(draw_page, sx(x1), sx(y1), sx(x1 + 32 * lmemtilew + 31), sx(y1 + 32 * lmemtileh + 31),
         makecol(255, 255, 255));
    textprintf_ex(draw_page, font, sx(102), sx(scr_h() - 68), debug_text_colour(), -1,
                  "lmemtilew = %d, lmemtileh = %d, xorigin = %d, yorigin = %d", lmemtilew, lmemtileh, xorigin,
                  yorigin);
}

static int tileset_release(GuiWindow *w, WinKindState &s)
{
    if (s.dragged == w) s.dragged = nullptr;
    if (s.resizing == w) s.resizing = nullptr;
    if (s.selecting == w) {
        s.selecting = nullptr;
        finish_selection();
    }
    if (s.armed == w) {
        s.armed = nullptr;
        close_window(w);
        return 1;
    }
    return 0;
}

static int tileset_input(GuiWindow *w)
{
    WinKindState &s = kind_state[WINDOW_TILESET];
    if (on_resize_corner(w))
        mouse_sprite = main_bitmap(OBJ_RESIZE_POINTER);
    if (!mouse_pressed())
        return tileset_release(w, s);
    bool idle = !s.dragged && !s.resizing && !s.selecting;
    if (idle) {
        if (on_close_box(w)) {
            s.armed = w;
            return 1;
        }
        if (s.armed == w)
            s.armed = nullptr;
        if (on_title_strip(w)) {
            s.dragged = w;
            xorigin = seen.mouse_x;
            yorigin = seen.mouse_y;
            return 1;
        }
        if (on_resize_corner(w)) {
            s.resizing = w;
            xorigin = seen.mouse_x;
            yorigin = seen.mouse_y;
            return 1;
        }
    }
    if (s.dragged == w) {
        w->x += seen.mouse_x - xorigin;
        w->y += seen.mouse_y - yorigin;
        w->cx = w->x + 6;
        w->cy = w->y + 19;
        xorigin = seen.mouse_x;
        yorigin = seen.mouse_y;
        return 1;
    }
    if (s.resizing == w) {
        resize_step(w);
        return 1;
    }
    scroll_controls(w);
    if (idle && seen.mouse_x > w->cx && seen.mouse_x < w->cx + w->cw && seen.mouse_y > w->cy && seen.mouse_y < w->cy + w->ch) {
        start_selection(w, s);
        return 1;
    }
    if (s.selecting == w) {
        extend_selection(w);
        return 1;
    }
    return in_surround(w) ? 1 : 0;
}

// the Tile and Palette windows

// The stamp itself, whether it was picked from the sheet or from the map.
static void tile_draw(GuiWindow *w)
{
    w->cw = 32 * stamp_w;
    w->ch = 32 * stamp_h;
    fit_title(w);           // a one-cell stamp leaves room beside it for the title
    rectfill(draw_page, sx(w->cx), sx(w->cy), sx(w->cx + w->cw - 1), sx(w->cy + w->ch - 1), makecol(255, 255, 255));
    for (int r = 0; r < stamp_h && r < STAMP_MAX; r++)
        for (int c = 0; c < stamp_w && c < STAMP_MAX; c++) {
            int X = w->cx + 32 * c, Y = w->cy + 32 * r;
            if (cell_on_screen(X, Y))
                draw_cell(stamp_tiles[r][c], X, Y, false);
        }
}

// sixteen entries a row, four pixels each; white beside them where the title widened the window
static void palette_draw(GuiWindow *w)
{
    rectfill(draw_page, sx(w->cx + 64), sx(w->cy), sx(w->cx + w->cw - 1), sx(w->cy + w->ch - 1), makecol(255, 255, 255));
    int i = 0;
    for (int r = 0; 4 * r < w->ch; r++)
        for (int c = 0; c < 16; c++, i++)
            rectfill(draw_page, sx(w->cx + 4 * c), sx(w->cy + 4 * r), sx(w->cx + 4 * c + 4), sx(w->cy + 4 * r + 4),
                     palette_pixel(draw_page, i & 255));
}

static int tile_client(GuiWindow *w)
{
    return seen.mouse_x > w->x + 5 && seen.mouse_x < w->x + w->w - 6 && seen.mouse_y > w->y + 18 && seen.mouse_y < w->y + w->h - 6;
}

static int tile_input(GuiWindow *w)
{
    return standard_input(w, kind_state[WINDOW_TILE], true, DRAG_TITLE, tile_client);
}

// the editor's mouse on the map

// the stamp from the map, cut to the stamp and to the map
static void pick_from_map(int x0, int y0, int w, int h)
{
    if (!map || !terrain || map_width <= 0 || map_height <= 0)
        return;
    x0 = clampi(x0, 0, map_width - 1);
    y0 = clampi(y0, 0, map_height - 1);
    stamp_w = clampi(w, 1, STAMP_MAX);
    stamp_h = clampi(h, 1, STAMP_MAX);
    if (x0 + stamp_w > map_width) stamp_w = map_width - x0;
    if (y0 + stamp_h > map_height) stamp_h = map_height - y0;
    for (int i = 0; i < stamp_h; i++)
        for (int j = 0; j < stamp_w; j++) {
            int k = (x0 + j) + (y0 + i) * map_width;
            stamp_tiles[i][j] = map[k];
            stamp_terrain[i][j] = terrain[k];
        }
}

void edit_mouse()
{
    if (seen.mouse_b & 2) {
        if (!stamp_selecting) {
            stamp_selecting = true;
            sel_x = seen.mouse_x;
            sel_y = seen.mouse_y;
            pick_from_map(mouse_cell_x, mouse_cell_y, 1, 1);
        } else {
            mouse_cell_x = bgx + (sel_x + bgxoff) / 32;
            mouse_cell_y = bgy + (sel_y + bgyoff) / 32;
            if (seen.mouse_x < sel_x) sel_x = seen.mouse_x;
            if (seen.mouse_y < sel_y) sel_y = seen.mouse_y;
            pick_from_map(mouse_cell_x, mouse_cell_y, (seen.mouse_x - sel_x) / 32 + 1, (seen.mouse_y - sel_y) / 32 + 1);
        }
    } else {
        stamp_selecting = false;
    }
    if (seen.mouse_b & 1)
        stamp_at(mouse_cell_x, mouse_cell_y);
}

void draw_stamp_outline(int px, int py)
{
    if (!draw_page)
        return;
    int x = px - (px + bgxoff) % 32, y = py - (py + bgyoff) % 32;
    rect(draw_page, sx(x), sx(y), sx(x + 32 * stamp_w), sx(y + 32 * stamp_h), palette_pixel(draw_page, (tick_count & 15) + 96));
}
