// test_bots.cpp -- computer players: their entries, their decisions on small
// fixed worlds, and short games they play by the craft's own rules.
#include "test_units_world.h"
#include "frame/console_in.h"
#include "frame/dedicated.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/pilot.h"
#include "sim/botmind.h"
#include "sim/bots.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/match.h"

// Land of 40 x 40: the player's base at (4, 4), the computer player's at (30, 30),
// made as the game makes them, for the game's own code to destroy.
class BotWorld : public UnitWorld {
protected:
    MainBase *home = nullptr, *theirs = nullptr;
    int entry = -1;

    void SetUp() override
    {
        UnitWorld::SetUp();
        make_map(40, 40, TERRAIN_LAND);
        home = place_mainbase(4, 4, 0);
        theirs = place_mainbase(30, 30, 1);
        player.id = 0;
        player.home_base = home;
        player_reset();
        ASSERT_EQ(add_bots(1, 2), 1);
        entry = bot_entry(0);
    }

    void TearDown() override
    {
        remove_bots();
        peer_count = 0;
        free_all_bases();   // made the game's way, freed the game's way
        UnitWorld::TearDown();
    }

    Player &bot() { return peer_table[entry]; }

    // ms of game time in 20 ms passes, the local craft left alone
    void play(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            play_pass(20, no_input());
        }
    }
};

static CraftInput decided;
static int decided_goal;
static void think_now(Pilot &p)
{
    BotMind *m = bot_mind(0);
    decided = bot_think(p, *m, bot_skill);
    decided_goal = m->goal;
}

static void decide(int entry)
{
    run_bot_seat(entry, think_now);
}

TEST_F(BotWorld, AComputerPlayerStartsAsAHumanDoes)
{
    EXPECT_EQ(peer_count, 1);
    EXPECT_EQ(bot().active, 1);
    EXPECT_EQ(bot().local, 1);
    EXPECT_STREQ(bot().name, "Bot 1");
    EXPECT_EQ(bot().id, 1);
    EXPECT_EQ(bot().home_base, theirs);
    EXPECT_EQ(bot().tile_x, 32);
    EXPECT_EQ(bot().tile_y, 32);
    EXPECT_EQ(bot().funds, 0);
    EXPECT_EQ(bot().income, 100);
    EXPECT_EQ(bot().fuel, 10000);
    // the local craft is untouched by the turn
    EXPECT_EQ(player.id, 0);
    EXPECT_EQ(player.home_base, home);
    EXPECT_EQ(player.tile_x, 6);
}

TEST_F(BotWorld, ItTurnsHomeWhenFuelOrHealthRunLow)
{
    struct Case { int fuel, health, goal; } cases[] = {
        {9000, 100, GOAL_OUT}, {2000, 100, GOAL_HOME}, {9000, 20, GOAL_HOME},
    };
    for (const Case &c : cases) {
        bot().tile_x = 20;
        bot().tile_y = 20;
        bot().fuel = c.fuel;
        bot().health = c.health;
        decide(entry);
        EXPECT_EQ(decided_goal, c.goal) << "fuel " << c.fuel << " health " << c.health;
    }
}

TEST_F(BotWorld, ItBuysWhatItsFundsAllow)
{
    // skill 1 buys nothing in a match's first nine minutes
    struct Case { int skill, funds, type; uint32_t minutes; } cases[] = {
        {2, 200, -1, 0}, {2, 300, UNIT_TRUCK, 0}, {2, 900, UNIT_TANK, 0}, {3, 500, -1, 0}, {3, 800, UNIT_TANK, 0},
        {1, 900, -1, 0}, {1, 900, -1, 8}, {1, 900, UNIT_TRUCK, 10},
    };
    uint32_t start = game_time;
    for (const Case &c : cases) {
        bot_skill = c.skill;
        bot().funds = c.funds;
        match_started = start - c.minutes * 60000u;
        decide(entry);
        EXPECT_EQ(decided.buy, c.type) << "skill " << c.skill << " funds " << c.funds << " after " << c.minutes;
    }
}

TEST_F(BotWorld, ItAimsAtTheNearestBaseOfAnotherOwner)
{
    MainBase *near = place_mainbase(20, 24, 2);
    const MainBase *picked = nullptr;
    static const MainBase **out;
    out = &picked;
    run_bot_seat(entry, [](Pilot &p) { *out = target_base(p); });
    EXPECT_EQ(picked, near);
    near->health = 0;   // a destroyed one is no target
    run_bot_seat(entry, [](Pilot &p) { *out = target_base(p); });
    EXPECT_EQ(picked, home);
    // in a match, the base of a player who is out (a client's, whose fall
    // came in its own world) still stands here, but wins nothing: the base of
    // a player still in comes first
    near->health = 10000;
    start_match(true);
    ASSERT_TRUE(tallies[0].in_game);
    tallies[2].in_game = true;
    tallies[2].out = true;
    run_bot_seat(entry, [](Pilot &p) { *out = target_base(p); });
    EXPECT_EQ(picked, home);
}

TEST_F(BotWorld, ItFliesOutAndBackOnItsOwnFuel)
{
    int farthest = 0;
    for (int s = 0; s < 60; s++) {
        play(1000);
        int d = abs(bot().tile_x - 32) + abs(bot().tile_y - 32);
        farthest = d > farthest ? d : farthest;
    }
    EXPECT_GT(farthest, 8);
    EXPECT_LT(bot().fuel, 10000);
    EXPECT_GT(bot().health, 0);
    EXPECT_EQ(player.tile_x, 6);    // the local craft stayed where it was
}

