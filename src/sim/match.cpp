// match.cpp -- who is out, who wins, and what each player did.
#include "sim/match.h"
#include "frame/clocks.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/units.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool match_on = false;
bool match_over = false;
char match_winner[16] = "";
int match_result = RESULT_WON;
uint32_t match_started = 0;
Tally tallies[TALLY_MAX];
static int winner_id = -1;      // the winner's id once the match is over; -1 after a draw
int parked_owner = -1;

bool stands_outside(int owner) { return parked_owner >= 0 && owner == parked_owner; }

// Player id in the match, named as its record p is (null: no record here).
// One with no name is "Player" alone, and "Player N" over the network, as a
// server names a client that gave none, so that every peer says the same.
static void take_in(int id, const Player *p)
{
    Tally &t = tallies[id & 255];
    t.in_game = true;
    if (p && p->name[0])
        snprintf(t.name, sizeof t.name, "%.15s", p->name);
    else if (settings.net_role != 0)
        snprintf(t.name, sizeof t.name, "Player %d", id & 255);
    else
        snprintf(t.name, sizeof t.name, "Player");
}

static bool is_client_here() { return settings.net_role == 1; }
static bool is_server_here() { return settings.net_role == 2; }

void start_match(bool can_end)
{
    memset(tallies, 0, sizeof tallies);
    match_on = can_end;
    match_over = false;
    match_winner[0] = 0;
    match_result = RESULT_WON;
    winner_id = -1;
    match_started = game_time;
    if (!stands_outside(player.id))
        take_in(player.id, &player);
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1)
            take_in(peer_table[i].id, &peer_table[i]);
}

// The tallies stand still once the match is over: what the result screen
// shows is the match (a client's world goes on clearing up after its server
// ended the game).
void tally_unit_bought(int owner)
{
    if (!match_over)
        tallies[owner & 255].units_bought++;
}

void tally_unit_lost(int owner)
{
    if (!match_over)
        tallies[owner & 255].units_lost++;
}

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
    if (best && !stands_outside(owner) && !match_over)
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
    return p ? p->kills : tallies[id & 255].kills;
}

int deaths_of(int id)
{
    const Player *p = record_of(id);
    return p ? p->deaths : tallies[id & 255].deaths;
}

// Each player's kills and deaths kept in its tally, for the result screen
// once its record is gone (it left, or a client's session ended).
static void keep_scores()
{
    for (int id = 0; id < TALLY_MAX; id++) {
        const Player *p = tallies[id].in_game ? record_of(id) : nullptr;
        if (!p)
            continue;
        tallies[id].kills = p->kills;
        tallies[id].deaths = p->deaths;
    }
}

// A player out of the game leaves it at once: its units stay as nobody's,
// and a craft flown here (the local one or a computer player's) leaves the
// map with the unit it carried.
static void leave_game(int id)
{
    for (Unit *u = units; u; u = u->next)
        if (u->owner == id && u->carrier == 255)
            u->owner = 255;
    Player *p = record_of(id);
    if (!p || (p != &player && !p->local))
        return;
    if (p->carried) {
        Unit *u = p->carried;
        p->carried = nullptr;
        unit_destroy(u);
    }
    p->tile_x = p->tile_y = OFF_MAP;
    p->speed = 0;
}

static void put_out(int id)
{
    Tally &t = tallies[id];
    t.out = true;
    t.played_ms = game_time - match_started;
    msg_printf(MSG_KILL, "%s is out of the game.", t.name);
    leave_game(id);
}

bool local_out() { return match_on && tallies[player.id].in_game && tallies[player.id].out; }

void result_line(char *out, int cap)
{
    if (match_result == RESULT_DRAW)
        snprintf(out, static_cast<size_t>(cap), "The match is a draw.");
    else
        snprintf(out, static_cast<size_t>(cap), "%.15s wins%s!", match_winner,
                 match_result == RESULT_ON_POINTS ? " on points" : "");
}

// A player's standing when the time is up: bases held, then their health,
// then what its units are worth at the game's prices.
struct Points { long bases, health, worth; };

static Points points_of(int id)
{
    Points p = {0, 0, 0};
    for (const MainBase *b = mbases; b; b = b->next)
        if (b->owner == id && b->health > 0) {
            p.bases++;
            p.health += b->health;
        }
    for (const Unit *u = units; u; u = u->next)
        if (u->owner == id)
            p.worth += unit_types[u->type & 3].price;
    return p;
}

int match_points_cmp(int a, int b)
{
    Points pa = points_of(a), pb = points_of(b);
    if (pa.bases != pb.bases)
        return pa.bases > pb.bases ? 1 : -1;
    if (pa.health != pb.health)
        return pa.health > pb.health ? 1 : -1;
    if (pa.worth != pb.worth)
        return pa.worth > pb.worth ? 1 : -1;
    return 0;
}

