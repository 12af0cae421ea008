// claims.cpp -- what a server believes of what a joined peer tells it.
//
// Rules (the server's; a client believes its server):
// - A peer removes only its own units, or a unit the server saw die itself
//   (a unit shot on every machine, a client echoing the server's removal).
//   Any other removal is dropped, not relayed.
// - A peer changes only its own units, and makes a unit only with a uid that
//   is free and not below its own block (its id times UID_BLOCK; a fair
//   counter also counts received units, so it may lie above), and only with
//   funds it can have earned: INCOME_FUNDS every INCOME_MS since it asked to
//   join, less what its accepted units cost. The same budget bounds how many
//   uids a peer can claim ahead of another.
// - A hit counts when the attacker's last reported place lies within
//   HURT_REACH_CELLS of its victim and the attacker's damage stays within
//   what its weapons and its ring can deal in a second (a bucket that fills
//   at that rate and holds one second of it).
// - A kill is credited only to a player that hurt the victim within
//   KILL_CREDIT_MS; the server writes NO_KILLER into any other.
// - Chat: CHAT_LINES_PER_S a second, CHAT_LINES_BURST at once.
// A peer is known by its entry, address and id: a reconnect from the same
// address keeps its budgets, a new peer in a reused entry starts afresh.
#include "net/claims.h"
#include "frame/clocks.h"
#include "frame/messages.h"
#include "net/packets.h"
#include "net/transport.h"
#include "sim/craft.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "sim/bases.h"
#include <cstdio>
#include <cstring>
#include <strings.h>

enum {
    TICKS_PER_10_S = 182,       // the slow clock's 18.2 Hz, which paces the weapons
    CHAT_LINE_COST_MS = 1000 / CHAT_LINES_PER_S,
    HITS_NOTED = 4,             // attackers remembered per victim
    IDS = 256
};

// projectiles one firing of each weapon slot sends: the twin cannon two, the
// homing missile one; the other slots send nothing that hits a craft
static const int shots_per_firing[WEAPON_SLOTS] = {2, 0, 0, 1, 0, 0};

struct PeerClaim {
    bool known;
    char address[ADDRESS_MAX];
    uint8_t id;
    uint32_t joined;            // game_time it asked to join
    int32_t spent;              // funds its accepted units cost
    uint32_t hurt_at;           // game_time its hurt bucket was last filled
    int64_t hurt_credit;        // damage it may still deal, in thousandths
    uint32_t chat_at;           // likewise for chat lines
    int32_t chat_credit;        // in ms of the rate
};

struct HitNote { bool used; uint8_t attacker; uint32_t at; };

static PeerClaim claims[PEER_MAX];
static HitNote hits[IDS][HITS_NOTED];      // by victim id
static int32_t deaths[DEATHS_KEPT];
static int death_count = 0, death_next = 0;

int hurt_per_second()
{
    int shots = BURST_HITS_MAX;     // one ring a second
    for (int i = 0; i < WEAPON_SLOTS; i++) {
        int interval = weapon_interval[i] > 0 ? weapon_interval[i] : 1;
        shots += shots_per_firing[i] * (1 + TICKS_PER_10_S / (10 * interval));
    }
    return shots * CRAFT_DAMAGE;
}

static void fresh_claim(PeerClaim &c, const Player &e)
{
    memset(&c, 0, sizeof c);
    c.known = true;
    snprintf(c.address, sizeof c.address, "%s", e.address);
    c.id = e.id;
    c.joined = c.hurt_at = c.chat_at = game_time;
    c.hurt_credit = static_cast<int64_t>(hurt_per_second()) * 1000;
    c.chat_credit = CHAT_LINES_BURST * CHAT_LINE_COST_MS;
}

static bool same_peer(const PeerClaim &c, const Player &e)
{
    return c.known && c.id == e.id && strncmp(c.address, e.address, sizeof c.address) == 0;
}