// Of the land units it sets down by the enemy base, one in two stays there to
// shell it and the next is sent on at it.
TEST_F(BotWorld, ItBuysCarriesAndSendsAUnitAtTheEnemyBase)
{
    bot().funds = 800;
    bool carried = false, guarding = false, attacking = false;
    for (int s = 0; s < 240 && !(guarding && attacking); s++) {
        play(1000);
        carried = carried || bot().carried;
        bot().funds = bot().funds < 800 ? 800 : bot().funds;
        for (Unit *u = units; u; u = u->next) {
            if (u->owner != 1 || u->carrier != 255 || std::max(abs(u->tile_x - 32), abs(u->tile_y - 32)) < 8)
                continue;   // not yet set down away from its home
            guarding = guarding || u->order == ORDER_GUARD;
            attacking = attacking || u->order == ORDER_ATTACK_BASE || u->order == ORDER_TRAVEL ||
                        u->prev_order == ORDER_ATTACK_BASE;
        }
    }
    EXPECT_TRUE(carried);
    EXPECT_TRUE(guarding) << "one set down to shell the base";
    EXPECT_TRUE(attacking) << "one sent on at the base";
    EXPECT_EQ(local_pilot.pending_type, -1);    // the purchase was its, not the player's
}

TEST_F(BotWorld, ItShootsTheCraftInRangeAndTheHitsCount)
{
    player.tile_x = 26;
    player.tile_y = 32;
    int before = player.health;
    play(8000);
    EXPECT_LT(player.health, before);
    EXPECT_EQ(player.lastattacker, 1);
}

TEST_F(BotWorld, TheLocalCraftsShotsHurtIt)
{
    bot().tile_x = 6;
    bot().tile_y = 2;
    bot().pix_x = bot().pix_y = 15;
    bot().fpix_x = bot().fpix_y = 15;
    player.pix_x = player.pix_y = 15;
    player.fpix_x = player.fpix_y = 15;
    player.dir = 192;   // up, at it
    int slot = fire_projectile(6.0f, KIND_SHOT, 0, TARGET_NONE, nullptr, 6, 3, 11, 10, 192);
    ASSERT_GE(slot, 0);
    int before = bot().health;
    for (int i = 0; i < 20; i++) {
        advance_clocks(20);
        projectiles_step();
    }
    EXPECT_EQ(bot().health, before - 5);
    EXPECT_EQ(bot().lastattacker, 0);
}

// ---------------------------------------------------------------- the end of a game

#include "frame/startup.h"
#include "sim/match.h"
#include "sim/start.h"

// Out means out: a player whose last main-base falls is out at once, its
// craft however healthy; the craft leaves the map with what it carried and
// its units stay as nobody's. The last player with a main-base wins.
TEST_F(BotWorld, APlayerWithoutABaseIsOutAtOnceAndTheLastOneWins)
{
    snprintf(player.name, sizeof player.name, "Ann");
    MainBase *second = place_mainbase(30, 4, 2);
    ASSERT_EQ(add_bots(1, 2), 1);
    place_mainbase(12, 30, 5);    // nobody's: neutral, it does not count
    start_match(true);
    Unit *left = unit_create(UNIT_TANK, 10, 10, 0, 1);
    Unit *carried = unit_create(UNIT_TANK, 11, 10, 0, 1);
    ASSERT_TRUE(left && carried);
    carried->carrier = 1;
    bot().carried = carried;
    bot().health = 100;
    theirs->health = 0;
    check_dead_bases();
    testing::internal::CaptureStdout();
    match_tick();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(tallies[1].out) << "out at once, its craft unhurt";
    EXPECT_NE(out.find("Bot 1 is out of the game."), std::string::npos) << out;
    EXPECT_EQ(bot().tile_x, OFF_MAP) << "its craft has left the map";
    EXPECT_EQ(bot().carried, nullptr);
    EXPECT_EQ(left->owner, 255) << "its unit stays, as nobody's";
    int count = 0;
    for (Unit *u = units; u; u = u->next)
        count++;
    EXPECT_EQ(count, 1) << "the unit it carried went with the craft";
    EXPECT_FALSE(local_out());
    EXPECT_FALSE(match_over) << "Bot 2 still has its base";
    second->health = 0;
    check_dead_bases();
    match_tick();
    EXPECT_TRUE(match_over);
    EXPECT_STREQ(match_winner, "Ann");
    EXPECT_FALSE(tallies[0].out);
}

// The local player out: its craft is parked off the map, passes no longer
// fly it, and the rest of the world goes on.
TEST_F(BotWorld, TheLocalPlayerOutLeavesTheMapAndTheWorldGoesOn)
{
    MainBase *second = place_mainbase(30, 4, 2);
    ASSERT_EQ(add_bots(1, 2), 1);
    start_match(true);
    home->health = 0;
    check_dead_bases();
    testing::internal::CaptureStdout();
    match_tick();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(local_out());
    EXPECT_EQ(player.tile_x, OFF_MAP);
    CraftInput full = no_input();
    full.forward = true;
    int fuel = player.fuel;
    uint32_t before = game_time;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 50; i++)
        play_pass(20, full);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(player.tile_x, OFF_MAP) << "no pass flies it back";
    EXPECT_EQ(player.fuel, fuel);
    EXPECT_GT(game_time - before, 900u);
    EXPECT_FALSE(match_over) << "the two computer players play on";
    (void)second;
}

