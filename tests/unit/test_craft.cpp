// test_craft.cpp -- the player's craft: its wire image, steering, fuel, the
// map edges, the look-ahead, death, the trip home and respawn.
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "net/packets.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/input.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/grid.h"
#include <cstring>
#include <string>

// Tests the craft through its wire image, its geometry helpers and player_tick, the function that
// flies, refuels, kills and respawns it. Each kind of work has its own clock, which a test sets
// just past one period to get an exact number of steps. CraftTest gives a 20 x 20 map with the
// craft at rest, DeathTest places it away from its home base, and CraftDrawTest adds a page and a
// ship picture. Speeds are 16.16 fixed point, so ONE is one pixel per step.
static const int32_t ONE = 65536;

// A quiet 20 x 20 world with the craft at rest in the middle of it.
class CraftTest : public GameTest {
protected:
    // The base stays unlinked until a test sets player.home_base. Its home cell is two cells
    // further on both axes, (7, 7).
    MainBase home{};
    CraftInput pilot = no_input();      // what the pilot holds for the next tick
    // player_reset runs before the cell is set because it writes spawn values over most of the
    // record, among them pixel (11, 15) and direction 192. heading is set to dir last, so the
    // drawn or flown direction starts without lag.
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_EQ(resize_map_grids(20, 20), 0);
        settings.screen_w = 640;
        settings.screen_h = 480;
        home.tile_x = 5;
        home.tile_y = 5;
        home.health = BASE_HEALTH;
        home.owner = 0;
        player_reset();
        player.tile_x = 10;
        player.tile_y = 10;
        local_pilot.heading = player.dir;
    }
    void TearDown() override
    {
        // Tests point carried at units on their own stack and home_base at this fixture's member,
        // so both pointers are dropped here.
        player.carried = nullptr;
        player.home_base = nullptr;
        free_map_grids();
    }
    // one 20 ms movement step and nothing else
    void one_step()
    {
        // A step needs more than 20 ms on the clock, and 21 gives exactly one, leaving 1. The
        // speed and turn clocks are untouched: without setting them a step moves the craft but
        // neither accelerates nor turns it.
        craft_clock = 21;
        player_tick(pilot);
    }
    int abs_x() const { return player.tile_x * 32 + player.pix_x; }
    int abs_y() const { return player.tile_y * 32 + player.pix_y; }
};

// ---------------------------------------------------------------- wire image

static uint32_t le32(const uint8_t *b, int at)
{
    // The top byte is converted before its shift because a byte promotes to int, and 0xde shifted
    // by 24 would not fit a signed int. Reading byte by byte makes the check independent of the
    // machine's byte order.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
static uint16_t le16(const uint8_t *b, int at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The values are chosen to expose mistakes: neighbouring fields differ, 0x01020304 shows the byte
// order, negative numbers show lost signs, and dir 300 shows that the image keeps the angle as it
// is without wrapping.
static Player sample_player()
{
    Player p{};
    p.input_bits = 0x15;
    p.speed = -3 * ONE;
    p.max_speed = 5 * ONE + 7;
    p.sprite = 9;
    p.tile_x = 0x01020304;
    p.tile_y = -2;
    p.pix_x = 17;
    p.pix_y = 31;
    p.fpix_x = 17.5f;
    p.fpix_y = 31.25f;
    p.health = 77;
    p.fuel = 9999;
    p.income = -100;
    p.funds = 123456;
    p.dir = 300;
    p.dead = 1;
    // Made-up addresses that are never followed; they must come out of the image as zero.
    p.carried = reinterpret_cast<Unit *>(0x1234);
    p.home_base = reinterpret_cast<MainBase *>(0x5678);
    // The percent sign is part of the name, so copying through a format string would spoil it.
    snprintf(p.name, sizeof p.name, "%s", "Pilot%s");
    p.id = 200;
    p.active = 2;
    snprintf(p.address, sizeof p.address, "%s", "127.0.0.1:24785");
    p.last_heard = 0xdeadbeef;
    p.probes = 4;
    p.kills = 12;
    p.deaths = -3;
    p.lastattacker = 255;
    p.ping_sent = 0x11223344;
    p.seq_out = 1000;
    p.recv_count = 999;
    p.seq_in = -1;
    return p;
}

TEST(CraftImage, EveryFieldAtItsOffset)
{
    // Eight spare bytes behind the image and a fill of 0xAA tell an untouched byte from a written
    // zero. The gaps between fields must be written as 0, and the byte at 208 must still hold the
    // fill.
    uint8_t img[PLAYER_IMAGE_SIZE + 8];
    memset(img, 0xAA, sizeof img);
    Player p = sample_player();
    encode_player(p, img);
    for (int i : {0, 1, 2, 3, 4, 6, 7, 17, 18, 19, 54, 55, 64, 65, 66, 67, 69, 70, 71, 185, 191})
        EXPECT_EQ(img[i], 0) << "unused byte " << i;
    EXPECT_EQ(img[5], 0x15);
    EXPECT_EQ(static_cast<int32_t>(le32(img, 8)), -3 * ONE);
    EXPECT_EQ(le32(img, 12), static_cast<uint32_t>(5 * ONE + 7));
    EXPECT_EQ(img[16], 9);
    EXPECT_EQ(le32(img, 20), 0x01020304u);
    EXPECT_EQ(static_cast<int32_t>(le32(img, 24)), -2);
    EXPECT_EQ(le32(img, 28), 17u);
    EXPECT_EQ(le32(img, 32), 31u);
    float f;
    // The bits are read as an integer and copied into the float, which avoids reading memory
    // through a pointer of the wrong type. 17.5 and 31.25 are exact in binary, so plain equality
    // is enough.
    uint32_t bits = le32(img, 36);
    memcpy(&f, &bits, 4);
    EXPECT_EQ(f, 17.5f);
    bits = le32(img, 40);
    memcpy(&f, &bits, 4);
    EXPECT_EQ(f, 31.25f);
    EXPECT_EQ(le32(img, 44), 77u);
    EXPECT_EQ(le32(img, 48), 9999u);
    EXPECT_EQ(static_cast<int16_t>(le16(img, 52)), -100);
    EXPECT_EQ(le32(img, 56), 123456u);
    EXPECT_EQ(le32(img, 60), 300u);
    EXPECT_EQ(img[68], 1);
    EXPECT_EQ(le32(img, 72), 0u) << "carried pointer";
    EXPECT_EQ(le32(img, 76), 0u) << "home base pointer";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(img + 80)), "Pilot%s");
    // The seven letters fill bytes 80 to 86; the rest of the 16 byte field has to be zero, so that
    // no old memory is sent.
    for (int i = 87; i < 96; i++)
        EXPECT_EQ(img[i], 0) << "name padding " << i;
    EXPECT_EQ(img[96], 200);
    EXPECT_EQ(img[97], 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(img + 98)), "127.0.0.1:24785");
    EXPECT_EQ(img[179], 0);
    EXPECT_EQ(le32(img, 180), 0xdeadbeefu);
    EXPECT_EQ(img[184], 4);
    EXPECT_EQ(le16(img, 186), 12);
    EXPECT_EQ(static_cast<int16_t>(le16(img, 188)), -3);
    EXPECT_EQ(img[190], 255);
    EXPECT_EQ(le32(img, 192), 0x11223344u);
    EXPECT_EQ(le32(img, 196), 1000u);
    EXPECT_EQ(le32(img, 200), 999u);
    EXPECT_EQ(le32(img, 204), 0xffffffffu);
    EXPECT_EQ(img[208], 0xAA) << "nothing written past the image";
}

