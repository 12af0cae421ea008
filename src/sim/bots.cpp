// bots.cpp -- computer players' entries and their turns at the controls.
//
// Rules that are easy to break:
// - A computer player's craft is its peer entry, its state its own pilot
//   record (pilots[entry]); its turn gives the record to the same steps the
//   local pilot's pass runs. The entry keeps its `active` and `local` marks.
// - Seen from a computer player, its own peer entry holds the local craft
//   (craft_seen): that is where it finds the player to fight, as it always did.
// - What a computer pilot does is not heard, shown or told to the player: its
//   record says it is no local pilot, and its steps leave that out.
#include "sim/bots.h"
#include "sim/alerts.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/match.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include <cstdio>
#include <cstring>

int bot_count = 0;
int bot_skill = SKILL_DEFAULT;

struct Bot {
    int entry;              // peer entry, and its pilot record in pilots[]
    int skill;              // 1 .. 3
    BotMind mind;
    int told;               // the id whose base it last said was next, or -1
    int tell;               // the id whose base it just sent a unit at, or -1
    int bases_seen;         // the bases it had destroyed when it last spoke of them
    AttackWatch threat;     // its base under attack: it says so once an attack
    bool spoke_of_out;      // it said it was out of the game
};

static Bot bots[BOTS_MAX];

static Bot *bot_at(int entry)
{
    for (int k = 0; k < bot_count; k++)
        if (bots[k].entry == entry)
            return &bots[k];
    return nullptr;
}

void run_bot_seat(int entry, void (*turn)(Pilot &p))
{
    Bot *b = bot_at(entry);
    if (!b || !turn)
        return;
    Pilot &p = pilots[entry];
    bring_clocks_on(p);
    turn(p);
}

static MainBase *base_of(int id)
{
    for (MainBase *b = mbases; b; b = b->next)
        if (b->owner == id)
            return b;
    return nullptr;
}

// A free player id: not the local one, no peer's.
static int free_id()
{
    for (int id = 0; id < 255; id++) {
        bool taken = id == player.id;
        for (int i = 0; i < peers_used() && !taken; i++)
            taken = peer_table[i].active && peer_table[i].id == id;
        if (!taken)
            return id;
    }
    return -1;
}

static void spawn_turn(Pilot &p) { reset_craft(p); }

// Computer player k's skill: its place in a -skill list, else the one given.
static int seat_skill(int k, int skill)
{
    int n = settings.skill_count;
    if (n <= 1)
        return skill;
    return settings.skills[k < n ? k : n - 1];
}

int add_bots(int n, int skill)
{
    bot_skill = skill;
    int added = 0;
    for (int k = 0; k < n && bot_count < BOTS_MAX && peer_count < PEER_MAX; k++) {
        int id = free_id();
        if (id < 0)
            break;
        int entry = peer_count++;
        Player &e = peer_table[entry];
        memset(&e, 0, sizeof e);
        snprintf(e.name, sizeof e.name, "Bot %d", bot_count + 1);
        e.id = static_cast<uint8_t>(id);
        e.active = 1;
        e.local = 1;
        e.home_base = base_of(id);
        e.lastattacker = 255;
        Bot &b = bots[bot_count++];
        seat_computer_pilot(entry);
        b.entry = entry;
        b.skill = seat_skill(bot_count - 1, skill);
        b.mind = BotMind();
        b.told = b.tell = -1;
        b.bases_seen = 0;
        b.threat = AttackWatch{};
        b.spoke_of_out = false;
        b.mind.outward = true;
        b.mind.sent_at = -1;
        run_bot_seat(entry, spawn_turn);
        added++;
    }
    return added;
}

void remove_bots()
{
    for (int k = 0; k < bot_count; k++) {
        Player &e = peer_table[bots[k].entry];
        if (e.carried) {
            Unit *u = e.carried;
            e.carried = nullptr;
            unit_destroy(u);
        }
        memset(&e, 0, sizeof e);
    }
    if (settings.net_role == 0)     // in single player every entry was one of theirs
        peer_count = 0;
    bot_count = 0;
}

// One computer player's turn: think when due, steer, fly and pay.
static void bot_turn(Pilot &p)
{
    Bot *b = bot_at(p.entry);
    if (!b)
        return;
    CraftInput in = no_input();
    if (game_time >= b->mind.next_think)
        in = bot_think(p, b->mind, b->skill);
    if (b->mind.sent_at >= 0)
        b->tell = b->mind.sent_at;
    bot_steer(p, b->mind, in);
    pilot_tick(p, in);
    pilot_commands(p, in);
    production_tick(p);
}

// The name of player `id`: the local craft's or a peer's, or null.
static const char *name_of(int id)
{
    if (id == player.id)
        return player.name;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].id == id)
            return peer_table[i].name;
    return nullptr;
}

// A chat line under the computer player's name, shown here and, on a
// server, sent to everyone. `words` is the player's text: no format.
static void bot_says(const Bot &b, const char *words)
{
    char name[BOT_NAME_MAX + 1];
    snprintf(name, sizeof name, "%s", peer_table[b.entry].name);
    Event e = make_event(EV_SAY);
    snprintf(e.text, sizeof e.text, "<%.15s> %.60s", name, words);
    msg_printf(MSG_CHAT, "%s", e.text);
    emit(e);
}

// The line a computer player says when it sends its first unit at a base.
static void say_whats_next(Bot &b)
{
    int id = b.tell;
    b.tell = -1;
    const char *whom = id >= 0 ? name_of(id) : nullptr;
    if (!whom || id == b.told)
        return;
    b.told = id;
    char words[64];
    if (whom[0])
        snprintf(words, sizeof words, "%.30s, your base is next", whom);
    else
        snprintf(words, sizeof words, "your base is next");     // a player with no name is just told
    bot_says(b, words);
}

// The other notable events of its game: a base it destroyed, an attack on
// its own (once an attack, until its guards have it in hand), its end.
static void say_what_happened(Bot &b, const Player &e)
{
    const Tally &t = tallies[e.id];
    if (t.out && !b.spoke_of_out) {
        b.spoke_of_out = true;
        bot_says(b, "I am out. Well played.");
        return;
    }
    if (t.bases_destroyed > b.bases_seen) {
        b.bases_seen = t.bases_destroyed;
        bot_says(b, "That base is down. Who is next?");
    }
    if (attack_begins(b.threat, b.mind.threatened, game_time.load()))
        bot_says(b, "Hands off my base!");
}

void bots_tick()
{
    for (int k = 0; k < bot_count; k++) {
        Player &e = peer_table[bots[k].entry];
        if (match_on)
            say_what_happened(bots[k], e);
        if (match_on && tallies[e.id].out) {     // its wreck is gone with it
            e.dead = 1;
            continue;
        }
        run_bot_seat(bots[k].entry, bot_turn);
        say_whats_next(bots[k]);
    }
}

int bot_entry(int k) { return k >= 0 && k < bot_count ? bots[k].entry : -1; }

int bot_skill_of(int k) { return k >= 0 && k < bot_count ? bots[k].skill : 0; }

BotMind *bot_mind(int k) { return k >= 0 && k < bot_count ? &bots[k].mind : nullptr; }

void set_bot_skill(int k, int skill)
{
    if (k >= 0 && k < bot_count && skill >= 1 && skill <= 3)
        bots[k].skill = skill;
}
