// bots.cpp -- computer players' entries and their turns at the controls.
//
// Rules that are easy to break:
// - A turn swaps the computer player's record with the local craft's, and
//   every per-pilot global with the seat's copy, then swaps them all back;
//   the peer entry keeps its `active` and `local` marks through the swap, so
//   the local craft, parked in that entry meanwhile, is a target like any.
// - Projectiles aim at craft by pointer: a turn swaps the pointers at the
//   local craft and at the entry too, both ways; a swap back that follows a
//   fired shot looks at every homing slot again, not only those swapped in.
// - During a turn the messages and the events about the local craft are
//   muted and no sound plays: what the computer pilot hears is not the player's.
#include "sim/bots.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/match.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include <cstdio>
#include <cstring>
#include <utility>

int bot_count = 0;
int bot_skill = SKILL_DEFAULT;
bool bot_at_controls = false;

// What belongs to one pilot besides its Player record.
struct PilotSeat {
    int heading;
    uint32_t death_tick, death_frill_tick;
    int death_reported;
    uint32_t respawn_time, last_nuke_time, last_income_time;
    int slide_x, slide_y, afterburner;
    int steer_up, steer_down, steer_left, steer_right;
    int spawn_first;
    bool invulnerable;
    int weapon_on[WEAPON_SLOTS];
    uint32_t weapon_last[WEAPON_SLOTS];
    int pending_type;
    uint32_t order_start;
    uint8_t order_ready;
    uint32_t craft_ms, speed_ms, turn_ms, repair_ms;   // its own step clocks
    uint32_t clock_seen;    // game_time its clocks were last brought on
};

struct Bot {
    int entry;              // peer entry
    int skill;              // 1 .. 3
    PilotSeat seat;
    BotMind mind;
    int told;               // the id whose base it last said was next, or -1
    int tell;               // the id whose base it just sent a unit at, or -1
    int bases_seen;         // the bases it had destroyed when it last spoke of them
    bool spoke_of_threat;   // it said its base was under attack, and the attack is not over
    bool spoke_of_out;      // it said it was out of the game
};

static Bot bots[BOTS_MAX];

// Only the game thread moves these clocks (the timer feeds pending time,
// taken in between passes), so a plain load and store is a whole swap and
// spares the locked exchange, which cost more than the rest of a turn's swaps.
template <typename T> static void swap_clock(std::atomic<uint32_t> &clock, T &mine)
{
    T theirs = clock.load(std::memory_order_relaxed);
    clock.store(mine, std::memory_order_relaxed);
    mine = theirs;
}

static void swap_seat_globals(PilotSeat &s)
{
    std::swap(heading, s.heading);
    std::swap(death_tick, s.death_tick);
    std::swap(death_frill_tick, s.death_frill_tick);
    std::swap(death_reported, s.death_reported);
    std::swap(respawn_time, s.respawn_time);
    std::swap(last_nuke_time, s.last_nuke_time);
    std::swap(last_income_time, s.last_income_time);
    std::swap(slide_x, s.slide_x);
    std::swap(slide_y, s.slide_y);
    std::swap(afterburner, s.afterburner);
    std::swap(steer_up, s.steer_up);
    std::swap(steer_down, s.steer_down);
    std::swap(steer_left, s.steer_left);
    std::swap(steer_right, s.steer_right);
    std::swap(spawn_first, s.spawn_first);
    std::swap(invulnerable, s.invulnerable);
    for (int i = 0; i < WEAPON_SLOTS; i++) {
        std::swap(weapon_on[i], s.weapon_on[i]);
        std::swap(weapon_last[i], s.weapon_last[i]);
    }
    std::swap(pending_type, s.pending_type);
    std::swap(order_start, s.order_start);
    std::swap(order_ready, s.order_ready);
    swap_clock(craft_clock, s.craft_ms);
    swap_clock(speed_clock, s.speed_ms);
    swap_clock(turn_clock, s.turn_ms);
    swap_clock(repair_clock, s.repair_ms);
}

