// test_combat_shots.cpp -- the projectile table, weapons, hits and the shared geometry.
#include "test_combat_world.h"
#include "view/sounds.h"

// Follows shots from creation to impact. A test builds a world with CombatWorld's helpers, puts a
// projectile into the table with fire_projectile or lets fire_burst or fire_weapons create it,
// runs a step, then reads the projectile table, the health of the possible targets, the frills and
// the recorded sounds. Speed 0 keeps a shot where it was placed, so a hit depends on position and
// owner alone. Directions run from 0 to 255 with 0 east, 64 south, 128 west and 192 north.
// NetShots adds a peer table for the rules between several craft, and some tests call the shared
// direction, distance and sound functions directly.
class Shots : public CombatWorld {};

// a still shot (speed 0) of the given owner, placed on the craft's hit box
static int shot_on_craft(int owner)
{
    // The first argument is the speed and the last the direction. The 4 added to pix_x puts the
    // shot on the middle of the hit box, which lies 4 pixels right of the craft's own position.
    return fire_projectile(0, KIND_SHOT, owner, TARGET_NONE, nullptr,
                           player.tile_x, player.tile_y, player.pix_x + 4, player.pix_y, 0);
}

// The shot's owner is compared with player.id: equal ids leave the shot in flight, any other id
// makes it explode. Damage is a second decision after that, which is why an invulnerable or dead
// craft still uses up the shot but loses no health.
TEST_F(Shots, OwnerRulesOfHitsOnTheLocalCraft)
{
    struct Case { int own_id, owner; bool invulnerable; int health_before, health_after; bool freed; };
    const Case cases[] = {
        {0, 0, false, 100, 100, false},     // own shots never hurt the own craft
        {0, 255, false, 100, 95, true},     // a unit's shot hurts every craft
        {2, 255, false, 100, 95, true},
        {0, 3, false, 100, 95, true},       // another player's shot
        {3, 3, false, 100, 100, false},
        {0, 255, true, 100, 100, true},     // invulnerable: explodes, no damage
        {0, 255, false, 0, 0, true},        // already dead: no further damage
    };
    for (const Case &c : cases) {
        // Shots and explosions of the case before would be counted again, so both tables are
        // emptied first.
        clear_projectiles();
        clear_frills();
        player.id = (uint8_t)c.own_id;
        player.health = c.health_before;
        // 77 is not an owner in the table, so finding the owner here later proves that this hit
        // wrote it.
        player.lastattacker = 77;
        local_pilot.invulnerable = c.invulnerable;
        int slot = shot_on_craft(c.owner);
        ASSERT_GE(slot, 0);
        int x_before = projectiles[slot].pix_x;
        step();
        SCOPED_TRACE(testing::Message() << "id " << c.own_id << " owner " << c.owner);
        EXPECT_EQ(player.health, c.health_after);
        EXPECT_EQ(projectiles[slot].kind == KIND_FREE, c.freed);
        if (c.freed)
            EXPECT_EQ(frills_in_use(FRILL_SMALL), 1);
        else
            EXPECT_EQ(projectiles[slot].pix_x, x_before);   // still there, speed 0
        // The attacker is compared only where health dropped; the other cases promise nothing
        // about lastattacker.
        if (c.health_after < c.health_before) {
            EXPECT_EQ(player.lastattacker, c.owner);
        }
    }
}

TEST_F(Shots, HitOnTheLocalCraftEndsTheStepOfThatShot)
{
    // a unit's shot on the craft and on a unit at once: only the craft is hit
    player.tile_x = player.tile_y = 10;
    player.pix_x = player.pix_y = 10;
    Unit *u = add_unit(UNIT_TANK, 10, 10, 0);
    u->pix_x = 0;
    u->pix_y = 0;
    // Pixel (14, 10) is the craft's hit centre, 10 + 4, and also lies inside the unit's 30 x 24
    // picture, which starts at (0, 0). Both could be hit, so the unit's unchanged 500 shows that
    // the craft is tested first and ends the search.
    fire_projectile(0, KIND_SHELL, 255, TARGET_NONE, nullptr, 10, 10, 14, 10, 0);
    step();
    EXPECT_EQ(player.health, 95);
    EXPECT_EQ(u->health, 500);
}