// The claim record of entry s, started now when the entry holds another peer.
static PeerClaim &claim_of(int s)
{
    PeerClaim &c = claims[s];
    if (!same_peer(c, peer_table[s]))
        fresh_claim(c, peer_table[s]);
    return c;
}

static bool entry_ok(int s) { return s >= 0 && s < PEER_MAX && s < peers_used(); }

void claims_reset()
{
    memset(claims, 0, sizeof claims);
    memset(hits, 0, sizeof hits);
    death_count = death_next = 0;
}

void claims_joined(int s)
{
    if (entry_ok(s))
        claim_of(s);
}

void saw_unit_die(int32_t uid)
{
    deaths[death_next] = uid;
    death_next = (death_next + 1) % DEATHS_KEPT;
    if (death_count < DEATHS_KEPT)
        death_count++;
}

static bool seen_dying(int32_t uid)
{
    for (int i = 0; i < death_count; i++)
        if (deaths[i] == uid)
            return true;
    return false;
}

bool claim_ukill(int s, int32_t uid)
{
    if (!entry_ok(s))
        return false;
    const Unit *u = find_unit_by_uid(uid);
    if (u && (u->owner == peer_table[s].id || u->health <= 0))
        return true;
    return seen_dying(uid);
}

bool claim_ustate(int s, const Unit &img, const Unit *u)
{
    if (!entry_ok(s))
        return false;
    int id = peer_table[s].id;
    return img.owner == id && (!u || u->owner == id);
}

int32_t purchase_budget(int s)
{
    if (!entry_ok(s))
        return 0;
    PeerClaim &c = claim_of(s);
    uint32_t since = game_time - c.joined;
    return static_cast<int32_t>(since / INCOME_MS) * INCOME_FUNDS - c.spent;
}

int claim_unew(int s, const Unit &img)
{
    if (!entry_ok(s) || img.type > 3)
        return UNEW_OVER_BUDGET;
    if (find_unit_by_uid(img.uid))
        return UNEW_UID_TAKEN;
    if (img.uid < static_cast<int32_t>(peer_table[s].id) * UID_BLOCK)
        return UNEW_UID_BELOW;
    int price = unit_types[img.type].price;
    if (purchase_budget(s) < price)
        return UNEW_OVER_BUDGET;
    claim_of(s).spent += price;
    return UNEW_OK;
}

// The craft with that id as the server knows it: its own, or an entry's.
static const Player *craft_of(int id)
{
    if (id == player.id)
        return &player;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].id == id)
            return &peer_table[i];
    return nullptr;
}

// A peer's cell may be any 32-bit number: the difference is taken in 64
// bits, and each side compared on its own before the squares are.
static bool within_reach(const Player &a, const Player &v)
{
    int64_t dx = ((int64_t)a.tile_x - v.tile_x) * 32 + a.pix_x - v.pix_x;
    int64_t dy = ((int64_t)a.tile_y - v.tile_y) * 32 + a.pix_y - v.pix_y;
    int64_t reach = HURT_REACH_CELLS * 32;
    if (dx > reach || dx < -reach || dy > reach || dy < -reach)
        return false;
    return dx * dx + dy * dy <= reach * reach;
}

void note_hit(int attacker_id, int victim_id)
{
    if (attacker_id < 0 || attacker_id >= IDS || victim_id < 0 || victim_id >= IDS)
        return;
    HitNote *row = hits[victim_id];
    HitNote *slot = &row[0];
    for (int i = 0; i < HITS_NOTED; i++) {
        if (row[i].used && row[i].attacker == attacker_id) {
            slot = &row[i];
            break;
        }
        if (!row[i].used || static_cast<int32_t>(row[i].at - slot->at) < 0)
            slot = &row[i];
    }
    *slot = HitNote{true, static_cast<uint8_t>(attacker_id), game_time};
}