TEST(CraftImage, DecodesWhatItEncodesWithoutPointers)
{
    uint8_t img[PLAYER_IMAGE_SIZE];
    Player p = sample_player();
    encode_player(p, img);
    Player q;
    // The record is filled with 0x55, so a field the decoder forgets keeps a value that cannot
    // pass for the sample's.
    memset(&q, 0x55, sizeof q);
    ASSERT_EQ(decode_player(img, sizeof img, q), 0);
    EXPECT_EQ(q.input_bits, p.input_bits);
    EXPECT_EQ(q.speed, p.speed);
    EXPECT_EQ(q.max_speed, p.max_speed);
    EXPECT_EQ(q.sprite, p.sprite);
    EXPECT_EQ(q.tile_x, p.tile_x);
    EXPECT_EQ(q.tile_y, p.tile_y);
    EXPECT_EQ(q.pix_x, p.pix_x);
    EXPECT_EQ(q.pix_y, p.pix_y);
    EXPECT_EQ(q.fpix_x, p.fpix_x);
    EXPECT_EQ(q.fpix_y, p.fpix_y);
    EXPECT_EQ(q.health, p.health);
    EXPECT_EQ(q.fuel, p.fuel);
    EXPECT_EQ(q.income, p.income);
    EXPECT_EQ(q.funds, p.funds);
    EXPECT_EQ(q.dir, p.dir);
    EXPECT_EQ(q.dead, p.dead);
    EXPECT_EQ(q.carried, nullptr);
    EXPECT_EQ(q.home_base, nullptr);
    EXPECT_STREQ(q.name, p.name);
    EXPECT_EQ(q.id, p.id);
    EXPECT_EQ(q.active, p.active);
    EXPECT_STREQ(q.address, p.address);
    EXPECT_EQ(q.last_heard, p.last_heard);
    EXPECT_EQ(q.probes, p.probes);
    EXPECT_EQ(q.kills, p.kills);
    EXPECT_EQ(q.deaths, p.deaths);
    EXPECT_EQ(q.lastattacker, p.lastattacker);
    EXPECT_EQ(q.ping_sent, p.ping_sent);
    EXPECT_EQ(q.seq_out, p.seq_out);
    EXPECT_EQ(q.recv_count, p.recv_count);
    EXPECT_EQ(q.seq_in, p.seq_in);
}

// A length one byte short and a missing buffer both return 1. The check comes before any field is
// written, which the surviving health of 42 shows.
TEST(CraftImage, ShortImageIsRefusedAndLeavesTheRecord)
{
    uint8_t img[PLAYER_IMAGE_SIZE];
    encode_player(sample_player(), img);
    Player q{};
    q.health = 42;
    EXPECT_EQ(decode_player(img, PLAYER_IMAGE_SIZE - 1, q), 1);
    EXPECT_EQ(decode_player(nullptr, PLAYER_IMAGE_SIZE, q), 1);
    EXPECT_EQ(q.health, 42);
}

// The sender may fill a text field completely. Decoding gives up its last byte for the zero, so
// the 16 byte name ends at 15 characters and the 82 byte address at 81.
TEST(CraftImage, UnterminatedTextsAndBadFloatsFromOutsideAreMadeSafe)
{
    uint8_t img[PLAYER_IMAGE_SIZE];
    encode_player(sample_player(), img);
    memset(img + 80, 'N', 16);      // a name without its zero
    memset(img + 98, 'A', 82);      // an address without its zero
    // This is the bit pattern of a quiet NaN. It compares unequal even to itself and would spread
    // through any later position sum, so pix_x, 17 in the sample, takes its place.
    uint32_t nan_bits = 0x7fc00000;
    memcpy(img + 36, &nan_bits, 4);
    Player q{};
    ASSERT_EQ(decode_player(img, sizeof img, q), 0);
    EXPECT_EQ(strlen(q.name), 15u);
    EXPECT_EQ(strlen(q.address), 81u);
    EXPECT_EQ(q.fpix_x, 17.0f) << "a float that is no number falls back to the integer pixel";
}

// ---------------------------------------------------------------- geometry

TEST(CraftGeometry, FixPositionCarriesPixelsIntoCells)
{
    struct { int tx, ty, px, py, etx, ety, epx, epy; } cases[] = {
        {5, 5, 0, 31, 5, 5, 0, 31},
        {5, 5, 32, 0, 6, 5, 0, 0},
        {5, 5, -1, -1, 4, 4, 31, 31},
        {5, 5, 70, -33, 7, 3, 6, 31},
        {0, 0, -64, 95, -2, 2, 0, 31},
    };
    for (auto &c : cases) {
        int32_t tx = c.tx, ty = c.ty, px = c.px, py = c.py;
        fix_position(tx, ty, px, py);
        EXPECT_EQ(tx, c.etx) << c.px << "," << c.py;
        EXPECT_EQ(ty, c.ety) << c.px << "," << c.py;
        EXPECT_EQ(px, c.epx) << c.px << "," << c.py;
        EXPECT_EQ(py, c.epy) << c.px << "," << c.py;
    }
}

