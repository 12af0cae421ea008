// test_units.cpp -- units: the wire image, creation, orders, carrying, summoning, destruction.
#include "test_units_world.h"
#include "sim/input.h"
#include "test_net_fake.h"
#include "frame/keys.h"
#include "frame/platform.h"
#include "world/random.h"
#include <cstdlib>

// ---------------------------------------------------------------- wire image

static uint32_t le32(const uint8_t *b, int at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24; }
// The bytes are put together by hand, so the checks read the image as little-endian on whatever
// machine runs them. A stored -1 comes back here as 0xFFFF, because the result is unsigned.
static uint16_t le16(const uint8_t *b, int at) { return b[at] | b[at + 1] << 8; }

// Most fields get a value of their own, so a field written at a neighbour's offset shows up.
// Several values need more than one byte (780, 300, 0xA1B2C3D4), and dest_x is negative to test
// the sign. What is not set here stays zero through the braces, the pointers among them.
static Unit sample_unit()
{
    Unit u{};
    u.uid = 2002;
    u.fire_time = 0xA1B2C3D4;
    u.fire_ms = 0x0455;
    u.owner = 2;
    u.speed = 0x00048000;
    u.type = UNIT_TANK;
    u.tile_x = 17;
    u.tile_y = 9;
    u.pix_x = 15;
    u.pix_y = 31;
    u.health = 780;
    u.max_health = 800;
    u.facing = 200;
    u.want_facing = 72;
    u.prev_order = ORDER_WAIT;
    u.order = ORDER_TRAVEL;
    u.carrier = 3;
    u.wait_start = 0x01020304;
    u.dest_x = -1;
    u.dest_y = 300;
    return u;
}

// The offsets checked here are the layout that decode_unit reads back in the next tests, so moving
// a field means changing both directions together.
TEST_F(UnitWorld, WireImageHasEveryFieldAtItsOffset)
{
    Unit u = sample_unit();
    // A path and a target are set because both are addresses, which must not reach the image as
    // they are. The path becomes a nonzero flag at byte 80, the target becomes 0 at byte 68.
    PathNode node{};
    u.path = &node;
    u.target = &u;
    uint8_t b[UNIT_IMAGE_SIZE + 4];
    // The buffer is four bytes longer than the image and filled with 0xEE. That shows two things
    // at once: bytes the encoder forgot to write, and bytes it wrote beyond the end.
    memset(b, 0xEE, sizeof b);
    encode_unit(u, b);
    EXPECT_EQ(le32(b, 0), 2002u);
    EXPECT_EQ(le32(b, 4), 0xA1B2C3D4u);
    EXPECT_EQ(le16(b, 8), 0x0455);
    EXPECT_EQ(b[10], 2);
    EXPECT_EQ(le32(b, 12), 0x00048000u);
    EXPECT_EQ(b[20], UNIT_TANK);
    EXPECT_EQ(le32(b, 24), 17u);
    EXPECT_EQ(le32(b, 28), 9u);
    EXPECT_EQ(le32(b, 32), 15u);
    EXPECT_EQ(le32(b, 36), 31u);
    EXPECT_EQ(le32(b, 40), 780u);
    EXPECT_EQ(le32(b, 44), 800u);
    EXPECT_EQ(le32(b, 52), 200u);
    EXPECT_EQ(le32(b, 56), 72u);
    EXPECT_EQ(b[60], ORDER_WAIT);
    EXPECT_EQ(b[61], ORDER_TRAVEL);
    EXPECT_EQ(b[62], 3);
    EXPECT_EQ(le32(b, 64), 0x01020304u);
    EXPECT_EQ(le32(b, 68), 0u);         // the target's address means nothing elsewhere
    EXPECT_NE(le32(b, 80), 0u);         // the path is a flag
    EXPECT_EQ(le16(b, 84), 0xFFFF);
    EXPECT_EQ(le16(b, 86), 300);
    EXPECT_EQ(le32(b, 88), 0u);
    // These bytes belong to no field. They must be zero although the buffer held 0xEE before, so
    // encode_unit has to clear them itself and not rely on a clean buffer.
    for (int pad : {11, 16, 17, 18, 19, 21, 22, 23, 48, 49, 50, 51, 63})
        EXPECT_EQ(b[pad], 0) << "byte " << pad;
    for (int i = UNIT_IMAGE_SIZE; i < UNIT_IMAGE_SIZE + 4; i++)
        EXPECT_EQ(b[i], 0xEE) << "written past the image at " << i;

    // The image is encoded again over the old one, so the path flag has to be written as 0 too;
    // leaving it alone would keep the earlier nonzero value.
    u.path = nullptr;
    encode_unit(u, b);
    EXPECT_EQ(le32(b, 80), 0u);
}

// The path does not travel, only the fact that there was one: decode_unit reports it through
// has_path and leaves v.path null, so the receiver has to plan a way of its own.
TEST_F(UnitWorld, WireImageComesBackWithPointersCleared)
{
    Unit u = sample_unit();
    PathNode node{};
    u.path = &node;
    // 19 is the last column that passes; the next test shows that 20 is refused.
    u.tile_x = 19;
    uint8_t b[UNIT_IMAGE_SIZE];
    encode_unit(u, b);
    Unit v{};
    // The record points at itself beforehand, so a null next afterwards proves that decoding
    // cleared it and did not merely leave it as it was.
    v.next = &v;
    bool has_path = false;
    ASSERT_EQ(decode_unit(b, UNIT_IMAGE_SIZE, v, has_path), 0);
    EXPECT_TRUE(has_path);
    EXPECT_EQ(v.path, nullptr);
    EXPECT_EQ(v.target, nullptr);
    EXPECT_EQ(v.open_nodes, nullptr);
    EXPECT_EQ(v.next, nullptr);
    EXPECT_EQ(v.uid, 2002);
    EXPECT_EQ(v.fire_time, 0xA1B2C3D4u);
    EXPECT_EQ(v.fire_ms, 0x0455);
    EXPECT_EQ(v.speed, 0x00048000);
    EXPECT_EQ(v.tile_x, 19);
    EXPECT_EQ(v.pix_y, 31);
    EXPECT_EQ(v.health, 780);
    EXPECT_EQ(v.want_facing, 72);
    EXPECT_EQ(v.prev_order, ORDER_WAIT);
    EXPECT_EQ(v.carrier, 3);
    EXPECT_EQ(v.wait_start, 0x01020304u);
    EXPECT_EQ(v.dest_x, -1);
    EXPECT_EQ(v.dest_y, 300);
}

// Each case spoils one byte of an image that is otherwise good, so the refusal can come from that
// byte alone. decode_unit returns 1 for a refusal and 0 for success.
TEST_F(UnitWorld, WireImageThatIsShortOrOutOfRangeIsRefused)
{
    uint8_t b[UNIT_IMAGE_SIZE];
    Unit v = sample_unit();
    v.tile_x = 3;
    bool has_path = false;
    // Fields are four bytes with the lowest first, so the last byte carries the sign. Byte 27 is
    // the top of the column at 24: with 0x80 there, column 3 turns into 0x80000003, a negative
    // number. Byte 39 does the same for the pixel row at 36.
    struct Case { int at; uint8_t value; const char *what; } cases[] = {
        {20, 4, "unit type 4"},
        {20, 255, "unit type 255"},
        {27, 0x80, "a negative cell column"},
        {24, 20, "a column past the map"},
        {28, 20, "a row past the map"},
        {32, 32, "a pixel past the cell"},
        {39, 0xFF, "a negative pixel"},
    };
    for (const Case &c : cases) {
        encode_unit(v, b);
        b[c.at] = c.value;
        Unit out{};
        // The image carries uid 2002, so a 77 that is still there shows that nothing was stored
        // before the checks were done. A refused image must leave the receiver's record whole.
        out.uid = 77;
        EXPECT_EQ(decode_unit(b, UNIT_IMAGE_SIZE, out, has_path), 1) << c.what;
        EXPECT_EQ(out.uid, 77) << c.what << " changed the record";
    }
    encode_unit(v, b);
    Unit out{};
    EXPECT_EQ(decode_unit(b, UNIT_IMAGE_SIZE - 1, out, has_path), 1);
    EXPECT_EQ(decode_unit(nullptr, UNIT_IMAGE_SIZE, out, has_path), 1);
    // The same bytes pass at full length, which shows that the two refusals above came from the
    // length and the null pointer, not from the contents.
    EXPECT_EQ(decode_unit(b, UNIT_IMAGE_SIZE, out, has_path), 0);
}

// ---------------------------------------------------------------- creation

TEST_F(UnitWorld, UidCountsUnitsMadeHerePlusOwnerThousands)
{
    unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    unit_create(UNIT_TANK, 4, 3, 0, 1);
    Unit *u = unit_create(UNIT_TANK, 5, 3, 0, 2);
    ASSERT_NE(u, nullptr);
    // The uid is the owner times 1000 plus the number of units made before, whoever owned them:
    // for the third unit, of owner 2, that is 2 * 1000 + 2.
    EXPECT_EQ(u->uid, 2002);
    EXPECT_EQ(unit_create(UNIT_TRUCK, 6, 3, 0, 255)->uid, 255003);
    // 256 + 7 is cut to 7 before the uid is worked out, which gives 7 * 1000 + 4 and not 263004.
    EXPECT_EQ(unit_create(UNIT_TRUCK, 7, 3, 0, 256 + 7)->uid, 7004);   // owner taken as a byte
    EXPECT_EQ(unit_serial, 5);
    EXPECT_EQ(units->owner, 7);
    EXPECT_EQ(find_unit_by_uid(2002), u);
    EXPECT_EQ(unit_list_length(), 5);
}