// What a computer player says of its game, each once: an attack on its base
// (again only after that attack is over), a base it destroyed, its end.
TEST_F(BotWorld, ItSpeaksOfWhatHappensInItsGame)
{
    start_match(true);
    auto said = [] {
        std::vector<std::string> lines;
        for (const Event &e : outbox())
            if (e.kind == EV_SAY)
                lines.push_back(e.text);
        clear_outbox();
        return lines;
    };
    clear_outbox();
    bots_tick();
    EXPECT_TRUE(said().empty()) << "nothing has happened yet";
    bot_mind(0)->threatened = true;
    bots_tick();
    bot_mind(0)->threatened = true;
    bots_tick();
    EXPECT_EQ(said(), std::vector<std::string>{"<Bot 1> Hands off my base!"});
    // the threat comes and goes within one attack: not said again until 30
    // seconds have passed with no threat
    struct { uint32_t quiet_ms; bool again; } spells[] = {{10000, false}, {29999, false}, {30000, true}, {200, false}};
    for (auto &q : spells) {
        bot_mind(0)->threatened = false;
        bots_tick();
        game_time += q.quiet_ms;
        bot_mind(0)->threatened = true;
        bots_tick();
        EXPECT_EQ(said().size(), q.again ? 1u : 0u) << q.quiet_ms << " ms of quiet";
    }
    tallies[1].bases_destroyed = 1;
    bot_mind(0)->threatened = false;
    bots_tick();
    EXPECT_EQ(said(), std::vector<std::string>{"<Bot 1> That base is down. Who is next?"});
    tallies[1].out = true;
    bots_tick();
    bots_tick();
    EXPECT_EQ(said(), std::vector<std::string>{"<Bot 1> I am out. Well played."});
}

TEST_F(BotWorld, TheSandboxHasNoEnd)
{
    start_match(false);
    theirs->health = 0;
    check_dead_bases();
    bot().health = 0;
    match_tick();
    EXPECT_FALSE(match_over);
    EXPECT_FALSE(tallies[1].out);
}

TEST_F(BotWorld, TheTalliesCountBuysAndLosses)
{
    start_match(true);
    bot().funds = 300;
    decide(entry);
    run_bot_seat(entry, [](Pilot &p) { order_unit(p, UNIT_TRUCK); });
    EXPECT_EQ(tallies[1].units_bought, 1);
    EXPECT_EQ(tallies[0].units_bought, 0);
    Unit *u = unit_create(UNIT_TANK, 10, 10, 0, 1);
    unit_destroy(u);
    EXPECT_EQ(tallies[1].units_lost, 1);
}

TEST_F(BotWorld, AFairStartGivesEachPlayerAsManyUnitsAndNoneNearAnotherBase)
{
    settings.num_units = 13;
    place_random_units();
    int of[2] = {0, 0};
    for (const Unit *u = units; u; u = u->next) {
        ASSERT_LT(u->owner, 2);
        of[u->owner]++;
        const MainBase *other = u->owner == 0 ? theirs : home;
        EXPECT_FALSE(abs(u->tile_x - other->tile_x - 2) < 12 && abs(u->tile_y - other->tile_y - 2) < 12)
            << "unit of " << int(u->owner) << " at " << u->tile_x << "," << u->tile_y;
    }
    EXPECT_EQ(of[0], 6);
    EXPECT_EQ(of[1], 6);
}

TEST_F(BotWorld, EnemyUnitsFireAtAComputerPlayersCraftAsAtThePlayers)
{
    // far from any base (a unit near one shells the base), the craft held
    // where it is: it never thinks again
    bot().tile_x = bot().tile_y = 20;
    BotMind *m = bot_mind(0);
    m->next_think = 1u << 30;
    m->aim_x = m->aim_y = 20 * 32 + 15;
    Unit *u = unit_create(UNIT_TANK, 22, 20, 128, 0);
    ASSERT_NE(u, nullptr);
    int before = bot().health;
    play(6000);
    EXPECT_LT(bot().health, before);
    EXPECT_EQ(bot().lastattacker, 255);
}

// A computer player sees the local craft in its own peer entry: its missile
// at the nearest craft chases the local one. Shots homing at either craft
// keep their targets through the turns, which swap nothing.
static void fire_missile(Pilot &p)
{
    p.weapon_on[0] = 0;
    p.weapon_on[3] = 1;
    p.weapon_last[3] = 0;
    fire_weapons(p);
}