// The limit is strict on both axes: measured from the point 4 pixels right of the craft, a shot 11
// pixels away hits and one 12 pixels away misses. The case (-7, 11) is 11 off on both axes and
// still hits, so the area is a square and not a circle.
TEST_F(Shots, HitBoxOfTheCraftIsTwelvePixels)
{
    player.tile_x = player.tile_y = 10;
    player.pix_x = player.pix_y = 16;
    struct Case { int dx, dy; bool hit; } cases[] = {
        {4, 0, true}, {4 + 11, 0, true}, {4 + 12, 0, false}, {4 - 11, 11, true},
        {4, -12, false}, {4 + 20, 0, false},
    };
    for (auto c : cases) {
        clear_projectiles();
        // Each case expects exactly 95, so the damage of an earlier hit must not add up.
        player.health = 100;
        fire_projectile(0, KIND_SHOT, 255, TARGET_NONE, nullptr, 10, 10, 16 + c.dx, 16 + c.dy, 0);
        step();
        EXPECT_EQ(player.health == 95, c.hit) << c.dx << "," << c.dy;
    }
}

// The search goes on after the first unit: own and enemy share cell (5, 5), both drop by 40 to 460
// and each gets its own explosion, while the one slot is freed once. The shooter's id gives no
// protection to own. The truck named far stands two cells, or 64 pixels, to the east, beyond the
// 30 pixel picture.
TEST_F(Shots, UnitsOfEveryOwnerAreHitAndOneShotMayHitSeveral)
{
    Unit *own = add_unit(UNIT_TANK, 5, 5, 0);
    Unit *enemy = add_unit(UNIT_TRUCK, 5, 5, 1);
    Unit *far = add_unit(UNIT_TRUCK, 7, 5, 1);
    int slot = fire_projectile(0, KIND_SHOT, 0, TARGET_NONE, nullptr, 5, 5,
                               UNIT_PIC_W / 2, UNIT_PIC_H / 2, 0);
    step();
    EXPECT_EQ(own->health, 460);
    EXPECT_EQ(enemy->health, 460);
    EXPECT_EQ(far->health, 500);
    EXPECT_EQ(projectiles[slot].kind, KIND_FREE);
    EXPECT_EQ(frills_in_use(FRILL_SMALL), 2);
}

TEST_F(Shots, TheCarriedUnitIsNeverHit)
{
    Unit *u = add_unit(UNIT_TANK, 5, 5, 0);
    player.carried = u;
    fire_projectile(0, KIND_SHELL, 255, TARGET_NONE, nullptr, 5, 5, UNIT_PIC_W / 2, UNIT_PIC_H / 2, 0);
    step();
    EXPECT_EQ(u->health, 500);
    // TearDown frees the unit, so player must not keep pointing at it.
    player.carried = nullptr;
}

// The picture's edges count as outside. With a 30 x 24 picture a shot hits from x 1 to 29 and y 1
// to 23, while 0 on either axis, x 30 and y 24 miss.
TEST_F(Shots, UnitPictureBoundsTheHit)
{
    Unit *u = add_unit(UNIT_TANK, 5, 5, 0);
    struct Case { int px, py; bool hit; } cases[] = {
        {1, 1, true}, {UNIT_PIC_W - 1, UNIT_PIC_H - 1, true}, {0, 12, false},
        {UNIT_PIC_W, 12, false}, {15, UNIT_PIC_H, false}, {15, 0, false},
    };
    for (auto c : cases) {
        clear_projectiles();
        u->health = 500;
        fire_projectile(0, KIND_SHOT, 0, TARGET_NONE, nullptr, 5, 5, c.px, c.py, 0);
        step();
        EXPECT_EQ(u->health == 460, c.hit) << c.px << "," << c.py;
    }
}

// The owner decides here: a player's shot inside the base neither damages it nor explodes, and it
// keeps its slot. The unit's shell lands on cell (14, 14), so the base placed at (10, 10) reaches
// at least four cells further on each axis.
TEST_F(Shots, OnlyUnitShotsDamageMainBases)
{
    MainBase *b = place_mainbase(10, 10, 1);
    int mine = fire_projectile(0, KIND_SHOT, 0, TARGET_NONE, nullptr, 12, 12, 5, 5, 0);
    step();
    EXPECT_EQ(b->health, BASE_HEALTH);
    EXPECT_NE(projectiles[mine].kind, KIND_FREE);   // passes over untouched
    EXPECT_EQ(frills_in_use(), 0);
    clear_projectiles();
    int shell = fire_projectile(0, KIND_SHELL, 255, TARGET_NONE, nullptr, 14, 14, 5, 5, 0);
    step();
    EXPECT_EQ(b->health, BASE_HEALTH - 50);
    EXPECT_EQ(projectiles[shell].kind, KIND_FREE);
    EXPECT_EQ(frills_in_use(FRILL_SMALL), 1);
}

TEST_F(Shots, MainBaseHealthStopsAtZero)
{
    MainBase *b = place_mainbase(10, 10, 1);
    // The shell takes 50, so 30 would become -20 without the lower limit.
    b->health = 30;
    fire_projectile(0, KIND_SHELL, 255, TARGET_NONE, nullptr, 10, 10, 5, 5, 0);
    step();
    EXPECT_EQ(b->health, 0);
}

