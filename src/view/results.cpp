// results.cpp -- the result screen: a table of every player of the game,
// when the match is won or when the local player is out; and the view of a
// match the local player watches.
#include "view/results.h"
#include "frame/clocks.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/match.h"
#include <cstdio>

int out_view = OUT_NONE;
bool new_game_waits = false;
static int watched_id = -1;     // the player the view follows, while it is still in

static void line(BITMAP *b, int x, int y, int colour, const char *text)
{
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

// The title and the keys of the screen: a match won, or the local player out of one.
static void result_words(char *title, int cap, const char **keys)
{
    int role = settings.net_role <= 2 ? settings.net_role : 0;
    if (match_over) {
        result_line(title, cap);
        *keys = keys_at_end[role];
        return;
    }
    snprintf(title, static_cast<size_t>(cap), "You lost: your last main-base is destroyed.");
    *keys = keys_when_out[role];
}

void draw_result_screen(BITMAP *b)
{
    if (!b || (!match_over && out_view != OUT_RESULT))
        return;
    int w = settings.screen_w - 8 < 440 ? settings.screen_w - 8 : 440, rows = 0;
    for (const Tally &t : tallies)
        rows += t.in_game;
    int h = 64 + 10 * rows;
    int x = 32 + (settings.screen_w - w) / 2, y = 32 + (settings.screen_h - h) / 2;
    int white = makecol(255, 255, 255), gold = makecol(240, 210, 80);
    rectfill(b, x, y, x + w, y + h, makecol(0, 0, 0));
    rect(b, x, y, x + w, y + h, white);
    char t[96];
    const char *keys = "";
    result_words(t, sizeof t, &keys);
    line(b, x + (w - text_length(font, t)) / 2, y + 8, gold, t);
    line(b, x + 8, y + 24, white, "Player          Kills Deaths Bought Lost Bases  Time");
    int r = 0;
    for (int id = 0; id < TALLY_MAX; id++) {
        const Tally &p = tallies[id];
        if (!p.in_game)
            continue;
        unsigned s = (p.out || match_over ? p.played_ms : game_time - match_started) / 1000;
        snprintf(t, sizeof t, "%-15.15s %5d %6d %6d %4d %5d %2u:%02u", p.name, kills_of(id), deaths_of(id),
                 p.units_bought, p.units_lost, p.bases_destroyed, s / 60, s % 60);
        line(b, x + 8, y + 36 + 10 * r++, p.out ? makecol(160, 160, 160) : white, t);
    }
    line(b, x + 8, y + h - 14, white, keys);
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
