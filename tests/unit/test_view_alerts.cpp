// test_view_alerts.cpp -- the player warned of an attack on the home base
// (once an attack) and of a tank running low, and the Mini-Map's flashing mark.
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/platform.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/match.h"
#include "view/alerts.h"
#include <string>

class Alerts : public GameTest {
protected:
    MainBase home{};
    void SetUp() override
    {
        GameTest::SetUp();
        home.health = 10000;
        home.owner = player.id;
        player.home_base = &home;
        player.fuel = 10000;
        player.health = 100;
        match_started = 1;  // a game of its own: the watches start afresh
        watch_alerts();
    }
    void TearDown() override { player.home_base = nullptr; }

    // one pass of ms; what it printed
    std::string pass(uint32_t ms)
    {
        game_time += ms;
        testing::internal::CaptureStdout();
        watch_alerts();
        return testing::internal::GetCapturedStdout();
    }
};

// One attack is one warning, with a sound, however many blows it takes; a
// blow after 30 seconds of quiet is a new attack. The mark flashes while the
// attack lasts.
TEST_F(Alerts, AnAttackOnTheHomeBaseIsToldOnce)
{
    EXPECT_FALSE(home_base_alarm());
    EXPECT_EQ(times_said(pass(100), "under attack"), 0) << "no blow yet";
    struct { uint32_t after_ms; int damage; bool told; bool flashing; } blows[] = {
        {1000, 40, true, true},      // the first blow
        {500, 40, false, true},      // the same attack
        {20000, 40, false, true},    // still: 20 s of quiet are not 30
        {29000, 0, false, true},     // no blow, the mark still flashes
        {1500, 0, false, false},     // 30 s after the last blow the attack is over
        {100, 40, true, true},       // a new attack
    };
    for (auto &b : blows) {
        int plays = test_seam.samples_played;
        home.health -= b.damage;
        std::string out = pass(b.after_ms);
        EXPECT_EQ(times_said(out, "Your base is under attack!"), b.told ? 1 : 0) << b.after_ms;
        EXPECT_EQ(test_seam.samples_played - plays, b.told ? 1 : 0) << "a sound with the warning";
        EXPECT_EQ(home_base_alarm(), b.flashing) << b.after_ms;
    }
}

// A repair is no blow, and a new game starts the watch afresh.
TEST_F(Alerts, ARepairOrANewGameIsNoAttack)
{
    home.health += 500;
    EXPECT_EQ(times_said(pass(100), "under attack"), 0);
    home.health -= 40;
    EXPECT_EQ(times_said(pass(100), "under attack"), 1);
    match_started = 99;                 // a new game
    home.health = 10000;
    EXPECT_EQ(times_said(pass(100), "under attack"), 0);
    EXPECT_FALSE(home_base_alarm()) << "the last game's attack is over";
}

// "Fuel low." once as the tank falls below a fifth, again only after it was
// filled above it.
TEST_F(Alerts, FuelLowIsToldAsTheTankFallsBelowAFifth)
{
    struct { int fuel; int told; } steps[] = {
        {2500, 0}, {2000, 0}, {1999, 1}, {1500, 0}, {200, 0}, {9000, 0}, {1900, 1},
    };
    for (auto &s : steps) {
        player.fuel = s.fuel;
        EXPECT_EQ(times_said(pass(100), "Fuel low."), s.told) << s.fuel;
    }
}
