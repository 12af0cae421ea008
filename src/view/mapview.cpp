// mapview.cpp -- the map view, its sprites and explosions, and the overview map.
//
// Everything is drawn into draw_page, whose visible part starts at (32, 32).
// View cell (c, r) is drawn at (32 + 32c - bgxoff, 32 + 32r - bgyoff) and
// shows map cell (bgx + c, bgy + r) wrapped into the map, so a map smaller
// than the view repeats and no index ever leaves the grids.
#include "view/mapview.h"
#include "view/colours.h"
#include "view/fastdraw.h"
#include "view/results.h"
#include <algorithm>
#include <vector>
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/match.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <cmath>
#include <cstdlib>

int bgx = 1, bgy = 1;
int bgxoff = 0, bgyoff = 0;
int craft_locator_x = 0, craft_locator_y = 0;
int mouse_cell_x = 0, mouse_cell_y = 0;
bool show_grid = false, show_terrain = false;
int seen_request = 75;
BITMAP *overview_picture = nullptr;
BITMAP *overview_cells = nullptr;
static uint32_t overview_terrain_changes;   // terrain_changes when the overview was built


static int wrap(int v, int size)
{
    int m = v % size;
    return m < 0 ? m + size : m;
}

int view_columns() { return (settings.virtual_w - 32) / 32 + 1; }
int view_rows() { return (settings.virtual_h - 32 + 31) / 32; }

bool horizontal_step_of_four()
{
    // planar (mode-X) screens scroll in steps of four pixels; linear ones in single pixels
    return screen && is_planar_bitmap(screen);
}

// The craft the view follows: the local one, or while the local player
// watches a match it is out of, a player still in.
static const Player &view_focus()
{
    const Player *w = out_view != OUT_NONE ? watched() : nullptr;
    return w ? *w : player;
}

// the view origin and whether each axis met the map's edge
static void view_origin(bool &x_clamped, bool &y_clamped, int &ymax)
{
    const Player &f = view_focus();
    int32_t vx = f.tile_x - settings.screen_w / 64;
    int32_t vy = f.tile_y - settings.screen_h / 60;
    int32_t ox = f.pix_x - local_pilot.slide_x + 8;
    int32_t oy = f.pix_y - local_pilot.slide_y + 16;
    fix_position(vx, vy, ox, oy);
    bgx = vx;
    bgy = vy;
    bgxoff = ox;
    bgyoff = oy;
    x_clamped = y_clamped = false;
    if (bgx < 2) {
        bgx = 2;
        bgxoff = 0;
        x_clamped = true;
    }
    if (bgy < 1) {
        bgy = 1;
        bgyoff = 0;
        y_clamped = true;
    }
    if (bgx > map_width - (scr_w() + 64) / 32 - 1) {
        bgx = map_width - (scr_w() + 64) / 32;
        bgxoff = 0;
        x_clamped = true;
    }
    ymax = map_height - (scr_h() + 80) / 32;
    if (bgy > ymax || (bgy > ymax - 1 && bgyoff > 16)) {
        bgy = ymax;
        bgyoff = 16;
        y_clamped = true;
    }
}

static void place_locator(bool x_clamped, bool y_clamped, int ymax)
{
    craft_locator_x = settings.virtual_w / 2 + local_pilot.slide_x - 48;
    craft_locator_y = settings.virtual_h / 2 + local_pilot.slide_y - 16;
    if (scr_w() == 400 && scr_h() == 300) {
        craft_locator_x -= 12;
        craft_locator_y -= 9;
    } else if (scr_w() == 640 && scr_h() == 480) {
        craft_locator_x -= 3;
        craft_locator_y -= 3;
    }
    const Player &f = view_focus();
    if (x_clamped)
        craft_locator_x = (f.tile_x - bgx) * 32 + f.pix_x - 8;
    if (y_clamped) {
        craft_locator_y = (f.tile_y - bgy) * 32 + f.pix_y + (bgy == ymax ? 10 : 24);
        if (scr_h() > 240)
            craft_locator_y -= 12;
    }
}