// The step is made first and the nearness to the target is tested on the result before it wraps.
// From 5 toward 0 by 4 the result 1 is close enough and snaps; from 254 toward 2 by 8 the result
// is 262, far from 2 as a number, so it wraps to 6 and snaps only on the next call.
TEST(CraftGeometry, TurnTowardTakesTheShorterWayAndSnaps)
{
    struct { int angle, target, step, expect; } cases[] = {
        {0, 64, 8, 8},          // upward is shorter
        {64, 0, 8, 56},         // downward is shorter
        {0, 128, 8, 248},       // exactly opposite: always downward
        {200, 72, 8, 192},      // opposite again, from elsewhere
        {0, 200, 8, 248},       // down across 0
        {250, 10, 8, 2},        // up across 255
        {10, 12, 8, 12},        // within one step: snap
        {5, 0, 4, 0},           // snap from above
        {5, 0, 2, 3},           // not yet within the step
        {254, 2, 8, 6},         // across the wrap: no snap this call (262 is not near 2)...
        {6, 2, 8, 2},           // ...the next call comes back down and snaps
        {3, 252, 8, 251},       // downward across the wrap: -5 is not near 252...
        {251, 252, 8, 252},     // ...and the next call snaps
        {100, 100, 8, 100},     // already there
        {300, 60, 4, 48},       // an unwrapped angle turns by its low byte
        {-20, 0, 4, 240},       // a negative angle ends in 0..255
    };
    for (auto &c : cases) {
        int a = c.angle;
        turn_toward(a, c.target, c.step);
        EXPECT_EQ(a, c.expect) << c.angle << " -> " << c.target << " by " << c.step;
    }
}

// Half a pixel goes up and the value just below it goes down. 2.5 becomes 3, and a whole negative
// number stays as it is.
TEST(CraftGeometry, RoundFixIsHalfUp)
{
    EXPECT_EQ(round_fix(ONE / 2), 1);
    EXPECT_EQ(round_fix(ONE / 2 - 1), 0);
    EXPECT_EQ(round_fix(5 * ONE / 2), 3);
    EXPECT_EQ(round_fix(-ONE), -1);
}

// ---------------------------------------------------------------- flying

TEST_F(CraftTest, FuelBurnsAQuarterPixelPerPixelAndNoneBackwards)
{
    struct { int32_t speed; int burned; } cases[] = {
        {5 * ONE, 1}, {10 * ONE, 3}, {2 * ONE, 1}, {ONE, 0}, {-2 * ONE, 0},
    };
    for (auto &c : cases) {
        player.fuel = 5000;
        // The usual limit of 5 would cut the case with speed 10.
        player.max_speed = 10 * ONE;
        player.speed = c.speed;
        one_step();
        EXPECT_EQ(player.fuel, 5000 - c.burned) << "speed " << c.speed / 65536.0;
        EXPECT_EQ(player.health, 100);
    }
}

TEST_F(CraftTest, NoFuelKillsAtTheNextStep)
{
    player.fuel = 0;
    // The death is stamped with tick_count, which later times the explosions and the report.
    tick_count = 500;
    one_step();
    EXPECT_EQ(player.health, 0);
    EXPECT_EQ(local_pilot.death_tick, 500u);
}

TEST_F(CraftTest, FuelNeverGoesBelowZero)
{
    // A step at speed 10 burns 3, more than the tank holds, so the result is held at 0 and not -2.
    player.fuel = 1;
    player.max_speed = 10 * ONE;
    player.speed = 10 * ONE;
    one_step();
    EXPECT_EQ(player.fuel, 0);
}

// Each round gives one speed change and one movement step. 50 rounds are plenty to reach
// max_speed, so the speed is exact at the end, while the distance is only bounded from below. y
// must not change at all, because direction 0 has no southward part.
TEST_F(CraftTest, RotatingUpArrowFliesForwardAlongDir)
{
    player.dir = 0;     // east
    local_pilot.heading = 0;
    pilot.forward = true;
    int x0 = abs_x(), y0 = abs_y();
    for (int i = 0; i < 50; i++) {
        speed_clock = 41;
        one_step();
    }
    EXPECT_GT(abs_x(), x0 + 100);
    EXPECT_EQ(abs_y(), y0);
    EXPECT_EQ(player.speed, 5 * ONE) << "held at max_speed";
    EXPECT_EQ(player.input_bits & INPUT_FORWARD, INPUT_FORWARD);
    // The input bits are rebuilt in each step, so releasing the key clears the bit at the next
    // one.
    pilot.forward = false;
    one_step();
    EXPECT_EQ(player.input_bits & INPUT_FORWARD, 0);
}

// One period of 40 ms is worth 0.65 forward, -1.0 backward, and 22938, about 0.35, back toward 0
// when no key is held. The clock is set again before each step because the step uses up its 40 ms.
TEST_F(CraftTest, RotatingSpeedControl)
{
    player.speed = 0;
    pilot.forward = true;
    speed_clock = 41;
    one_step();
    EXPECT_EQ(player.speed, ONE / 2 + 9830);
    pilot.forward = false;
    pilot.back = true;
    player.speed = 0;
    speed_clock = 41;
    one_step();
    EXPECT_EQ(player.speed, -ONE);
    pilot.back = false;
    speed_clock = 41;
    one_step();
    EXPECT_EQ(player.speed, -ONE + 22938);
    // 10000 is less than the 22938 taken off per period, so subtracting blindly would reverse the
    // craft.
    player.speed = 10000;
    speed_clock = 41;
    one_step();
    EXPECT_EQ(player.speed, 0) << "drops to 0, not below";
}

TEST_F(CraftTest, RotatingTurnsAndAfterburnerDoublesTheLimit)
{
    player.dir = 100;
    pilot.left = true;
    // 61 ms hold three turns of 4, from 100 down to 88, and leave 1 ms.
    turn_clock = 61;        // three 20 ms turns
    one_step();
    EXPECT_EQ(player.dir, 88);
    EXPECT_EQ(turn_clock, 1u);
    EXPECT_EQ(player.input_bits & INPUT_LEFT, INPUT_LEFT);
    pilot.left = false;
    pilot.right = true;
    turn_clock = 21;
    one_step();
    EXPECT_EQ(player.dir, 92);
    pilot.right = false;
    pilot.afterburner = true;
    // speed_clock is not set here, so the speed changes only through the limit: 9 is within twice
    // 5 while the afterburner burns and is cut to 5 in the first step without it.
    player.speed = 9 * ONE;
    one_step();
    EXPECT_EQ(player.speed, 9 * ONE);
    EXPECT_EQ(local_pilot.afterburner, 1);
    EXPECT_EQ(player.input_bits & INPUT_AFTERBURNER, INPUT_AFTERBURNER);
    pilot.afterburner = false;
    one_step();
    EXPECT_EQ(player.speed, 5 * ONE);
    EXPECT_EQ(local_pilot.afterburner, 0);
}

// With a load a turn takes 50 ms and is worth 8 instead of 4. The clock must exceed 50 for a turn,
// so 100 gives a single turn and the remaining 50 wait. The speed limit drops from 5 to 2.5 in the
// same step.
TEST_F(CraftTest, CarryingHalvesSpeedAndSlowsTurningWhenRotating)
{
    Unit u{};
    u.type = UNIT_TANK;
    player.carried = &u;
    player.speed = 5 * ONE;
    player.dir = 100;
    pilot.right = true;
    turn_clock = 100;       // one 50 ms turn, 50 left over
    one_step();
    EXPECT_EQ(player.speed, 5 * ONE / 2);
    EXPECT_EQ(player.dir, 108);
    EXPECT_EQ(turn_clock, 50u);
}

