// gamewins.cpp -- the game windows: the Mini-Map with its radar image and
// markers, the order window and unit windows, and the click that opens them.
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/match.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "view/alerts.h"
#include "view/mapview.h"
#include "world/grid.h"
#include <cstdio>
#include <cstdlib>

// Draws the Mini-Map, order and unit windows and answers the mouse on them, on top of the window
// manager's open_window and standard_input. The manager's pass calls a window's draw procedure
// first and offers it the mouse afterwards; the input procedure hands the press to standard_input,
// which deals with close box and dragging before a client callback sees it. A press that no window
// takes reaches inspect_units outside edit mode, which opens windows for the units under the
// pointer. Simulation events come back through gui_take_event to retitle order windows or close
// those of a lost unit.
bool inspect_latch = false;

static int minimap_input(GuiWindow *w);
static void minimap_draw(GuiWindow *w);
static void order_draw(GuiWindow *w);
static int order_input(GuiWindow *w);
static void unit_draw(GuiWindow *w);
static int unit_input(GuiWindow *w);

// A window's kind is told by the address of its input procedure, so two kinds must not share one:
// toggle_order_window would then close both.
bool is_order_window(const GuiWindow *w) { return w && w->input == order_input; }
bool is_unit_window(const GuiWindow *w) { return w && w->input == unit_input; }
bool is_minimap_window(const GuiWindow *w) { return w && w->input == minimap_input; }

static int sx(int x) { return x + PAGE_MARGIN; }    // screen to page

enum { ORDER_NAME_ROW = 16 };   // the order window's first row of names, below the pictures' tallest

static bool valid_type(int t) { return t >= 0 && t < 4; }

// the Mini-Map

void repaint_minimap_terrain()
{
    // Cleared ahead of the null check, so a missing image or terrain does not bring minimap_draw
    // back here on each frame.
    map_dirty = 0;
    if (!minimap_terrain || !terrain)
        return;
    // One tile becomes one pixel, and terrain is stored row by row: on a map 100 wide, tile (5, 2)
    // is entry 205.
    for (int y = 0; y < map_height; y++)
        for (int x = 0; x < map_width; x++)
            putpixel(minimap_terrain, x, y, terrain_pixel(minimap_terrain, terrain[x + y * map_width]));
}

// minimap_draw shows the radar image, not the terrain image, so this copy is what uncovers the
// whole map at once.
void reveal_minimap()
{
    if (minimap_terrain && minimap_radar)
        blit(minimap_terrain, minimap_radar, 0, 0, 0, 0, minimap_terrain->w, minimap_terrain->h);
}

// Row 0 and column 0 do not count as inside: on a map 99 wide, x passes from 1 to 98.
static bool strictly_inside(int x, int y) { return x > 0 && x < map_width && y > 0 && y < map_height; }

static void paint_marks()
{
    if (!minimap_marks)
        return;
    // The marks are rebuilt from nothing, or moving units and shots would leave trails.
    clear(minimap_marks);
    for (Unit *u = units; u; u = u->next)
        if (strictly_inside(u->tile_x, u->tile_y))
            putpixel(minimap_marks, u->tile_x, u->tile_y, palette_pixel(minimap_marks, MINIMAP_UNIT));
    // The second bound keeps the index below PROJECTILE_SLOTS whatever the count says. Shots are
    // painted after units, so a shot wins a shared pixel.
    for (int i = 0; i < projectile_count && i < PROJECTILE_SLOTS; i++) {
        const Projectile &p = projectiles[i];
        if (p.kind != KIND_FREE && strictly_inside(p.tile_x, p.tile_y))
            putpixel(minimap_marks, p.tile_x, p.tile_y, palette_pixel(minimap_marks, MINIMAP_SHOT));
    }
}

static void cross(int x, int y, int c)
{
    putpixel(draw_page, sx(x), sx(y), c);
    putpixel(draw_page, sx(x - 1), sx(y), c);
    putpixel(draw_page, sx(x + 1), sx(y), c);
    putpixel(draw_page, sx(x), sx(y - 1), c);
    putpixel(draw_page, sx(x), sx(y + 1), c);
}

// Every other player's main-base, a 3 x 3 block in its colour.
static void draw_other_bases(int D, int E)
{
    for (const MainBase *b = mbases; b; b = b->next) {
        // The local player's base is left to draw_markers, which gives it a blinking mark of its
        // own.
        if (b->owner == player.id || b->health <= 0 || !owner_playing(b->owner))
            continue;
        // The block is centred two tiles in from the base's corner: a base at tile 10 covers
        // Mini-Map pixels 11 to 13.
        int bx = D + b->tile_x + 2, by = E + b->tile_y + 2;
        rectfill(draw_page, sx(bx - 1), sx(by - 1), sx(bx + 1), sx(by + 1), owner_colour(draw_page, b->owner));
    }
}