void view_setup()
{
    bool x_clamped, y_clamped;
    int ymax;
    view_origin(x_clamped, y_clamped, ymax);
    place_locator(x_clamped, y_clamped, ymax);
    if (horizontal_step_of_four())
        bgxoff = (bgxoff + 3) / 4 * 4;
    mouse_cell_x = bgx + seen.mouse_x / 32;
    mouse_cell_y = bgy + seen.mouse_y / 32;
}

static void draw_overlay_picture(int o, int x, int y)
{
    DATAFILE *obj = &frill_gfx[o];
    if (obj->type == DAT_BITMAP)
        put_sprite(draw_page, static_cast<BITMAP *>(obj->dat), x, y);
    else if (is_compiled(obj))
        draw_sprite_clipped(draw_page, obj, x, y);
}

static int terrain_colour(int code);

// A cell whose tile cannot be drawn shows its terrain's overview colour, so
// the map stays readable without a tile set.
static void draw_cell(int mx, int my, int x, int y)
{
    int i = cell_index(mx, my);
    if (!draw_tile(draw_page, map[i], x, y))
        rectfill(draw_page, x, y, x + 31, y + 31, terrain_colour(terrain[i]));
    if (frill_gfx && frill_gfx_count > 0) {
        int o = overlay[i] % frill_gfx_count;
        if (o != 0)
            draw_overlay_picture(o, x, y);
    }
    if (show_terrain)
        textprintf_ex(draw_page, font, x + 13, y + 13, debug_text_colour(), -1, "%d", terrain[i]);
    if (show_grid)
        rect(draw_page, x, y, x + 32, y + 32, debug_text_colour());
}

// The view's tile pictures, one per cell, when every one of them is an 8-bit
// memory bitmap of at least 32 x 32 and every overlay picture a bitmap that
// stays inside its cell: then the tiles may be copied page row by page row
// and the overlays put on afterwards, and no pixel differs from drawing cell
// by cell. Otherwise (or with the terrain codes or the grid shown) false.
static std::vector<BITMAP *> view_tiles;
static std::vector<int> view_overlays;      // the overlay picture of each view cell, 0 none

// per tile and per overlay picture, found out once a frame: 1 fits, 0 does not, -1 not yet looked at
static std::vector<int8_t> tile_fits, overlay_fits;
static std::vector<int> view_map_x, view_map_y;     // the map column / row of each view column / row

static bool tile_picture_fits(int t)
{
    if (tile_fits[t] < 0) {
        const DATAFILE *d = &tile_datafile[t];
        const BITMAP *b = static_cast<const BITMAP *>(d->dat);
        tile_fits[t] = b && !is_compiled(d) && d->type == DAT_BITMAP && is_memory_bitmap(const_cast<BITMAP *>(b)) &&
                       bitmap_color_depth(const_cast<BITMAP *>(b)) == 8 && b->w >= 32 && b->h >= 32;
    }
    return tile_fits[t];
}

static bool overlay_picture_fits(int o)
{
    if (overlay_fits[o] < 0) {
        const DATAFILE *d = &frill_gfx[o];
        const BITMAP *b = static_cast<const BITMAP *>(d->dat);
        bool bitmap_ok = d->type == DAT_BITMAP && b && b->w <= 32 && b->h <= 32;
        bool other_ok = d->type != DAT_BITMAP && !is_compiled(d);   // drawn as nothing
        overlay_fits[o] = bitmap_ok || other_ok;
    }
    return overlay_fits[o];
}