TEST_F(BotWorld, ShotsHomingAtEitherCraftKeepTheirTargetsThroughTurns)
{
    clear_projectiles();
    tick_count = 100;
    player.tile_x = bot().tile_x + 3;
    player.tile_y = bot().tile_y;
    int at_local = fire_projectile(2.0f, KIND_MISSILE, 1, TARGET_LOCAL, nullptr, 10, 10, 0, 0, 0);
    int at_bot = fire_projectile(2.0f, KIND_MISSILE, 0, entry, nullptr, 10, 10, 0, 0, 0);
    ASSERT_GE(at_local, 0);
    ASSERT_GE(at_bot, 0);
    run_bot_seat(entry, fire_missile);
    ASSERT_EQ(projectile_count, 3);
    const Projectile &turn_shot = projectiles[2];
    EXPECT_EQ(turn_shot.kind, KIND_MISSILE);
    EXPECT_EQ(turn_shot.owner, bot().id);
    EXPECT_EQ(turn_shot.target_craft, TARGET_LOCAL);
    EXPECT_EQ(craft_target(turn_shot), &player);
    bots_tick();
    EXPECT_EQ(turn_shot.target_craft, TARGET_LOCAL);
    EXPECT_EQ(projectiles[at_local].target_craft, TARGET_LOCAL);
    EXPECT_EQ(projectiles[at_bot].target_craft, entry);
    EXPECT_EQ(craft_target(projectiles[at_bot]), &bot());
}

// Recall sends every guard on a new path: it is pressed as an attack on the
// base begins (enemy units near, the base losing health), not at every
// thought while it lasts.
TEST_F(BotWorld, ItRecallsItsGuardsOnceAsAnAttackBegins)
{
    struct Step { int unit_at, hit, recall; } steps[] = {
        {28, 0, 0},     // near, but the base is not hit
        {28, 1, 1},     // the attack begins
        {28, 1, 0},     // and goes on
        {10, 1, 0},     // hit, but nobody near: no one to chase off
        {10, 0, 0},     // over
        {28, 1, 1},     // a new one
    };
    Unit *u = unit_create(UNIT_TANK, 28, 28, 0, 0);
    ASSERT_NE(u, nullptr);
    decide(entry);      // the base's health seen a first time
    for (const Step &s : steps) {
        u->tile_x = u->tile_y = s.unit_at;
        theirs->health -= s.hit * 10;
        decide(entry);
        EXPECT_EQ(decided.recall, s.recall != 0) << "unit at " << s.unit_at << " hit " << s.hit;
    }
}

// The guards come to the craft: an attack that begins while it is away
// sends it home first, and the recall is pressed over the base.
TEST_F(BotWorld, ItFliesHomeToRecallItsGuards)
{
    Unit *u = unit_create(UNIT_TANK, 28, 28, 0, 0);
    ASSERT_NE(u, nullptr);
    bot().tile_x = bot().tile_y = 18;
    decide(entry);
    theirs->health -= 10;
    decide(entry);
    EXPECT_FALSE(decided.recall) << "away from the base";
    EXPECT_EQ(decided_goal, GOAL_HOME);
    decide(entry);
    EXPECT_EQ(decided_goal, GOAL_HOME) << "the attack goes on, the base not hit again";
    bot().tile_x = bot().tile_y = 32;
    decide(entry);
    EXPECT_TRUE(decided.recall);
    decide(entry);
    EXPECT_FALSE(decided.recall) << "once";
}

// ---------------------------------------------------------------- boats

static int bought_type;
static int bought_after;
static void buy_now(Pilot &p) { bought_type = unit_to_buy(p, bot_skill, bought_after); }

// Every third purchase is a boat when there is water in a boat's reach of
// the enemy base (the player's, at 4, 4): a gunship, or the cheaper PT boat
// for a weaker player; a better one saves for the gunship.
TEST_F(BotWorld, EveryThirdPurchaseIsABoatWhenTheEnemyBaseHasWaterInReach)
{
    struct Case { bool water; int skill, funds, after, type; } cases[] = {
        {true, 2, 900, 2, UNIT_GUNSHIP}, {true, 2, 650, 2, UNIT_PT_BOAT}, {true, 3, 650, 2, -1},
        {true, 3, 700, 5, UNIT_GUNSHIP}, {true, 1, 900, 2, UNIT_PT_BOAT}, {true, 1, 500, 2, -1},
        {true, 2, 900, 1, UNIT_TANK},    {false, 2, 900, 2, UNIT_TANK},  {false, 1, 900, 2, UNIT_TRUCK},
    };
    for (const Case &c : cases) {
        for (int y = 2; y < 12; y++)
            for (int x = 11; x < 15; x++)
                set_cell(x, y, c.water ? TERRAIN_WATER : TERRAIN_LAND);
        bot_skill = c.skill;
        bot().funds = c.funds;
        bought_after = c.after;
        run_bot_seat(entry, buy_now);
        EXPECT_EQ(bought_type, c.type) << "water " << c.water << " skill " << c.skill << " funds " << c.funds
                                       << " after " << c.after;
    }
}

// A decision and its commands, as a turn applies them, the craft held still.
static void think_and_act(Pilot &p)
{
    decided = bot_think(p, *bot_mind(0), bot_skill);
    pilot_commands(p, decided);
}