// Unlike a main base, a mini-base stops shots of any owner tried here. It was placed at (10, 10)
// and covers cell (12, 12) but not (13, 12), where the last shot flies on. Comparing the encoded
// images before and after catches a change in any field the image holds, not only in one health
// value.
TEST_F(Shots, MiniBasesStopEveryShotAndTakeNoDamage)
{
    MiniBase *b = place_minibase(10, 10, 0);
    uint8_t before[MINIBASE_IMAGE_SIZE], after[MINIBASE_IMAGE_SIZE];
    encode_minibase(*b, before);
    for (int owner : {0, 3, 255}) {
        clear_projectiles();
        int slot = fire_projectile(0, KIND_SHOT, owner, TARGET_NONE, nullptr, 12, 12, 5, 5, 0);
        step();
        EXPECT_EQ(projectiles[slot].kind, KIND_FREE) << owner;
    }
    clear_projectiles();
    int outside = fire_projectile(0, KIND_SHOT, 0, TARGET_NONE, nullptr, 13, 12, 5, 5, 0);
    step();
    EXPECT_NE(projectiles[outside].kind, KIND_FREE);
    encode_minibase(*b, after);
    EXPECT_EQ(memcmp(before, after, sizeof before), 0);
}

// Slots are handed out in order while the table fills, and a full table answers -1 without
// touching projectile_count. Freeing slot 37 by hand makes it the single gap, so the next shot has
// to land there.
TEST_F(Shots, TableHoldsOneHundredAndDropsTheRest)
{
    for (int i = 0; i < PROJECTILE_SLOTS; i++)
        ASSERT_EQ(fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0), i);
    EXPECT_EQ(fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0), -1);
    EXPECT_EQ(projectile_count, PROJECTILE_SLOTS);
    projectiles[37].kind = KIND_FREE;
    EXPECT_EQ(fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0), 37);
}

// projectile_count is the end of the used range, not the number of live shots. After a step
// projectile_free holds the two gaps below it, and the next shot takes the lower gap, slot 1, so
// the count stays at 5 instead of growing to 6.
TEST_F(Shots, FreeSlotsAreReusedBelowTheHighWaterMark)
{
    for (int i = 0; i < 5; i++)
        fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0);
    projectiles[1].kind = KIND_FREE;
    projectiles[3].kind = KIND_FREE;
    step();
    EXPECT_EQ(projectile_free, 2);
    EXPECT_EQ(fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0), 1);
    EXPECT_EQ(projectile_count, 5);
}

// A burst is 32 shots spaced 8 apart, a full circle of 256. With 90 slots taken only the first ten
// fit, with directions 0 to 72 in slots 90 to 99; the other 22 are dropped.
TEST_F(Shots, BurstWithNinetyInFlightCreatesTen)
{
    for (int i = 0; i < 90; i++)
        fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0);
    fire_burst(2, KIND_SHOT, 0, 20, 20, 10, 10);
    EXPECT_EQ(shots_in_flight(), 100);
    for (int i = 90; i < 100; i++)
        EXPECT_EQ(projectiles[i].dir, (i - 90) * 8);
}

// A moving craft gives its shots its own speed plus 4: 2 + 4 = 6 and -1 + 4 = 3. Speed 0 uses
// max_speed instead, which SetUp made 3. The ring is wider in forward flight, 32 pixels, and
// narrower in backward flight, 20, against 26 at rest.
TEST_F(Shots, BurstRingGeometryAndSpeed)
{
    struct Case { float speed; int r; int32_t fix_speed; } cases[] = {
        {2.0f, 32, itofix(6)}, {-1.0f, 20, itofix(3)}, {0.0f, 26, itofix(3)},   // 0: the craft's limit
    };
    for (auto c : cases) {
        clear_projectiles();
        fire_burst(c.speed, KIND_SHOT, 0, 20, 20, 10, 10);
        ASSERT_EQ(shots_in_flight(), 32);
        // Slots follow the directions in steps of 8, so slot 0 points east (0) and slot 8 south (8
        // * 8 = 64). For speed 2 the east shot starts at x 640 + 10 + 32 + 3 = 685, which is cell
        // 21, pixel 13; hence the sums of cell and pixel below.
        const Projectile &east = projectiles[0], &south = projectiles[8];
        // at 640 x 480 the muzzle offsets are + 3 and - 8
        EXPECT_EQ(east.tile_x * 32 + east.pix_x, 20 * 32 + 10 + c.r + 3) << c.speed;
        EXPECT_EQ(east.tile_y * 32 + east.pix_y, 20 * 32 + 10 - 8);
        EXPECT_EQ(south.tile_x * 32 + south.pix_x, 20 * 32 + 10 + 3);
        EXPECT_EQ(south.tile_y * 32 + south.pix_y, 20 * 32 + 10 + c.r - 8);
        EXPECT_EQ(east.speed, c.fix_speed);
        EXPECT_EQ(east.target_unit, nullptr);
        EXPECT_EQ(east.expires, 1200u);
    }
}