TEST_F(CraftTest, ClassicBrakesByOnePer40msAndNeverBackwards)
{
    settings.classic_controls = true;
    player.speed = 3 * ONE;
    // 81 ms are two periods: the speed falls from 3 to 1, and the second time it stops at 0
    // instead of reaching -1.
    speed_clock = 81;
    one_step();
    EXPECT_EQ(player.speed, ONE);
    speed_clock = 81;
    one_step();
    EXPECT_EQ(player.speed, 0);
}

// In classic mode the keys name a direction on the map. A step steers by the steer flags left by
// the step before and then samples the keys anew, so a key takes effect one step late; that is why
// each change of keys is followed by a step before the clocks are set.
TEST_F(CraftTest, ClassicAcceleratesOnlyWhenFacingTheKeys)
{
    settings.classic_controls = true;
    player.dir = 192;
    local_pilot.heading = 192;
    pilot.forward = true;
    one_step();                 // samples the keys
    EXPECT_EQ(local_pilot.steer_up, 1);
    speed_clock = 41;
    one_step();
    EXPECT_EQ(player.speed, ONE) << "a standing craft jumps to 1.0";
    speed_clock = 41;
    one_step();
    EXPECT_EQ(player.speed, ONE + ONE / 4);
    // turning keeps the speed
    pilot.forward = false;
    pilot.right = true;
    one_step();
    speed_clock = 41;
    // 31 ms give one classic turn of 30 ms. While the craft is still turning toward the held key
    // it neither gains speed nor brakes, although the speed clock runs.
    turn_clock = 31;
    one_step();
    EXPECT_EQ(player.dir, 200) << "turned 8 toward east (0) the short way";
    EXPECT_EQ(player.speed, ONE + ONE / 4);
    EXPECT_EQ(local_pilot.heading, 194) << "the local_pilot.heading lags by 2 a step";
}

// Two keys at right angles give the direction between them. Of opposite keys up beats down and
// right beats left, so all four held together mean up and right, 224.
TEST_F(CraftTest, ClassicDiagonalsAndOpposites)
{
    settings.classic_controls = true;
    struct { int up, down, left, right, target; } cases[] = {
        {1, 0, 0, 1, 224}, {1, 0, 1, 0, 160}, {0, 1, 1, 0, 96}, {0, 1, 0, 1, 32},
        {0, 0, 0, 1, 0}, {1, 0, 0, 0, 192}, {0, 0, 1, 0, 128}, {0, 1, 0, 0, 64},
        {1, 1, 0, 0, 192}, {0, 0, 1, 1, 0}, {1, 1, 1, 1, 224},
    };
    for (auto &c : cases) {
        player.dir = 100;
        // The flags are set directly because the step uses them before it samples the pilot, who
        // holds nothing here.
        local_pilot.steer_up = c.up; local_pilot.steer_down = c.down; local_pilot.steer_left = c.left; local_pilot.steer_right = c.right;
        // 1240 ms hold 41 turns of 8. The longest way is half a circle, 128, or 16 turns, so each
        // case arrives at its target.
        turn_clock = 31 * 40;   // plenty of turns
        one_step();
        EXPECT_EQ(player.dir, c.target) << c.up << c.down << c.left << c.right;
    }
}

TEST_F(CraftTest, ClassicCarryingLimitsTo60PercentAndTurnsEvery50ms)
{
    settings.classic_controls = true;
    Unit u{};
    player.carried = &u;
    player.speed = 5 * ONE;
    local_pilot.steer_right = 1;
    player.dir = 0;
    one_step();
    // 39322 is 0.6 in 16.16, so the limit of 5 becomes about 3. The fixed-point product is
    // repeated here to match the rounding exactly.
    EXPECT_EQ(player.speed, fixmul(5 * ONE, 39322));
    player.dir = 100;
    // The step above replaced the flag with the pilot's released keys, so it has to be set again.
    local_pilot.steer_right = 1;
    turn_clock = 99;        // only one 50 ms turn
    one_step();
    EXPECT_EQ(player.dir, 92);
    EXPECT_EQ(turn_clock, 49u);
}

// On this 640 pixel map the craft may stand from x 71 to 552 and from y 42 to 553. Those limits
// are cell 2 pixel 7, cell 17 pixel 8, cell 1 pixel 10 and cell 17 pixel 9, which is what the
// corrected cases show.
TEST_F(CraftTest, TheFourMapEdges)
{
    struct { int tx, ty, px, py, etx, ety, epx, epy; } cases[] = {
        {1, 10, 30, 5, 2, 10, 7, 5},        // x 62 < 71
        {2, 10, 7, 5, 2, 10, 7, 5},         // x 71 stays
        {10, 1, 5, 9, 10, 1, 5, 10},        // y 41 < 42
        {17, 10, 9, 5, 17, 10, 8, 5},       // x 553 > 552
        {17, 10, 8, 5, 17, 10, 8, 5},       // x 552 stays
        {10, 17, 5, 10, 10, 17, 5, 9},      // y 554 > 553
        {0, 0, 0, 0, 2, 1, 7, 10},          // the corner
    };
    for (auto &c : cases) {
        player.tile_x = c.tx; player.tile_y = c.ty;
        player.pix_x = c.px; player.pix_y = c.py;
        // The float position is the one the integers are made from, so both are set; otherwise the
        // old float would return in the tick.
        player.fpix_x = c.px; player.fpix_y = c.py;
        // No movement step is due, and the limits still apply, because player_tick checks them on
        // each call.
        craft_clock = 0;
        player_tick(pilot);
        EXPECT_EQ(player.tile_x, c.etx) << c.tx << "," << c.ty;
        EXPECT_EQ(player.tile_y, c.ety) << c.tx << "," << c.ty;
        EXPECT_EQ(player.pix_x, c.epx) << c.tx << "," << c.ty;
        EXPECT_EQ(player.pix_y, c.epy) << c.tx << "," << c.ty;
        EXPECT_EQ(player.fpix_x, static_cast<float>(c.epx));
        EXPECT_EQ(player.fpix_y, static_cast<float>(c.epy));
    }
}