// A boat is set down on water in reach of the enemy base, from the craft's
// cell: sent at the base when the sea leads to the water nearest it, else to
// guard where it is, in range to shell it; with no water by the enemy base
// it guards its own. The order goes to the carried boat before the drop.
TEST_F(BotWorld, ABoatIsSetDownOnWaterInReachOfABaseAndSentWhereTheSeaLeads)
{
    struct Case { int pond_x0, pond_x1, craft_x, craft_y; bool cut_off, home_water; int order; } cases[] = {
        {10, 15, 13, 6, false, false, ORDER_ATTACK_BASE},    // one pond from beside the base
        {10, 15, 13, 6, true, false, ORDER_GUARD},           // a strip of land cuts the pond at x 11
        {20, 22, 33, 26, false, true, ORDER_GUARD},          // too far from the enemy base: its own
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pond " << c.pond_x0 << " cut off " << c.cut_off);
        make_map(40, 40, TERRAIN_LAND);
        free_all_bases();
        home = place_mainbase(4, 4, 0);
        theirs = place_mainbase(30, 30, 1);
        bot().home_base = theirs;
        for (int y = 2; y < 12; y++)
            for (int x = c.pond_x0; x < c.pond_x1; x++)
                set_cell(x, y, TERRAIN_WATER);
        if (c.cut_off)
            for (int y = 0; y < 40; y++)
                set_cell(11, y, TERRAIN_LAND);
        if (c.home_water)
            for (int x = 28; x < 38; x++)
                set_cell(x, 26, TERRAIN_WATER);
        Unit *boat = unit_create(UNIT_GUNSHIP, 0, 0, 0, 1);
        boat->carrier = 1;
        bot().carried = boat;
        bot().tile_x = 20;      // over land: it is not set down there
        bot().tile_y = c.craft_y;
        bot().speed = 0;
        run_bot_seat(entry, think_and_act);
        EXPECT_EQ(boat->carrier, 1);
        bot().tile_x = c.craft_x;
        for (int k = 0; k < 2 && boat->carrier != 255; k++)
            run_bot_seat(entry, think_and_act);
        EXPECT_EQ(boat->carrier, 255);
        EXPECT_EQ(boat->tile_x, c.craft_x);
        EXPECT_EQ(boat->tile_y, c.craft_y);
        EXPECT_EQ(boat->order, c.order);
        unit_destroy(boat);
    }
}

TEST_F(BotWorld, ItBuysCarriesAndSetsABoatDownThatShellsTheEnemyBase)
{
    for (int y = 0; y < 40; y++)        // a channel past the player's base, 5 to 8 cells off its centre
        for (int x = 11; x < 15; x++)
            set_cell(x, y, TERRAIN_WATER);
    bot_mind(0)->purchases = 2;
    bot().funds = 700;
    Unit *boat = nullptr;
    for (int s = 0; s < 120 && !boat; s++) {
        play(1000);
        for (Unit *u = units; u; u = u->next)
            if (u->owner == 1 && u->type == UNIT_GUNSHIP && u->carrier == 255)
                boat = u;
    }
    ASSERT_NE(boat, nullptr);
    EXPECT_EQ(terrain[cell_index(boat->tile_x, boat->tile_y)], TERRAIN_WATER);
    EXPECT_LE(abs(boat->tile_x - 6), 8);
    EXPECT_LE(abs(boat->tile_y - 6), 8);
    int before = home->health;
    play(30000);
    EXPECT_LT(home->health, before);
}

// ---------------------------------------------------------------- defence

// A skill 3 player turns its guns on the units shelling its base; the
// others leave them to their guards.
TEST_F(BotWorld, SkillTwoShootsTheRaidersAtItsWallsSkillThreeAllThatShellItsBase)
{
    // its base's centre is (32, 32): a raider 5 cells off, and one 8 off
    struct Case { int skill, x, y; bool fights; } cases[] = {
        {1, 27, 29, false}, {2, 27, 29, true}, {2, 24, 30, false}, {3, 24, 30, true},
    };
    for (const Case &c : cases) {
        remove_bots();
        ASSERT_EQ(add_bots(1, c.skill), 1);
        entry = bot_entry(0);
        Unit *raider = unit_create(UNIT_TRUCK, c.x, c.y, 0, 0);
        ASSERT_NE(raider, nullptr);
        bot_skill = c.skill;
        decide(entry);
        theirs->health -= 50;
        decide(entry);
        EXPECT_EQ(decided_goal == GOAL_FIGHT, c.fights) << "skill " << c.skill << " raider at " << c.x << "," << c.y;
        if (!c.fights) {
            unit_destroy(raider);
            continue;
        }
        for (int s = 0; s < 30 && units; s++)
            play(1000);
        EXPECT_EQ(units, nullptr) << "the raider is destroyed";
    }
}

// Turned home for fuel, it stays until topped up, though the craft settling
// on the home cell drifts off it with just enough fuel to fly out again.
TEST_F(BotWorld, ItStaysHomeUntilToppedUp)
{
    struct Step { int x, fuel, goal; } steps[] = {
        {20, 2000, GOAL_HOME}, {32, 2900, GOAL_HOME}, {31, 3100, GOAL_HOME}, {31, 9600, GOAL_OUT},
    };
    for (const Step &s : steps) {
        bot().tile_x = s.x;
        bot().tile_y = 32;
        bot().fuel = s.fuel;
        decide(entry);
        EXPECT_EQ(decided_goal, s.goal) << "at " << s.x << " fuel " << s.fuel;
    }
}