static bool row_by_row_fits(int rows, int cols)
{
    if (plain_drawing || show_terrain || show_grid || !tile_datafile || tile_count <= 0 ||
        !is_memory_bitmap(draw_page) || bitmap_color_depth(draw_page) != 8 || !draw_page->clip)
        return false;
    bool frills = frill_gfx && frill_gfx_count > 0;
    tile_fits.assign(static_cast<size_t>(tile_count), -1);
    overlay_fits.assign(frills ? static_cast<size_t>(frill_gfx_count) : 0, -1);
    view_map_x.resize(static_cast<size_t>(cols));
    view_map_y.resize(static_cast<size_t>(rows));
    for (int c = 0; c < cols; c++)
        view_map_x[c] = wrap(bgx + c, map_width);
    for (int r = 0; r < rows; r++)
        view_map_y[r] = wrap(bgy + r, map_height);
    view_tiles.resize(static_cast<size_t>(rows) * cols);
    view_overlays.assign(static_cast<size_t>(rows) * cols, 0);
    for (int r = 0; r < rows; r++) {
        int row = view_map_y[r] * map_width;
        for (int c = 0; c < cols; c++) {
            int i = row + view_map_x[c];
            unsigned t = map[i];
            if (t >= static_cast<unsigned>(tile_count))
                t %= static_cast<unsigned>(tile_count);
            if (!tile_picture_fits(static_cast<int>(t)))
                return false;
            size_t k = static_cast<size_t>(r) * cols + c;
            view_tiles[k] = static_cast<BITMAP *>(tile_datafile[t].dat);
            if (!frills)
                continue;
            int o = overlay[i];
            if (o >= frill_gfx_count)
                o %= frill_gfx_count;
            if (o == 0)
                continue;
            if (!overlay_picture_fits(o))
                return false;
            view_overlays[k] = o;
        }
    }
    return true;
}

static void copy_tiles_by_rows(int rows, int cols)
{
    BITMAP *d = draw_page;
    int x0 = 32 - bgxoff, y0 = 32 - bgyoff;
    int first = x0 >= d->cl ? 0 : (d->cl - x0 + 31) / 32;   // columns wholly inside the clip
    int last = cols;
    while (last > first && x0 + 32 * last > d->cr)
        last--;
    std::vector<uint8_t **> src(static_cast<size_t>(cols));
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++)
            src[c] = view_tiles[static_cast<size_t>(r) * cols + c]->line;
        for (int tr = 0; tr < 32; tr++) {
            int y = y0 + 32 * r + tr;
            if (y < d->ct || y >= d->cb)
                continue;
            uint8_t *line = d->line[y];
            for (int c = first; c < last; c++)
                memcpy(line + x0 + 32 * c, src[c][tr], 32);
            for (int c = 0; c < cols; c++) {
                if (c >= first && c < last)
                    continue;
                int x = x0 + 32 * c, a = x < d->cl ? d->cl : x, b = x + 32 > d->cr ? d->cr : x + 32;
                if (a < b)
                    memcpy(line + a, src[c][tr] + (a - x), static_cast<size_t>(b - a));
            }
        }
    }
}

// A page no larger than its margin (a pass a replay draws unseen) shows no
// cell: the view is set up and nothing is drawn.
static bool no_cell_shows() { return !draw_page || draw_page->w <= 32 || draw_page->h <= 32; }

void draw_map_view()
{
    view_setup();
    if (!map || no_cell_shows())
        return;
    int rows = view_rows(), cols = view_columns();
    if (row_by_row_fits(rows, cols)) {
        copy_tiles_by_rows(rows, cols);
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++)
                if (int o = view_overlays[static_cast<size_t>(r) * cols + c])
                    draw_overlay_picture(o, 32 + 32 * c - bgxoff, 32 + 32 * r - bgyoff);
        return;
    }
    if (!tile_datafile || tile_count <= 0)
        clear_bitmap(draw_page);    // nothing of the last frame may show through
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++)
            draw_cell(wrap(bgx + c, map_width), wrap(bgy + r, map_height),
                      32 + 32 * c - bgxoff, 32 + 32 * r - bgyoff);
}

// the lift of a label or bar above a turned picture of height h
static int turn_lift(int angle, int h)
{
    return abs(round_fix(fixmul(fixsin(itofix(angle & 255)), itofix(h / 2))));
}

static void draw_health_bar(const Unit *u, int x, int y, int w, int h)
{
    double q = u->max_health > 0 ? (double)u->health / u->max_health : 1.0;
    if (q > 1.0)
        q = 1.0;
    int fill = q < 0.25 ? makecol(255, 0, 0) : q < 0.66 ? makecol(255, 255, 0) : makecol(72, 117, 60);
    int bx = x + w / 2 - 15;
    int by = y + h / 2 - (h > 0 ? 3 * w / h : 0) - turn_lift(u->facing, h) - 8;
    rectfill(draw_page, bx + 1, by + 1, bx + (int)(30 * q), by + 3, fill);
    rect(draw_page, bx, by, bx + 30, by + 4, owner_colour(draw_page, u->owner));
}