// The tick splits the float into a cell and a pixel: 70.25 is two cells and 6, and -1.5 is one
// cell back at 30.5, cut to 30. The bound is 31 and not 32, so 31.5 moves on to the next cell,
// where its -0.5 is cut to 0.
TEST_F(CraftTest, FloatPositionCarriesIntoTheNextCell)
{
    struct { float fx, fy; int tx, ty, px, py; } cases[] = {
        {33.0f, 5.0f, 11, 10, 1, 5},
        {-1.5f, 70.25f, 9, 12, 30, 6},
        {31.0f, 0.0f, 10, 10, 31, 0},
        {31.5f, 12.0f, 11, 10, 0, 12},    // past 31 counts as the next cell
    };
    for (auto &c : cases) {
        player.tile_x = 10; player.tile_y = 10;
        player.fpix_x = c.fx; player.fpix_y = c.fy;
        craft_clock = 0;
        player_tick(pilot);
        EXPECT_EQ(player.tile_x, c.tx) << c.fx;
        EXPECT_EQ(player.tile_y, c.ty) << c.fy;
        EXPECT_EQ(player.pix_x, c.px) << c.fx;
        EXPECT_EQ(player.pix_y, c.py) << c.fy;
    }
}

// ---------------------------------------------------------------- look-ahead

TEST_F(CraftTest, LookAheadFollowsTheFlightAndDecays)
{
    settings.window_sliding = true;
    // flying straight north: the view slides ahead, the sideways slide re-centres
    player.dir = 192;
    local_pilot.heading = 192;
    player.speed = 4 * ONE;
    local_pilot.slide_x = 10;
    local_pilot.slide_y = 0;
    one_step();
    EXPECT_EQ(local_pilot.slide_y, 4);
    EXPECT_EQ(local_pilot.slide_x, 6);
    // standing still keeps both
    player.speed = 0;
    one_step();
    EXPECT_EQ(local_pilot.slide_x, 6);
    EXPECT_EQ(local_pilot.slide_y, 4);
    // a dead craft re-centres both, never past 0
    player.health = 0;
    one_step();
    EXPECT_EQ(local_pilot.slide_x, 2);
    EXPECT_EQ(local_pilot.slide_y, 0);
    one_step();
    EXPECT_EQ(local_pilot.slide_x, 0);
}

TEST_F(CraftTest, LookAheadIsClampedAndSlowerOnSmallScreens)
{
    settings.window_sliding = true;
    player.dir = 128;       // west
    local_pilot.heading = 128;
    player.speed = 5 * ONE;
    // Two below the limit of 640 / 4 = 160, so a step would overshoot without the clamp.
    local_pilot.slide_x = 158;
    local_pilot.slide_y = 7;
    one_step();
    EXPECT_EQ(local_pilot.slide_x, 160) << "a quarter of the width";
    EXPECT_EQ(local_pilot.slide_y, 3);
    // The limit follows the current width, so a slide of 160 is cut to 80 at once, while the
    // sideways slide now shrinks by 2, from 3 to 1.
    settings.screen_w = 320;
    settings.screen_h = 240;
    one_step();
    EXPECT_EQ(local_pilot.slide_x, 80);
    EXPECT_EQ(local_pilot.slide_y, 1) << "2 a step below 640 pixels";
}

// Flying at full speed leaves the slide at 0 unless window_sliding is set. The second check makes
// sure the craft really moved west of its starting pixel 11.
TEST_F(CraftTest, NoLookAheadWithoutSliding)
{
    player.dir = 128;
    local_pilot.heading = 128;
    player.speed = 5 * ONE;
    one_step();
    EXPECT_EQ(local_pilot.slide_x, 0);
    EXPECT_LT(abs_x(), 10 * 32 + 11);
}

// ---------------------------------------------------------------- income, repair, burst

TEST_F(CraftTest, IncomeEveryFiveSecondsInEveryState)
{
    player.funds = 0;
    game_time = 100;
    player_tick(pilot);
    EXPECT_EQ(local_pilot.last_income_time, 100u);
    game_time = 5100;
    player_tick(pilot);
    EXPECT_EQ(player.funds, 0);
    game_time = 5101;
    player_stand();     // its pilot reads the help text
    EXPECT_EQ(player.funds, 100);
    EXPECT_EQ(local_pilot.last_income_time, 5101u);
}

// player_stand has to use up the clocks without moving. If the 30000 ms stayed, the next tick
// would fly 1500 steps at once. At most 20 ms may remain, and 21 more give one or two steps, so up
// to 10 pixels at speed 5.
TEST_F(CraftTest, AStandingCraftFliesNoCatchUpAfterwards)
{
    player.speed = 5 * ONE;
    player.dir = local_pilot.heading = 0;
    craft_clock = 30000;        // half a minute of reading the help text
    speed_clock = 30000;
    int x0 = abs_x();
    player_stand();
    EXPECT_EQ(abs_x(), x0);
    EXPECT_LE(craft_clock, 20u);
    EXPECT_LE(speed_clock, 40u);
    craft_clock += 21;
    player_tick(pilot);
    EXPECT_LE(abs_x(), x0 + 10) << "one or two steps, not fifteen hundred";
    EXPECT_GT(abs_x(), x0);
}

// Each full 100 ms on the home cell gives 1 health and 100 fuel, so 301 ms give 3 and 300 and
// leave 1 ms. Both stop at their maximum: 9950 rises by 50 and not by 100.
TEST_F(CraftTest, RepairAndRefuelOnlyOnTheHomeCell)
{
    player.home_base = &home;
    player.health = 50;
    player.fuel = 5000;
    repair_clock = 301;
    player_tick(pilot);
    EXPECT_EQ(player.health, 50) << "not on the home cell";
    player.tile_x = 7;
    player.tile_y = 7;
    repair_clock = 301;
    player_tick(pilot);
    EXPECT_EQ(player.health, 53);
    EXPECT_EQ(player.fuel, 5300);
    EXPECT_EQ(repair_clock, 1u);
    player.health = 100;
    player.fuel = 9950;
    repair_clock = 101;
    player_tick(pilot);
    EXPECT_EQ(player.health, 100);
    EXPECT_EQ(player.fuel, 10000);
}

// A burst needs more than 1000 ms since last_nuke_time, which it then sets to the current time.
TEST_F(CraftTest, BurstOncePerSecondWithAltWhenNotCarrying)
{
    pilot.burst = true;
    game_time = 5000;
    player_tick(pilot);
    EXPECT_EQ(local_pilot.last_nuke_time, 5000u);
    game_time = 6000;
    player_tick(pilot);
    EXPECT_EQ(local_pilot.last_nuke_time, 5000u) << "1000 ms is not yet more than a second";
    game_time = 6001;
    player_tick(pilot);
    EXPECT_EQ(local_pilot.last_nuke_time, 6001u);
    Unit u{};
    player.carried = &u;
    // Nearly three seconds have passed since the last burst, so only the carried unit, and below
    // only the lost health, can be what holds it back.
    game_time = 9000;
    player_tick(pilot);
    EXPECT_EQ(local_pilot.last_nuke_time, 6001u) << "no burst while carrying";
    player.carried = nullptr;
    player.health = 0;
    player_tick(pilot);
    EXPECT_EQ(local_pilot.last_nuke_time, 6001u) << "no burst from a wreck";
}