// A craft in range that leaves it alone is not worth a unit waiting at
// home; one that hurts it is fought.
TEST_F(BotWorld, AUnitReadyAtHomeComesBeforeACraftThatLeavesItAlone)
{
    struct Case { bool ready, hurt; int goal; } cases[] = {
        {false, false, GOAL_FIGHT}, {true, false, GOAL_HOME}, {true, true, GOAL_FIGHT},
    };
    for (const Case &c : cases) {
        remove_bots();
        ASSERT_EQ(add_bots(1, 2), 1);
        entry = bot_entry(0);
        bot().tile_x = bot().tile_y = 20;
        player.tile_x = 24;
        player.tile_y = 20;
        if (c.ready)
            run_bot_seat(entry, [](Pilot &p) { p.pending_type = UNIT_TRUCK; p.order_ready = 1; });
        decide(entry);
        if (c.hurt)
            bot().health -= 10;
        decide(entry);
        EXPECT_EQ(decided_goal, c.goal) << "ready " << c.ready << " hurt " << c.hurt;
    }
}

// The cell a land unit is being taken to: where the mind aims.
static void aim_cell(int &x, int &y)
{
    x = bot_mind(0)->aim_x / 32;
    y = bot_mind(0)->aim_y / 32;
}

// The craft held still over (x, y) for one decision and its commands.
static void think_over(int entry, int x, int y)
{
    Player &craft = peer_table[entry];
    craft.speed = 0;
    craft.tile_x = x;
    craft.tile_y = y;
    run_bot_seat(entry, think_and_act);
}

static Unit *carry(Player &craft, int type)
{
    Unit *u = unit_create(type, 0, 0, 0, craft.id);
    u->carrier = craft.id;
    craft.carried = u;
    return u;
}

TEST_F(BotWorld, ARefusedDropIsTriedOnAnotherSideAndNotCounted)
{
    Unit *truck = carry(bot(), UNIT_TRUCK);
    think_over(entry, 20, 20);
    int ax, ay;
    aim_cell(ax, ay);
    EXPECT_EQ(std::max(abs(ax - 6), abs(ay - 6)), 6) << "six cells off the player's base";
    bot().tile_x = ax + 1;      // a cell off its spot, and that cell is sea
    bot().tile_y = ay;
    set_cell(ax + 1, ay, TERRAIN_WATER);
    for (int k = 0; k < 2 && !bot_mind(0)->drop_pressed; k++)
        run_bot_seat(entry, think_and_act);
    ASSERT_TRUE(bot_mind(0)->drop_pressed);
    EXPECT_EQ(bot().carried, truck) << "the sea does not take a truck";
    run_bot_seat(entry, think_and_act);
    EXPECT_EQ(bot_mind(0)->land_drops, 0) << "a refused drop is no drop";
    int bx, by;
    aim_cell(bx, by);
    EXPECT_TRUE(bx != ax || by != ay) << "the next side";
    bot().tile_x = bx;
    bot().tile_y = by;
    for (int k = 0; k < 3 && bot().carried; k++)
        run_bot_seat(entry, think_and_act);
    EXPECT_EQ(bot().carried, nullptr);
    EXPECT_EQ(truck->tile_x, bx);
    run_bot_seat(entry, think_and_act);
    EXPECT_EQ(bot_mind(0)->land_drops, 1);
}

TEST_F(BotWorld, AnApproachThatCostTheCraftComesNextFromElsewhere)
{
    free_all_bases();           // the player's base away from the map's corner: every side is open
    home = place_mainbase(4, 14, 0);
    theirs = place_mainbase(30, 30, 1);
    bot().home_base = theirs;
    carry(bot(), UNIT_TRUCK);
    think_over(entry, 20, 20);
    int ax, ay;
    aim_cell(ax, ay);
    ASSERT_EQ(bot_mind(0)->goal, GOAL_DELIVER);
    bot().health = 0;           // shot down on its way in
    run_bot_seat(entry, think_and_act);
    bot().health = 100;
    run_bot_seat(entry, think_and_act);
    int bx, by;
    aim_cell(bx, by);
    EXPECT_EQ(std::max(abs(ax - 6), abs(ay - 16)), 6);
    EXPECT_EQ(std::max(abs(bx - 6), abs(by - 16)), 9) << "from further off";
    EXPECT_TRUE((bx - 6) * 2 != (ax - 6) * 3 || (by - 16) * 2 != (ay - 16) * 3) << "and from another side";
}

TEST_F(BotWorld, ABoatWithNoWaterByEitherBaseGuardsTheNearestSea)
{
    for (int y = 19; y < 21; y++)
        for (int x = 19; x < 21; x++)
            set_cell(x, y, TERRAIN_WATER);      // a pond more than 8 cells from both bases
    Unit *boat = carry(bot(), UNIT_PT_BOAT);
    think_over(entry, 15, 15);
    int ax, ay;
    aim_cell(ax, ay);
    EXPECT_EQ(ax, 19);
    EXPECT_EQ(ay, 19);
    bot().tile_x = ax;
    bot().tile_y = ay;
    for (int k = 0; k < 3 && bot().carried; k++)
        run_bot_seat(entry, think_and_act);
    EXPECT_EQ(boat->carrier, 255) << "set down, the craft free again";
    EXPECT_EQ(boat->order, ORDER_GUARD);
}

