// test_bots.cpp -- computer players: their entries, their decisions on small
// fixed worlds, and short games they play by the craft's own rules.
#include "test_units_world.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/botmind.h"
#include "sim/bots.h"
#include "sim/input.h"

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
            advance_clocks(20);
            if (game_time / 55 != (game_time - 20) / 55)
                tick_count++;   // the 18.2 Hz ticks the weapons reload by
            player_tick(no_input());
            bots_tick();
            units_step();
            production_tick();
            projectiles_step();
            check_dead_bases();
        }
    }
};

static CraftInput decided;
static int decided_goal;
static void think_now(int)
{
    BotMind *m = bot_mind(0);
    decided = bot_think(*m, bot_skill);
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
    struct Case { int skill, funds, type; } cases[] = {
        {2, 200, -1}, {2, 300, UNIT_TRUCK}, {2, 900, UNIT_TANK}, {3, 500, -1}, {3, 800, UNIT_TANK},
        {1, 900, UNIT_TRUCK},
    };
    for (const Case &c : cases) {
        bot_skill = c.skill;
        bot().funds = c.funds;
        decide(entry);
        EXPECT_EQ(decided.buy, c.type) << "skill " << c.skill << " funds " << c.funds;
    }
}

TEST_F(BotWorld, ItAimsAtTheNearestBaseOfAnotherOwner)
{
    MainBase *near = place_mainbase(20, 24, 2);
    const MainBase *picked = nullptr;
    static const MainBase **out;
    out = &picked;
    run_bot_seat(entry, [](int) { *out = target_base(); });
    EXPECT_EQ(picked, near);
    near->health = 0;   // a destroyed one is no target
    run_bot_seat(entry, [](int) { *out = target_base(); });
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

TEST_F(BotWorld, ItBuysCarriesAndSendsAUnitAtTheEnemyBase)
{
    bot().funds = 800;
    bool carried = false, sent = false;
    for (int s = 0; s < 120 && !sent; s++) {
        play(1000);
        carried = carried || bot().carried;
        for (Unit *u = units; u; u = u->next)
            sent = sent || (u->owner == 1 && u->carrier == 255);
    }
    EXPECT_TRUE(carried);
    EXPECT_TRUE(sent);
    EXPECT_EQ(pending_type, -1);    // the purchase was its, not the player's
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
    int slot = fire_projectile(6.0f, KIND_SHOT, 0, nullptr, nullptr, 6, 3, 11, 10, 192);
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

TEST_F(BotWorld, APlayerWithoutABaseIsOutWhenItsCraftDiesAndTheLastOneWins)
{
    snprintf(player.name, sizeof player.name, "Ann");
    MainBase *second = place_mainbase(30, 4, 2);
    ASSERT_EQ(add_bots(1, 2), 1);
    place_mainbase(12, 30, 5);    // nobody's: neutral, it does not count
    start_match(true);
    theirs->health = 0;
    check_dead_bases();
    match_tick();
    EXPECT_FALSE(tallies[1].out) << "its craft still flies";
    bot().health = 0;
    match_tick();
    EXPECT_TRUE(tallies[1].out);
    EXPECT_FALSE(match_over) << "Bot 2 still has its base";
    second->health = 0;
    check_dead_bases();
    match_tick();
    EXPECT_TRUE(match_over);
    EXPECT_STREQ(match_winner, "Ann");
    EXPECT_FALSE(tallies[0].out);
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
    run_bot_seat(entry, [](int) { order_unit(UNIT_TRUCK); });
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

// A turn swaps the records, so the shots homing at either craft are swapped
// with them; a shot the computer player fires in its turn at the local craft
// (parked in the entry meanwhile) chases the local craft afterwards.
static int turn_shot;
static void fire_at_entry(int entry)
{
    turn_shot = fire_projectile(2.0f, KIND_MISSILE, player.id, &peer_table[entry], nullptr, 10, 10, 0, 0, 0);
}

TEST_F(BotWorld, ShotsHomingAtEitherCraftKeepTheirTargetsThroughTurns)
{
    clear_projectiles();
    int at_local = fire_projectile(2.0f, KIND_MISSILE, 1, &player, nullptr, 10, 10, 0, 0, 0);
    int at_bot = fire_projectile(2.0f, KIND_MISSILE, 0, &bot(), nullptr, 10, 10, 0, 0, 0);
    ASSERT_GE(at_local, 0);
    ASSERT_GE(at_bot, 0);
    for (int pass = 0; pass < 2; pass++) {     // a pass that fires, then one that does not
        turn_shot = -1;
        run_bot_seat(entry, pass == 0 ? fire_at_entry : [](int) {});
        EXPECT_EQ(projectiles[at_local].target_craft, &player) << pass;
        EXPECT_EQ(projectiles[at_bot].target_craft, &bot()) << pass;
    }
    run_bot_seat(entry, fire_at_entry);
    ASSERT_GE(turn_shot, 0);
    EXPECT_EQ(projectiles[turn_shot].target_craft, &player);
    bots_tick();
    EXPECT_EQ(projectiles[turn_shot].target_craft, &player);
    EXPECT_EQ(projectiles[at_bot].target_craft, &bot());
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