// ---------------------------------------------------------------- reset

TEST_F(CraftTest, ResetPutsTheCraftOnItsHomeCellInSpawnCondition)
{
    player.home_base = &home;
    player.funds = 700;
    player.dir = 17;
    player.speed = 3 * ONE;
    player.max_speed = ONE;
    player.sprite = 3;
    player.health = 1;
    player.fuel = 1;
    Unit u{};
    player.carried = &u;
    tick_count = 321;
    player_reset();     // a later spawn: the funds stay
    EXPECT_EQ(player.funds, 700);
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(player.tile_x, 7);
    EXPECT_EQ(player.tile_y, 7);
    EXPECT_EQ(player.pix_x, 11);
    EXPECT_EQ(player.pix_y, 15);
    EXPECT_EQ(player.fpix_x, 11.0f);
    EXPECT_EQ(player.fpix_y, 15.0f);
    EXPECT_EQ(player.dir, 192);
    EXPECT_EQ(player.speed, 0);
    EXPECT_EQ(player.max_speed, 5 * ONE);
    EXPECT_EQ(player.sprite, 0);
    EXPECT_EQ(player.health, 100);
    EXPECT_EQ(player.fuel, 10000);
    for (int i = 0; i < WEAPON_SLOTS; i++)
        EXPECT_EQ(local_pilot.weapon_last[i], 321u) << "weapon " << i << " waits its full interval";
}

TEST_F(CraftTest, FirstSpawnStartsTheIncome)
{
    // This flag marks the first spawn of a game. player_reset clears it and, in this one case,
    // also empties the funds and sets the income to 100.
    local_pilot.spawn_first = 1;
    player.income = 0;
    player.funds = 55;
    player_reset();
    EXPECT_EQ(local_pilot.spawn_first, 0);
    EXPECT_EQ(player.income, 100);
    EXPECT_EQ(player.funds, 0);
}

// ---------------------------------------------------------------- death and respawn

class DeathTest : public CraftTest {
protected:
    void SetUp() override
    {
        CraftTest::SetUp();
        player.home_base = &home;
        player.tile_x = 3;      // west of the home cell (7, 7), on its row
        player.tile_y = 7;
        player.lastattacker = 255;
        tick_count = 100;
        game_time = 10000;
    }
    // runs steps until cond holds; the number of steps, or -1 after max
    template <class F> int steps_until(F cond, int max)
    {
        // The condition is tested after each step, so a result of 1 means one step was needed, and
        // 0 is not a possible result.
        for (int i = 1; i <= max; i++) {
            one_step();
            if (cond())
                return i;
        }
        return -1;
    }
};

// Walks through the whole sequence by its three time measures: ticks for the explosions and the
// report, steps for the trip home, and milliseconds of game_time for the wait. Each stage starts
// only when the one before has ended, so the order of the blocks matters.
TEST_F(DeathTest, DyingThenReportThenHomeThenRespawn)
{
    player.health = 0;
    one_step();
    EXPECT_EQ(local_pilot.death_tick, 100u);
    EXPECT_EQ(local_pilot.death_frill_tick, 100u);
    int played = test_seam.samples_played;

    // dying: an explosion with its sound every 2 ticks, the wreck spins
    tick_count = 102;
    one_step();
    EXPECT_EQ(test_seam.samples_played, played) << "2 ticks are not more than 2";
    tick_count = 103;
    one_step();
    EXPECT_EQ(local_pilot.death_frill_tick, 103u);
    EXPECT_EQ(test_seam.samples_played, played + 1);
    EXPECT_GE(player.dir, 0);
    EXPECT_LE(player.dir, 255);
    tick_count = 154;       // 54 ticks: still dying
    one_step();
    EXPECT_EQ(local_pilot.death_reported, 0);
    EXPECT_EQ(player.deaths, 0);

    // the report, once
    tick_count = 155;
    testing::internal::CaptureStdout();
    one_step();
    one_step();
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(local_pilot.death_reported, 1);
    EXPECT_EQ(player.deaths, 1);
    EXPECT_NE(said.find("You have been killed by a unit!"), std::string::npos) << said;
    EXPECT_EQ(said.find("killed", said.find("killed") + 1), std::string::npos) << "told once";

    // home at 12 px a step, then 1 px a step to the parking pixel
    int n = steps_until([] { return player.tile_x == 7 && player.tile_y == 7; }, 40);
    EXPECT_GT(n, 0);
    EXPECT_EQ(player.tile_y, 7);
    n = steps_until([] { return player.fpix_x == 11.0f && player.fpix_y == 15.0f; }, 40);
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 32);
    EXPECT_EQ(player.pix_x, 11);
    EXPECT_EQ(player.pix_y, 15);
    EXPECT_EQ(player.health, 0);

    // parked: 2000 ms, then the respawn
    one_step();
    // Arrival stores the end of the wait, 10000 + 2000. The respawn needs a later time, so 12000
    // itself is too early.
    EXPECT_EQ(local_pilot.respawn_time, 12000u);
    game_time = 12000;
    one_step();
    EXPECT_EQ(player.health, 0) << "not before the time has passed";
    game_time = 12001;
    tick_count = 400;
    played = test_seam.samples_played;
    // Respawning flashes the screen by changing the palette. Red and blue vary from entry to
    // entry, within the 0 to 63 range of Allegro's colours, so a palette left white or only half
    // restored would differ.
    PALETTE game_palette;
    for (int i = 0; i < PAL_SIZE; i++)
        game_palette[i] = RGB{static_cast<unsigned char>(i % 64), 10, static_cast<unsigned char>(63 - i % 64), 0};
    set_palette(game_palette);
    one_step();
    PALETTE after;
    get_palette(after);
    for (int i = 0; i < PAL_SIZE; i++)
        ASSERT_TRUE(after[i].r == game_palette[i].r && after[i].g == 10 && after[i].b == game_palette[i].b)
            << "the white flash ends on the game's palette, entry " << i;
    EXPECT_EQ(player.health, 100);
    EXPECT_EQ(player.fuel, 10000);
    EXPECT_EQ(player.dir, 192);
    EXPECT_EQ(player.speed, 0);
    EXPECT_EQ(local_pilot.death_tick, 0u);
    EXPECT_EQ(local_pilot.death_reported, 0);
    EXPECT_EQ(local_pilot.respawn_time, 0u);
    EXPECT_EQ(test_seam.samples_played, played + 1) << "the respawn sound";
    for (int i = 0; i < WEAPON_SLOTS; i++)
        EXPECT_EQ(local_pilot.weapon_last[i], 400u);
}

