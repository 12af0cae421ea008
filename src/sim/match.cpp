// match.cpp -- who is out, who wins, and what each player did.
#include "sim/match.h"
#include "frame/clocks.h"
#include "frame/messages.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/units.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool match_on = false;
bool match_over = false;
char match_winner[16] = "";
uint32_t match_started = 0;
Tally tallies[TALLY_MAX];
int parked_owner = -1;

bool stands_outside(int owner) { return parked_owner >= 0 && owner == parked_owner; }

static void take_in(const Player &p)
{
    Tally &t = tallies[p.id];
    t.in_game = true;
    snprintf(t.name, sizeof t.name, "%.15s", p.name[0] ? p.name : "Player");
}

void start_match(bool can_end)
{
    memset(tallies, 0, sizeof tallies);
    match_on = can_end;
    match_over = false;
    match_winner[0] = 0;
    match_started = game_time;
    if (!stands_outside(player.id))
        take_in(player);
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1)
            take_in(peer_table[i]);
}

void tally_unit_bought(int owner) { tallies[owner & 255].units_bought++; }

void tally_unit_lost(int owner) { tallies[owner & 255].units_lost++; }

void tally_base_destroyed(int x, int y, int owner)
{
    const Unit *best = nullptr;
    int best_d = 13;
    for (const Unit *u = units; u; u = u->next) {
        if (u->owner == owner || u->owner == 255)
            continue;
        int d = abs(u->tile_x - x - 2) > abs(u->tile_y - y - 2) ? abs(u->tile_x - x - 2) : abs(u->tile_y - y - 2);
        if (d < best_d) {
            best_d = d;
            best = u;
        }
    }
    if (best && !stands_outside(owner))
        tallies[best->owner].bases_destroyed++;
}

bool has_mainbase(int id)
{
    for (const MainBase *b = mbases; b; b = b->next)
        if (b->owner == id && b->health > 0)
            return true;
    return false;
}

// The record of player id: the local craft or a peer entry; null when none.
static Player *record_of(int id)
{
    if (player.id == id)
        return &player;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].id == id)
            return &peer_table[i];
    return nullptr;
}

int kills_of(int id)
{
    const Player *p = record_of(id);
    return p ? p->kills : 0;
}

int deaths_of(int id)
{
    const Player *p = record_of(id);
    return p ? p->deaths : 0;
}

static void put_out(int id)
{
    Tally &t = tallies[id];
    t.out = true;
    t.played_ms = game_time - match_started;
    msg_printf(MSG_KILL, "%s is out of the game.", t.name);
}

void match_tick()
{
    if (!match_on || match_over)
        return;
    int left = 0, last = -1;
    for (int id = 0; id < TALLY_MAX; id++) {
        Tally &t = tallies[id];
        if (!t.in_game || t.out)
            continue;
        if (has_mainbase(id)) {
            left++;
            last = id;
            continue;
        }
        const Player *p = record_of(id);
        if (!p || p->health <= 0)
            put_out(id);
    }
    if (left != 1)
        return;
    match_over = true;
    snprintf(match_winner, sizeof match_winner, "%s", tallies[last].name);
    for (Tally &t : tallies)
        if (t.in_game && !t.out)
            t.played_ms = game_time - match_started;
    msg_printf(MSG_KILL, "%s wins!", match_winner);
}

void match_headline(char *out, int size, int number, int end, const char *winner, uint32_t ms)
{
    double minutes = ms / 60000.0;
    if (end == END_DRAW)
        snprintf(out, size, "Match %d: a draw after %.1f game minutes.", number, minutes);
    else
        snprintf(out, size, "Match %d: %.15s wins%s after %.1f game minutes.", number, winner,
                 end == END_WON_ON_POINTS ? " on points" : "", minutes);
}

void player_result_line(char *out, int size, int id)
{
    const Tally &t = tallies[id & 255];
    snprintf(out, size, "  %.15s: %d kills, %d deaths, %d bought, %d lost, %d bases", t.name, kills_of(id),
             deaths_of(id), t.units_bought, t.units_lost, t.bases_destroyed);
}