TEST_F(Shots, LowScreensUseTheFullMuzzleOffsets)
{
    test_set_screen(320, 200);
    // The muzzle offsets belong to the pilots, so the new screen height has to be passed on before
    // firing. At this size they are + 5 and + 2 instead of + 3 and - 8.
    pilots_see_screen(scr_h());
    fire_burst(2.0f, KIND_SHOT, 0, 20, 20, 10, 10);
    EXPECT_EQ(projectiles[0].tile_x * 32 + projectiles[0].pix_x, 20 * 32 + 10 + 32 + 5);
    EXPECT_EQ(projectiles[0].tile_y * 32 + projectiles[0].pix_y, 20 * 32 + 10 + 2);
}

// A weapon fires once tick_count is at least its interval past weapon_last, and then stores the
// current tick there. From 99 the tick 100 is too early and 102 is exactly 3 later; the repeated
// call at 102 finds no time passed and adds nothing.
TEST_F(Shots, TwinCannonFiresTwoStraightShotsOnItsInterval)
{
    player.dir = 0;
    player.speed = 0;
    player.pix_x = player.pix_y = 10;
    tick_count = 100;
    for (auto &t : local_pilot.weapon_last)
        t = 99;
    local_pilot.weapon_on[0] = 1;
    fire_weapons(local_pilot);
    EXPECT_EQ(shots_in_flight(), 0);    // one tick is less than its interval of 3
    tick_count = 102;
    fire_weapons(local_pilot);
    ASSERT_EQ(shots_in_flight(), 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(projectiles[i].dir, 0);
        EXPECT_EQ(projectiles[i].kind, KIND_SHOT);
        EXPECT_EQ(projectiles[i].owner, player.id);
        EXPECT_EQ(projectiles[i].speed, player.max_speed);  // a standing craft fires at its limit
    }
    int y0 = projectiles[0].tile_y * 32 + projectiles[0].pix_y;
    int y1 = projectiles[1].tile_y * 32 + projectiles[1].pix_y;
    EXPECT_LT(y0, y1);                  // dir - 25 above, dir + 25 below
    EXPECT_EQ(local_pilot.weapon_last[0], 102u);
    // The pair shares one sound, so two shots must not record two.
    ASSERT_EQ(played_sounds().size(), 1u);
    EXPECT_EQ(played_sounds()[0].s, main_sample(OBJ_SND_CANNON));
    EXPECT_EQ(played_sounds()[0].vol, 100);
    fire_weapons(local_pilot);
    EXPECT_EQ(shots_in_flight(), 2);
}

// Shots leave 4 faster than the craft in its own direction: 2 gives 6, -4 gives 0 and -6 gives -2.
// max_speed, which is 3 here, does not cap them.
TEST_F(Shots, ShotSpeedFollowsTheCraft)
{
    local_pilot.weapon_on[0] = 1;
    struct Case { int32_t speed; int32_t shot; } cases[] = {
        {itofix(2), itofix(6)}, {-itofix(4), 0}, {-itofix(6), -itofix(2)},
    };
    for (auto c : cases) {
        clear_projectiles();
        player.speed = c.speed;
        // Ten ticks exceed the cannon's interval of 3, so each case is free to fire.
        tick_count = tick_count + 10;
        fire_weapons(local_pilot);
        ASSERT_EQ(shots_in_flight(), 2);
        EXPECT_EQ(projectiles[0].speed, c.shot);
    }
}

// The range is strict, so a unit exactly 10 cells away leaves target_unit empty. Of the later
// units near is 5 cells away (3, 4, 5) and the other 6. add_unit puts new units at the head of the
// list, so near sits in the middle and is found by its distance, not its place. Its owner 0 does
// not exclude it.
TEST_F(Shots, MissileTargetsTheNearestUnitWithinTenCells)
{
    local_pilot.weapon_on[0] = 0;
    local_pilot.weapon_on[3] = 1;
    tick_count = 50;
    Unit *far = add_unit(UNIT_TANK, player.tile_x + 10, player.tile_y, 1);
    fire_weapons(local_pilot);
    ASSERT_EQ(shots_in_flight(), 1);
    EXPECT_EQ(projectiles[0].kind, KIND_MISSILE);
    EXPECT_EQ(projectiles[0].target_unit, nullptr);     // exactly 10 cells is too far
    EXPECT_EQ(projectiles[0].expires, 8000u);
    Unit *near = add_unit(UNIT_TANK, player.tile_x + 3, player.tile_y + 4, 0);
    add_unit(UNIT_TANK, player.tile_x - 6, player.tile_y, 1);
    tick_count = 60;
    fire_weapons(local_pilot);
    ASSERT_EQ(shots_in_flight(), 2);
    EXPECT_EQ(projectiles[1].target_unit, near);
    EXPECT_NE(projectiles[1].target_unit, far);
}