// Slots of shots homing at a craft: the only ones a turn's swap re-aims.
// Made afresh each pass and whenever a turn fires; nothing else sets a
// target during the turns.
static int homing[PROJECTILE_SLOTS];
static int homing_count = 0;
static uint32_t homing_taken = 0;   // projectiles_taken when the list was made

static void list_homing()
{
    homing_count = 0;
    for (int i = 0; i < projectile_count; i++)
        if (projectiles[i].target_craft)
            homing[homing_count++] = i;
    homing_taken = projectiles_taken;
}

static int aimed[PROJECTILE_SLOTS];  // slots the last swap in re-aimed: all a swap back needs, unless a shot was fired
static int aimed_count = 0;

// Swaps the shots at the local craft and at e; with `keep` notes which they were.
static void retarget(const int *slots, int n, Player &e, bool keep)
{
    int kept = 0;
    for (int k = 0; k < n; k++) {
        Projectile &p = projectiles[slots[k]];
        if (p.target_craft == &player)
            p.target_craft = &e;
        else if (p.target_craft == &e)
            p.target_craft = &player;
        else
            continue;
        if (keep)
            aimed[kept++] = slots[k];
    }
    if (keep)
        aimed_count = kept;
}

static void swap_craft(int entry, bool in)
{
    Player &e = peer_table[entry];
    uint8_t active = e.active, local = e.local;
    std::swap(player, e);
    player.active = e.active;
    player.local = e.local;
    e.active = active;
    e.local = local;
    if (projectiles_taken != homing_taken) {
        list_homing();
        retarget(homing, homing_count, e, in);
    } else if (in) {
        retarget(homing, homing_count, e, true);
    } else {
        retarget(aimed, aimed_count, e, false);
    }
}

static void no_sound(SAMPLE *, int, int, int, int) {}

static Bot *bot_at(int entry)
{
    for (int k = 0; k < bot_count; k++)
        if (bots[k].entry == entry)
            return &bots[k];
    return nullptr;
}

void run_bot_seat(int entry, void (*turn)(int entry))
{
    Bot *b = bot_at(entry);
    if (!b || !turn)
        return;
    uint32_t now = game_time;
    uint32_t gone = now - b->seat.clock_seen;
    b->seat.clock_seen = now;
    b->seat.craft_ms += gone;
    b->seat.speed_ms += gone;
    b->seat.turn_ms += gone;
    b->seat.repair_ms += gone;
    bool classic = settings.classic_controls;
    auto play = platform.play;
    settings.classic_controls = false;
    bot_at_controls = true;     // the other craft are dead-reckoned once, by the local craft's steps
    platform.play = no_sound;
    messages_muted = true;
    events_of_seat_muted = true;
    swap_craft(entry, true);
    swap_seat_globals(b->seat);
    turn(entry);
    swap_seat_globals(b->seat);
    swap_craft(entry, false);
    events_of_seat_muted = false;
    messages_muted = false;
    platform.play = play;
    bot_at_controls = false;
    settings.classic_controls = classic;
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

static void spawn_turn(int) { player_reset(); }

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
        memset(&b.seat, 0, sizeof b.seat);
        b.entry = entry;
        b.skill = seat_skill(bot_count - 1, skill);
        b.seat.heading = -1;
        b.seat.spawn_first = 1;
        b.seat.pending_type = -1;
        b.seat.weapon_on[0] = 1;
        b.seat.clock_seen = game_time;
        b.mind = BotMind();
        b.told = b.tell = -1;
        b.bases_seen = 0;
        b.spoke_of_threat = b.spoke_of_out = false;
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
static void bot_turn(int entry)
{
    Bot *b = bot_at(entry);
    if (!b)
        return;
    CraftInput in = no_input();
    if (game_time >= b->mind.next_think)
        in = bot_think(b->mind, b->skill);
    if (b->mind.sent_at >= 0)
        b->tell = b->mind.sent_at;
    bot_steer(b->mind, in);
    player_tick(in);
    apply_commands(in);
    production_tick();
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
    if (b.mind.threatened && !b.spoke_of_threat)
        bot_says(b, "Hands off my base!");
    b.spoke_of_threat = b.mind.threatened;
}

void bots_tick()
{
    list_homing();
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
