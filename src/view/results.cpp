// results.cpp -- the result screen: a table of every player of the game.
#include "view/results.h"
#include "frame/settings.h"
#include "sim/match.h"
#include <cstdio>

static void line(BITMAP *b, int x, int y, int colour, const char *text)
{
    textout_ex(b, font, text, x, y, colour, -1);
}

void draw_result_screen(BITMAP *b)
{
    if (!b || !match_over)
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
    result_line(t, sizeof t);
    line(b, x + (w - text_length(font, t)) / 2, y + 8, gold, t);
    line(b, x + 8, y + 24, white, "Player          Kills Deaths Bought Lost Bases  Time");
    int r = 0;
    for (int id = 0; id < TALLY_MAX; id++) {
        const Tally &p = tallies[id];
        if (!p.in_game)
            continue;
        unsigned s = p.played_ms / 1000;
        snprintf(t, sizeof t, "%-15.15s %5d %6d %6d %4d %5d %2u:%02u", p.name, kills_of(id), deaths_of(id),
                 p.units_bought, p.units_lost, p.bases_destroyed, s / 60, s % 60);
        line(b, x + 8, y + 36 + 10 * r++, p.out ? makecol(160, 160, 160) : white, t);
    }
    line(b, x + 8, y + h - 14, white, "Enter: a new game      Esc: quit");
}