TEST_F(UnitWorld, NewUnitStartsGuardingOnItsCellCentre)
{
    game_time = 4321;
    Unit *u = unit_create(UNIT_GUNSHIP, 8, 6, 0, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(units, u);
    EXPECT_EQ(u->fire_time, 4321u);
    EXPECT_EQ(u->carrier, 255);
    EXPECT_EQ(u->order, ORDER_GUARD);
    EXPECT_EQ(u->prev_order, ORDER_GUARD);
    EXPECT_EQ(u->dest_x, -1);
    EXPECT_EQ(u->dest_y, -1);
    EXPECT_EQ(u->path, nullptr);
    EXPECT_EQ(u->target, nullptr);
    EXPECT_EQ(u->tile_x, 8);
    EXPECT_EQ(u->tile_y, 6);
    EXPECT_EQ(u->pix_x, 15);
    EXPECT_EQ(u->pix_y, 15);
    EXPECT_EQ(u->type, UNIT_GUNSHIP);
    // 92 is what one living unit adds to the tally. Other tests use the same number to show that
    // one unit is left and no path node with it.
    EXPECT_EQ(alloc_tally - tally_at_start, 92);
    // The types run from 0 to 3. One past the end and one below the start both give null, and the
    // list length below shows that neither left a record behind.
    EXPECT_EQ(unit_create(4, 1, 1, 0, 0), nullptr);
    EXPECT_EQ(unit_create(-1, 1, 1, 0, 0), nullptr);
    EXPECT_EQ(unit_list_length(), 1);
}

TEST_F(UnitWorld, FacingFoldsTheHeadingKeepingItsSign)
{
    // The rows all fit (dir + dir % 32) % 256 with C's remainder, which keeps the sign. So 40
    // gives 40 + 8 = 48, 250 gives 250 + 26 = 276 and then 20, and -40 gives -40 - 8 = -48. A
    // multiple of 32 stays as it is.
    struct Case { int dir, facing; } cases[] = {
        {0, 0}, {40, 48}, {31, 62}, {32, 32}, {200, 208}, {250, 20}, {300, 56}, {-10, -20}, {-40, -48},
    };
    for (const Case &c : cases) {
        Unit *u = unit_create(UNIT_TRUCK, 2, 2, c.dir, 0);
        EXPECT_EQ(u->facing, c.facing) << "dir " << c.dir;
        EXPECT_EQ(u->want_facing, c.facing) << "dir " << c.dir;
    }
}

// The draws are health (1 in 15 doubles it), then speed 1 in 15, then, only
// when that missed, speed 1 in 4. Every seed is checked against the three
// random numbers it gives; the seeds cover every branch of every type.
TEST_F(UnitWorld, TypeTableValuesComeFromTheDrawsInOrder)
{
    struct Row { int type, health, fast, quick, slow, fire_ms; } rows[] = {
        {UNIT_TRUCK, 200, 6, 4, 3, 450},
        {UNIT_PT_BOAT, 100, 5, 3, 2, 550},
        {UNIT_TANK, 400, 6, 4, 3, 500},
        {UNIT_GUNSHIP, 300, 5, 4, 3, 550},
    };
    for (const Row &row : rows) {
        bool seen_double = false, seen_fast = false, seen_quick = false, seen_slow = false;
        for (unsigned seed = 1; seed < 400; seed++) {
            // The same seed is set twice: first to read the numbers that are coming, then to let
            // unit_create draw those very numbers.
            sim_seed(seed);
            int r1 = sim_rand(), r2 = sim_rand(), r3 = sim_rand(), r4 = sim_rand();
            sim_seed(seed);
            Unit *u = unit_create(row.type, 2, 2, 0, 0);
            // The draw after creation tells how many were used up. If r2 decided the speed, r3 was
            // never drawn and comes now; otherwise three were used and r4 comes. A draw more or
            // less would shift each later random number of the simulation.
            int next = sim_rand();
            bool twice = r1 % 15 == 0;
            int speed = r2 % 15 == 0 ? row.fast : r3 % 4 == 0 ? row.quick : row.slow;
            ASSERT_EQ(u->health, twice ? 2 * row.health : row.health) << "seed " << seed;
            ASSERT_EQ(u->max_health, u->health);
            // Speeds are fixed point with 16 bits of fraction, so a table value of 6 is stored as
            // 6 << 16.
            ASSERT_EQ(u->speed, speed << 16) << "seed " << seed;
            ASSERT_EQ(u->fire_ms, row.fire_ms);
            ASSERT_EQ(next, r2 % 15 == 0 ? r3 : r4) << "seed " << seed << ": a draw too many or too few";
            seen_double |= twice;
            seen_fast |= speed == row.fast;
            seen_quick |= speed == row.quick && r2 % 15 != 0;
            seen_slow |= speed == row.slow;
            unit_destroy(u);
        }
        // The checks above prove nothing about a branch no seed reached, so each type must have
        // shown a doubled health and its three speeds among the 399 seeds.
        EXPECT_TRUE(seen_double && seen_fast && seen_quick && seen_slow) << "type " << row.type;
    }
}

// ---------------------------------------------------------------- the step and unit_at

TEST_F(UnitWorld, StepsRunForEveryWhole50msAndKeepTheRest)
{
    Unit *u = unit_create(UNIT_TRUCK, 5, 5, 0, 0);
    // A hunter moves on each step, so the distance it covers counts the steps that were run.
    u->order = ORDER_HUNT;
    u->speed = 3 << 16;
    player.tile_x = 10;                 // due east: the aim stays 0
    player.tile_y = 5;
    player.pix_x = player.pix_y = 15;
    base_clock = 50;
    units_step();
    EXPECT_EQ(u->pix_x, 15) << "50 ms is not more than a step";
    // A step is taken while more than 50 ms are left: 120 becomes 70, then 20, and there it stops.
    // Two steps of 3 pixels bring the unit from pixel 15 to 21, and the 20 ms stay for the next
    // call.
    base_clock = 120;
    units_step();
    EXPECT_EQ(base_clock, 20u);
    EXPECT_EQ(u->tile_x * 32 + u->pix_x, 5 * 32 + 15 + 2 * 3);
    EXPECT_EQ(u->pix_y, 15);
}

TEST_F(UnitWorld, OccupancyMarksStandingUnitsButNotTheCarriedOne)
{
    Unit *standing = unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    Unit *carried = unit_create(UNIT_TRUCK, 6, 6, 0, 0);
    Unit *walking = unit_create(UNIT_TRUCK, 9, 9, 0, 1);
    ASSERT_EQ(plan_path(walking, 12, 9), 0);
    // The parent links run from the unit's cell towards its destination, so moving the head on by
    // one makes the unit look as if it had left its cell. The node skipped is not lost, since the
    // unit's node lists still hold it. The seizure below keeps it from walking on during the step.
    walking->path = walking->path->parent;    // heading for (10, 9), still on (9, 9)
    walking->order = ORDER_SEIZURE;
    carried->carrier = player.id;
    player.carried = carried;
    occupied(15, 15) = 1;                   // stale marks go
    steps(1);
    EXPECT_EQ(occupied(3, 3), 1);
    EXPECT_EQ(occupied(6, 6), 0);
    EXPECT_EQ(occupied(9, 9), 0) << "a unit between cells marks nothing";
    EXPECT_EQ(occupied(15, 15), 0);
    EXPECT_EQ(standing->order, ORDER_GUARD);
}

TEST_F(UnitWorld, UnitAtNoHealthIsDestroyedAtTheNextStep)
{
    Unit *a = unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    Unit *b = unit_create(UNIT_TRUCK, 12, 12, 0, 0);
    Unit *c = unit_create(UNIT_TRUCK, 16, 3, 0, 0);
    // New units go to the front of the list, so c and b are neighbours and both die in one pass.
    // The walk has to survive losing two records in a row and still reach a. Health below zero
    // counts as dead like zero.
    b->health = 0;
    c->health = -40;
    steps(1);
    EXPECT_EQ(unit_list_length(), 1);
    EXPECT_EQ(units, a);
    EXPECT_EQ(alloc_tally - tally_at_start, 92);
}

TEST_F(UnitWorld, CarriedUnitIsFrozen)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    // Hunting would move it and zero health would destroy it, so three steps without either show
    // that being carried comes before both. Carrier 0 is the craft of player 0; 255 means that
    // nobody carries it.
    u->order = ORDER_HUNT;
    u->health = 0;
    u->carrier = 0;
    player.carried = u;
    steps(3);
    EXPECT_EQ(unit_list_length(), 1) << "a carried unit does not die";
    EXPECT_EQ(u->pix_x, 15);
}

// ---------------------------------------------------------------- guarding and fighting

TEST_F(UnitWorld, GuardShootsAnEnemyUntilItIsFiveCellsAway)
{
    Unit *enemy = unit_create(UNIT_TRUCK, 8, 5, 0, 1);
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 0);
    game_time = 100;
    steps(1);
    ASSERT_EQ(u->target, enemy);
    // Picking a target sets the firing time to now, so the first shell comes a whole interval
    // later and not at once for the time the unit stood idle.
    EXPECT_EQ(u->fire_time, 100u);
    EXPECT_EQ(enemy->target, u);

    game_time = 600;                    // 500 ms: not more than the interval
    steps(1);
    EXPECT_EQ(u->fire_time, 100u);
    // 1701 - 100 = 1601 ms hold three whole intervals of 500, so the firing time moves on by 1500
    // to 1600. The remaining 101 ms are not lost but count towards the next shell.
    game_time = 1701;                   // a short salvo: 3 shells
    steps(1);
    EXPECT_EQ(u->fire_time, 1600u);

    // Four cells is still in range, five is not. One step drops the target, and a second is run to
    // see that the same unit is not taken up again at once; back on column 9 it is.
    enemy->tile_x = 10;                 // 5 columns away
    steps(1);
    EXPECT_EQ(u->target, nullptr);
    steps(1);
    EXPECT_EQ(u->target, nullptr) << "too far to pick again";
    enemy->tile_x = 9;
    steps(1);
    EXPECT_EQ(u->target, enemy);
}