static void draw_unit(const Unit *u, int X, int Y)
{
    BITMAP *b = main_bitmap(OBJ_UNIT + u->type);
    int x = X + u->pix_x, y = Y + u->pix_y;
    if (b)
        draw_rotated(draw_page, b, x, y, itofix(u->facing & 255));
    if (b && u->health > 0)
        draw_health_bar(u, x, y, b->w, b->h);
}

static void draw_units_in(int mx, int my, int X, int Y)
{
    for (Unit *u = units; u; u = u->next)
        if (u->tile_x == mx && u->tile_y == my && u->carrier == 255)
            draw_unit(u, X, Y);
}

static void draw_projectile(const Projectile &p, int X, int Y)
{
    DATAFILE *obj = main_object(OBJ_PROJECTILE + p.kind);
    if (!obj)
        return;
    if (is_compiled(obj))
        draw_sprite_clipped(draw_page, obj, X + p.pix_x, Y + p.pix_y);
    else if (obj->type == DAT_BITMAP)
        draw_rotated(draw_page, static_cast<BITMAP *>(obj->dat), X + p.pix_x, Y + p.pix_y, itofix(p.dir & 255));
}

static void draw_projectiles_in(int mx, int my, int X, int Y)
{
    for (int i = 0; i < projectile_count && i < PROJECTILE_SLOTS; i++) {
        const Projectile &p = projectiles[i];
        if (p.kind != KIND_FREE && p.tile_x == mx && p.tile_y == my)
            draw_projectile(p, X, Y);
    }
}

static void draw_peer(const Player &p, int X, int Y)
{
    BITMAP *s = ship_bitmap(p.sprite);
    if (!s)
        return;
    int x = X + p.pix_x, y = Y + p.pix_y;
    if (p.carried) {
        BITMAP *u = main_bitmap(OBJ_UNIT + p.carried->type);
        if (u)
            draw_rotated(draw_page, u, x + (s->w - u->w) / 2, y + (s->h - u->h) / 2, itofix(p.dir & 255));
    }
    draw_rotated(draw_page, s, x, y, itofix(p.dir & 255));
    int ty = y + s->h / 2 - (s->h > 0 ? 3 * s->w / s->h : 0) - turn_lift(p.dir, s->h) - 8;
    textout_centre_ex(draw_page, font, p.name, x + s->w / 2, ty, debug_text_colour(), -1);
}

// the peers in this cell; true when any stands there
static bool draw_peers_in(int mx, int my, int X, int Y)
{
    bool seen = false;
    for (int i = 0; i < peers_used(); i++) {
        const Player &p = peer_table[i];
        if (p.active != 1 || p.tile_x != mx || p.tile_y != my)
            continue;
        seen = true;
        if (!p.dead)
            draw_peer(p, X, Y);
    }
    return seen;
}

// What stands on each cell of the view, gathered in one pass over the units,
// the shots and the peers, each kept in the order the cell-by-cell walk
// would meet them. Only for maps at least as large as the view, where every
// cell of the view is a different map cell.
struct ViewCell {
    std::vector<const Unit *> units;
    std::vector<int> shots, peers;
};
static std::vector<ViewCell> view_cells;
static std::vector<int> view_column_of, view_row_of;   // per map column / row: its place in the view, or -1

static int view_slot(int x, int y, int cols)
{
    if (x < 0 || y < 0 || x >= map_width || y >= map_height)
        return -1;
    int c = view_column_of[x], r = view_row_of[y];
    return c < 0 || r < 0 ? -1 : r * cols + c;
}

// Each map column and row in view gets its place in the view; false where
// the view is wider or taller than the map (a cell would be in view twice).
static bool place_view(int rows, int cols)
{
    if (map_width < cols || map_height < rows)
        return false;
    view_column_of.assign(map_width, -1);
    view_row_of.assign(map_height, -1);
    for (int c = 0; c < cols; c++)
        view_column_of[wrap(bgx + c, map_width)] = c;
    for (int r = 0; r < rows; r++)
        view_row_of[wrap(bgy + r, map_height)] = r;
    return true;
}