// The local craft and home base blink through the palette's ramps; every
// other craft in the game, a computer player's or a remote one, in its
// player's colour.
static void draw_markers(int D, int E)
{
    draw_other_bases(D, E);
    // The low three bits of the tick step through palette entries 36 to 43.
    if (!local_out())   // out of the match: the craft has left the map
        cross(D + player.tile_x, E + player.tile_y, palette_pixel(draw_page, (tick_count & 7) + 36));
    if (player.home_base) {
        int bx = D + player.home_base->tile_x + 2, by = E + player.home_base->tile_y + 2;
        // The alarm mark reaches one pixel further on each side, 5 x 5, and changes colour every
        // two ticks. The quiet mark runs through entries 80 to 95, since 80 has its low four bits
        // clear.
        if (home_base_alarm())      // under attack: a larger mark flashing white and red
            rectfill(draw_page, sx(bx - 2), sx(by - 2), sx(bx + 2), sx(by + 2),
                     tick_count & 2 ? makecol(255, 255, 255) : makecol(255, 0, 0));
        else
            rectfill(draw_page, sx(bx - 1), sx(by - 1), sx(bx + 1), sx(by + 1), palette_pixel(draw_page, (tick_count & 15) | 80));
    }
    for (int i = 0; i < peers_used(); i++) {
        const Player &p = peer_table[i];
        if (p.active == 1 && !p.dead && strictly_inside(p.tile_x, p.tile_y))
            cross(D + p.tile_x, E + p.tile_y, owner_blink(draw_page, p.id, tick_count));
    }
}

static void draw_pulse_rings(GuiWindow *w)
{
    // A ring can grow past the window, so circles are clipped to the client area. The full page
    // must be restored afterwards, or later drawing would be cut to the Mini-Map.
    set_clip_rect(draw_page, sx(w->cx), sx(w->cy), sx(w->cx + w->cw - 1), sx(w->cy + w->ch - 1));
    for (RadarPulse *p = pulses; p; p = p->next) {
        // Skipping a pulse without rings also keeps the division below from dividing by zero.
        if (!p->active || p->rings <= 0)
            continue;
        // A pulse that follows something is centred on where that is now, not on where the pulse
        // started.
        int x = p->follow ? p->follow->tile_x : p->tile_x;
        int y = p->follow ? p->follow->tile_y : p->tile_y;
        // Rings fade from white to black as they grow: ring 5 of 20 gives 192. Ring 0 gives 256,
        // which the clamp brings down to 255.
        int level = 256 - static_cast<int>(256.0 * p->ring / p->rings);
        if (level > 255) level = 255;
        if (level < 0) level = 0;
        circle(draw_page, sx(w->cx + x), sx(w->cy + y), p->ring, makecol(level, level, level));
    }
    set_clip_rect(draw_page, 0, 0, draw_page->w - 1, draw_page->h - 1);
}

// A map larger than the Mini-Map's first size would push the grown window
// past the screen's corner: it moves back in, as far as the screen allows.
static void keep_on_screen(GuiWindow *w)
{
    // At x 528 and 212 wide on a 640 screen, the window is 100 over and moves to 428. One wider
    // than the screen stops at 0.
    int over_x = w->x + w->w - scr_w(), over_y = w->y + w->h - scr_h();
    if (over_x > 0)
        w->x = w->x - over_x < 0 ? 0 : w->x - over_x;
    if (over_y > 0)
        w->y = w->y - over_y < 0 ? 0 : w->y - over_y;
    // The client origin is derived from x and y, so it has to be worked out again after the move.
    window_geometry(w);
}

static void minimap_draw(GuiWindow *w)
{
    if (w->cw != map_width || w->ch != map_height) {
        w->cw = map_width;
        w->ch = map_height;
        // The outer size must be set before keep_on_screen, which measures the overhang with it.
        // The 12 is the border of a window without title or scroll bars.
        w->w = map_width + 12;
        w->h = map_height + 12;
        keep_on_screen(w);
    }
    if (map_dirty)
        repaint_minimap_terrain();
    paint_marks();
    pulses_update();
    // Marks and pulses are brought up to date before this exit, so they keep advancing on frames
    // whose page is not drawn.
    if (page_unseen(draw_page))
        return;
    if (minimap_radar)
        blit(minimap_radar, draw_page, 0, 0, sx(w->cx), sx(w->cy), map_width, map_height);
    draw_markers(w->cx, w->cy);
    draw_pulse_rings(w);
}