TEST_F(UnitWorld, GuardStopsShootingAPickedUpOrDestroyedTarget)
{
    Unit *enemy = unit_create(UNIT_TRUCK, 6, 5, 0, 1);
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 0);
    steps(1);
    ASSERT_EQ(u->target, enemy);
    // Any carrier other than 255 takes a unit out of the fight, be it the local player's craft or
    // another's. The target is dropped at the next step and may be picked again once the carrier
    // is 255.
    enemy->carrier = 1;                 // another player's craft took it
    steps(1);
    EXPECT_EQ(u->target, nullptr);
    steps(1);
    EXPECT_EQ(u->target, nullptr) << "a carried unit is not picked";
    enemy->carrier = 255;
    steps(1);
    ASSERT_EQ(u->target, enemy);
    // The target is cleared by unit_destroy itself, before any step runs. A pointer left until the
    // next step would lead to a released record.
    unit_destroy(enemy);
    EXPECT_EQ(u->target, nullptr);
    steps(2);
    EXPECT_EQ(u->target, nullptr);
}

TEST_F(UnitWorld, ShellsLeaveTheMuzzle)
{
    NEEDS(projectiles_ready(), "fire_projectile");
    Unit *enemy = unit_create(UNIT_TRUCK, 7, 5, 0, 1);
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 0);
    steps(1);
    // The first step made the two units choose each other. The enemy is then put into a seizure
    // without a target, so the shells counted below can come only from the tank.
    enemy->order = ORDER_SEIZURE;       // it keeps still and does not shoot back
    enemy->target = nullptr;
    enemy->owner = 1;
    game_time = 1001;                   // two intervals of 500 ms
    int before = shots_in_flight();
    u->target = enemy;
    u->fire_time = 0;
    enemy->fire_time = 1001;
    steps(1);
    EXPECT_EQ(shots_in_flight() - before, 2);
    const Projectile &p = projectiles[0];
    EXPECT_EQ(p.kind, KIND_SHELL);
    // Shells of units carry owner 255, not the player who owns the unit, although this tank
    // belongs to player 0.
    EXPECT_EQ(p.owner, 255);
    EXPECT_EQ(p.dir, 0);
    EXPECT_EQ(p.speed, 4 << 16);
    // facing 0: ox = w - 4, oy = 0, from the picture's middle
    EXPECT_EQ(p.tile_x * 32 + p.pix_x, 5 * 32 + 15 + 16 + 28);
    // Along the column the sum is 160 + 15 + 16 + 28 = 219, which is cell 6, pixel 27. At facing 0
    // the muzzle lies straight east, so the row gets just the 16 to the picture's middle.
    EXPECT_EQ(p.tile_y * 32 + p.pix_y, 5 * 32 + 15 + 16);
}

TEST_F(UnitWorld, OwnUnitsNeverShootTheOwnCraft)
{
    player.tile_x = 6;
    player.tile_y = 5;
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 0);
    // The craft stands one cell away and each step comes 300 ms after the last, more than the half
    // interval of 250 that makes other players' units shoot in the next test. The firing time left
    // at 0 shows that not one shot was fired.
    for (uint32_t t = 300; t < 3000; t += 300) {
        game_time = t;
        steps(1);
    }
    EXPECT_EQ(u->fire_time, 0u);
}

TEST_F(UnitWorld, OtherUnitsShootTheCraftWithinFourCellsTwiceAsOften)
{
    player.tile_x = 9;                  // four columns east
    player.tile_y = 5;
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 1);
    game_time = 250;                    // half the interval: not yet
    steps(1);
    EXPECT_EQ(u->fire_time, 0u);
    game_time = 251;
    steps(1);
    // Against the craft half the interval counts, 250 ms, and it must be exceeded. The firing time
    // becomes the moment of the shot, 251 and not 250, so here the rest is dropped, unlike in a
    // salvo at a unit. The next shot is due at 502.
    EXPECT_EQ(u->fire_time, 251u);
    game_time = 502;
    steps(1);
    EXPECT_EQ(u->fire_time, 502u);

    player.tile_x = 10;                 // five away: out of range
    game_time = 2000;
    steps(1);
    EXPECT_EQ(u->fire_time, 502u);

    player.tile_x = 9;
    // The craft is back within four columns and the time since the last shot is long enough, so
    // its health alone holds the fire.
    player.health = 0;                  // a dead craft is left alone
    steps(1);
    EXPECT_EQ(u->fire_time, 502u);
}

TEST_F(UnitWorld, OwnerNobodyIsEveryonesEnemy)
{
    player.tile_x = 7;
    player.tile_y = 7;
    Unit *wild = unit_create(UNIT_TANK, 5, 5, 0, 255);
    Unit *wild2 = unit_create(UNIT_TANK, 5, 6, 0, 255);
    game_time = 251;
    steps(1);
    EXPECT_EQ(wild->target, nullptr) << "same owner: not an enemy";
    EXPECT_EQ(wild2->target, nullptr);
    EXPECT_EQ(wild->fire_time, 251u) << "it shoots at the craft of player 0";
    // This truck of player 0 is near both wild units and is an enemy to them as they are to it.
    // Which of the two it picks is left open, since both are in range.
    Unit *mine = unit_create(UNIT_TRUCK, 6, 5, 0, 0);
    steps(1);
    EXPECT_NE(wild->target, nullptr);
    EXPECT_TRUE(mine->target == wild || mine->target == wild2);
}

TEST_F(UnitWorld, GuardAimsAtAnEnemyMainBaseOnlyWhenNoUnitIsNear)
{
    NEEDS(geometry_ready(), "direction_to");
    add_mainbase(8, 2, 1);              // centre (10, 4): north-east of the unit
    Unit *u = unit_create(UNIT_TANK, 5, 10, 0, 0);
    // The craft is moved far off, so that it cannot draw the aim while the base is being tested.
    player.tile_x = 19;
    player.tile_y = 19;
    steps(1);
    int aim = -1;
    // The expected heading is worked out from cell centre to cell centre, pixel 15 each way. It
    // must differ from 0, the heading the unit was created with, or the check could not tell
    // aiming from doing nothing.
    direction_to(5, 10, 15, 15, 10, 4, 15, 15, aim);
    EXPECT_EQ(u->want_facing, aim);
    EXPECT_NE(aim, 0);
    add_mainbase(2, 12, 0)->owner = 0;  // an own base is no target
    // The newer base is at the front of the list, so next is the enemy base from above.
    mbases->next->health = 0;           // a destroyed one neither
    // The old aim has to be wiped first, or a unit that simply kept it could not be told from one
    // that still aims at the dead base.
    u->want_facing = u->facing = 0;
    steps(1);
    EXPECT_EQ(u->want_facing, 0);
}

// ---------------------------------------------------------------- travel and waiting

TEST_F(UnitWorld, TravelWithoutDestinationGuardsAtItsNextStep)
{
    Unit *u = unit_create(UNIT_TRUCK, 5, 5, 0, 0);
    // No destination has been given, so dest_x and dest_y are still -1 from creation. The order is
    // taken as it is and is undone only when the step runs.
    set_order(u, ORDER_TRAVEL);
    EXPECT_EQ(u->order, ORDER_TRAVEL);
    EXPECT_EQ(u->prev_order, ORDER_GUARD);
    steps(1);
    EXPECT_EQ(u->order, ORDER_GUARD);
    EXPECT_EQ(u->prev_order, ORDER_TRAVEL);
}

TEST_F(UnitWorld, SetOrderKeepsThePreviousAndGuardForgetsThePath)
{
    Unit *u = unit_create(UNIT_TRUCK, 5, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 9, 5), 0);
    EXPECT_EQ(u->dest_x, 9);
    EXPECT_NE(u->open_nodes, nullptr);
    // Any order but guard leaves the way alone, so a unit may change between travelling and
    // waiting without planning anew. Guard releases the nodes of both lists and sets the
    // destination back to -1, which is why it must not be given to a unit that should go on.
    set_order(u, ORDER_ATTACK_BASE);
    EXPECT_EQ(u->prev_order, ORDER_GUARD);
    EXPECT_NE(u->path, nullptr) << "only guard drops the path";
    set_order(u, ORDER_GUARD);
    EXPECT_EQ(u->prev_order, ORDER_ATTACK_BASE);
    EXPECT_EQ(u->path, nullptr);
    EXPECT_EQ(u->open_nodes, nullptr);
    EXPECT_EQ(u->closed_nodes, nullptr);
    EXPECT_EQ(u->dest_x, -1);
    EXPECT_EQ(u->dest_y, -1);
    EXPECT_EQ(alloc_tally - tally_at_start, 92) << "every node released";
}