static bool gather_view(int rows, int cols)
{
    if (!place_view(rows, cols))
        return false;
    view_cells.resize(static_cast<size_t>(rows) * cols);
    for (ViewCell &v : view_cells) {
        v.units.clear();
        v.shots.clear();
        v.peers.clear();
    }
    for (Unit *u = units; u; u = u->next) {
        int k = u->carrier == 255 ? view_slot(u->tile_x, u->tile_y, cols) : -1;
        if (k >= 0)
            view_cells[k].units.push_back(u);
    }
    for (int i = 0; i < projectile_count && i < PROJECTILE_SLOTS; i++) {
        const Projectile &p = projectiles[i];
        int k = p.kind != KIND_FREE ? view_slot(p.tile_x, p.tile_y, cols) : -1;
        if (k >= 0)
            view_cells[k].shots.push_back(i);
    }
    for (int i = 0; i < peers_used(); i++) {
        const Player &p = peer_table[i];
        int k = p.active == 1 ? view_slot(p.tile_x, p.tile_y, cols) : -1;
        if (k >= 0)
            view_cells[k].peers.push_back(i);
    }
    return true;
}

// the gathered cells drawn in the walk's order; true when a peer stands in view
static bool draw_gathered(int rows, int cols)
{
    bool seen = false;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            const ViewCell &v = view_cells[static_cast<size_t>(r) * cols + c];
            int X = 32 + 32 * c - bgxoff, Y = 32 + 32 * r - bgyoff;
            for (const Unit *u : v.units)
                draw_unit(u, X, Y);
            for (int i : v.shots)
                draw_projectile(projectiles[i], X, Y);
            for (int i : v.peers) {
                seen = true;
                if (!peer_table[i].dead)
                    draw_peer(peer_table[i], X, Y);
            }
        }
    return seen;
}

static void emit_seen(bool seen)
{
    Event e = make_event(EV_SEEN);
    e.amount = seen;
    emit(e);
}

// Where a map column (or row) of a thing span cells wide lies in the view,
// counted from the view's first; a start just before the view is negative.
static int view_offset(int cell, int first, int size, int span)
{
    int d = wrap(cell - first, size);
    return d > size - span ? d - size : d;
}

// Each player's main-base flies its colour: a band along its top wall
// between the corner towers, white for your own.
static void draw_base_bands(int rows, int cols)
{
    for (const MainBase *b = mbases; b; b = b->next) {
        if (b->health <= 0 || !owner_playing(b->owner))
            continue;
        int c = view_offset(b->tile_x, bgx, map_width, 5), r = view_offset(b->tile_y, bgy, map_height, 5);
        if (c <= -5 || c >= cols || r <= -5 || r >= rows)
            continue;
        int x = 32 + 32 * c - bgxoff, y = 32 + 32 * r - bgyoff;
        rectfill(draw_page, x + 28, y + 3, x + 5 * 32 - 29, y + 8, owner_colour(draw_page, b->owner));
        rect(draw_page, x + 27, y + 2, x + 5 * 32 - 28, y + 9, makecol(0, 0, 0));
    }
}

void draw_sprites()
{
    if (settings.net_role == 0 && no_cell_shows())
        return;     // nothing to draw, and no visibility to ask for
    bool seen = false;
    int rows = view_rows(), cols = view_columns();
    if (draw_page && map && map_width > 0 && map_height > 0)
        draw_base_bands(rows, cols);
    if (draw_page && map && map_width > 0 && map_height > 0 && !plain_drawing && gather_view(rows, cols))
        seen = draw_gathered(rows, cols);
    else if (draw_page && map && map_width > 0 && map_height > 0)
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < cols; c++) {
                int mx = wrap(bgx + c, map_width), my = wrap(bgy + r, map_height);
                int X = 32 + 32 * c - bgxoff, Y = 32 + 32 * r - bgyoff;
                draw_units_in(mx, my, X, Y);
                draw_projectiles_in(mx, my, X, Y);
                seen |= draw_peers_in(mx, my, X, Y);
            }
    if (settings.net_role == 0)
        return;
    if (seen && seen_request != 75) {
        emit_seen(true);
        seen_request = 75;
    } else if (!seen && seen_request != 200) {
        emit_seen(false);
        seen_request = 200;
    }
}

