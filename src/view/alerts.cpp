// alerts.cpp -- the attack and fuel warnings of the local player.
#include "view/alerts.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/match.h"

AttackWatch home_attack;

static const MainBase *watched_base = nullptr;  // the home base whose health is watched
static int watched_health = 0;                  // its health at the last pass
static uint32_t watched_game = 0;               // match_started of the game watched
static bool fuel_told = false;                  // "Fuel low." said, and the tank not filled since

// A new game (or a new home base) starts every watch afresh.
static void follow_game()
{
    if (watched_game == match_started && watched_base == player.home_base)
        return;
    watched_game = match_started;
    watched_base = player.home_base;
    watched_health = watched_base ? watched_base->health : 0;
    home_attack = AttackWatch{};
    fuel_told = false;
}

static void watch_base()
{
    if (!watched_base)
        return;
    bool blow = watched_base->health < watched_health;
    watched_health = watched_base->health;
    if (!attack_begins(home_attack, blow, game_time.load()) || watched_base->health <= 0)
        return;
    msg_printf(MSG_KILL, "Your base is under attack!");
    platform.play(main_sample(OBJ_SND_CHAT), 255, 128, 600, 0);    // lower than a chat line's blip
}

static void watch_fuel()
{
    if (player.fuel >= FUEL_LOW || player.health <= 0) {
        fuel_told = fuel_told && player.fuel < FUEL_LOW;
        return;
    }
    if (fuel_told)
        return;
    fuel_told = true;
    msg_printf(MSG_INFO, "Fuel low.");
}

void watch_alerts()
{
    follow_game();
    watch_base();
    watch_fuel();
}

bool home_base_alarm() { return player.home_base && under_attack(home_attack, game_time.load()); }