TEST_F(UnitWorld, TravellerPlansWaitsThenWalksToItsDestination)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    set_order(u, ORDER_TRAVEL);
    // The destination is written by hand and no path is planned. The step has to see the missing
    // path, plan it, and then pause before the unit sets off.
    u->dest_x = 8;
    u->dest_y = 5;
    game_time = 1000;
    steps(1);
    EXPECT_EQ(u->order, ORDER_WAIT);
    EXPECT_EQ(u->wait_start, 1000u);
    ASSERT_NE(u->path, nullptr);
    EXPECT_EQ(u->path->x, 3) << "the path starts on the unit's cell";
    game_time = 1500;
    steps(1);
    EXPECT_EQ(u->order, ORDER_WAIT) << "500 ms is not more than the pause";
    // 1501 - 1000 is the first time above the pause of 500 ms. Travel then follows on waiting, and
    // prev_order remembers that; the test of a way blocked again after a pause builds on it.
    game_time = 1501;
    steps(1);
    EXPECT_EQ(u->order, ORDER_TRAVEL);
    EXPECT_EQ(u->prev_order, ORDER_WAIT);
    int n = steps_until([&] { return u->order != ORDER_TRAVEL; }, 400);
    EXPECT_EQ(u->order, ORDER_GUARD);
    EXPECT_EQ(u->tile_x, 8);
    EXPECT_EQ(u->tile_y, 5);
    EXPECT_EQ(u->pix_x, 15);
    EXPECT_EQ(u->pix_y, 15);
    EXPECT_EQ(u->dest_x, -1);
    EXPECT_EQ(u->path, nullptr);
    // Columns 3 to 8 are five cells of 32 pixels, so at no more than a pixel a step the trip takes
    // at least 160 steps. Fewer would mean that the unit had jumped.
    EXPECT_GE(n, 5 * 32) << "one pixel per step";
    EXPECT_EQ(alloc_tally - tally_at_start, 92);
}

TEST_F(UnitWorld, TravellerStopsWhileItFights)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 8, 5), 0);
    set_order(u, ORDER_TRAVEL);
    steps(40);
    int at = u->tile_x * 32 + u->pix_x;
    EXPECT_GT(at, 3 * 32 + 15);
    // The enemy is put in the traveller's own column at row 9, four rows south: near enough to be
    // shot at, but not on the way along row 5. So the halt comes from the fight and not from a
    // blocked cell.
    Unit *enemy = unit_create(UNIT_TRUCK, u->tile_x, 9, 0, 1);
    enemy->order = ORDER_SEIZURE;
    steps(1);
    ASSERT_EQ(u->target, enemy);
    int still = u->tile_x * 32 + u->pix_x;
    steps(10);
    EXPECT_EQ(u->tile_x * 32 + u->pix_x, still);
    // Fighting does not change the order, so the unit can go on to its destination once the target
    // is gone.
    EXPECT_EQ(u->order, ORDER_TRAVEL);
}

// A boat in a pond beside a travelling truck: the truck cannot reach it, and
// here its shells never hurt it (its health is put back each step).
TEST_F(UnitWorld, ATravellerThatHurtsNobodyGivesUpItsTargetAndGoesOn)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 15, 5), 0);
    set_order(u, ORDER_TRAVEL);
    // A single water cell holds the boat three rows from the truck's way, within its range but on
    // ground that a truck does not enter.
    set_cell(6, 8, TERRAIN_WATER);
    Unit *boat = unit_create(UNIT_PT_BOAT, 6, 8, 0, 1);
    boat->order = ORDER_SEIZURE;
    steps_until([&] { return u->target == boat; }, 100);
    ASSERT_EQ(u->target, boat);
    uint32_t took = game_time;
    int n = steps_until([&] {
        // The health is put back before the condition is looked at, so the truck never sees its
        // target weakened. After five seconds without harm done it gives the target up, and
        // given_up keeps it from choosing the same one again on the way.
        boat->health = boat->max_health;
        return u->order == ORDER_GUARD;
    }, 2000);
    EXPECT_LT(n, 2000) << "it stood still for good";
    EXPECT_EQ(u->tile_x, 15);
    EXPECT_GT(game_time - took, 5000u) << "it fought for five seconds first";
    EXPECT_EQ(u->given_up, nullptr) << "at its destination it fights again what comes near";
}

TEST_F(UnitWorld, ATravellerThatHurtsItsTargetFightsOn)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 15, 5), 0);
    set_order(u, ORDER_TRAVEL);
    Unit *enemy = unit_create(UNIT_TANK, 5, 8, 0, 1);
    enemy->order = ORDER_SEIZURE;
    // The health is far above what ten seconds of fighting can take, so the target does not die
    // and end the fight early.
    enemy->health = enemy->max_health = 100000;
    steps_until([&] { return u->target == enemy; }, 100);
    ASSERT_EQ(u->target, enemy);
    // Twenty steps of 50 ms make a second, and ten of these are twice the five seconds after which
    // a target that is not hurt is given up. Ten health points a second must be enough to start
    // that time again.
    for (int second = 0; second < 10; second++) {
        enemy->health -= 10;            // a hit a second
        for (int i = 0; i < 20; i++) {
            game_time += 50;
            steps(1);
        }
    }
    EXPECT_EQ(u->target, enemy);
    EXPECT_EQ(u->given_up, nullptr);
}

TEST_F(UnitWorld, BlockedNextCellMakesItWaitThenPlanAround)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 9, 5), 0);
    set_order(u, ORDER_TRAVEL);
    // The blocker comes after the way was planned, so the path still leads through (4, 5). The
    // unit finds the cell taken only when it is about to enter it.
    Unit *blocker = unit_create(UNIT_TRUCK, 4, 5, 0, 0);
    game_time = 2000;
    steps(1);
    EXPECT_EQ(u->order, ORDER_WAIT);
    EXPECT_EQ(u->wait_start, 2000u);
    EXPECT_EQ(u->tile_x, 3);
    game_time = 2501;
    steps(1);
    EXPECT_EQ(u->order, ORDER_TRAVEL);
    // The blocker never leaves, so the unit can arrive only by planning round it after the pause.
    // The limit of 1000 steps turns endless waiting into a failure instead of a hang.
    int n = steps_until([&] { return u->order == ORDER_GUARD; }, 1000);
    EXPECT_LT(n, 1000);
    EXPECT_EQ(u->tile_x, 9);
    EXPECT_EQ(u->tile_y, 5);
    EXPECT_EQ(blocker->tile_x, 4);
}

TEST_F(UnitWorld, BlockedAgainAfterWaitingAndNoWayShowsWaitingOnceMoreThenGuards)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 9, 5), 0);
    // Two orders in a row leave prev_order at waiting, the state of a unit that has just finished
    // a pause. A unit blocked in this state plans at once instead of pausing first.
    set_order(u, ORDER_WAIT);
    set_order(u, ORDER_TRAVEL);         // straight from waiting
    u->wait_start = 100;
    for (int x = 2; x <= 4; x++)        // walled in
        for (int y = 4; y <= 6; y++)
            if (x != 3 || y != 5)
                set_cell(x, y, TERRAIN_BLOCKED);
    game_time = 300;
    // With the eight cells round it closed, the search finds nothing and the path is dropped. The
    // unit shows waiting once more, but the start of the pause stays at 100, so it ends once the
    // time passes 600; at 601 there is no path left and it guards.
    steps(1);
    EXPECT_EQ(u->order, ORDER_WAIT);
    EXPECT_EQ(u->prev_order, ORDER_SEIZURE);
    EXPECT_EQ(u->path, nullptr);
    EXPECT_EQ(u->wait_start, 100u) << "the old pause goes on";
    game_time = 601;
    steps(1);
    EXPECT_EQ(u->order, ORDER_GUARD);
    EXPECT_EQ(alloc_tally - tally_at_start, 92);
}

TEST_F(UnitWorld, WaitingWithAPathThatCannotBeRenewedGuards)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    ASSERT_EQ(plan_path(u, 9, 5), 0);
    set_order(u, ORDER_WAIT);
    u->wait_start = 0;
    for (int y = 0; y < map_height; y++)
        set_cell(6, y, TERRAIN_WATER);  // a channel cuts the way
    game_time = 501;
    // After the pause the unit plans again, and the full column of water makes that fail. The
    // first step drops the path and the destination but still shows waiting; the next one finds
    // nothing to wait for and guards.
    steps(1);
    EXPECT_EQ(u->order, ORDER_WAIT);
    EXPECT_EQ(u->dest_x, -1);
    EXPECT_EQ(u->path, nullptr);
    steps(1);
    EXPECT_EQ(u->order, ORDER_GUARD);
}

TEST_F(UnitWorld, TravelToAnUnreachableCellEndsInASeizure)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    for (int y = 0; y < map_height; y++)
        for (int x = 8; x < map_width; x++)
            set_cell(x, y, TERRAIN_WATER);
    // The destination is land, the truck's own kind of ground, so the cell itself is acceptable
    // and it takes a search to find that no way leads there. The failed journey ends in a seizure,
    // not in guarding.
    set_cell(15, 5, TERRAIN_LAND);      // an islet
    set_order(u, ORDER_TRAVEL);
    u->dest_x = 15;
    u->dest_y = 5;
    steps(1);
    EXPECT_EQ(u->order, ORDER_SEIZURE);
    EXPECT_EQ(u->path, nullptr);
    steps(5);
    EXPECT_EQ(u->order, ORDER_SEIZURE) << "a seizure never ends by itself";
}

TEST_F(UnitWorld, SeizureSpinsWithinATurn)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 5, 0, 0);
    // The start lies close to the end of the circle of 256, so some of the turns are likely to
    // cross from 255 to 0, where a missing wrap would show.
    u->facing = u->want_facing = 250;
    set_order(u, ORDER_SEIZURE);
    int changes = 0, last = u->facing;
    for (int i = 0; i < 200; i++) {
        steps(1);
        ASSERT_GE(u->facing, 0);
        ASSERT_LE(u->facing, 255);
        ASSERT_EQ(u->want_facing, u->facing);
        int d = abs(u->facing - last);
        // Headings lie on a circle, so the shorter way round counts: from 250 to 4 the plain
        // difference is 246, the real turn 256 - 246 = 10.
        if (d > 128)
            d = 256 - d;
        ASSERT_LE(d, 16);
        changes += d != 0;
        last = u->facing;
    }
    // The bounds are wide because the turns are random: some steps must turn the unit and a good
    // part of them must not.
    EXPECT_GT(changes, 20);
    EXPECT_LT(changes, 100);
    EXPECT_EQ(u->order, ORDER_SEIZURE);
    EXPECT_EQ(u->tile_x, 3);
}