static void end_match(int result, int winner)
{
    keep_scores();
    match_over = true;
    match_result = result;
    winner_id = winner;
    match_winner[0] = 0;
    if (winner >= 0)
        snprintf(match_winner, sizeof match_winner, "%s", tallies[winner].name);
    for (Tally &t : tallies)
        if (t.in_game && !t.out)
            t.played_ms = game_time - match_started;
    char line[64];
    result_line(line, sizeof line);
    msg_printf(MSG_KILL, "%s", line);
}

// The time limit is up: the player ahead on points wins; level leaders draw.
static void end_on_points()
{
    int best = -1;
    bool level = false;
    for (int id = 0; id < TALLY_MAX; id++) {
        if (!tallies[id].in_game || tallies[id].out)
            continue;
        int c = best < 0 ? 1 : match_points_cmp(id, best);
        if (c > 0) {
            best = id;
            level = false;
        } else if (c == 0) {
            level = true;
        }
    }
    if (best < 0 || level)
        end_match(RESULT_DRAW, -1);
    else
        end_match(RESULT_ON_POINTS, best);
}

static bool time_is_up()
{
    return settings.time_limit > 0 &&
           game_time - match_started >= static_cast<uint32_t>(settings.time_limit) * 60000u;
}

// A player of the match still in it: by its main-bases where it is judged
// here; a client of this server stays in until it says it is out or leaves.
static bool stays_in(int id)
{
    const Player *p = record_of(id);
    if (is_server_here() && p != &player && !(p && p->local))
        return p != nullptr;
    return has_mainbase(id);
}

// A client judges only itself; the server's standing tells it the rest.
static void client_match_tick()
{
    Tally &t = tallies[player.id];
    if (t.in_game && !t.out && !has_mainbase(player.id))
        put_out(player.id);
}

void match_tick()
{
    if (!match_on || match_over)
        return;
    if (is_client_here())
        return client_match_tick();
    int left = 0, last = -1;
    for (int id = 0; id < TALLY_MAX; id++) {
        Tally &t = tallies[id];
        if (!t.in_game || t.out)
            continue;
        if (stays_in(id)) {
            left++;
            last = id;
            continue;
        }
        put_out(id);    // its last main-base is gone: out at once
    }
    if (left == 1)
        end_match(RESULT_WON, last);
    else if (left == 0)
        end_match(RESULT_DRAW, -1);     // the last bases fell together
    else if (time_is_up())
        end_on_points();
}

void match_headline(char *out, int size, int number, int result, const char *winner, uint32_t ms)
{
    double minutes = ms / 60000.0;
    if (result == RESULT_DRAW)
        snprintf(out, size, "Match %d: a draw after %.1f game minutes.", number, minutes);
    else
        snprintf(out, size, "Match %d: %.15s wins%s after %.1f game minutes.", number, winner,
                 result == RESULT_ON_POINTS ? " on points" : "", minutes);
}

void player_result_line(char *out, int size, int id)
{
    const Tally &t = tallies[id & 255];
    snprintf(out, size, "  %.15s: %d kills, %d deaths, %d bought, %d lost, %d bases", t.name, kills_of(id),
             deaths_of(id), t.units_bought, t.units_lost, t.bases_destroyed);
}

void join_match(int id)
{
    const Player *p = record_of(id);
    if (!match_on || match_over || !p || tallies[id & 255].in_game || stands_outside(id))
        return;
    take_in(id, p);
}

bool says_out(int id)
{
    Tally &t = tallies[id & 255];
    if (!match_on || match_over || !t.in_game || t.out)
        return false;
    put_out(id & 255);
    return true;
}

static bool bit_of(const uint8_t *bits, int id) { return (bits[id / 8] >> (id % 8)) & 1; }

Standing match_standing()
{
    Standing s = {};
    s.on = match_on;
    s.over = match_over;
    s.result = static_cast<uint8_t>(match_result);
    s.winner = static_cast<uint8_t>(winner_id < 0 ? 255 : winner_id);
    s.elapsed_ms = game_time - match_started;
    for (int id = 0; id < TALLY_MAX; id++) {
        s.in[id / 8] |= static_cast<uint8_t>(tallies[id].in_game << (id % 8));
        s.out[id / 8] |= static_cast<uint8_t>(tallies[id].out << (id % 8));
    }
    return s;
}

void take_standing(const Standing &s)
{
    if (match_over)
        return;         // the end is told once, and stays
    match_on = s.on;
    if (!s.on)
        return;
    match_started = game_time - s.elapsed_ms;
    keep_scores();
    for (int id = 0; id < TALLY_MAX; id++) {
        Tally &t = tallies[id];
        if (!bit_of(s.in, id)) {
            t.in_game = false;
            continue;
        }
        const Player *p = record_of(id);
        if (!t.in_game || (p && !t.out))
            take_in(id, p);     // named as its record is now (a client learns its own name as it joins)
        if (bit_of(s.out, id) && !t.out)
            put_out(id);
    }
    if (s.over)
        end_match(s.result <= RESULT_DRAW ? static_cast<int>(s.result) : static_cast<int>(RESULT_WON), s.winner == 255 ? -1 : s.winner);
}