// On a dedicated server, its own craft parked outside the match, the
// computer players fight as on a player's machine: their weapons reload
// shot after shot, and a craft shot down comes back at its home base.
TEST_F(BotWorld, OnADedicatedServerTheyReloadDieAndComeBack)
{
    settings.dedicated = true;
    settings.net_role = 2;
    int console = console_fd;
    console_fd = -1;
    park_server_craft();
    place_mainbase(30, 4, 2);
    ASSERT_EQ(add_bots(1, 2), 1);
    Player &second = peer_table[bot_entry(1)];
    start_match(true);
    EXPECT_FALSE(tallies[0].in_game) << "the parked craft is no contestant";
    start_dedicated_clock(0);
    // the craft's cannon shots in the air: more than last pass is a new volley
    auto cannon_shots = [&] {
        int n = 0;
        for (int i = 0; i < projectile_count; i++)
            n += projectiles[i].kind == KIND_SHOT && (projectiles[i].owner == bot().id || projectiles[i].owner == second.id);
        return n;
    };
    int volleys = 0, flying = 0;
    for (int t = 0; t < 120000 && volleys < 5; t += 20) {
        dedicated_tick(20);
        int now = cannon_shots();
        volleys += now > flying;
        flying = now;
    }
    EXPECT_GE(volleys, 5) << "volley after volley within two game minutes";

    for (Player *p : {&bot(), &second}) {
        SCOPED_TRACE(p->name);
        int deaths = p->deaths;
        p->health = 0;
        uint32_t shot_down = game_time;
        while (p->deaths == deaths && game_time - shot_down < 10000)
            dedicated_tick(20);
        EXPECT_EQ(p->deaths, deaths + 1) << "its death is told";
        while ((p->health <= 0 || p->dead) && game_time - shot_down < 20000)
            dedicated_tick(20);
        EXPECT_EQ(p->health, 100) << "back within twenty game seconds";
        EXPECT_EQ(p->dead, 0);
        ASSERT_NE(p->home_base, nullptr);
        EXPECT_LE(abs(p->tile_x - p->home_base->tile_x - 2), 1) << "at home";
        EXPECT_LE(abs(p->tile_y - p->home_base->tile_y - 2), 1);
    }
    console_fd = console;
    settings.dedicated = false;
    settings.net_role = 0;
}

// A dedicated server's parked craft and its main-base stand outside the
// match: nobody aims at the base, its fall counts for no one, the craft is
// no player of the match. The same world with the craft not parked is the
// player's, whose base is the one to take.
TEST_F(BotWorld, AParkedCraftAndItsBaseStandOutsideTheMatch)
{
    Unit *tank = unit_create(UNIT_TANK, 20, 20, 0, 1);
    Unit *beside = unit_create(UNIT_TANK, 9, 9, 0, 1);     // the one a fallen base is credited to
    ASSERT_TRUE(tank && beside);
    for (bool parked : {false, true}) {
        SCOPED_TRACE(parked ? "parked" : "a player's craft");
        parked_owner = parked ? player.id : -1;
        start_match(true);
        EXPECT_EQ(tallies[0].in_game, !parked);
        const MainBase *picked = nullptr;
        static const MainBase **out;
        out = &picked;
        run_bot_seat(entry, [](Pilot &p) { *out = target_base(p); });
        EXPECT_EQ(picked, parked ? nullptr : home) << "the computer player's target";
        set_order(tank, ORDER_ATTACK_BASE);
        base_clock = 51;
        units_step();
        EXPECT_EQ(tank->order, parked ? ORDER_GUARD : ORDER_TRAVEL) << "a unit sent at the nearest enemy base";
        tally_base_destroyed(home->tile_x, home->tile_y, home->owner);
        EXPECT_EQ(tallies[1].bases_destroyed, parked ? 0 : 1) << "the fall of the base";
    }
    parked_owner = -1;
}

// What a dedicated server prints of a finished match, a line a player.
TEST_F(BotWorld, AFinishedMatchReadsAsAHeadlineAndALineAPlayer)
{
    struct Case { int end; const char *headline; } cases[] = {
        {RESULT_WON, "Match 3: Bot 1 wins after 12.5 game minutes."},
        {RESULT_ON_POINTS, "Match 3: Bot 1 wins on points after 12.5 game minutes."},
        {RESULT_DRAW, "Match 3: a draw after 12.5 game minutes."},
    };
    char line[128];
    for (const Case &c : cases) {
        match_headline(line, sizeof line, 3, c.end, "Bot 1", 750000);
        EXPECT_STREQ(line, c.headline);
    }
    start_match(true);
    bot().kills = 4;
    bot().deaths = 2;
    tally_unit_bought(1);
    tally_unit_bought(1);
    tally_unit_lost(1);
    player_result_line(line, sizeof line, 1);
    EXPECT_STREQ(line, "  Bot 1: 4 kills, 2 deaths, 2 bought, 1 lost, 0 bases");
}

// A craft's sounds leave the simulation as events for the player to hear:
// the local pilot's cannon is heard, a computer pilot's fires as loud a
// shot but is not the player's to hear.
TEST_F(BotWorld, OnlyTheLocalPilotsCannonSoundsForThePlayer)
{
    tick_count = 100;
    for (Pilot *p : {&local_pilot, &pilots[entry]}) {
        SCOPED_TRACE(p->local ? "local pilot" : "computer pilot");
        clear_outbox();
        clear_projectiles();
        p->weapon_last[0] = 0;
        fire_weapons(*p);
        EXPECT_EQ(projectile_count, 2);
        int heard = 0;
        for (const Event &e : outbox())
            heard += e.kind == EV_SOUND && e.sound == OBJ_SND_CANNON && !e.placed && e.amount == 100;
        EXPECT_EQ(heard, p->local ? 1 : 0);
    }
}