TEST_F(UnitWorld, HunterDrivesAlongItsFacingAndStaysOnTheMap)
{
    Unit *u = unit_create(UNIT_TRUCK, 17, 5, 0, 0);
    u->order = ORDER_HUNT;
    u->speed = 5 << 16;
    // The hunted craft is beyond the edge, so the heading always leads outwards. Forty steps of 5
    // pixels from pixel 564 would end at 764, past the 640 of a map 20 cells wide, so the unit has
    // to be held back.
    player.tile_x = 40;                 // far east, off the map
    player.tile_y = 5;
    player.pix_x = player.pix_y = 15;
    steps(1);
    EXPECT_EQ(u->tile_x * 32 + u->pix_x, 17 * 32 + 20);
    steps(40);
    EXPECT_LE(u->tile_x, map_width - 1);
    EXPECT_EQ(u->tile_y, 5);
}

TEST_F(UnitWorld, AttackBaseHeadsForTheNearestEnemyMainBase)
{
    Unit *u = unit_create(UNIT_TANK, 3, 10, 0, 0);
    add_mainbase(12, 8, 1);
    set_order(u, ORDER_ATTACK_BASE);
    steps(1);
    EXPECT_EQ(u->order, ORDER_TRAVEL);
    ASSERT_NE(u->path, nullptr);
    const PathNode *end = u->path;
    // The parent links are followed to the last node. The destination stored in the unit must be
    // that very cell, since the base's centre, (14, 10), need not be the cell the way ends on.
    while (end->parent)
        end = end->parent;
    EXPECT_EQ(end->x, u->dest_x);
    EXPECT_EQ(end->y, u->dest_y);
    EXPECT_LE(abs(u->dest_x - 14), 3);
    EXPECT_LE(abs(u->dest_y - 10), 3);
}

TEST_F(UnitWorld, AttackBaseChoosesTheNearerOfTwo)
{
    NEEDS(tile_distance(0, 0, 3, 4) == itofix(5), "tile_distance");
    Unit *u = unit_create(UNIT_TANK, 3, 10, 0, 0);
    add_mainbase(12, 2, 1);             // centre (14, 4)
    // From (3, 10) the centres are about 12.5, 5.1 and 11.7 cells away. The nearest is added
    // between the other two, so taking the first or the last base of the list would fail.
    add_mainbase(2, 13, 2);             // centre (4, 15): the nearest, second in the list
    add_mainbase(12, 12, 1);            // centre (14, 14)
    set_order(u, ORDER_ATTACK_BASE);
    steps(1);
    ASSERT_EQ(u->order, ORDER_TRAVEL);
    EXPECT_LE(abs(u->dest_x - 4), 2);
    EXPECT_LE(abs(u->dest_y - 15), 2);
}

TEST_F(UnitWorld, AttackBaseWithoutAnEnemyBaseGuards)
{
    Unit *u = unit_create(UNIT_TANK, 3, 10, 0, 0);
    add_mainbase(12, 8, 0);             // its own
    add_mainbase(2, 2, 1)->health = 0;  // destroyed
    set_order(u, ORDER_ATTACK_BASE);
    // Both bases are passed over, one for its owner and one for its health, and the unit falls
    // back to guarding instead of going into a seizure as it does when no way is found.
    steps(1);
    EXPECT_EQ(u->order, ORDER_GUARD);
    EXPECT_EQ(u->prev_order, ORDER_ATTACK_BASE);
}

// ---------------------------------------------------------------- carrying

TEST_F(UnitWorld, SpacePicksUpAnOwnUnitWithin16Pixels)
{
    Unit *u = unit_create(UNIT_TRUCK, 5, 5, 0, 0);
    player.tile_x = 5;
    player.tile_y = 5;
    // The craft is 15 pixels away in each direction. That is about 21 in a straight line and still
    // picks the unit up, so the limit of 16 holds for columns and rows separately.
    player.pix_x = 30;                  // 15 pixels east of it
    player.pix_y = 0;
    turn_clock = 77;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(player.carried, u);
    EXPECT_EQ(u->carrier, 0);
    EXPECT_EQ(turn_clock, 0u);
}

TEST_F(UnitWorld, SpaceSixteenPixelsAwayPicksNothing)
{
    unit_create(UNIT_TRUCK, 5, 5, 0, 0);
    // The unit stands at pixel 175 both ways. The craft is at 191, then at 159, 16 pixels off on
    // either side, then at row 159 and at row 192, which is 17 off. Crossing into the next cell
    // makes no difference, since cells and pixels are added up first.
    struct Case { int tx, px, ty, py; } cases[] = {{5, 31, 5, 15}, {4, 31, 5, 15}, {5, 15, 4, 31}, {5, 15, 6, 0}};
    for (const Case &c : cases) {
        player.tile_x = c.tx;
        player.pix_x = c.px;
        player.tile_y = c.ty;
        player.pix_y = c.py;
        pick_up_or_drop(local_pilot);
        EXPECT_EQ(player.carried, nullptr) << c.tx << "," << c.px << " " << c.ty << "," << c.py;
    }
}

TEST_F(UnitWorld, OnlyTheFirstUnitWithin16PixelsIsConsidered)
{
    Unit *mine = unit_create(UNIT_TRUCK, 5, 5, 0, 0);
    Unit *enemy = unit_create(UNIT_TRUCK, 5, 5, 0, 1);
    // The newest unit is at the front of the list, so the enemy is met first. The result below
    // rests on this order.
    ASSERT_EQ(units, enemy);
    player.tile_x = player.tile_y = 5;
    player.pix_x = player.pix_y = 15;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(player.carried, nullptr) << "an enemy unit in front blocks the own one behind";
    EXPECT_EQ(mine->carrier, 255);
    EXPECT_EQ(enemy->carrier, 255);
}

TEST_F(UnitWorld, SpaceDropsOnSuitableGroundOnly)
{
    Unit *boat = unit_create(UNIT_PT_BOAT, 5, 5, 0, 0);
    player.carried = boat;
    boat->carrier = 0;
    player.tile_x = 9;
    player.tile_y = 7;
    player.pix_x = 3;
    player.pix_y = 28;
    // A heading a full turn too large is folded on the drop: 320 becomes 64.
    player.dir = 64 + 256;
    turn_clock = 55;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(player.carried, boat) << "a boat is not dropped on land";
    // A refused drop leaves turn_clock alone; a pick-up or a real drop sets it back to 0.
    EXPECT_EQ(turn_clock, 55u);
    set_cell(9, 7, TERRAIN_WATER);
    occupied(9, 7) = 1;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(player.carried, boat) << "nor on a taken cell";
    occupied(9, 7) = 0;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(boat->carrier, 255);
    EXPECT_EQ(boat->tile_x, 9);
    EXPECT_EQ(boat->tile_y, 7);
    // The unit lands on the craft's exact pixel and is not moved to the middle of the cell.
    EXPECT_EQ(boat->pix_x, 3);
    EXPECT_EQ(boat->pix_y, 28);
    EXPECT_EQ(boat->facing, 64);
    EXPECT_EQ(boat->want_facing, 64);
    EXPECT_EQ(turn_clock, 0u);
    EXPECT_EQ(boat->order, ORDER_GUARD);
}