// Null unless the local player carries a unit with a travel order. Both the drag rule and the
// destination click depend on this one test.
static Unit *moving_carried_unit()
{
    Unit *u = player.carried;
    return u && u->order == ORDER_TRAVEL ? u : nullptr;
}

// The destination follows the pointer for the whole press; the diagnostics
// line tells of the first cell only.
static int minimap_client(GuiWindow *w)
{
    static bool told = false;
    if (press_began)
        told = false;
    Unit *u = moving_carried_unit();
    if (!u)
        return 0;
    // A Mini-Map pixel is a map cell, so a pointer 40 pixels right of the client's left edge sets
    // dest_x to 40.
    if (seen.mouse_x > w->cx && seen.mouse_x < w->cx + w->cw && seen.mouse_y > w->cy && seen.mouse_y < w->cy + w->ch) {
        u->dest_x = static_cast<int16_t>(seen.mouse_x - w->cx);
        u->dest_y = static_cast<int16_t>(seen.mouse_y - w->cy);
        if (diagnostics && !told)
            msg_printf(MSG_INFO, "Dest for unit #%d set to (%d,%d)", u->uid, u->dest_x, u->dest_y);
        told = true;
    }
    // Returning 0 does not lose the press: standard_input still takes it for the window because
    // the pointer is over it.
    return 0;
}

static int minimap_input(GuiWindow *w)
{
    // standard_input tries dragging before the client callback, so dragging is switched off while
    // a destination can be set; otherwise the press would move the window.
    int drag = moving_carried_unit() ? DRAG_NONE : DRAG_WHOLE;
    return standard_input(w, kind_state[WINDOW_MINIMAP], !(w->flags & WIN_NOTITLE), drag, minimap_client);
}

void minimaps_follow_corner(int old_w, int old_h)
{
    for (GuiWindow *w = window_list; w; w = w->next) {
        if (!is_minimap_window(w))
            continue;
        // The screen must already have its new size here. From 640 to 800 wide, x 528 becomes 688,
        // the same distance from the right edge.
        w->x += scr_w() - old_w;
        w->y += scr_h() - old_h;
        if (w->x < 0)
            w->x = 0;
        if (w->y < 0)
            w->y = 0;
        keep_on_screen(w);
    }
}

GuiWindow *open_minimap_window()
{
    // 99 plus the 12 of border is 111, so the frame's last line, drawn at x + w, falls on the
    // screen's last column.
    return open_window(scr_w() - 112, scr_h() - 112, 99, 99, WIN_NOTITLE, "Mini-Map",
                       minimap_draw, minimap_input, nullptr);
}

// the order window

static BITMAP *unit_picture(int type) { return valid_type(type) ? main_bitmap(OBJ_UNIT + type) : nullptr; }

// Missing pictures are passed over; with none at all both sizes are 0.
static void picture_extent(int &maxw, int &maxh)
{
    maxw = maxh = 0;
    for (int i = 0; i < 4; i++) {
        BITMAP *b = unit_picture(i);
        if (!b)
            continue;
        if (b->w > maxw) maxw = b->w;
        if (b->h > maxh) maxh = b->h;
    }
}

// The four unit pictures of an order window, side by side at the widest one's pitch.
struct OrderPictures {
    BITMAP *pic[4];     // a type's picture, or null when the datafile has none
    int x[4];           // its left edge
    int maxh;           // the tallest picture's height
};

// Drawing and clicking both take their columns from here, so a change of spacing reaches both.
// With a widest picture of 32, the left edges lie 14, 50, 86 and 122 pixels into the client area.
static OrderPictures order_pictures(const GuiWindow *w)
{
    OrderPictures p;
    int maxw;
    picture_extent(maxw, p.maxh);
    for (int i = 0; i < 4; i++) {
        p.pic[i] = unit_picture(i);
        p.x[i] = w->cx + 14 + i * (maxw + 4);
    }
    return p;
}

void set_order_window_titles(const char *title)
{
    for (GuiWindow *w = window_list; w; w = w->next)
        if (is_order_window(w))
            set_window_title(w, title);
}