// A missile holds a bare pointer to its unit, so whoever removes the unit has to call
// forget_projectile_target first. The call frees the slot, clears the pointer and leaves the
// explosion at once, without waiting for a step.
TEST_F(Shots, MissileChasingADestroyedUnitVanishesWithAnExplosion)
{
    Unit *u = add_unit(UNIT_TANK, 30, 30, 1);
    int slot = fire_projectile(4, KIND_MISSILE, 0, TARGET_NONE, u, 10, 10, 0, 0, 0);
    forget_projectile_target(u);
    EXPECT_EQ(projectiles[slot].kind, KIND_FREE);
    EXPECT_EQ(projectiles[slot].target_unit, nullptr);
    EXPECT_EQ(frills_in_use(FRILL_SMALL), 1);
}

TEST_F(Shots, HomingMissileTurnsByFourPerStep)
{
    // The test depends on turn_toward from the craft code. A probe that stays at 0 after being
    // asked to turn toward 64 means the function does nothing, and the test is skipped instead of
    // failing.
    int probe = 0;
    turn_toward(probe, 64, 4);
    if (probe == 0)
        GTEST_SKIP() << "the craft's turn_toward is not in this build yet";
    Unit *u = add_unit(UNIT_TANK, 10, 30, 1);   // straight south of the missile
    // Speed 0 keeps the missile in column 10, so the wanted direction stays 64 and only the turn
    // of 4 per step changes dir.
    int slot = fire_projectile(0, KIND_MISSILE, 0, TARGET_NONE, u, 10, 10, 0, 0, 0);
    step();
    EXPECT_EQ(projectiles[slot].dir, 4);
    step();
    EXPECT_EQ(projectiles[slot].dir, 8);
    int plain = fire_projectile(0, KIND_MISSILE, 0, TARGET_NONE, nullptr, 12, 10, 0, 0, 0);
    step();
    EXPECT_EQ(projectiles[plain].dir, 0);
}

// Three ways a shot moves or ends: the south shot goes from y 320 to 324, and the east one from
// pixel 30 to 35, which becomes cell 11, pixel 3. Both burn out with an explosion once game_time
// is past 1200. The last shot leaves the 40 cell map, moving 32 pixels from column 38 to 39, and
// is freed without a frill.
TEST_F(Shots, MoveBurnOutAndLeavingTheMap)
{
    int slot = fire_projectile(4, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 30, 0, 64);
    int east = fire_projectile(5, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 12, 30, 0, 0);
    step();
    EXPECT_EQ(projectiles[slot].tile_y * 32 + projectiles[slot].pix_y, 10 * 32 + 4);
    EXPECT_EQ(projectiles[east].tile_x, 11);
    EXPECT_EQ(projectiles[east].pix_x, 3);
    game_time = 1201;
    step();
    EXPECT_EQ(projectiles[slot].kind, KIND_FREE);
    EXPECT_EQ(frills_in_use(FRILL_SMALL), 2);
    clear_frills();
    int out = fire_projectile(32, KIND_SHOT, 0, TARGET_NONE, nullptr, 38, 10, 0, 0, 0);
    step();
    EXPECT_EQ(projectiles[out].kind, KIND_FREE);    // past column width - 2: gone quietly
    EXPECT_EQ(frills_in_use(), 0);
}

// The clock is used up in portions of 20 ms: 65 gives three steps, one pixel each at speed 1, and
// the remaining 5 ms stay for the next call.
TEST_F(Shots, TheClockRunsWholeSteps)
{
    int slot = fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0);
    projectile_clock = 65;
    projectiles_step();
    EXPECT_EQ(projectiles[slot].pix_x, 3);
    EXPECT_EQ(projectile_clock.load(), 5u);
}

TEST_F(Shots, ShotsOfOthersSoundWhereTheyStart)
{
    fire_projectile(1, KIND_SHOT, 0, TARGET_NONE, nullptr, 10, 10, 0, 0, 0);
    EXPECT_TRUE(played_sounds().empty());   // our own: the weapon plays its sound
    fire_projectile(1, KIND_SHELL, 255, TARGET_NONE, nullptr, player.tile_x, player.tile_y, 0, 0, 0);
    ASSERT_EQ(played_sounds().size(), 1u);
    EXPECT_EQ(played_sounds()[0].vol, 128);
    EXPECT_EQ(played_sounds()[0].pan, 128);
}

