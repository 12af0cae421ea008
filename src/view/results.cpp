// results.cpp -- the result screen: a table of every player of the game,
// when the match is won or when the local player is out; and the view of a
// match the local player watches.
#include "view/results.h"
#include "frame/clocks.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/match.h"
#include <cstdio>
#include <cstring>

int out_view = OUT_NONE;
bool new_game_waits = false;
static int watched_id = -1;     // the player the view follows, while it is still in

static void line(BITMAP *b, int x, int y, int colour, const char *text)
{
    // Background -1 leaves the pixels behind the letters as they are.
    textout_ex(b, font, text, x, y, colour, -1);
}

void follow_out()
{
    if (!local_out()) {
        out_view = OUT_NONE;
        watched_id = -1;
        new_game_waits = false;
        return;
    }
    if (out_view == OUT_NONE)
        out_view = OUT_RESULT;
}

static bool still_in(const Player &p)
{
    return p.active == 1 && !p.dead && tallies[p.id].in_game && !tallies[p.id].out;
}

const Player *watched()
{
    const Player *first = nullptr;
    for (int i = 0; i < peers_used(); i++) {
        const Player &p = peer_table[i];
        if (!still_in(p))
            continue;
        if (p.id == watched_id)
            return &p;
        if (!first)
            first = &p;
    }
    watched_id = first ? first->id : -1;
    return first;
}

// What the keys do, by the game's network role (alone, client, server): a
// client starts no game of its own, and a server's new game is everyone's.
static const char *const keys_at_end[3] = {
    "Enter: a new game      Esc: quit", "Enter or Esc: leave the game", "Enter: a new game      Esc: quit"};
static const char *const keys_when_out[3] = {
    "Enter: a new game   W: watch the rest   Esc: quit", "Enter or W: watch to the end   Esc: quit",
    "Enter: a new game when it ends   W: watch   Esc: quit"};
static const char lost_text[] = "You lost: your last main-base is destroyed.";

// The table as it fits: every column, or on a narrow screen (320 pixels)
// the name, kills, deaths and time.
static const char wide_head[] = "Player          Kills Deaths Bought Lost Bases  Time";
static const char narrow_head[] = "Player    Kills Deaths  Time";

enum { PANEL_LINES = 4, PANEL_CHARS = 96 };
struct Lines {
    int n;
    char text[PANEL_LINES][PANEL_CHARS];
};

// A word (or a phrase) of text from p: up to a run of at least gap spaces
// or the end; its length.
static size_t part_length(const char *p, size_t gap)
{
    size_t n = 0;
    while (p[n] && strspn(p + n, " ") < gap)
        n++;
    return n;
}

// Adds lines of text no wider than w pixels: the text as it is when it
// fits, else broken where a run of at least gap spaces parts it (one for
// words, two for the phrases of the keys' line), its parts gap spaces apart.
static void add_fitted(Lines &l, const char *text, int w, size_t gap)
{
    if (l.n >= PANEL_LINES)
        return;
    if (text_length(font, text) <= w) {
        snprintf(l.text[l.n++], PANEL_CHARS, "%s", text);
        return;
    }
    bool fresh = true;      // the line being filled has no part yet
    for (const char *p = text + strspn(text, " "); *p; p += strspn(p, " ")) {
        size_t n = part_length(p, gap);
        char *t = l.text[l.n];
        char joined[PANEL_CHARS];
        snprintf(joined, sizeof joined, "%s%*s%.*s", fresh ? "" : t, fresh ? 0 : static_cast<int>(gap), "",
                 static_cast<int>(n), p);
        if (fresh || text_length(font, joined) <= w || l.n + 1 >= PANEL_LINES) {
            snprintf(t, PANEL_CHARS, "%s", joined);
        } else {
            l.n++;
            snprintf(l.text[l.n], PANEL_CHARS, "%.*s", static_cast<int>(n), p);
        }
        fresh = false;
        p += n;
    }
    l.n++;
}