static void order_draw(GuiWindow *w)
{
    if (valid_type(local_pilot.pending_type)) {
        const UnitType &t = unit_types[local_pilot.pending_type];
        // An order begun 1000 ms ago with a build time of 4000 ms shows 25%.
        double p = (static_cast<double>(game_time) - local_pilot.order_start) / t.build_ms * 100.0;
        // From 100 on the title is left alone, so one set by an event or by toggle_order_window
        // stays.
        if (p < 100) {
            char title[WIN_TITLE_MAX + 1];
            snprintf(title, sizeof title, "%s Order: %.0f%%", t.name, p);
            set_window_title(w, title);
        }
    }
    int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
    rectfill(draw_page, sx(w->cx), sx(w->cy), sx(w->cx + w->cw), sx(w->cy + w->ch), white);
    OrderPictures p = order_pictures(w);
    for (int i = 0; i < 4; i++) {
        BITMAP *b = p.pic[i];
        if (!b)
            continue;
        draw_sprite(draw_page, b, sx(p.x[i]), sx(w->cy + 4 + (p.maxh - b->h) / 2));
        textprintf_centre_ex(draw_page, font, sx(p.x[i] + b->w / 2), sx(w->cy + p.maxh + 6), black, -1,
                             "$%d", unit_types[i].price);
        // the names, wider than a picture, in two staggered rows under the
        // prices, each centred under its picture as far as the window allows
        const char *name = unit_types[i].name;
        int tw = text_length(font, name), x = p.x[i] + b->w / 2 - tw / 2;
        // The right limit is applied first and the left one second, so a name wider than the
        // window keeps its beginning in view.
        x = x + tw > w->cx + w->cw - 1 ? w->cx + w->cw - 1 - tw : x;
        x = x < w->cx + 1 ? w->cx + 1 : x;
        textout_ex(draw_page, font, name, sx(x), sx(w->cy + p.maxh + ORDER_NAME_ROW + 10 * (i & 1)), makecol(0, 0, 127), -1);
    }
}

// A press on a picture buys (or is refused) once, on the frame it began.
static int order_client(GuiWindow *w)
{
    // The client callback runs on each frame of a held press, so without press_began one click
    // would send repeated orders. A pending type also blocks a new one.
    if (local_pilot.pending_type != -1 || !press_began)
        return 0;
    if (!(seen.mouse_x > w->cx && seen.mouse_x < w->cx + w->cw && seen.mouse_y > w->cy && seen.mouse_y < w->cy + w->ch))
        return 0;
    OrderPictures p = order_pictures(w);
    for (int i = 0; i < 4; i++) {
        BITMAP *b = p.pic[i];
        int X = p.x[i];
        if (b && seen.mouse_x > X && seen.mouse_x < X + b->w && seen.mouse_y > w->cy + 4 && seen.mouse_y < w->cy + 4 + b->h) {
            CraftInput in = no_input();
            // Only the type index is passed on; price and refusal are not decided here, and the
            // click counts as taken either way.
            in.buy = static_cast<int8_t>(i);
            apply_commands(in);
            return 1;
        }
    }
    return 0;
}

static int order_input(GuiWindow *w)
{
    // Dragging is limited to the title bar, because a drag over the whole window would swallow
    // presses on the pictures before order_client saw them.
    return standard_input(w, kind_state[WINDOW_ORDER], !(w->flags & WIN_NOTITLE), DRAG_TITLE, order_client);
}

void toggle_order_window()
{
    bool closed = false;
    GuiWindow *w = window_list;
    while (w) {
        // close_window frees w, so its successor is read first.
        GuiWindow *next = w->next;
        if (is_order_window(w)) {
            close_window(w);
            closed = true;
        }
        w = next;
    }
    if (closed)
        return;
    char title[WIN_TITLE_MAX + 1];
    if (!valid_type(local_pilot.pending_type))
        snprintf(title, sizeof title, "Place Unit Orders");
    else if (local_pilot.order_ready)
        snprintf(title, sizeof title, "%s Ready", unit_types[local_pilot.pending_type].name);
    else
        snprintf(title, sizeof title, "Ordering a %s", unit_types[local_pilot.pending_type].name);
    int maxw, maxh;
    picture_extent(maxw, maxh);
    GuiWindow *o = open_window(scr_w() / 2 - 94, 32, 4 * maxw + 28, maxh + ORDER_NAME_ROW + 20, 0, title,
                               order_draw, order_input, nullptr);
    // open_window puts a new window at the bottom of the drawing order. raise_window accepts null,
    // so a failed opening needs no check here.
    raise_window(o);
}

// unit windows

static const char *order_text(int order)
{
    return order >= 0 && order < 6 ? order_names[order] : "Unknown order!!!";
}