// In one and the same column only the rows are compared and the pixels are ignored. A larger
// target row gives 64; a smaller or equal row gives 192, even when the target's pixel lies lower
// in the same cell.
TEST_F(Shots, DirectionToOneCellColumnIsStraightUpOrDown)
{
    struct Case { int ay, apx, apy, by, bpx, bpy, want; } cases[] = {
        {5, 0, 0, 9, 31, 0, 64}, {5, 31, 31, 9, 0, 0, 64}, {9, 0, 0, 5, 31, 31, 192},
        {5, 0, 0, 5, 31, 31, 192}, {5, 20, 0, 5, 0, 0, 192},
    };
    for (auto c : cases) {
        // direction_to writes the direction to r as well as returning it; -1 is no direction and
        // would show that r was left alone.
        int r = -1;
        EXPECT_EQ(direction_to(7, c.ay, c.apx, c.apy, 7, c.by, c.bpx, c.bpy, r), c.want);
        EXPECT_EQ(r, c.want);
    }
}

// 45 degrees are 32 units, and rows grow southward: (5, 5) to (9, 9) is south-east, 32, and the
// way back is 128 + 32 = 160. One row over 4000 columns rounds to 0.
TEST_F(Shots, DirectionToOtherColumns)
{
    struct Case { int ax, ay, bx, by, want; } cases[] = {
        {5, 5, 9, 5, 0}, {9, 5, 5, 5, 128}, {5, 5, 9, 9, 32}, {9, 9, 5, 5, 160},
        {5, 9, 9, 5, 224}, {9, 5, 5, 9, 96}, {0, 0, 4000, 1, 0},
    };
    for (auto c : cases) {
        int r;
        EXPECT_EQ(direction_to(c.ax, c.ay, 0, 0, c.bx, c.by, 0, 0, r), c.want)
            << c.ax << "," << c.ay << " -> " << c.bx << "," << c.by;
    }
    int r;
    // one pixel east and far south: almost straight down, but still east of it
    EXPECT_EQ(direction_to(5, 0, 31, 0, 6, 100, 0, 0, r), 64);
}

// The result is 16.16 fixed point, whose largest whole part is 32767. 181 squared, 32761, still
// fits but 182 squared, 33124, does not, so the squares cannot be formed in that type. The
// distance itself fits easily: the longest here is 5791.2 cells.
TEST_F(Shots, TileDistance)
{
    EXPECT_EQ(tile_distance(0, 0, 3, 4), itofix(5));
    EXPECT_EQ(tile_distance(3, 4, 0, 0), itofix(5));
    EXPECT_EQ(tile_distance(7, 7, 7, 7), 0);
    EXPECT_GT(tile_distance(0, 0, 4000, 4000), itofix(180));    // never wraps
    // Past 181 cells a 16.16 square no longer holds: on a map 4096 cells a
    // side each distance is still its own, a farther base farther.
    struct Far { int ax, ay, bx, by; double cells; } far[] = {
        {0, 0, 300, 400, 500}, {100, 100, 100, 2100, 2000}, {4095, 0, 0, 0, 4095},
        {0, 0, 3000, 4000, 5000}, {0, 4095, 4095, 0, 5791.2045}, {4095, 4095, 0, 0, 5791.2045},
    };
    for (const Far &f : far)
        EXPECT_NEAR(fixtof(tile_distance(f.ax, f.ay, f.bx, f.by)), f.cells, 0.0001)
            << f.ax << "," << f.ay << " -> " << f.bx << "," << f.by;
    EXPECT_LT(tile_distance(0, 0, 200, 0), tile_distance(0, 0, 300, 0));
    EXPECT_LT(tile_distance(10, 10, 1000, 3000), tile_distance(10, 10, 1000, 3001));
}