// The editing keys' commands are the input record's like the others: given
// to a pilot, they act on that pilot's craft and record alone.
TEST_F(BotWorld, EditingCommandsActOnThePilotGivenTheRecord)
{
    ship_count = 3;
    bot().funds = 0;
    player.funds = 0;
    CraftInput in = no_input();
    in.next_picture = in.cheat = in.mark_cell = in.overlay = true;
    pilot_commands(pilots[entry], in);
    EXPECT_EQ(bot().sprite, 1);
    EXPECT_EQ(bot().funds, 100);
    EXPECT_TRUE(pilots[entry].invulnerable);
    EXPECT_TRUE(pilots[entry].overlay);
    EXPECT_EQ(pilots[entry].mark_x, bot().tile_x);
    EXPECT_EQ(pilots[entry].mark_y, bot().tile_y);
    EXPECT_EQ(player.sprite, 0);
    EXPECT_EQ(player.funds, 0);
    EXPECT_FALSE(local_pilot.invulnerable);
    EXPECT_FALSE(local_pilot.overlay);
    EXPECT_EQ(local_pilot.mark_x, 10);
    EXPECT_EQ(local_pilot.mark_y, 10);
}

// The muzzle of a ring burst sits higher on a screen over 240 lines: each
// pilot's record says how high its host's screen is (a dedicated server's
// pilots aim as from 480 lines), so the local pilot and a computer pilot
// each fire by their own.
TEST_F(BotWorld, EachPilotsMuzzleFollowsTheScreenItsRecordNames)
{
    struct Case { int local_h, bot_h; } cases[] = {{480, 200}, {200, 240}, {241, 480}, {DEDICATED_SCREEN_H, 0}};
    player.tile_x = 30;
    player.tile_y = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "local " << c.local_h << ", computer " << c.bot_h);
        local_pilot.screen_h = c.local_h;
        pilots[entry].screen_h = c.bot_h;
        for (Pilot *p : {&local_pilot, &pilots[entry]}) {
            clear_projectiles();
            p->craft->speed = 0;
            pilot_burst(*p);
            const Projectile &first = projectiles[0];     // the one fired at angle 0
            int dx = (first.tile_x - p->craft->tile_x) * 32 + first.pix_x - p->craft->pix_x;
            int dy = (first.tile_y - p->craft->tile_y) * 32 + first.pix_y - p->craft->pix_y;
            bool high = p->screen_h > 240;
            EXPECT_EQ(dx, high ? 29 : 31) << (p->local ? "local" : "computer");
            EXPECT_EQ(dy, high ? -8 : 2) << (p->local ? "local" : "computer");
        }
    }
}

// Steering toward points as far off as a map 4096 cells a side allows: the
// speed it wants grows with the distance up to the craft's limit, so a craft
// facing its point speeds up and never brakes however far that point is (a
// 24th of 32,768 pixels or more, in 16.16, is past 32 bits), and one at the
// limit holds it; a fight keeps to a third of the limit's pace, and a point
// close by is neared slowly.
TEST(BotSteering, FarPointsOnTheLargestMapAreFlownToAtFullSpeed)
{
    const int32_t one = 65536;
    struct Case { int from_x, from_y, to_x, to_y, goal; int32_t speed; bool forward, back; } cases[] = {
        {10, 10, 20, 10, GOAL_OUT, 0, true, false},
        {0, 5, 1100, 5, GOAL_OUT, 0, true, false},              // 35,200 pixels
        {0, 5, 1100, 5, GOAL_OUT, 5 * one, false, false},       // at the limit it holds
        {3, 5, 2050, 5, GOAL_DELIVER, 2 * one, true, false},    // 65,504 pixels
        {0, 5, 4095, 5, GOAL_HOME, 0, true, false},
        {4095, 4095, 0, 0, GOAL_OUT, one, true, false},         // corner to corner: 262,080 pixels
        {0, 4095, 4095, 0, GOAL_DELIVER, 4 * one, true, false},
        {0, 0, 4095, 4095, GOAL_FIGHT, 5 * one, false, true},   // a fight's pace, however far
        {0, 0, 4095, 4095, GOAL_FIGHT, 2 * one, true, false},
        {100, 100, 102, 100, GOAL_OUT, 5 * one, false, true},   // 64 pixels off: slowly
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from_x << "," << c.from_y << " -> " << c.to_x << "," << c.to_y
                                        << " goal " << c.goal << " speed " << c.speed);
        Player me{};
        me.tile_x = c.from_x;
        me.tile_y = c.from_y;
        me.health = 100;
        me.max_speed = 5 * one;
        me.speed = c.speed;
        direction_to(c.from_x, c.from_y, 0, 0, c.to_x, c.to_y, 0, 0, me.dir);
        Pilot p{};
        p.craft = &me;
        BotMind m{};
        m.goal = c.goal;
        m.aim_x = c.to_x * 32;
        m.aim_y = c.to_y * 32;
        CraftInput in{};
        bot_steer(p, m, in);
        EXPECT_FALSE(in.left || in.right);
        EXPECT_EQ(in.forward, c.forward);
        EXPECT_EQ(in.back, c.back);
    }
}