// frame offsets of the two explosions
static const int small_dx[7] = {0, -2, -3, -2, -1, -1, -1};
static const int small_dy[7] = {0, -2, -3, -1, -1, 0, 0};
static const int big_dx[9] = {0, 4, 0, 3, 2, 1, 0, -2, -2};
static const int big_dy[9] = {0, 3, -2, 2, 1, 2, 1, 0, 1};

static void draw_frill(const Frill &f, int X, int Y)
{
    int fr = f.frame;
    if (f.kind == FRILL_SMALL && fr < 7)
        draw_sprite_clipped(draw_page, main_object(OBJ_SMALL_BLAST + fr),
                            X + f.pix_x + small_dx[fr], Y + f.pix_y + small_dy[fr]);
    else if (f.kind == FRILL_BIG && fr < 9)
        draw_sprite_clipped(draw_page, main_object(fr), X + f.pix_x + big_dx[fr], Y + f.pix_y + big_dy[fr]);
}

// The explosions in view in the walk's order (cell by cell, slots in order
// within a cell), found in one pass over the slots; only where every cell
// of the view is a different map cell. False otherwise.
static bool draw_frills_gathered(int rows, int cols)
{
    if (plain_drawing || !place_view(rows, cols))
        return false;
    std::vector<std::pair<int, int>> seen;      // (view cell, slot)
    for (int i = 0; i < frill_count && i < FRILL_SLOTS; i++) {
        const Frill &f = frills[i];
        int k = f.kind != FRILL_FREE ? view_slot(f.tile_x, f.tile_y, cols) : -1;
        if (k >= 0)
            seen.emplace_back(k, i);
    }
    std::stable_sort(seen.begin(), seen.end(),
                     [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first < b.first; });
    for (const auto &e : seen)
        draw_frill(frills[e.second], 32 + 32 * (e.first % cols) - bgxoff, 32 + 32 * (e.first / cols) - bgyoff);
    return true;
}

void draw_frills()
{
    if (!draw_page || !map)
        return;
    int rows = 0;
    while (32 + 32 * rows < settings.virtual_h - 32)
        rows++;
    if (draw_frills_gathered(rows, view_columns()))
        return;
    for (int r = 0; 32 + 32 * r < settings.virtual_h - 32; r++)
        for (int c = 0; c < view_columns(); c++) {
            int mx = wrap(bgx + c, map_width), my = wrap(bgy + r, map_height);
            for (int i = 0; i < frill_count && i < FRILL_SLOTS; i++) {
                const Frill &f = frills[i];
                if (f.kind != FRILL_FREE && f.tile_x == mx && f.tile_y == my)
                    draw_frill(f, 32 + 32 * c - bgxoff, 32 + 32 * r - bgyoff);
            }
        }
}

// the overlay colours of the four terrain codes
static int terrain_colour(int code)
{
    switch (code) {
    case TERRAIN_WATER: return makecol(97, 97, 165);
    case TERRAIN_LAND: return makecol(125, 76, 64);
    case TERRAIN_SHORE: return makecol(121, 101, 85);
    default: return makecol(85, 85, 85);
    }
}

// The overview shows the terrain in the Mini-Map's colours, in a picture of
// its own: the Mini-Map's (minimap_terrain) is left as it is.
void paint_overview_cells()
{
    if (!terrain || map_width <= 0 || map_height <= 0)
        return;
    if (overview_cells && (overview_cells->w != map_width || overview_cells->h != map_height)) {
        destroy_bitmap(overview_cells);
        overview_cells = nullptr;
    }
    if (!overview_cells)
        overview_cells = create_bitmap(map_width, map_height);
    if (!overview_cells)
        return;
    int colours[4];
    for (int code = 0; code < 4; code++)
        colours[code] = terrain_pixel(overview_cells, code);
    for (int y = 0; y < map_height; y++)
        for (int x = 0; x < map_width; x++) {
            int code = terrain[cell_index(x, y)];
            putpixel(overview_cells, x, y, colours[code > 3 ? 3 : code]);
        }
}