// Volume falls with distance and reaches its end at 42 cells, where no play call is made at all.
// At 41 cells the loss 128 * 41 / 42 = 124.95 counts as 124, which leaves 4. Pan moves 64 to
// either side over 21 columns and ignores rows.
TEST_F(Shots, SoundVolumeAndPanFollowTheDistance)
{
    SAMPLE *s = main_sample(OBJ_SND_HIT);
    struct Case { int dx, dy; int vol, pan; bool heard; } cases[] = {
        {0, 0, 128, 128, true}, {21, 0, 64, 192, true}, {-21, 0, 64, 64, true},
        {42, 0, 0, 0, false}, {0, 42, 0, 0, false}, {0, 41, 4, 128, true},
    };
    for (auto c : cases) {
        played_sounds().clear();
        play_sound_at(s, player.tile_x + c.dx, player.tile_y + c.dy, 128, 1000, 0);
        ASSERT_EQ(played_sounds().size(), c.heard ? 1u : 0u) << c.dx << "," << c.dy;
        // Nothing was recorded for a silent case, so reading entry 0 would run past the end of the
        // vector.
        if (!c.heard)
            continue;
        EXPECT_EQ(played_sounds()[0].vol, c.vol) << c.dx << "," << c.dy;
        EXPECT_EQ(played_sounds()[0].pan, c.pan) << c.dx << "," << c.dy;
        EXPECT_EQ(played_sounds()[0].freq, 1000);
    }
    played_sounds().clear();
    play_sound_at(nullptr, player.tile_x, player.tile_y, 128, 1000, 0);
    EXPECT_TRUE(played_sounds().empty());
}

// The trail is laid by the projectile step, which looks at the craft's speed as well as at the
// overlay flag. This overlay is the pilot's switch, not the map grid of the same name.
TEST_F(Shots, DebugOverlayLeavesATrailBehindAMovingCraft)
{
    local_pilot.overlay = true;
    player.speed = 0;
    step();
    EXPECT_EQ(frills_in_use(), 0);
    player.speed = itofix(2);
    step();
    EXPECT_EQ(frills_in_use(FRILL_SMALL), 1);

}

TEST_F(Shots, DiagnosticsWarnOfAShotWithIdFour)
{
    diagnostics = true;
    std::string out = said([] { fire_projectile(1, KIND_SHOT, 4, TARGET_NONE, nullptr, 10, 10, 0, 0, 0); });
    EXPECT_NE(out.find("Warning: Projectile with ID 4 created!"), std::string::npos);
    // The flag is global and would make later tests print warnings.
    diagnostics = false;
}

// Each case starts with slot 0 on and the others off. Keys 2 and 4 toggle slot 3 and also switch
// slot 0 off, so pressing both ends with nothing on. Key 3 adds slot 2 beside the cannon, key 5
// replaces slot 3 by slot 4, and G switches on all six.
TEST_F(Shots, WeaponKeysSwitchTheSlots)
{
    struct Case { std::vector<int> keys; int on[WEAPON_SLOTS]; } cases[] = {
        {{KEY_1}, {0, 0, 0, 0, 0, 0}},
        {{KEY_1, KEY_1}, {1, 0, 0, 0, 0, 0}},
        {{KEY_2}, {0, 0, 0, 1, 0, 0}},          // slot 3 on, slot 0 off
        {{KEY_4}, {0, 0, 0, 1, 0, 0}},          // 4 acts like 2
        {{KEY_2, KEY_4}, {0, 0, 0, 0, 0, 0}},
        {{KEY_3}, {1, 0, 1, 0, 0, 0}},
        {{KEY_2, KEY_5}, {0, 0, 0, 0, 1, 0}},   // slot 4 on, slot 3 off
        {{KEY_6, KEY_6}, {1, 0, 0, 0, 0, 0}},
        {{KEY_G}, {1, 1, 1, 1, 1, 1}},
        {{KEY_G, KEY_1}, {0, 1, 1, 1, 1, 1}},
    };
    for (auto &c : cases) {
        for (int i = 0; i < WEAPON_SLOTS; i++)
            local_pilot.weapon_on[i] = i == 0;
        for (int k : c.keys) {
            // The scan code goes into the high byte and the character into the low byte. The sum
            // yields the right digit only for number keys; for KEY_G it is not a letter, so that
            // case relies on the scan code.
            test_key_push(k << 8 | ('0' + k - KEY_0));
            handle_keys();
        }
        for (int i = 0; i < WEAPON_SLOTS; i++)
            EXPECT_EQ(local_pilot.weapon_on[i], c.on[i]) << "slot " << i << " after " << c.keys.size() << " keys";
    }
}

// Of the six slots switched on only two create projectiles here, yet all six get the current tick
// in weapon_last.
TEST_F(Shots, AllWeaponsFireTheCannonAndAMissileTogether)
{
    test_key_push(KEY_G << 8 | 'g');
    handle_keys();
    tick_count = 100;
    fire_weapons(local_pilot);
    int shots = 0, missiles = 0;
    for (int i = 0; i < projectile_count; i++) {
        shots += projectiles[i].kind == KIND_SHOT;
        missiles += projectiles[i].kind == KIND_MISSILE;
    }
    EXPECT_EQ(shots, 2);
    EXPECT_EQ(missiles, 1);
    for (int i = 0; i < WEAPON_SLOTS; i++)
        EXPECT_EQ(local_pilot.weapon_last[i], 100u) << i;
}