bool claim_hurt(int s, int victim_id, int damage)
{
    if (!entry_ok(s) || damage < 1)
        return false;
    const Player *victim = craft_of(victim_id);
    if (!victim || !within_reach(peer_table[s], *victim))
        return false;
    PeerClaim &c = claim_of(s);
    int per_second = hurt_per_second();
    int64_t full = static_cast<int64_t>(per_second) * 1000;
    c.hurt_credit += static_cast<int64_t>(game_time - c.hurt_at) * per_second;
    c.hurt_at = game_time;
    if (c.hurt_credit > full)
        c.hurt_credit = full;
    if (c.hurt_credit < static_cast<int64_t>(damage) * 1000)
        return false;
    c.hurt_credit -= static_cast<int64_t>(damage) * 1000;
    note_hit(peer_table[s].id, victim_id);
    return true;
}

int credited_killer(int victim_id, int killer_id)
{
    if (victim_id < 0 || victim_id >= IDS || killer_id < 0 || killer_id >= IDS)
        return NO_KILLER;
    for (const HitNote &h : hits[victim_id])
        if (h.used && h.attacker == killer_id && game_time - h.at <= KILL_CREDIT_MS)
            return killer_id;
    return NO_KILLER;
}

bool claim_chat(int s)
{
    if (!entry_ok(s))
        return false;
    PeerClaim &c = claim_of(s);
    uint32_t since = game_time - c.chat_at;
    c.chat_at = game_time;
    int64_t credit = static_cast<int64_t>(c.chat_credit) + since;
    if (credit > CHAT_LINES_BURST * CHAT_LINE_COST_MS)
        credit = CHAT_LINES_BURST * CHAT_LINE_COST_MS;
    c.chat_credit = static_cast<int32_t>(credit);
    if (c.chat_credit < CHAT_LINE_COST_MS)
        return false;
    c.chat_credit -= CHAT_LINE_COST_MS;
    return true;
}

// `word`, a space and a number, any case ("Bot 2", "player 7").
static bool word_and_number(const char *name, const char *word)
{
    size_t n = strlen(word);
    if (strncasecmp(name, word, n) != 0 || name[n] != ' ' || !name[n + 1])
        return false;
    return strspn(name + n + 1, "0123456789") == strlen(name + n + 1);
}

// Another entry than s, in the game or joining, or the server itself, with that name in any case.
static bool name_taken(const char *name, int s)
{
    if (!strcasecmp(name, player.name))
        return true;
    for (int i = 0; i < peers_used(); i++)
        if (i != s && peer_table[i].active != 0 && !strcasecmp(peer_table[i].name, name))
            return true;
    return false;
}

bool name_refused(const char *name, int s, char *why, size_t cap)
{
    size_t len = strlen(name);
    bool controls = false;
    for (const char *c = name; *c; c++)
        if (is_control_char(static_cast<unsigned char>(*c)))
            controls = true;
    if (controls)
        snprintf(why, cap, "Sorry, but a player name may hold no control characters: choose another.");
    else if (len > NAME_CHARS_MAX)
        snprintf(why, cap, "Sorry, but a player name may have at most %d characters: choose a shorter one.",
                 NAME_CHARS_MAX);
    else if (strspn(name, " ") == len)
        snprintf(why, cap, "Sorry, but a player name of spaces alone cannot be told apart: choose another.");
    else if (strpbrk(name, "<>/"))
        snprintf(why, cap, "Sorry, but %s takes no player name with \"<\", \">\" or \"/\" in it: choose another.",
                 player.name);
    else if (!strcasecmp(name, "Server") || word_and_number(name, "Bot"))
        snprintf(why, cap, "Sorry, but \"%s\" names the server or its computer players: choose another name.", name);
    else if (word_and_number(name, "Player"))     // the names given to players who send none
        snprintf(why, cap, "Sorry, but \"%s\" is a name the server gives a player without one: choose another.", name);
    else if (name_taken(name, s))
        snprintf(why, cap, "Sorry, but %s is playing here already: choose another name.", name);
    else
        return false;
    return true;
}