// The title lines and the keys of the screen, for a panel w pixels wide: a
// match won (and, when the local player went out of it, that it lost), or
// the local player out of one that goes on.
static void result_words(Lines &title, Lines &keys, int w)
{
    int role = settings.net_role <= 2 ? settings.net_role : 0;
    title.n = keys.n = 0;
    if (match_over) {
        char t[PANEL_CHARS];
        result_line(t, sizeof t);
        add_fitted(title, t, w, 1);
        if (local_out())
            add_fitted(title, lost_text, w, 1);
        add_fitted(keys, keys_at_end[role], w, 2);
        return;
    }
    add_fitted(title, lost_text, w, 1);
    add_fitted(keys, keys_when_out[role], w, 2);
}

void draw_result_screen(BITMAP *b)
{
    if (!b || (!match_over && out_view != OUT_RESULT))
        return;
    int w = settings.screen_w - 8 < 440 ? settings.screen_w - 8 : 440, rows = 0;
    for (const Tally &t : tallies)
        rows += t.in_game;
    Lines title, keys;
    result_words(title, keys, w - 16);
    bool wide = text_length(font, wide_head) <= w - 16;
    int extra = 10 * (title.n - 1) + 10 * (keys.n - 1);     // lines past the one title and one keys line
    int h = 64 + 10 * rows + extra;
    int x = 32 + (settings.screen_w - w) / 2, y = 32 + (settings.screen_h - h) / 2;
    int white = makecol(255, 255, 255), gold = makecol(240, 210, 80);
    rectfill(b, x, y, x + w, y + h, makecol(0, 0, 0));
    rect(b, x, y, x + w, y + h, white);
    for (int i = 0; i < title.n; i++)
        line(b, x + (w - text_length(font, title.text[i])) / 2, y + 8 + 10 * i, gold, title.text[i]);
    int top = y + 24 + 10 * (title.n - 1);
    line(b, x + 8, top, white, wide ? wide_head : narrow_head);
    int r = 0;
    char t[96];
    for (int id = 0; id < TALLY_MAX; id++) {
        const Tally &p = tallies[id];
        if (!p.in_game)
            continue;
        unsigned s = (p.out || match_over ? p.played_ms : game_time - match_started) / 1000;
        if (wide)
            snprintf(t, sizeof t, "%-15.15s %5d %6d %6d %4d %5d %2u:%02u", p.name, kills_of(id), deaths_of(id),
                     p.units_bought, p.units_lost, p.bases_destroyed, s / 60, s % 60);
        else
            snprintf(t, sizeof t, "%-9.9s %5d %6d %2u:%02u", p.name, kills_of(id), deaths_of(id), s / 60, s % 60);
        line(b, x + 8, top + 12 + 10 * r++, p.out ? makecol(160, 160, 160) : white, t);
    }
    for (int i = 0; i < keys.n; i++)
        line(b, x + 8, y + h - 14 - 10 * (keys.n - 1 - i), white, keys.text[i]);
}

// A gold line on black, centred at height y of the view.
static void banner(BITMAP *b, int y, const char *t)
{
    int x = 32 + (settings.screen_w - text_length(font, t)) / 2;
    rectfill(b, x - 4, y - 2, x + text_length(font, t) + 4, y + text_height(font) + 2, makecol(0, 0, 0));
    line(b, x, y, makecol(240, 210, 80), t);
}

void draw_watching(BITMAP *b)
{
    if (!b || out_view != OUT_WATCHING || match_over)
        return;
    const Player *p = watched();
    char t[64];
    snprintf(t, sizeof t, "Watching %.15s", p ? tallies[p->id].name : "");   // named as the match names it
    banner(b, 32 + 96, t);      // below the message lines
    if (new_game_waits)
        banner(b, 32 + 110, "A new game begins when the match is over.");
}
