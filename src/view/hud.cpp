// hud.cpp -- the HUD over every frame, the debug read-outs and the quick help.
//
// Everything is drawn in draw_page coordinates: the visible screen starts at
// (32, 32) and the bottom rows hang from virtual_h. Names that come from
// outside (peers, the player) are only ever arguments, never formats.
#include "view/hud.h"
#include "frame/bindings.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/craft.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "view/mapview.h"
#include "world/grid.h"
#include <cstdio>

// Paints the bars, scores and read-outs on draw_page when draw_hud runs, and the pause box and key
// summary straight onto shown_page. draw_hud first records figures that later drawing needs, the
// starting base health and the longest silence, then stops early when the page is missing or
// unseen. The debug block divides by that starting health, so it must run after draw_hud has taken
// it. Peer lines also write to the peer table, so they are run on an unseen page too. The two
// shown_page screens hold the platform's screen lock while they draw.
int base_health_start = -1;
uint32_t silence_peak = 0;

static int white() { return makecol(255, 255, 255); }

// The datafile font, or the built-in one when the datafile has none.
static FONT *datafile_font()
{
    DATAFILE *d = main_object(OBJ_FONT);
    return d && d->type == DAT_FONT ? static_cast<FONT *>(d->dat) : font;
}

// Keeps a fill inside its 100-pixel outline: -5 gives 0 and 130 gives 100. Base health and fuel
// are divided by 100 before they get here, so 7350 of fuel fills 73 pixels.
static int clamp_bar(int v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

static void out(BITMAP *b, FONT *f, int x, int y, const char *text)
{
    // The background of -1 leaves the pixels between the letters as they were.
    textout_ex(b, f, text, x, y, debug_text_colour(), -1);
}

// A bar 100 pixels long at full value, filled to `value`, outlined in white.
static void bar(BITMAP *b, int y, int value, int colour)
{
    rectfill(b, 32, y, 32 + clamp_bar(value), y + 6, colour);
    // The outline goes on after the fill. At value 0 the fill is still one column wide, at x = 32,
    // and the outline's left edge covers it.
    rect(b, 32, y, 132, y + 6, white());
}

static long mainbase_health_sum()
{
    long s = 0;
    for (const MainBase *m = mbases; m; m = m->next)
        s += m->health;
    return s;
}

static void draw_debug_block(BITMAP *b)
{
    char t[200];
    int cell_map = 0, cell_terrain = 0;
    // Off the map, or with no map loaded, the grids are not read and both values print as 0.
    if (map && terrain && cell_inside(player.tile_x, player.tile_y)) {
        int c = cell_index(player.tile_x, player.tile_y);
        // The signed casts show high values as negative: a terrain byte of 200 prints as -56.
        cell_map = static_cast<int16_t>(map[c]);
        cell_terrain = static_cast<int8_t>(terrain[c]);
    }
    snprintf(t, sizeof t, "%d,%d  %d,%d  %d %d", player.tile_x, player.tile_y, player.pix_x, player.pix_y,
             cell_map, cell_terrain);
    out(b, font, 32, 100, t);
    snprintf(t, sizeof t, "proj: %d", projectile_count - projectile_free);
    out(b, font, 170, 64, t);
    snprintf(t, sizeof t, "bgx = %d   bgy = %d", bgx, bgy);
    out(b, font, 32, 78, t);
    snprintf(t, sizeof t, "bgxoff = %d   bgyoff = %d", bgxoff, bgyoff);
    out(b, font, 32, 110, t);
    // The distance is fixed point with 16 fraction bits, so 98304 prints as 1.5.
    snprintf(t, sizeof t, "dist: %f", tile_distance(player.tile_x, player.tile_y, local_pilot.mark_x, local_pilot.mark_y) / 65536.0);
    out(b, datafile_font(), 32, 140, t);
    snprintf(t, sizeof t, "slide: %d,%d", local_pilot.slide_x, local_pilot.slide_y);
    out(b, font, 32, 130, t);
    snprintf(t, sizeof t, "speed: %d", round_fix(player.speed));
    out(b, font, 150, 130, t);
    snprintf(t, sizeof t, "dir: %d", player.dir);
    out(b, font, 250, 130, t);
    textprintf_ex(b, font, 32, 170, debug_text_colour(), -1, "(%d,%d) - (%f,%f)", player.pix_x, player.pix_y,
                  player.fpix_x, player.fpix_y);
    textprintf_ex(b, font, 400, 170, debug_text_colour(), -1, "input=%d", static_cast<int8_t>(player.input_bits));
    long s = mainbase_health_sum();
    // A game that began with no base health would divide by zero below. With 1 in its place the
    // line reads 0/1 (0.0%) while the sum is 0.
    if (base_health_start == 0)
        base_health_start = 1;
    snprintf(t, sizeof t, "Base health: %ld/%d (%.1f%%)", s, base_health_start,
             static_cast<double>(s) / base_health_start * 100.0);
    out(b, font, 32, 190, t);
    snprintf(t, sizeof t, "Allocated: %ld", alloc_tally);
    out(b, font, 32, 220, t);
}

// Text whose right edge is the visible screen's right edge.
static void out_right(BITMAP *b, int y, const char *text)
{
    // The visible screen spans 32 to 32 + screen_w, so on a 640-wide screen a 48-pixel text starts
    // at 624 and ends at 672.
    out(b, font, settings.screen_w - text_length(font, text) + 32, y, text);
}

static void draw_peer_lines(BITMAP *b)
{
    char t[256];
    int vh = settings.virtual_h;
    for (int i = 0; i < peers_used(); i++) {
        Player &e = peer_table[i];
        // The row follows the table slot, so an inactive peer leaves a gap and the others keep
        // their places. Slot 0 has its seven-row bar at vh - 66 to vh - 60, just above the base
        // bar at vh - 57.
        int y = vh - 66 - 9 * i;
        if (!e.active)
            continue;
        // This changes the peer itself, not a copy, and comes before the unseen test so that drawn
        // and undrawn passes leave the same health behind.
        if (e.active != 1)
            e.health = 0;
        if (page_unseen(b))
            continue;
        char name[16];
        snprintf(name, sizeof name, "%.15s", e.name);
        // The PL figure is the share of packets not received, with seq_in counted from zero: 95
        // received at seq_in 99 gives 100 - 9500 / 100 = 5.0. The added 1 also keeps the divisor
        // from being zero at seq_in 0.
        if (diagnostics)
            snprintf(t, sizeof t, "%s-%d [%d/%d] S%d R%d L%d PL%.1f (%dms)", name, e.id, e.kills, e.deaths,
                     e.seq_out, e.recv_count, e.seq_in,
                     100.0 - 100.0 * e.recv_count / (static_cast<double>(e.seq_in) + 1),
                     static_cast<int>(game_time - e.last_heard));
        else
            snprintf(t, sizeof t, "%s [%d]", name, e.kills - e.deaths);
        out(b, font, 134, y, t);
        bar(b, y, e.health, makecol(174, 165, 72));
    }
}

void draw_hud()
{
    BITMAP *b = draw_page;
    // Taken before the page test, so the starting sum is recorded even on a call that has no page
    // to draw on.
    if (base_health_start == -1)
        base_health_start = static_cast<int>(mainbase_health_sum());
    if (!b)
        return;
    // Measured ahead of the unseen return, so a long silence during unseen passes still counts
    // towards the peak.
    if (settings.net_role != 0 && diagnostics && game_time - last_rx_time > silence_peak)
        silence_peak = game_time - last_rx_time;
    if (page_unseen(b)) {
        if (settings.net_role != 0 || bot_count > 0)
            draw_peer_lines(b);     // (it still marks a peer gone as without health)
        return;
    }
    if (debug_overlay)
        draw_debug_block(b);

    char t[200];
    snprintf(t, sizeof t, "%d fps", static_cast<int>(fps.load()));
    out_right(b, 32, t);
    if (settings.net_role != 0 && diagnostics) {
        uint32_t silence = game_time - last_rx_time;
        snprintf(t, sizeof t, "silence: %dms", static_cast<int>(silence));
        out_right(b, 42, t);
        snprintf(t, sizeof t, "peak: %dms", static_cast<int>(silence_peak));
        out_right(b, 52, t);
    }

    int vh = settings.virtual_h;
    // The overview map covers this corner in STATE_MAP, and a bar paints just its filled part.
    // Without this box the map would show through the empty part.
    if (game_state == STATE_MAP)
        rectfill(b, 32, vh - 57, 132, vh - 33, 0);
    if (settings.net_role != 0 || bot_count > 0)   // computer players are listed too
        draw_peer_lines(b);

    // Without a home base the bar stays an empty outline.
    if (player.home_base)
        rectfill(b, 32, vh - 57, 32 + clamp_bar(player.home_base->health / 100), vh - 51, makecol(72, 145, 222));
    rect(b, 32, vh - 57, 132, vh - 51, white());
    // each bar's label beside it, the bar's own texts after the labels
    out(b, font, 134, vh - 57, "Base");
    out(b, font, 134, vh - 48, "Hull");
    out(b, font, 134, vh - 40, "Fuel");    // a row up: the fuel bar ends on the screen's last row
    textprintf_ex(b, font, HUD_TEXT_X, vh - 57, debug_text_colour(), -1, "$%d", player.funds);

    char name[16];
    snprintf(name, sizeof name, "%.15s", player.name);
    if (diagnostics)
        snprintf(t, sizeof t, "%s-%d [%d/%d]", name, player.id, player.kills, player.deaths);
    else
        snprintf(t, sizeof t, "%s [%d]", name, player.kills - player.deaths);
    out(b, font, HUD_TEXT_X, vh - 48, t);

    bar(b, vh - 48, player.health, makecol(190, 56, 64));
    bar(b, vh - 39, player.fuel / 100, makecol(FUEL_BAR_R, FUEL_BAR_G, FUEL_BAR_B));
}

void show_paused()
{
    if (!shown_page)
        return;
    int o = settings.double_buffering ? 0 : 32;     // where the visible screen starts on the page
    const char *t = "PAUSED";
    // Centred across and a third of the way down: on 640 x 480 with a 48-pixel text and o = 32, x
    // is 328 and y is 192.
    int w = text_length(font, t), x = o + (settings.screen_w - w) / 2, y = o + settings.screen_h / 3;
    platform.lock_screen();
    rectfill(shown_page, x - 8, y - 6, x + w + 8, y + text_height(font) + 6, makecol(0, 0, 0));
    rect(shown_page, x - 8, y - 6, x + w + 8, y + text_height(font) + 6, white());
    out(shown_page, font, x, y, t);
    platform.unlock_screen();
}

// A quick help line: its place, its words with the default keys, and the
// same words with a %s for each key its actions have, used once one is rebound.
struct QuickLine {
    int x, y;
    const char *text;
    const char *bound;
    // The order must match the %s order in `bound`, and `count` says how many entries are used.
    int actions[4];
    int count;
};
// The number of rows must equal QUICK_HELP_LINES, as quick_help indexes the table up to that
// constant.
static const QuickLine quick_lines[] = {
    {90, 64, "Zarvel2 Quick Help", "", {}, 0},
    {32, 100, "Use arrow keys for movement.", "Use %s, %s, %s and %s for movement.",
     {ACT_THRUST, ACT_BRAKE, ACT_LEFT, ACT_RIGHT}, 4},
    {32, 120, "Space bar retrieves/places units.", "%s retrieves/places units.", {ACT_COLLECT}, 1},
    {32, 140, "Hold down shift for afterburners.", "Hold down %s for afterburners.", {ACT_AFTERBURNER}, 1},
    {32, 160, "Hold down S or B for visual effects.", "Hold down %s or B for visual effects.", {ACT_SHAKY}, 1},
    {32, 180, "Hit ALT to nuke everyone.", "Hit %s to nuke everyone.", {ACT_BURST}, 1},
    {32, 200, "Hit E to display player coordinates.", "Hit %s to display player coordinates.", {ACT_EDIT}, 1},
    {32, 220, "Hit escape to quit.", "", {}, 0},
};

void quick_help_text(int line, char *out, size_t cap)
{
    // `line` is not checked here; callers must pass 0 to QUICK_HELP_LINES - 1.
    const QuickLine &l = quick_lines[line];
    const char *names[4] = {"", "", "", ""};
    bool rebound = false;
    for (int i = 0; i < l.count; i++) {
        int a = l.actions[i];
        // One changed key switches the whole line to the `bound` wording, so rebinding just
        // ACT_LEFT prints the names of all four movement keys.
        rebound = rebound || bound_key[a] != actions[a].key;
        const char *n = key_name(bound_key[a]);
        names[i] = n ? n : "(none)";
    }
    if (!rebound) {
        snprintf(out, cap, "%s", l.text);
        return;
    }
    // Names beyond the format's own %s count are ignored. A line with no actions never gets here,
    // so its empty `bound` is not used.
    snprintf(out, cap, l.bound, names[0], names[1], names[2], names[3]);
}

void quick_help()
{
    if (shown_page) {
        FONT *f = datafile_font();
        platform.lock_screen();
        for (int i = 0; i < QUICK_HELP_LINES; i++) {
            char text[64];
            quick_help_text(i, text, sizeof text);
            out(shown_page, f, quick_lines[i].x, quick_lines[i].y, text);
        }
        // The lock is released before the wait for a key, so the screen is not held locked
        // meanwhile.
        platform.unlock_screen();
    }
    // The key is read even when there was no page to draw on.
    platform.key_read();
}