// Every press of the space bar tells the player what it did, and a refused
// drop says why; a computer pilot's presses tell nothing.
TEST_F(UnitWorld, TheSpaceBarSaysWhatItDidAndWhyADropIsRefused)
{
    Unit *boat = unit_create(UNIT_PT_BOAT, 5, 5, 0, 0);
    Unit *theirs = unit_create(UNIT_TRUCK, 12, 12, 0, 1);
    player.carried = boat;
    boat->carrier = 0;
    player.pix_x = player.pix_y = 15;
    struct Case { int x, y, terrain; bool taken; const char *said; } cases[] = {
        {9, 7, TERRAIN_LAND, false, "The PT Boat can be dropped on water only.\n"},
        {9, 7, TERRAIN_BLOCKED, false, "The PT Boat cannot be dropped on a wall or a rock.\n"},
        {9, 7, TERRAIN_WATER, true, "The PT Boat cannot be dropped: another unit stands there.\n"},
        {9, 7, TERRAIN_WATER, false, "The PT Boat is dropped.\n"},
        {12, 12, TERRAIN_LAND, false, "That Truck is not yours.\n"},
        {9, 7, TERRAIN_WATER, false, "The PT Boat is picked up.\n"},
    };
    // The cases build on one another and must stay in this order. Three refusals keep the boat
    // aboard, the fourth press drops it at (9, 7), the fifth finds a stranger's truck at (12, 12),
    // and the last comes back to (9, 7) for the boat.
    for (const Case &c : cases) {
        player.tile_x = static_cast<int16_t>(c.x);
        player.tile_y = static_cast<int16_t>(c.y);
        set_cell(c.x, c.y, static_cast<uint8_t>(c.terrain));
        occupied(c.x, c.y) = c.taken;
        testing::internal::CaptureStdout();
        pick_up_or_drop(local_pilot);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
        occupied(c.x, c.y) = 0;
    }
    EXPECT_EQ(player.carried, boat);
    (void)theirs;
    player.tile_x = player.tile_y = 9;
    Pilot computer = local_pilot;
    // The copy differs from the local pilot in this flag alone, so the silence comes from it and
    // not from another situation.
    computer.local = false;
    testing::internal::CaptureStdout();
    pick_up_or_drop(computer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a computer pilot's drop tells nothing";
}

// C says how many guards are coming.
TEST_F(UnitWorld, ARecallSaysHowManyUnitsAreComing)
{
    struct { int guards; const char *said; } cases[] = {
        {0, "No unit of yours is guarding: none can come.\n"}, {1, "1 unit is coming\n"}, {3, "3 units are coming\n"},
    };
    // The count runs on through the cases because the units are kept: none, then one more, then
    // two more make 0, 1 and 3 guards.
    int made = 0;
    for (auto &c : cases) {
        for (; made < c.guards; made++)
            unit_create(UNIT_TRUCK, 10 + made, 10, 0, 0);
        unit_create(UNIT_TRUCK, 15, 15 + made, 0, 1);     // another player's guard is not called
        // A recall calls guarding units only, so those sent off by the case before must be set
        // back or they would not be counted again.
        for (Unit *u = units; u; u = u->next)
            u->order = ORDER_GUARD;                         // the last recall sent them travelling
        CraftInput in = no_input();
        in.recall = true;
        testing::internal::CaptureStdout();
        pilot_commands(local_pilot, in);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    }
}

TEST_F(UnitWorld, DroppedTravellerPlansAgainToItsDestination)
{
    Unit *u = unit_create(UNIT_TANK, 3, 3, 0, 0);
    ASSERT_EQ(plan_path(u, 15, 3), 0);
    set_order(u, ORDER_TRAVEL);
    player.carried = u;
    u->carrier = 0;
    // The craft sets the tank down away from its old way, so the path planned from (3, 3) no
    // longer starts under it. The drop plans again from (10, 12) and keeps the destination.
    player.tile_x = 10;
    player.tile_y = 12;
    player.pix_x = player.pix_y = 15;
    pick_up_or_drop(local_pilot);
    ASSERT_EQ(player.carried, nullptr);
    EXPECT_EQ(u->order, ORDER_TRAVEL);
    ASSERT_NE(u->path, nullptr);
    EXPECT_EQ(u->path->x, 10);
    EXPECT_EQ(u->path->y, 12);
    EXPECT_EQ(u->dest_x, 15);
    EXPECT_EQ(u->dest_y, 3);
    int n = steps_until([&] { return u->order == ORDER_GUARD; }, 2000);
    EXPECT_LT(n, 2000);
    EXPECT_EQ(u->tile_x, 15);
    EXPECT_EQ(u->tile_y, 3);
}

TEST_F(UnitWorld, ReadyPurchaseIsCollectedOnTheHomeCell)
{
    MainBase *home = add_mainbase(6, 6, 0);
    player.home_base = home;
    local_pilot.pending_type = UNIT_TANK;
    local_pilot.order_ready = 1;
    // One cell beside the centre is not enough. The press does nothing, and the purchase stays
    // waiting to be collected.
    player.tile_x = 9;                  // not the centre (8, 8)
    player.tile_y = 8;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(local_pilot.pending_type, UNIT_TANK);
    player.tile_x = 8;
    player.dir = 40;
    // The base was made for owner 0 and the player is now number 3, yet the purchase is handed
    // over: what counts is the player's home_base pointer. The new unit takes the player's number,
    // so its uid is 3 * 1000 + 0.
    player.id = 3;
    pick_up_or_drop(local_pilot);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(player.carried, units);
    EXPECT_EQ(units->type, UNIT_TANK);
    EXPECT_EQ(units->owner, 3);
    EXPECT_EQ(units->carrier, 3);
    EXPECT_EQ(units->uid, 3000);
    // The craft's heading of 40 goes through the same folding as any new unit's, 40 + 8 = 48.
    EXPECT_EQ(units->facing, 48);
    EXPECT_EQ(units->tile_x, 8);
    EXPECT_EQ(local_pilot.pending_type, -1);
    EXPECT_EQ(local_pilot.order_ready, 0);
}

TEST_F(UnitWorld, PurchaseNotReadyOrNoHomeIsNotCollected)
{
    MainBase *home = add_mainbase(6, 6, 0);
    player.tile_x = player.tile_y = 8;
    local_pilot.pending_type = UNIT_TRUCK;
    // The two conditions are taken away one at a time: first the order is not ready, then it is
    // but there is no home. In the second case the purchase must stay ready, or the player would
    // lose it.
    local_pilot.order_ready = 0;
    player.home_base = home;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(units, nullptr);
    local_pilot.order_ready = 1;
    player.home_base = nullptr;
    pick_up_or_drop(local_pilot);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(local_pilot.order_ready, 1);
}

// ---------------------------------------------------------------- summoning

TEST_F(UnitWorld, SummonSendsGuardingOwnUnitsToTheCraft)
{
    player.tile_x = 12;
    player.tile_y = 12;
    Unit *guard = unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    Unit *busy = unit_create(UNIT_TRUCK, 3, 6, 0, 0);
    busy->order = ORDER_SEIZURE;
    Unit *enemy = unit_create(UNIT_TRUCK, 3, 18, 0, 1);   // out of range of the way
    Unit *boat = unit_create(UNIT_GUNSHIP, 16, 16, 0, 0);
    set_cell(16, 16, TERRAIN_WATER);    // a pond with no way out
    // A step is run first so that the occupancy marks match the units before the ways are
    // searched.
    steps(1);
    game_time = 777;
    summon_units(player);
    EXPECT_EQ(game_time, 777u);
    EXPECT_EQ(guard->order, ORDER_TRAVEL);
    ASSERT_NE(guard->path, nullptr);
    EXPECT_EQ(guard->path->x, 3);
    EXPECT_EQ(guard->dest_x, 12);
    EXPECT_EQ(guard->dest_y, 12);
    // The guard's own cell is still marked after the recall, so a search that lifts the mark has
    // to put it back.
    EXPECT_EQ(occupied(3, 3), 1);
    EXPECT_EQ(busy->order, ORDER_SEIZURE);
    EXPECT_EQ(busy->path, nullptr);
    EXPECT_EQ(enemy->order, ORDER_GUARD);
    EXPECT_EQ(enemy->path, nullptr);
    // A guard that cannot reach the craft keeps guarding. It does not go into a seizure, as a unit
    // given a travel order to such a place would.
    EXPECT_EQ(boat->order, ORDER_GUARD);
    EXPECT_EQ(boat->path, nullptr);

    // the clocks were held and given back: the next hold starts a new pause
    game_time = 900;
    // The first hold remembers the clock, and later ones set it back to that value, here from 950
    // to 900. Had the recall not given its own hold back, this call would have returned to 777.
    clock_hold();
    EXPECT_EQ(game_time, 900u);
    game_time = 950;
    clock_hold();
    EXPECT_EQ(game_time, 900u);

    int n = steps_until([&] { return guard->order == ORDER_GUARD; }, 3000);
    EXPECT_LT(n, 3000);
    EXPECT_EQ(guard->tile_x, 12);
    EXPECT_EQ(guard->tile_y, 12);
}

TEST_F(UnitWorld, ARecallOnTheHomeBaseFindsTheUnitsRoundIt)
{
    for (int y = 10; y < 15; y++)       // the base's blocked cells
        for (int x = 10; x < 15; x++)
            set_cell(x, y, TERRAIN_BLOCKED);
    // The craft's cell is itself blocked, so it cannot be the destination. The recall has to
    // choose land beside the base, at most 3 cells from the centre, since the blocked cells reach
    // from 10 to 14.
    player.tile_x = player.tile_y = 12;
    Unit *west = unit_create(UNIT_TRUCK, 3, 12, 0, 0);
    Unit *south = unit_create(UNIT_TRUCK, 12, 18, 0, 0);
    steps(1);
    summon_units(player);
    for (Unit *u : {west, south}) {
        EXPECT_EQ(u->order, ORDER_TRAVEL) << u->tile_x << "," << u->tile_y;
        EXPECT_NE(u->path, nullptr);
        ASSERT_TRUE(cell_inside(u->dest_x, u->dest_y));
        EXPECT_EQ(terrain[cell_index(u->dest_x, u->dest_y)], TERRAIN_LAND);
        EXPECT_LE(abs(u->dest_x - 12), 3) << "beside the base";
        EXPECT_LE(abs(u->dest_y - 12), 3);
    }
    int n = steps_until([&] { return west->order == ORDER_GUARD && south->order == ORDER_GUARD; }, 3000);
    EXPECT_LT(n, 3000);
    for (Unit *u : {west, south})       // the second stops where the first stands
        EXPECT_LE(abs(u->tile_x - 12) + abs(u->tile_y - 12), 8) << u->tile_x << "," << u->tile_y;
}

// Steps of a way, counted from the unit's node to the end.
static int way_steps(const PathNode *p)
{
    // Links are counted, not nodes, so a way that consists of the unit's own cell has 0 steps, and
    // so does a null path.
    int n = 0;
    for (; p && p->parent; p = p->parent)
        n++;
    return n;
}

// Steps of the way a search for this unit alone finds from (x, y), as a recall searched before.
static int steps_alone(Unit *u, int x, int y)
{
    // The unit's own mark is lifted for the search, since its cell would otherwise count as taken,
    // and put back afterwards for the searches that follow.
    unit_at[cell_index(u->tile_x, u->tile_y)] = 0;
    // The search takes its kind of ground from this global, so it has to be set for the unit's
    // type before path_find is called.
    search_terrain = unit_types[u->type].terrain;
    PathNode *p = path_find(x, y, u->tile_x, u->tile_y);
    unit_at[cell_index(u->tile_x, u->tile_y)] = 1;
    // The steps are counted before the nodes are released, because the way is made of those nodes.
    // Without a way the result is a huge number, which no way from the recall can exceed.
    int n = p ? way_steps(p) : 1 << 20;
    free_node_list(open_head);
    free_node_list(closed_head);
    // The search keeps its nodes on these global lists. Once released they must be emptied, or the
    // next search would start with nodes that are gone.
    open_head = closed_head = nullptr;
    return n;
}

// One search serves the whole recall: each way still runs from the guard,
// cell by neighbouring cell over its own ground and past the other units, to
// the craft, and is no longer than a search for that guard alone finds.
TEST_F(UnitWorld, OneRecallSearchGivesEachGuardAWayAsShortAsItsOwnSearch)
{
    for (int y = 0; y < 16; y++)        // a wall with a gap at the bottom
        set_cell(9, y, TERRAIN_BLOCKED);
    for (int y = 12; y < 20; y++)       // a bay reaching the craft
        for (int x = 12; x < 20; x++)
            set_cell(x, y, TERRAIN_WATER);
    player.tile_x = player.tile_y = 12;
    struct Row { int type, x, y; } rows[] = {
        {UNIT_TRUCK, 3, 3}, {UNIT_TANK, 2, 14}, {UNIT_TRUCK, 16, 4}, {UNIT_TANK, 13, 11},
        {UNIT_PT_BOAT, 18, 18}, {UNIT_GUNSHIP, 14, 17},
    };
    std::vector<Unit *> guards;
    for (const Row &r : rows)
        guards.push_back(unit_create(r.type, r.x, r.y, 0, 0));
    Unit *stander = unit_create(UNIT_TRUCK, 9, 17, 0, 1);     // in the gap: the way goes round it
    // This step marks the standing units, the stranger in the gap among them, before either kind
    // of search looks at the marks.
    steps(1);
    // The single searches run before the recall, while the guards stand as the recall will find
    // them.
    std::vector<int> alone;
    for (Unit *u : guards)
        alone.push_back(steps_alone(u, 12, 12));
    summon_units(player);
    for (size_t k = 0; k < guards.size(); k++) {
        Unit *u = guards[k];
        SCOPED_TRACE(testing::Message() << "unit at " << u->tile_x << "," << u->tile_y);
        ASSERT_EQ(u->order, ORDER_TRAVEL);
        ASSERT_NE(u->path, nullptr);
        EXPECT_EQ(u->path->x, u->tile_x);
        EXPECT_EQ(u->path->y, u->tile_y);
        const PathNode *p = u->path;
        for (; p->parent; p = p->parent) {
            const PathNode *n = p->parent;
            EXPECT_LE(abs(n->x - p->x), 1);
            EXPECT_LE(abs(n->y - p->y), 1);
            if (n->parent) {    // the craft's own cell is entered whatever it is
                EXPECT_EQ(terrain[cell_index(n->x, n->y)], unit_types[u->type].terrain) << n->x << "," << n->y;
            }
            EXPECT_FALSE(n->x == stander->tile_x && n->y == stander->tile_y);
        }
        EXPECT_EQ(p->x, 12);
        EXPECT_EQ(p->y, 12);
        EXPECT_EQ(u->dest_x, 12);
        EXPECT_EQ(u->dest_y, 12);
        // Equal or shorter passes, so the shared search may pick another way of the same length.
        EXPECT_LE(way_steps(u->path), alone[k]);
    }
    EXPECT_EQ(stander->order, ORDER_GUARD);
    destroy_all_units();
    EXPECT_EQ(alloc_tally, tally_at_start) << "every node of the ways went back";
}

// Each datagram of this recall takes a tenth of a second to send.
static void slow_send(Channel *, const char *, const void *, int)
{
    // Sending moves the clocks on by 100 ms, as the timer would. One datagram whose time is not
    // taken back would show as 877 instead of 777.
    for (int i = 0; i < 100; i++)
        on_millisecond();
}

TEST_F(UnitWorld, TheRecallKeyHoldsTheClocksForTheWholeRecall)
{
    use_fake_transport();
    transport.send = slow_send;
    // With a driver, a role and a seated peer the recall really sends something; without them
    // slow_send would never run and the clocks would stand still anyway.
    settings.net_driver = 1;
    settings.net_role = 2;
    seat(0, 1, "Ann", "a:1");
    player.tile_x = player.tile_y = 12;
    for (int i = 0; i < 4; i++)
        unit_create(UNIT_TRUCK, 3, 3 + 3 * i, 0, 0);
    game_time = 777;
    base_clock = 20;
    test_key_push(KEY_C << 8);
    handle_keys();
    EXPECT_EQ(game_time, 777u) << "the recall's time is not made up afterwards";
    EXPECT_EQ(base_clock, 20u);
    int travelling = 0;
    for (Unit *u = units; u; u = u->next)
        travelling += u->order == ORDER_TRAVEL;
    EXPECT_EQ(travelling, 4);
    // These settings outlive the test, so they are put back by hand to keep later tests from
    // sending.
    settings.net_role = 0;
    settings.net_driver = 0;
    peer_count = 0;
}

// ---------------------------------------------------------------- destruction

TEST_F(UnitWorld, DestroyedUnitLeavesNothingPointingAtIt)
{
    // Units, crafts, pulses and missiles hold plain pointers to units. unit_destroy must clear
    // those that point at the dead unit and leave the rest, so nearly every kind of holder is set
    // up here, some with a second one that points elsewhere.
    Unit *carried = unit_create(UNIT_TANK, 5, 5, 0, 0);
    Unit *ridden = unit_create(UNIT_TRUCK, 8, 8, 0, 1);
    Unit *hunter = unit_create(UNIT_TRUCK, 6, 5, 0, 1);
    ASSERT_EQ(plan_path(carried, 12, 5), 0);
    player.carried = carried;
    carried->carrier = 0;
    peer_table[3].carried = ridden;
    // The last place of the table is used so that a search stopping early would show.
    peer_table[PEER_MAX - 1].carried = carried;
    hunter->target = carried;
    ridden->given_up = carried;
    RadarPulse *pulse = new RadarPulse{};
    pulse->follow = carried;
    pulses = pulse;
    Projectile &m = projectiles[2];
    m.kind = KIND_MISSILE;
    m.target_unit = carried;
    m.tile_x = m.tile_y = 7;
    Projectile &other = projectiles[1];
    other.kind = KIND_MISSILE;
    other.target_unit = ridden;
    // The count has to cover index 2, where the missile that chases the dying unit is.
    projectile_count = 3;

    // Older explosions are cleared first, so that the one counted below comes from this
    // destruction.
    clear_frills();
    unit_destroy(carried);
    int blasts = 0;
    for (int i = 0; i < frill_count; i++)
        blasts += frills[i].kind == FRILL_SMALL && frills[i].tile_x == 7 && frills[i].tile_y == 7;
    EXPECT_EQ(blasts, 1) << "a small explosion where the missile was";
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(peer_table[PEER_MAX - 1].carried, nullptr);
    EXPECT_EQ(peer_table[3].carried, ridden);
    EXPECT_EQ(hunter->target, nullptr);
    EXPECT_EQ(ridden->given_up, nullptr);
    EXPECT_EQ(pulse->follow, nullptr);
    EXPECT_EQ(m.kind, KIND_FREE) << "the missile that chased it is gone";
    EXPECT_EQ(m.target_unit, nullptr);
    EXPECT_EQ(other.kind, KIND_MISSILE);
    EXPECT_EQ(other.target_unit, ridden);
    EXPECT_EQ(unit_list_length(), 2);
    // The first unit made, for owner 0, had uid 0, so this asks for the unit just destroyed.
    EXPECT_EQ(find_unit_by_uid(0), nullptr);

    destroy_all_units();
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(peer_table[3].carried, nullptr);
    EXPECT_EQ(other.kind, KIND_FREE);
    EXPECT_EQ(alloc_tally, tally_at_start);
}

TEST_F(UnitWorld, CarriedUnitGoesWithDestroyAllUnits)
{
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 0);
    player.tile_x = player.tile_y = 5;
    player.pix_x = player.pix_y = 15;
    pick_up_or_drop(local_pilot);
    ASSERT_EQ(player.carried, u);
    // The pulse follows a unit that is being carried, so the clearing must not depend on the unit
    // standing on the map.
    RadarPulse *pulse = new RadarPulse{};
    pulse->follow = u;
    pulses = pulse;
    destroy_all_units();
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(pulse->follow, nullptr);
    pick_up_or_drop(local_pilot);                  // nothing to drop, nothing to pick
    EXPECT_EQ(player.carried, nullptr);
}