// A neighbour past the image's edge reads as the edge pixel: reading it as
// -1 would index the palette out of range in 8-bit and fringe the picture.
static int blurred_pixel(int sx, int sy)
{
    BITMAP *cells = overview_cells;
    int depth = bitmap_color_depth(cells);
    int r = 0, g = 0, b = 0;
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
            int px = sx + dx < 0 ? 0 : sx + dx >= cells->w ? cells->w - 1 : sx + dx;
            int py = sy + dy < 0 ? 0 : sy + dy >= cells->h ? cells->h - 1 : sy + dy;
            int c = getpixel(cells, px, py);
            r += getr_depth(depth, c);
            g += getg_depth(depth, c);
            b += getb_depth(depth, c);
        }
    return makecol(r / 9, g / 9, b / 9);
}

void build_overview()
{
    int w = scr_w(), h = scr_h();
    if (w <= 0 || h <= 0 || !minimap_terrain)
        return;
    if (overview_picture && (overview_picture->w != w || overview_picture->h != h))
        free_overview();
    if (!overview_picture)
        overview_picture = create_bitmap(w, h);
    if (!overview_picture)
        return;
    paint_overview_cells();
    if (!overview_cells)
        return;
    // neighbouring pixels that show the same cell share its colour, and a row
    // that shows the same map row as the one above is a copy of it
    double fx = (double)map_width / w, fy = (double)map_height / h;
    int last_sy = -1;
    for (int i = 0; i < h; i++) {
        int sy = (int)(i * fy);
        if (sy == last_sy) {
            blit(overview_picture, overview_picture, 0, i - 1, 0, i, w, 1);
            continue;
        }
        last_sy = sy;
        int last_sx = -1, colour = 0;
        for (int j = 0; j < w; j++) {
            int sx = (int)(j * fx);
            if (sx != last_sx)
                colour = blurred_pixel(sx, sy);
            last_sx = sx;
            putpixel(overview_picture, j, i, colour);
        }
    }
    overview_terrain_changes = terrain_changes;
}

// Where a map position lands on the overview. In STATE_MAP the markers are
// scaled to the stretched picture so they sit on the terrain they stand on;
// elsewhere the one-pixel-per-cell mini-map is shown at the lower right
// corner and the markers go one pixel per cell over it.
struct OverviewScale {
    bool full;      // markers over the whole-screen picture
    int ox, oy;     // the mini-map's corner otherwise
};

static void overview_point(const OverviewScale &s, int cx, int cy, int px, int py, int &x, int &y)
{
    if (!s.full) {
        x = s.ox + cx;
        y = s.oy + cy;
        return;
    }
    x = 32 + (int)((cx + px / 32.0) * scr_w() / map_width);
    y = 32 + (int)((cy + py / 32.0) * scr_h() / map_height);
}

static void plus_mark(int x, int y, int colour)
{
    putpixel(draw_page, x, y, colour);
    putpixel(draw_page, x - 1, y, colour);
    putpixel(draw_page, x + 1, y, colour);
    putpixel(draw_page, x, y - 1, colour);
    putpixel(draw_page, x, y + 1, colour);
}

// Another player's main-base: its centre's 3 x 3 block in the player's
// colour; on the whole screen a frame round its walls as well.
static void other_base_mark(const OverviewScale &s, const MainBase &b)
{
    int c = owner_colour(draw_page, b.owner), x, y;
    overview_point(s, b.tile_x + 2, b.tile_y + 2, 16, 16, x, y);
    rectfill(draw_page, x - 1, y - 1, x + 1, y + 1, c);
    if (!s.full)
        return;
    int x0, y0, x1, y1;
    overview_point(s, b.tile_x, b.tile_y, 0, 0, x0, y0);
    overview_point(s, b.tile_x + 5, b.tile_y + 5, 0, 0, x1, y1);
    rect(draw_page, x0, y0, x1 - 1, y1 - 1, c);
    rect(draw_page, x0 + 1, y0 + 1, x1 - 2, y1 - 2, c);
}