// The attacker is looked up by id in the peer table: id 3 is entry 1, whose kills go up. Health
// below 0 is brought to 0 when the death begins.
TEST_F(DeathTest, KilledByAPlayerCountsItsKill)
{
    peer_count = 2;
    peer_table[1].active = 1;
    peer_table[1].id = 3;
    // The name must reach the output as plain text; used as a format, its %n would write to
    // memory.
    snprintf(peer_table[1].name, sizeof peer_table[1].name, "%s", "Ace%n");
    player.lastattacker = 3;
    player.health = -5;
    one_step();
    EXPECT_EQ(player.health, 0);
    tick_count = 200;
    testing::internal::CaptureStdout();
    one_step();
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("You have been killed by Ace%n!"), std::string::npos) << said;
    EXPECT_EQ(peer_table[1].kills, 1);
    EXPECT_EQ(player.deaths, 1);
}

// The id still matches, but the entry is not active. The report then names a unit, and the old
// entry gets no kill.
TEST_F(DeathTest, KilledByAPlayerWhoLeftIsAUnit)
{
    peer_count = 1;
    peer_table[0].active = 0;
    peer_table[0].id = 3;
    player.lastattacker = 3;
    player.health = 0;
    one_step();
    tick_count = 200;
    testing::internal::CaptureStdout();
    one_step();
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("You have been killed by a unit!"), std::string::npos) << said;
    EXPECT_EQ(peer_table[0].kills, 0);
}

// With no home there is no trip and no respawn, however long the wait: 50 steps and a game_time
// far beyond 2000 ms change neither the position nor the health, and the death is counted once.
TEST_F(DeathTest, WithoutAHomeBaseTheWreckStays)
{
    player.home_base = nullptr;
    player.health = 0;
    one_step();
    tick_count = 200;
    testing::internal::CaptureStdout();
    one_step();
    testing::internal::GetCapturedStdout();
    int x = abs_x(), y = abs_y();
    for (int i = 0; i < 50; i++)
        one_step();
    game_time = 100000;
    one_step();
    EXPECT_EQ(abs_x(), x);
    EXPECT_EQ(abs_y(), y);
    EXPECT_EQ(player.health, 0);
    EXPECT_EQ(local_pilot.death_reported, 1);
    EXPECT_EQ(player.deaths, 1);
}

// Both steps fall within the first ten ticks, while the wreck still explodes. The speed of 5 is
// left in the record but is not applied.
TEST_F(DeathTest, ADeadCraftNeitherFliesNorBurnsFuel)
{
    player.fuel = 3000;
    player.speed = 5 * ONE;
    player.health = 0;
    int x = abs_x();
    one_step();
    tick_count = 110;
    one_step();
    EXPECT_EQ(abs_x(), x);
    EXPECT_EQ(player.fuel, 3000);
}

// ---------------------------------------------------------------- other craft

TEST_F(CraftTest, RemoteCraftDeadReckoning)
{
    settings.net_role = 2;
    peer_count = 3;
    Player &a = peer_table[0];
    a.active = 1; a.health = 50; a.dir = 0; a.speed = 5 * ONE / 2;
    a.tile_x = 10; a.tile_y = 10; a.pix_x = 30; a.pix_y = 5;
    Player &dead = peer_table[1];
    dead.active = 1; dead.health = 0; dead.dir = 0; dead.speed = 5 * ONE / 2;
    dead.tile_x = 10; dead.tile_y = 10; dead.pix_x = 5; dead.pix_y = 5;
    // This peer does not move, but it stands outside the limits, so it is brought to x 552 and y
    // 42, the same ones the local craft has.
    Player &edge = peer_table[2];
    edge.active = 1; edge.health = 10; edge.dir = 0; edge.speed = 0;
    edge.tile_x = 19; edge.tile_y = 0; edge.pix_x = 0; edge.pix_y = 0;
    remote_craft_step();
    EXPECT_EQ(a.tile_x, 11) << "2.5 px rounds to 3 and carries into the next cell";
    EXPECT_EQ(a.pix_x, 1);
    EXPECT_EQ(a.pix_y, 5);
    EXPECT_EQ(dead.pix_x, 5);
    EXPECT_EQ(edge.tile_x, 17);
    EXPECT_EQ(edge.pix_x, 8);
    EXPECT_EQ(edge.tile_y, 1);
    EXPECT_EQ(edge.pix_y, 10);
    settings.net_role = 0;
}

TEST_F(CraftTest, FreePeerEntriesStayPut)
{
    peer_count = 1;
    peer_table[0].active = 0;
    // Health and speed would both allow a move, so only the inactive flag can be what keeps the
    // entry still.
    peer_table[0].health = 50;
    peer_table[0].speed = 5 * ONE;
    peer_table[0].tile_x = 0;       // off the map edge: would be clamped if moved
    remote_craft_step();
    EXPECT_EQ(peer_table[0].tile_x, 0);
}

// ---------------------------------------------------------------- drawing

class CraftDrawTest : public CraftTest {
protected:
    BITMAP *page = nullptr, *ship = nullptr;
    DATAFILE ships[2];
    void SetUp() override
    {
        CraftTest::SetUp();
        page = create_bitmap(704, 544);
        clear_to_color(page, 0);
        ship = create_bitmap(16, 16);
        clear_to_color(ship, 0);
        rectfill(ship, 4, 4, 11, 11, 7);
        memset(ships, 0, sizeof ships);
        ships[0].dat = ship;
        ships[0].type = DAT_BITMAP;
        ships[1].type = DAT_END;
        ship_datafile = ships;
        ship_count = 1;
        craft_locator_x = 100;
        craft_locator_y = 200;
    }
    void TearDown() override
    {
        // The global pointer is cleared before the picture it leads to is destroyed.
        ship_datafile = nullptr;
        ship_count = 0;
        destroy_bitmap(ship);
        destroy_bitmap(page);
        CraftTest::TearDown();
    }
};

TEST_F(CraftDrawTest, DrawsThePictureAtTheLocator)
{
    draw_player_craft(page);
    // The picture starts at the locator plus 32 in x and at the locator itself in y. Pixel (8, 8)
    // of the ship is inside its filled square, and pixel (1, 1) below is in the empty border.
    EXPECT_EQ(getpixel(page, 132 + 8, 208), 7);
    EXPECT_EQ(getpixel(page, 132 + 1, 201), 0) << "the mask stays clear";
    EXPECT_EQ(getpixel(page, 100, 208), 0);
}

