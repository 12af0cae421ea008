// hints.cpp -- the hints of a first game: when each is due, and its words.
//
// A hint is due while what it speaks of is there (a tank running low, a unit
// carried, a bought unit waiting); of the due ones not yet told in this game
// the first in the table is told, and then none for HINT_GAP_MS, so that a
// new player reads one at a time. A hint whose moment passes in the gap waits
// for the next such moment.
#include "view/hints.h"
#include "frame/bindings.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/match.h"
#include "sim/pilot.h"
#include "view/alerts.h"
#include "view/colours.h"
#include <cstdio>
#include <cstring>

const HintText hint_texts[HINT_COUNT] = {
    {HINT_FLY, "Hint: {thrust} flies, {brake} brakes, {left} and {right} turn; hold {fire} to fire, {burst} for a ring "
               "of shots. /hints off hides hints."},
    {HINT_FUEL, "Hint: land on the pad in the middle of your home base to refuel and repair."},
    {HINT_CARRY, "Hint: give the unit its order while you carry it: {travel} travel, {attack} attack the nearest "
                 "enemy base, {guard} guard; then {collect} drops it."},
    {HINT_COLLECT, "Hint: your unit is ready: fly over the pad in the middle of your home base and press {collect}."},
    {HINT_BUY, "Hint: at your base, {buy} opens the order window: click a unit to buy it."},
    {HINT_MARKS, "Hint: the other main-bases are the coloured blocks on the Mini-Map (bottom right): {marks}."},
};

// The unit orders are on fixed keys; every other key a hint names is the
// one its action is bound to now.
struct FixedKey {
    const char *action;
    const char *key;
};
static const FixedKey fixed_keys[] = {
    {"travel", "Alt+T"}, {"attack", "Alt+A"}, {"guard", "Alt+G"}, {"seizure", "Alt+S"},
};

const char *hint_key_name(const char *action)
{
    for (const FixedKey &k : fixed_keys)
        if (!strcmp(k.action, action))
            return k.key;
    for (int i = 0; i < ACTIONS; i++) {
        if (strcmp(actions[i].name, action) != 0)
            continue;
        const char *name = key_name(bound_key[i]);
        return name ? name : "(no key)";
    }
    return "?";
}

enum { MARKS_NAMED = 3 };   // players named in the marks hint; F1's legend has the rest

static const char *owner_name(int owner)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].id == owner)
            return peer_table[i].name;
    return "?";
}

// "Bot 1's is magenta, Bot 2's light cyan": each other player with a main-base, by id.
static void list_marks(char *out, int cap)
{
    int len = 0, named = 0;
    out[0] = 0;
    for (int id = 0; id < TALLY_MAX && len >= 0 && len < cap; id++) {
        if (id == player.id || !owner_playing(id) || !has_mainbase(id))
            continue;
        if (named == MARKS_NAMED) {
            snprintf(out + len, cap - len, "; F1 lists every colour");
            return;
        }
        len += snprintf(out + len, cap - len, "%s%s's %s%s", named ? ", " : "", owner_name(id), named ? "" : "is ",
                        player_colour_names[id % PLAYER_COLOURS]);
        named++;
    }
}

void expand_hint(const char *text, char *out, int cap)
{
    int len = 0;
    out[0] = 0;
    for (const char *p = text; *p && len < cap - 1;) {
        const char *end = *p == '{' ? strchr(p, '}') : nullptr;
        if (!end) {
            out[len++] = *p++;
            out[len] = 0;
            continue;
        }
        char name[16], value[160];
        snprintf(name, sizeof name, "%.*s", static_cast<int>(end - p - 1), p + 1);
        if (!strcmp(name, "marks"))
            list_marks(value, sizeof value);
        else
            snprintf(value, sizeof value, "%s", hint_key_name(name));
        len += snprintf(out + len, cap - len, "%s", value);
        if (len >= cap)
            len = cap - 1;
        p = end + 1;
    }
}

// ---------------------------------------------------------------- when

static bool told[HINT_COUNT];
static bool following = false;      // told[] is of the game begun at followed_game
static uint32_t followed_game = 0;  // match_started of that game
static uint32_t quiet_until = 0;    // game_time before which no hint is told

static uint32_t into_game() { return game_time.load() - match_started; }

static bool over_home()
{
    const MainBase *b = player.home_base;
    return b && player.tile_x >= b->tile_x && player.tile_x < b->tile_x + 5 && player.tile_y >= b->tile_y &&
           player.tile_y < b->tile_y + 5;
}

static int cheapest_unit()
{
    int price = unit_types[0].price;
    for (const UnitType &t : unit_types)
        price = t.price < price ? t.price : price;
    return price;
}

static bool others_have_bases()
{
    for (int id = 0; id < TALLY_MAX; id++)
        if (id != player.id && owner_playing(id) && has_mainbase(id))
            return true;
    return false;
}

static bool due(HintId id)
{
    switch (id) {
    case HINT_FLY: return true;
    case HINT_FUEL: return player.fuel < FUEL_LOW;
    case HINT_CARRY: return player.carried != nullptr;
    case HINT_COLLECT: return local_pilot.order_ready && !player.carried;
    case HINT_BUY:
        return over_home() && player.funds >= cheapest_unit() && local_pilot.pending_type == -1 && !player.carried;
    case HINT_MARKS: return match_on && into_game() >= HINT_MARKS_MS && others_have_bases();
    case HINT_COUNT: break;
    }
    return false;
}

// The player is in the game, flying, and looking at the view.
static bool can_be_told()
{
    return settings.hints && game_state == STATE_PLAY && !settings.dedicated && !match_over && !local_out() &&
           player.health > 0 && into_game() >= HINT_FIRST_MS;
}

void forget_hints() { following = false; }

static void follow_game()
{
    if (following && followed_game == match_started)
        return;
    following = true;
    followed_game = match_started;
    memset(told, 0, sizeof told);
    quiet_until = match_started;
}

bool hint_told(HintId id)
{
    follow_game();
    return id >= 0 && id < HINT_COUNT && told[id];
}

void watch_hints()
{
    follow_game();
    if (!can_be_told() || static_cast<int32_t>(game_time.load() - quiet_until) < 0)
        return;
    for (const HintText &h : hint_texts) {
        if (told[h.id] || !due(h.id))
            continue;
        char text[400];
        expand_hint(h.text, text, sizeof text);
        msg_printf(MSG_INFO, "%s", text);
        told[h.id] = true;
        quiet_until = game_time.load() + HINT_GAP_MS;
        return;
    }
}