static void draw_overview_marks(const OverviewScale &s)
{
    int x, y;
    for (int i = 0; i < projectile_count && i < PROJECTILE_SLOTS; i++) {
        const Projectile &p = projectiles[i];
        if (p.kind == KIND_FREE || p.tile_x <= 0 || p.tile_x >= map_width || p.tile_y <= 0 || p.tile_y >= map_height)
            continue;
        overview_point(s, p.tile_x, p.tile_y, p.pix_x, p.pix_y, x, y);
        putpixel(draw_page, x, y, makecol(109, 12, 24));
    }
    for (const MainBase *b = mbases; b; b = b->next)
        if (b->owner != player.id && b->health > 0 && owner_playing(b->owner))
            other_base_mark(s, *b);
    int t = tick_count & 7;
    overview_point(s, player.tile_x, player.tile_y, player.pix_x, player.pix_y, x, y);
    if (!local_out())
        plus_mark(x, y, makecol(190 - t, 56 - t, 64 - t));
    if (player.home_base) {
        int u = tick_count & 15;
        overview_point(s, player.home_base->tile_x + 2, player.home_base->tile_y + 2, 16, 16, x, y);
        rectfill(draw_page, x - 1, y - 1, x + 1, y + 1, makecol(246 - 2 * u, 202 - 2 * u, 32 - 2 * u));
    }
    for (int i = 0; i < peers_used(); i++) {
        const Player &p = peer_table[i];
        if (p.active != 1 || p.dead)
            continue;
        overview_point(s, p.tile_x, p.tile_y, p.pix_x, p.pix_y, x, y);
        int c = owner_blink(draw_page, p.id, tick_count);
        plus_mark(x, y, c);
        if (s.full) {   // on the whole screen another craft is a bolder cross
            hline(draw_page, x - 3, y, x + 3, c);
            vline(draw_page, x, y - 3, y + 3, c);
        }
    }
}

void draw_overview()
{
    if (!draw_page || !minimap_terrain)
        return;
    bool stale = !overview_picture || overview_terrain_changes != terrain_changes ||
                 overview_picture->w != scr_w() || overview_picture->h != scr_h();
    if (stale)
        build_overview();
    if (!overview_picture || !overview_cells)
        return;
    blit(overview_picture, draw_page, 0, 0, 32, 32, scr_w(), scr_h());
    OverviewScale s;
    s.full = game_state == STATE_MAP;
    s.ox = settings.virtual_w - map_width - 33;
    s.oy = settings.virtual_h - map_height - 33;
    if (!s.full)
        blit(overview_cells, draw_page, 0, 0, s.ox, s.oy, map_width, map_height);
    draw_overview_marks(s);
}

void free_overview()
{
    if (overview_picture)
        destroy_bitmap(overview_picture);
    overview_picture = nullptr;
    if (overview_cells)
        destroy_bitmap(overview_cells);
    overview_cells = nullptr;
}

void draw_player_craft(BITMAP *dest)
{
    if (!dest || local_out())   // out of the match: the craft has left the map
        return;
    if (player.health <= 0 && local_pilot.death_tick != 0 && tick_count - local_pilot.death_tick >= DYING_TICKS)
        return;
    BITMAP *s = ship_bitmap(player.sprite);
    if (!s)
        return;
    int lx = craft_locator_x, ly = craft_locator_y;
    fixed angle = itofix(player.dir & 255);
    platform.lock_screen();
    if (player.carried && player.carried->type < 4) {
        BITMAP *u = main_bitmap(OBJ_UNIT + player.carried->type);
        if (u)
            draw_rotated(dest, u, lx + 32 + (s->w - u->w) / 2, ly + (s->h - u->h) / 2, angle);
    }
    draw_rotated(dest, s, lx + 32, ly, angle);
    platform.unlock_screen();
}

// A respawn flashes white: the screen fades to white, the craft appears on
// the shown page at home, and the palette fades back.
void view_take_event(const Event &e)
{
    static PALETTE before;
    if (e.kind == EV_RESPAWN) {
        get_palette(before);
        fade_from(before, white_palette, 16);
    } else if (e.kind == EV_RESPAWNED) {
        draw_player_craft(shown_page);
        fade_from(white_palette, before, 16);
    }
}