TEST_F(CraftDrawTest, AWreckVanishesAfterItsExplosions)
{
    player.health = 0;
    local_pilot.death_tick = 100;
    // 53 ticks after the death the wreck is drawn, and at 54 it is gone, one tick before the
    // report is due.
    tick_count = 153;
    draw_player_craft(page);
    EXPECT_EQ(getpixel(page, 140, 208), 7) << "still burning";
    clear_to_color(page, 0);
    tick_count = 154;
    draw_player_craft(page);
    EXPECT_EQ(getpixel(page, 140, 208), 0);
}

// An 8 pixel unit centred in a 16 pixel ship starts at pixel 4. The empty middle of the ship lets
// the unit show there, and the bar left at the top shows that the ship is drawn over its load.
TEST_F(CraftDrawTest, ACarriedUnitHangsCentredUnderTheCraft)
{
    static DATAFILE objects[OBJ_UNIT + 5];
    memset(objects, 0, sizeof objects);
    for (int i = 0; i < OBJ_UNIT + 4; i++)
        objects[i].type = DAT_DATA;
    objects[OBJ_UNIT + 4].type = DAT_END;
    BITMAP *tank = create_bitmap(8, 8);
    clear_to_color(tank, 9);
    objects[OBJ_UNIT + UNIT_TANK].type = DAT_BITMAP;
    objects[OBJ_UNIT + UNIT_TANK].dat = tank;
    DATAFILE *old = main_datafile;
    main_datafile = objects;
    Unit u{};
    u.type = UNIT_TANK;
    player.carried = &u;
    // At direction 0 the bar stays at the top of the picture, where the last check looks for it.
    player.dir = 0;
    clear_to_color(ship, 0);        // a ship with a hole in its middle
    rectfill(ship, 0, 0, 15, 3, 7);
    draw_player_craft(page);
    EXPECT_EQ(getpixel(page, 132 + 4, 200 + 4), 9) << "the unit at the centre";
    EXPECT_EQ(getpixel(page, 132 + 3, 200 + 5), 0) << "not wider than itself";
    EXPECT_EQ(getpixel(page, 132 + 4, 200 + 1), 7) << "the craft over it";
    // The table goes back before the tank's bitmap is destroyed, so main_datafile does not lead to
    // a freed picture.
    main_datafile = old;
    player.carried = nullptr;
    destroy_bitmap(tank);
}

// One ship is loaded, so index 5 has no picture and the page stays empty. A missing page must be
// accepted as well.
TEST_F(CraftDrawTest, ASpriteIndexPastTheShipsDrawsNothing)
{
    player.sprite = 5;
    draw_player_craft(page);
    EXPECT_EQ(getpixel(page, 140, 208), 0);
    draw_player_craft(nullptr);
}

// The starts lie on different sides of the home cell, the last one a single pixel above it. Each
// must end on the parking pixel and not swing around it, which the 12 pixel steps would risk
// without the slow approach. respawn_time is set on arrival, so it serves as the sign of being
// parked.
TEST_F(DeathTest, TheWreckFindsItsWayHomeFromAnySide)
{
    struct { int tx, ty, px, py; } starts[] = {
        {12, 2, 3, 4}, {7, 15, 30, 30}, {2, 1, 7, 10}, {16, 9, 0, 17}, {7, 6, 11, 31},
    };
    for (auto &s : starts) {
        player.tile_x = s.tx; player.tile_y = s.ty;
        player.pix_x = s.px; player.pix_y = s.py;
        player.fpix_x = s.px; player.fpix_y = s.py;
        player.health = 0;
        local_pilot.death_tick = 100;
        local_pilot.death_reported = 1;     // already told: straight to the trip home
        local_pilot.respawn_time = 0;
        tick_count = 200;
        int n = steps_until([] { return local_pilot.respawn_time != 0; }, 80);
        EXPECT_GT(n, 0) << "from " << s.tx << "," << s.ty;
        EXPECT_EQ(player.tile_x, 7);
        EXPECT_EQ(player.tile_y, 7);
        EXPECT_EQ(player.pix_x, PARK_X);
        EXPECT_EQ(player.pix_y, PARK_Y);
    }
}

// ---------------------------------------------------------------- the craft's shots

static int shots_in_flight()
{
    int n = 0;
    for (int i = 0; i < projectile_count; i++)
        n += projectiles[i].kind != KIND_FREE;
    return n;
}

TEST_F(CraftTest, AltThrowsARingOfShotsFromTheCraft)
{
    clear_projectiles();
    // The ring needs no weapon switched on; its 32 shots start in slot 0 because the table was
    // emptied before.
    pilot.burst = true;
    game_time = 3000;
    player_tick(pilot);
    EXPECT_EQ(shots_in_flight(), 32);
    EXPECT_EQ(projectiles[0].tile_x, 10);
    EXPECT_EQ(projectiles[0].tile_y, 10);
    clear_projectiles();
}

TEST_F(CraftTest, CtrlFiresTheCannonOnlyWhileAlive)
{
    clear_projectiles();
    for (int i = 0; i < WEAPON_SLOTS; i++)
        local_pilot.weapon_on[i] = 0;
    local_pilot.weapon_on[0] = 1;
    tick_count = 1000;      // far past the last shot set by the spawn
    pilot.fire = true;
    one_step();
    EXPECT_EQ(shots_in_flight(), 2) << "the cannon's pair";
    clear_projectiles();
    // A thousand ticks after the first pair no interval can hold the cannon back, so the missing
    // shots are due to the lost health alone.
    tick_count = 2000;
    player.health = 0;
    one_step();
    EXPECT_EQ(shots_in_flight(), 0) << "a wreck does not shoot";
    local_pilot.weapon_on[0] = 0;
}

TEST_F(CraftTest, EveryStepAlsoMovesTheOtherCraftInANetworkGame)
{
    settings.net_role = 2;
    peer_count = 1;
    Player &e = peer_table[0];
    e.active = 1; e.health = 50; e.dir = 0; e.speed = 2 * ONE;
    e.tile_x = 10; e.tile_y = 10; e.pix_x = 0; e.pix_y = 5;
    // The other craft share the local craft's clock: 61 ms are three steps of 2 pixels, which
    // gives 6. With net_role 0 the same clock moves only the local craft.
    craft_clock = 61;       // three steps
    player_tick(pilot);
    EXPECT_EQ(e.pix_x, 6);
    settings.net_role = 0;
    craft_clock = 61;
    player_tick(pilot);
    EXPECT_EQ(e.pix_x, 6) << "not without a network game";
}