TEST_F(UnitWorld, DestroyAllUnitsStopsAfter2000)
{
    // One call destroys at most MAX_UNITS_DESTROYED units, a bound that ends the loop even on a
    // list that never gets shorter. With one unit more, one is left, and a second call takes it.
    for (int i = 0; i < MAX_UNITS_DESTROYED + 1; i++)
        unit_create(UNIT_TRUCK, 2 + i % 10, 2 + i / 10 % 10, 0, 0);
    destroy_all_units();
    EXPECT_EQ(unit_list_length(), 1);
    destroy_all_units();
    EXPECT_EQ(units, nullptr);
}

TEST_F(UnitWorld, DestroyingNothingIsHarmless)
{
    unit_destroy(nullptr);
    destroy_all_units();
    free_path(nullptr);
    set_order(nullptr, ORDER_GUARD);
    // A result of 1 means that no way was planned; 0 is success. The other calls simply return
    // when they get null.
    EXPECT_EQ(plan_path(nullptr, 1, 1), 1);
    EXPECT_EQ(units, nullptr);
}

TEST_F(UnitWorld, RecordNotOnTheListIsForgottenButNotReleased)
{
    Unit *listed = unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    // This record lives on the stack and was never put on the list. Releasing it would be an
    // error, yet the pointers to it must still go, so the clearing cannot depend on finding the
    // unit in the list.
    Unit stray{};
    player.carried = &stray;
    listed->target = &stray;
    unit_destroy(&stray);
    EXPECT_EQ(player.carried, nullptr);
    EXPECT_EQ(listed->target, nullptr);
    EXPECT_EQ(units, listed);
    EXPECT_EQ(alloc_tally - tally_at_start, 92);
}