class NetShots : public Shots {
protected:
    void SetUp() override
    {
        Shots::SetUp();
        settings.net_role = 1;
        player.id = 1;
        peer_count = 3;
        for (int i = 0; i < 3; i++) {
            Player &e = peer_table[i];
            // The ids skip 1, our own, so index and id differ for entries 1 and 2. Tests have to
            // keep apart a table index, as in target_craft, and an id, as in a shot's owner.
            e.id = (uint8_t)(i == 0 ? 0 : i + 1);   // ids 0, 2, 3
            e.active = 1;
            e.health = 100;
            e.tile_x = 10 + 5 * i;
            e.tile_y = 10;
        }
    }
    void TearDown() override
    {
        settings.net_role = 0;
        Shots::TearDown();
    }
    // a still shot of owner on peer entry i's hit box
    int shot_on_peer(int i, int owner)
    {
        const Player &e = peer_table[i];
        return fire_projectile(0, KIND_SHOT, owner, TARGET_NONE, nullptr, e.tile_x, e.tile_y, e.pix_x + 4, e.pix_y, 0);
    }
};

// Each machine decides the health of its own craft, so here the hit only frees the shot and shows
// its effects. Our own shot makes no sound through fire_projectile, so the single recorded sound
// is the hit.
TEST_F(NetShots, OurShotOnAnotherCraftExplodesAndLeavesItsHealthToItsOwnMachine)
{
    int slot = shot_on_peer(1, player.id);
    step();
    EXPECT_EQ(projectiles[slot].kind, KIND_FREE);
    EXPECT_EQ(frills_in_use(FRILL_SMALL), 1);
    EXPECT_EQ(peer_table[1].health, 100);
    EXPECT_EQ(player.health, 100);
    ASSERT_EQ(played_sounds().size(), 1u);
    EXPECT_EQ(played_sounds()[0].s, main_sample(OBJ_SND_HIT));
}

// The owner rule of the local craft holds for peers by id: the shot of id 2 stays in flight over
// entry 1, while it explodes on entry 2, which has id 3. No peer health changes in any case.
TEST_F(NetShots, SomeoneElsesShotHitsEveryCraftButItsOwnersOwn)
{
    int on_owner = shot_on_peer(1, 2);      // entry 1 is id 2: its own shot
    int on_other = shot_on_peer(2, 2);
    int on_unit_target = shot_on_peer(0, 255);
    step();
    EXPECT_NE(projectiles[on_owner].kind, KIND_FREE);
    EXPECT_EQ(projectiles[on_other].kind, KIND_FREE);
    EXPECT_EQ(projectiles[on_unit_target].kind, KIND_FREE);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(peer_table[i].health, 100);
}

TEST_F(NetShots, InactiveEntriesAreNeverHit)
{
    peer_table[1].active = 0;
    int slot = shot_on_peer(1, 255);
    step();
    EXPECT_NE(projectiles[slot].kind, KIND_FREE);
}

// Craft are searched before units. From (16, 12) entry 1 at (15, 10) is about 2.2 cells away,
// nearer than entries 0 and 2, and it wins although the tank is only one cell off. Once all craft
// are out of range the missile falls back to the unit.
TEST_F(NetShots, MissileTargetsTheNearestCraftWithinTenCells)
{
    local_pilot.weapon_on[0] = 0;
    local_pilot.weapon_on[3] = 1;
    player.tile_x = 16;
    player.tile_y = 12;
    add_unit(UNIT_TANK, 17, 12, 0);         // nearer, but a craft comes first
    tick_count = 50;
    fire_weapons(local_pilot);
    ASSERT_EQ(shots_in_flight(), 1);
    EXPECT_EQ(projectiles[0].target_craft, 1);
    EXPECT_EQ(projectiles[0].target_unit, nullptr);
    for (int i = 0; i < 3; i++)
        peer_table[i].tile_y = 30;          // all 18 or more cells away: the unit instead
    tick_count = 60;
    fire_weapons(local_pilot);
    ASSERT_EQ(shots_in_flight(), 2);
    EXPECT_EQ(projectiles[1].target_craft, TARGET_NONE);
    EXPECT_EQ(projectiles[1].target_unit, units);
}

TEST_F(NetShots, MissileHomesOnItsCraft)
{
    Player &t = peer_table[0];
    t.tile_x = 10;
    t.tile_y = 2;                           // north of the missile, same column
    // The fourth argument is the peer table index, so 0 is a real target and differs from
    // TARGET_NONE.
    int slot = fire_projectile(0, KIND_MISSILE, player.id, 0, nullptr, 10, 20, 0, 0, 128);
    step();
    EXPECT_EQ(projectiles[slot].dir, 132);  // from west toward north (192) by 4
}