static void unit_draw(GuiWindow *w)
{
    int white = makecol(255, 255, 255);
    rectfill(draw_page, sx(w->cx), sx(w->cy), sx(w->cx + w->cw), sx(w->cy + w->ch), white);
    Unit *u = static_cast<Unit *>(w->data);
    // The window is freed by the close, so nothing may touch w after it.
    if (!u) {
        close_window(w);
        return;
    }
    BITMAP *pic = unit_picture(u->type);
    int pw = pic ? pic->w : 0, ph = pic ? pic->h : 0, th = text_height(font);
    if (pic)
        draw_sprite(draw_page, pic, sx(w->cx + 2), sx(w->cy + 2));
    int bx = w->cx + pw + 5, top = w->cy + ph / 2 - 2, bottom = w->cy + ph / 2 + 6;
    if (u->health >= 0 && u->max_health > 0) {
        // The span ends at the outline's right edge. With a client width of 120 and a picture 32
        // wide it is 81, and 50 of 100 health fills 40; health above the maximum is capped.
        int span = w->cw - pw - 7;
        int len = static_cast<int>(static_cast<double>(span * u->health) / u->max_health);
        if (len > span) len = span;
        rectfill(draw_page, sx(bx), sx(top), sx(bx + len), sx(bottom), makecol(127, 0, 0));
    }
    rect(draw_page, sx(bx), sx(top), sx(w->cx + w->cw - 2), sx(bottom), 0);
    textout_centre_ex(draw_page, font, order_text(u->order), sx(w->cx + w->cw / 2), sx(w->cy + ph + 4), 0, -1);
    // Speed is 16.16 fixed point, and adding bit 15 rounds to the nearest whole number: 2.5 shows
    // as 3.
    int speed = (u->speed >> 16) + ((u->speed >> 15) & 1);
    textprintf_ex(draw_page, font, sx(w->cx + 2), sx(w->cy + ph + th + 6), 0, -1, "Dir: %d", u->facing);
    textprintf_ex(draw_page, font, sx(w->cx + 2), sx(w->cy + ph + 2 * th + 6), 0, -1, "Speed: %d", speed);
}

static int unit_input(GuiWindow *w)
{
    return standard_input(w, kind_state[WINDOW_UNIT], !(w->flags & WIN_NOTITLE), DRAG_WHOLE, nullptr);
}

// a random place along one side; a screen of 200 pixels or less puts it at the edge
static int random_place(int r, int side)
{
    // On a side of 640 the result runs from 32 to 471, which leaves room for the window before the
    // far edge.
    int span = side - 200;
    return span > 0 ? r % span + 32 : 0;
}

// The count is of windows really opened, and 0 is what sends inspect_units on to the neighbouring
// cells.
int open_unit_windows(int x, int y)
{
    int n = 0;
    for (Unit *u = units; u; u = u->next) {
        if (u->tile_x != x || u->tile_y != y)
            continue;
        char title[WIN_TITLE_MAX + 1];
        snprintf(title, sizeof title, "%s #%d", valid_type(u->type) ? unit_types[u->type].name : "Unit", u->uid);
        int r1 = rand(), r2 = rand();
        int wy = random_place(r1, scr_h()), wx = random_place(r2, scr_w());
        GuiWindow *w = open_window(wx, wy, 120, 50, 0, title, unit_draw, unit_input, u);
        if (!w)
            continue;
        raise_window(w);    // on top, where the player looks for it
        n++;
    }
    return n;
}

void inspect_units()
{
    // The latch is released only when both buttons are up, so a held left button opens windows
    // once, not on every frame.
    if (!(seen.mouse_b & 3)) {
        inspect_latch = false;
        return;
    }
    if (!(seen.mouse_b & 1) || inspect_latch)
        return;
    // Set before the search, so a press that finds nothing does not search again while held and
    // dragged across the map.
    inspect_latch = true;
    int x = mouse_cell_x, y = mouse_cell_y;
    if (open_unit_windows(x, y))
        return;
    // Neighbours are tried row by row from the top left, and the first cell with a unit ends the
    // search, so a near miss opens one cell's windows.
    static const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto &d : around)
        if (open_unit_windows(x + d[0], y + d[1]))
            return;
}

// Unit windows hold a bare pointer to their unit and read it on each draw, so the gone event must
// arrive before another draw. They are matched by address, without reading the unit.
void gui_take_event(const Event &e)
{
    if (e.kind == EV_ORDER_TITLE)
        set_order_window_titles(e.text);
    else if (e.kind == EV_UNIT_GONE)
        close_unit_windows(e.unit);
}