// ---------------------------------------------------------------- messages

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST_F(UnitWorld, DestroyAllUnitsReportsUnitsThatOutlive2000)
{
    // Two units more than the limit are left over and the message is printed. The second call
    // stays within the limit and is silent.
    for (int i = 0; i < MAX_UNITS_DESTROYED + 2; i++)
        unit_create(UNIT_TRUCK, 2, 2, 0, 0);
    CaptureStdout();
    destroy_all_units();
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: Infinite loop while trying to destroy all units!  File: orders  Line: 827"), std::string::npos) << out;
    EXPECT_EQ(unit_list_length(), 2);
    CaptureStdout();
    destroy_all_units();
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(UnitWorld, DiagnosticsTellFreedNodesCreationAndDestruction)
{
    diagnostics = true;
    Unit *u = unit_create(UNIT_TRUCK, 3, 3, 0, 255);
    ASSERT_EQ(plan_path(u, 6, 3), 0);
    int nodes = 0;
    // The nodes are counted through next, which links each list, and not through parent, which
    // links the way. The message must give the sum of both lists, including nodes the search
    // visited off the way.
    for (PathNode *n = u->open_nodes; n; n = n->next)
        nodes++;
    for (PathNode *n = u->closed_nodes; n; n = n->next)
        nodes++;
    CaptureStdout();
    free_path(u);
    free_path(u);                       // nothing left: nothing to tell
    std::string out = GetCapturedStdout();
    // Owner 255 is shown as player -1, while the uid keeps the full number: 255 * 1000 + 0.
    EXPECT_EQ(out, "Freed " + std::to_string(nodes) + " nodes for unit #255000 of player #-1\n");

    MainBase *home = add_mainbase(6, 6, 0);
    player.home_base = home;
    player.tile_x = player.tile_y = 8;
    local_pilot.pending_type = UNIT_PT_BOAT;
    local_pilot.order_ready = 1;
    CaptureStdout();
    pick_up_or_drop(local_pilot);
    // The boat is the second unit made and its owner is player 0, so its ID is 0 * 1000 + 1.
    EXPECT_EQ(GetCapturedStdout(), "You have created a PT Boat with ID #1\n"
                                   "The PT Boat is collected: give it an order, then drop it.\n");

    u->health = 0;
    CaptureStdout();
    steps(1);
    EXPECT_EQ(GetCapturedStdout(), "Unit 0 with ID 255000 destroyed\n");
    diagnostics = false;
}

TEST_F(UnitWorld, QuietWithoutDiagnostics)
{
    Unit *u = unit_create(UNIT_TRUCK, 3, 3, 0, 0);
    ASSERT_EQ(plan_path(u, 6, 3), 0);
    CaptureStdout();
    free_path(u);
    u->health = 0;
    steps(1);
    EXPECT_EQ(GetCapturedStdout(), "");
}

// ---------------------------------------------------------------- shots at the craft and at bases

TEST_F(UnitWorld, SomeShotsAtTheCraftAreMissilesThatChaseIt)
{
    NEEDS(projectiles_ready(), "fire_projectile");
    player.tile_x = 8;                  // due east, 3 cells
    player.tile_y = 5;
    player.pix_x = player.pix_y = 15;
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 1);
    int missiles = 0, shells = 0;
    for (int i = 1; i <= 200; i++) {
        // 251 ms is just over the tank's half interval of 250, so each step is good for exactly
        // one shot, and 200 steps give 200.
        game_time = i * 251;            // each step half an interval and a bit later
        steps(1);
        for (int k = 0; k < projectile_count; k++) {
            Projectile &p = projectiles[k];
            if (p.kind == KIND_MISSILE) {
                missiles++;
                EXPECT_EQ(p.target_craft, TARGET_LOCAL);
                EXPECT_EQ(p.target_unit, nullptr);
                EXPECT_EQ(p.speed, 2 << 16);
                EXPECT_EQ(p.owner, 255);
                // facing 0: ox = 28, oy = 0, then + 5 and + 2
                EXPECT_EQ(p.tile_x * 32 + p.pix_x, 5 * 32 + 15 + 28 + 5);
                EXPECT_EQ(p.tile_y * 32 + p.pix_y, 5 * 32 + 15 + 2);
            } else if (p.kind == KIND_SHELL) {
                shells++;
                EXPECT_EQ(p.target_craft, TARGET_NONE);
            }
            // The slot is freed as soon as it is counted, so no shot is counted twice and none
            // flies on to hit the craft.
            p.kind = KIND_FREE;
        }
    }
    EXPECT_EQ(u->fire_time, 200u * 251);
    EXPECT_EQ(missiles + shells, 200) << "one shot every step";
    EXPECT_GT(missiles, 0);
    // One in twenty of 200 shots is about 10. The bound of 40 leaves room for chance but would
    // catch missiles becoming common.
    EXPECT_LT(missiles, 40) << "about one in twenty";
}

TEST_F(UnitWorld, GuardShellsAnEnemyMainBaseNowAndThen)
{
    NEEDS(projectiles_ready(), "fire_projectile");
    // The base is seven columns away, farther than a unit may be to be shot at, and in the tank's
    // own row, so the aim stays 0.
    add_mainbase(10, 8, 1);             // centre (12, 10): due east
    Unit *u = unit_create(UNIT_TANK, 5, 10, 0, 0);
    int shells = 0;
    for (int i = 1; i <= 500; i++) {
        game_time = i * 50;
        steps(1);
        for (int k = 0; k < projectile_count; k++) {
            Projectile &p = projectiles[k];
            if (p.kind == KIND_FREE)
                continue;
            shells++;
            EXPECT_EQ(p.kind, KIND_SHELL);
            EXPECT_EQ(p.owner, 255);
            // the base shell's muzzle uses the whole picture: ox = 32
            EXPECT_EQ(p.tile_x * 32 + p.pix_x, 5 * 32 + 15 + 16 + 32);
            EXPECT_EQ(p.tile_y * 32 + p.pix_y, 10 * 32 + 15 + 16);
            p.kind = KIND_FREE;
        }
    }
    EXPECT_EQ(u->want_facing, 0);
    EXPECT_GT(shells, 2);
    // One step in fifty gives about 10 shells in 500 steps, so both bounds leave a wide margin.
    EXPECT_LT(shells, 25) << "about one step in fifty";
}

// The address is compared and never followed, so this may be asked about a unit that has already
// been released.
static int windows_showing(const void *data)
{
    int n = 0;
    for (GuiWindow *w = window_list; w; w = w->next)
        n += w->data == data;
    return n;
}

TEST_F(UnitWorld, DestroyedUnitTakesItsWindowsWithIt)
{
    Unit *a = unit_create(UNIT_TRUCK, 4, 4, 0, 0);
    Unit *b = unit_create(UNIT_TRUCK, 4, 4, 0, 1);
    ASSERT_EQ(open_unit_windows(4, 4), 2);
    // The windows are opened a second time, giving each unit two, so closing the first match is
    // not enough.
    ASSERT_EQ(open_unit_windows(4, 4), 2);
    EXPECT_EQ(windows_showing(a), 2);
    unit_destroy(a);
    EXPECT_EQ(windows_showing(a), 0);
    EXPECT_EQ(windows_showing(b), 2);
    b->health = 0;
    steps(1);
    EXPECT_EQ(windows_showing(b), 0);
}

TEST_F(UnitWorld, TravelToACellWithNoFreeGroundOfItsKindIsRefusedWithoutSearching)
{
    set_cell(5, 5, TERRAIN_WATER);      // the boat's own pond, and no other water
    Unit *boat = unit_create(UNIT_PT_BOAT, 5, 5, 0, 0);
    set_order(boat, ORDER_TRAVEL);
    boat->dest_x = 15;
    boat->dest_y = 15;
    // A search would print a line with Pathfind in it while this is on. Its absence proves that
    // the journey was refused before any search: the only water is the boat's own cell, and the
    // destination is on land.
    show_path = true;                   // every search would tell of itself
    path_step_limit = 1 << 30;
    CaptureStdout();
    steps(1);
    std::string out = GetCapturedStdout();
    // Both settings are global and are put back before the checks, so a failing check cannot leave
    // them on.
    show_path = false;
    path_step_limit = 0;
    EXPECT_EQ(out.find("Pathfind"), std::string::npos) << out;
    EXPECT_EQ(boat->order, ORDER_SEIZURE);
    EXPECT_EQ(boat->path, nullptr);
}

// A unit state from a peer may carry any firing time or interval: a salvo
// still ends.
TEST_F(UnitWorld, SalvoFromABadFiringTimeIsCut)
{
    Unit *enemy = unit_create(UNIT_TRUCK, 7, 5, 0, 1);
    Unit *u = unit_create(UNIT_TANK, 5, 5, 0, 0);
    enemy->order = ORDER_SEIZURE;
    // 1000 - 5000 wraps round to 4294963296 ms, over eight million intervals of 500. An interval
    // of 0 would never use up the time, and one of 1 ms would give a thousand shells. In the three
    // cases the salvo is cut short and the firing time set to now.
    struct Case { uint32_t fire_time; uint16_t fire_ms; } cases[] = {{5000, 500}, {0, 0}, {0, 1}};
    for (const Case &c : cases) {
        game_time = 1000;
        u->target = enemy;
        u->fire_time = c.fire_time;     // 5000: in the future, so the difference wraps
        u->fire_ms = c.fire_ms;
        steps(1);
        EXPECT_EQ(u->fire_time, 1000u) << c.fire_time << " / " << c.fire_ms;
        // The shells of one case are removed so that they neither fill the table nor hit anything
        // during the next.
        for (Projectile &p : projectiles)
            p.kind = KIND_FREE;
    }
}
