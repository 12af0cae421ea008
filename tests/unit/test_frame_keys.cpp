// test_frame_keys.cpp -- every key of the key table, the space bar, the
// console line editor and the F4 mode change, on a game set up in memory.
#include "test_frame_fixture.h"
#include "gui/editor.h"
#include "frame/bindings.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/keys.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "frame/signals.h"
#include "gui/windows.h"
#include "net/packets.h"
#include "net/transport.h"
#include "sim/pilot.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/input.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "view/hud.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

// Feeds synthetic keys to the game and checks the globals, windows, messages and datagrams that
// result. press packs a key as readkey gives it, the scan code above the low eight bits and the
// character code in them; tests queue such values with test_key_push, then let handle_keys or
// edit_console_line take them. Held controls go another way: take_input copies the devices into
// seen, and read_pilot_input turns that into a CraftInput. KeysTest puts the craft at 5,6 on a 20
// by 20 land map of tile 26, and NetKeysTest adds three peers and a send hook that records
// datagrams.
static int press(int scan, int ascii = 0) { return scan << 8 | ascii; }

// One row of the key table. A null before is skipped by run, but check has to be set, since
// calling an empty std::function throws.
struct KeyCase {
    const char *name;
    int value;                          // what readkey gives
    std::function<void()> before;       // extra set-up
    std::function<void()> check;        // the effect
};

// Messages are opened in SetUp, so listed() starts empty and msg.log holds just its opening lines
// when a test begins.
class KeysTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        make_world(20, 20, TERRAIN_LAND, 26);
        player.tile_x = 5;
        player.tile_y = 6;
        open_messages();
    }
    // Makes a single handle_keys pass. A check that needs a second press, such as Enter closing
    // the window it opened, pushes and handles that key itself.
    void run(const KeyCase &c)
    {
        SCOPED_TRACE(c.name);
        test_key_push(c.value);
        if (c.before)
            c.before();     // keys it queues come after the key under test
        handle_keys();
        c.check();
    }
    // Rebuilds the whole fixture after each row, so a changed game_state or an open window can't
    // reach the next one. The last row is followed by SetUp as well, which leaves a live fixture
    // for the framework's own TearDown to take down.
    void run_all(const KeyCase *cases, size_t n)
    {
        for (size_t i = 0; i < n; i++) {
            run(cases[i]);
            TearDown();
            SetUp();
        }
    }
    // Worked out anew on each call, so it follows the craft when a test changes player.tile_x.
    int cell() { return cell_index(player.tile_x, player.tile_y); }
};

TEST_F(KeysTest, EveryKeyOfTheTable)
{
    const KeyCase cases[] = {
        {"Esc", press(KEY_ESC, 27), nullptr, [&] {
             EXPECT_EQ(game_state, STATE_QUIT);
             EXPECT_EQ(listed().back(), "Quitting...");
             EXPECT_EQ(test_seam.samples_played, 1);
         }},
        {"1", press(KEY_1, '1'), [] { local_pilot.weapon_on[1] = 1; }, [] {
             EXPECT_EQ(local_pilot.weapon_on[0], 1);
             EXPECT_EQ(local_pilot.weapon_on[1], 0);
         }},
        {"1 again", press(KEY_1, '1'), [] { local_pilot.weapon_on[0] = 1; }, [] { EXPECT_EQ(local_pilot.weapon_on[0], 0); }},
        {"shifted 1 acts as 1", press(KEY_1, '!'), nullptr, [] { EXPECT_EQ(local_pilot.weapon_on[0], 1); }},
        {"2", press(KEY_2, '2'), [] { local_pilot.weapon_on[0] = 1; }, [] {
             EXPECT_EQ(local_pilot.weapon_on[3], 1);
             EXPECT_EQ(local_pilot.weapon_on[0], 0);
         }},
        {"4", press(KEY_4, '4'), [] { local_pilot.weapon_on[0] = 1; }, [] {
             EXPECT_EQ(local_pilot.weapon_on[3], 1);
             EXPECT_EQ(local_pilot.weapon_on[0], 0);
         }},
        {"4 off", press(KEY_4, '4'), [] { local_pilot.weapon_on[3] = 1; }, [] { EXPECT_EQ(local_pilot.weapon_on[3], 0); }},
        {"3", press(KEY_3, '3'), [] { local_pilot.weapon_on[0] = 1; }, [] {
             // Slot 2 joins slot 0 here, whereas slot 3 in the rows above replaces it: some slots
             // exclude each other and some do not.
             EXPECT_EQ(local_pilot.weapon_on[2], 1);
             EXPECT_EQ(local_pilot.weapon_on[0], 1);
         }},
        {"5", press(KEY_5, '5'), [] { local_pilot.weapon_on[3] = 1; }, [] {
             EXPECT_EQ(local_pilot.weapon_on[4], 1);
             EXPECT_EQ(local_pilot.weapon_on[3], 0);
         }},
        {"6", press(KEY_6, '6'), [] { local_pilot.weapon_on[5] = 1; }, [] { EXPECT_EQ(local_pilot.weapon_on[5], 0); }},
        {"G", press(KEY_G, 'g'), nullptr, [] {
             // G arms the slots together, even those that the single keys treat as exclusive.
             for (int i = 0; i < WEAPON_SLOTS; i++)
                 EXPECT_EQ(local_pilot.weapon_on[i], 1) << i;
         }},
        {"-", press(KEY_MINUS, '-'), nullptr, [] { EXPECT_EQ(player.max_speed, 4 * 65536); }},
        {"[", press(KEY_OPENBRACE, '['), nullptr, [] { EXPECT_EQ(player.max_speed, 4 * 65536); }},
        {"- at 0", press(KEY_MINUS, '-'), [] { player.max_speed = 0; }, [] { EXPECT_EQ(player.max_speed, 0); }},
        {"]", press(KEY_CLOSEBRACE, ']'), [] { player.max_speed = 90 * 65536; },
         [] { EXPECT_EQ(player.max_speed, 91 * 65536); }},
        {"Tab", press(KEY_TAB, 9), [] { player.sprite = 2; }, [] { EXPECT_EQ(player.sprite, 3); }},
        {"Tab wraps", press(KEY_TAB, 9), [] { player.sprite = 3; }, [] { EXPECT_EQ(player.sprite, 0); }},
        {"T", press(KEY_T, 't'), [] { typed_len = 9; }, [] {
             // typed_len was set to 9 beforehand, so the 0 shows that opening the line drops
             // leftover text.
             EXPECT_TRUE(typing);
             EXPECT_EQ(typed_len, 0);
         }},
        {"/", press(KEY_SLASH, '/'), nullptr, [] {
             EXPECT_TRUE(typing);
             // Unlike T, the slash is itself the first character of the line it opens.
             EXPECT_EQ(typed_len, 1);
             EXPECT_EQ(typed_line[0], '/');
         }},
        {"P", press(KEY_P, 'p'), [] {
             game_time = 700;
             test_key_push(press(KEY_ESC, 27));     // the key that ends the pause
         }, [] {
             // The clock has to read the same after the pause as before it, so waiting for a key
             // costs no game time.
             EXPECT_EQ(game_time.load(), 700u);
             EXPECT_EQ(test_key_count(), 1) << "the key that ended the pause stays";
             EXPECT_EQ(game_state, STATE_PLAY);
             handle_keys();
             EXPECT_EQ(game_state, STATE_QUIT) << "and is handled on the next pass";
         }},
        {"Enter", press(KEY_ENTER, 13), nullptr, [&] {
             // A failed ASSERT returns from this lambda only. That keeps the title read below from
             // following a null pointer, and run_all still goes on to the next row.
             ASSERT_NE(window_list, nullptr);
             EXPECT_STREQ(window_list->title, "Place Unit Orders");
             test_key_push(press(KEY_ENTER, 13));
             handle_keys();
             EXPECT_EQ(window_list, nullptr) << "Enter again closes it";
         }},
        {"E", press(KEY_E, 'e'), nullptr, [&] {
             EXPECT_TRUE(edit_mode);
             EXPECT_EQ(window_count(), 3);
             test_key_push(press(KEY_E, 'e'));
             handle_keys();
             EXPECT_FALSE(edit_mode);
         }},
        {"E in a network game", press(KEY_E, 'e'), [] { settings.net_role = 2; },
         [] { EXPECT_FALSE(edit_mode); }},
        {"W in edit mode", press(KEY_W, 'w'), [] { edit_mode = true; }, [&] {
             // edit_mode was set directly, not through the E key, so the three windows E opens are
             // absent and the one counted is the window W made.
             ASSERT_EQ(window_count(), 1);
             EXPECT_STREQ(window_list->title, "Tile");
         }},
        {"W outside edit mode", press(KEY_W, 'w'), nullptr, [&] { EXPECT_EQ(window_count(), 0); }},
        {"S", press(KEY_S, 's'), nullptr, [] { EXPECT_TRUE(window_jitter); }},
        {"M", press(KEY_M, 'm'), nullptr, [] { EXPECT_TRUE(windows_hidden); }},
        {"D", press(KEY_D, 'd'), [] { diagnostics = true; }, [] {
             // diagnostics was switched on first so that the row can show D clearing it, while the
             // two overlay flags come on together.
             EXPECT_FALSE(diagnostics);
             EXPECT_TRUE(debug_overlay);
             EXPECT_TRUE(local_pilot.overlay) << "the projectile step draws the trail";
         }},
        {"R", press(KEY_R, 'r'), nullptr, [&] {
             std::string log = file_text("msg.log");
             EXPECT_NE(log.find("buffered"), std::string::npos);
             EXPECT_GE(listed().size(), 3u) << "a paragraph split over several lines";
             EXPECT_EQ(messages->level, 1);
         }},
        {"L", press(KEY_L, 'l'), [] { srand(7); }, [&] {
             // Seeding again with 7 makes the next rand() here repeat the one the key drew. This
             // holds only while the handler's draw is the first one after the set-up's srand.
             srand(7);
             char want[64];
             snprintf(want, sizeof want, "Your lucky number for today is: %d", rand() % 1000);
             ASSERT_EQ(listed().size(), 1u);
             EXPECT_EQ(listed()[0], want);
             EXPECT_EQ(messages->level, 4);
         }},
        {"H", press(KEY_H, 'h'), [] { test_key_push(press(KEY_A, 'a')); },
         [] { EXPECT_EQ(test_key_count(), 0) << "quick help waits for a key"; }},
        {";", press(KEY_COLON, ';'), nullptr, [] {
             EXPECT_EQ(local_pilot.mark_x, 5);
             EXPECT_EQ(local_pilot.mark_y, 6);
         }},
        {"'", press(KEY_QUOTE, '\''), [] { local_pilot.mark_x = local_pilot.mark_y = 1; start_path_finder(); }, [] {
             // The path runs from the old mark at 1,1 to the craft at 5,6, and the mark itself
             // then moves to the craft. Cell 15,15 lies off that route and must keep tile 26.
             EXPECT_EQ(local_pilot.mark_x, 5);
             EXPECT_EQ(local_pilot.mark_y, 6);
             EXPECT_EQ(map[cell_index(1, 1)], 2) << "a path of tile 2 from the mark";
             EXPECT_EQ(map[cell_index(5, 6)], 2);
             EXPECT_EQ(map[cell_index(15, 15)], 26);
             stop_path_finder();
         }},
        {"backquote", press(KEY_TILDE, '`'), [] {
             // Both bitmaps are the size of the map. One is filled with 194 and the other cleared,
             // so finding 194 at 19,19 of the radar shows that the terrain picture reached its far
             // corner.
             player.funds = 50;
             minimap_terrain = create_bitmap(20, 20);
             minimap_radar = create_bitmap(20, 20);
             clear_to_color(minimap_terrain, 194);
             clear_bitmap(minimap_radar);
         }, [] {
             EXPECT_TRUE(local_pilot.invulnerable);
             EXPECT_EQ(player.funds, 150);
             EXPECT_EQ(getpixel(minimap_radar, 19, 19), 194);
             // These bitmaps belong to this row; the frame fixture's TearDown does not free them,
             // so they are destroyed and the globals nulled here.
             destroy_bitmap(minimap_terrain);
             destroy_bitmap(minimap_radar);
             minimap_terrain = minimap_radar = nullptr;
         }},
        {"C", press(KEY_C, 'c'), [] {
             game_time = 1234;
             start_path_finder();
             unit_create(UNIT_TANK, 12, 12, 0, 0);
             unit_create(UNIT_TANK, 14, 14, 0, 1);
         }, [] {
             EXPECT_EQ(game_time.load(), 1234u);
             // The head of the list is taken as the tank made last, the one created with 1 as its
             // final argument; units->next is then the tank made first.
             Unit *enemy = units, *own = units->next;
             EXPECT_EQ(own->order, ORDER_TRAVEL) << "own guarding units are recalled";
             EXPECT_EQ(enemy->order, ORDER_GUARD);
             destroy_all_units();
             stop_path_finder();
         }},
        {"keypad *", press(KEY_ASTERISK, '*'), [] { clear_to_color(shown_page, 42); }, [&] {
             EXPECT_EQ(listed().back(), "Screen shot taken.");
             PALETTE pal;
             BITMAP *b = load_bitmap("dump.pcx", pal);
             ASSERT_NE(b, nullptr);
             // The picture has the size of the visible screen, 640 by 480, although the page it is
             // drawn from is 704 by 576.
             EXPECT_EQ(b->w, 640);
             EXPECT_EQ(b->h, 480);
             destroy_bitmap(b);
         }},
        {"keypad - wraps", press(KEY_MINUS_PAD, '-'), [&] {
             // Tile numbers run from 0 to tile_count - 1. With 60 tiles, one down from 0 gives 59,
             // one up from 59 gives 0, and 26 in the next row simply becomes 25.
             tile_count = 60;
             map[cell()] = 0;
         }, [&] { EXPECT_EQ(map[cell()], 59); }},
        {"keypad -", press(KEY_MINUS_PAD, '-'), [&] { tile_count = 60; }, [&] { EXPECT_EQ(map[cell()], 25); }},
        {"keypad + wraps", press(KEY_PLUS_PAD, '+'), [&] {
             tile_count = 60;
             map[cell()] = 59;
         }, [&] { EXPECT_EQ(map[cell()], 0); }},
        {"keypad + without tiles", press(KEY_PLUS_PAD, '+'), nullptr, [&] { EXPECT_EQ(map[cell()], 26); }},
        {"F1", press(KEY_F1), nullptr, [] {
             EXPECT_EQ(game_state, STATE_HELP);
             test_key_push(press(KEY_F1));
             handle_keys();
             EXPECT_EQ(game_state, STATE_PLAY);
         }},
        {"F1 from the map", press(KEY_F1), [] { game_state = STATE_MAP; }, [] { EXPECT_EQ(game_state, STATE_PLAY); }},
        {"F2", press(KEY_F2), nullptr, [] {
             EXPECT_EQ(game_state, STATE_MAP);
             test_key_push(press(KEY_F2));
             handle_keys();
             EXPECT_EQ(game_state, STATE_PLAY);
         }},
        {"F7", press(KEY_F7), nullptr, [] {
             EXPECT_EQ(settings.sample_volume, 0);
             test_key_push(press(KEY_F7));
             handle_keys();
             EXPECT_EQ(settings.sample_volume, 255);
         }},
        {"F8", press(KEY_F8), nullptr, [] {
             EXPECT_TRUE(settings.music);
             test_key_push(press(KEY_F8));
             handle_keys();
             EXPECT_FALSE(settings.music);
         }},
        {"F9", press(KEY_F9), [] { map_dirty = 0; }, [&] {
             // A block is two writes, tile 2 in map and TERRAIN_BLOCKED in terrain, because the
             // picture and the terrain code are separate grids. map_dirty was zeroed first so that
             // the 1 can only come from this key.
             EXPECT_EQ(map[cell()], 2);
             EXPECT_EQ(terrain[cell()], TERRAIN_BLOCKED);
             EXPECT_EQ(map_dirty, 1);
         }},
        {"unlisted key", press(KEY_Z, 'z'), nullptr, [&] {
             EXPECT_EQ(game_state, STATE_PLAY);
             EXPECT_FALSE(typing);
             EXPECT_EQ(listed().size(), 0u);
         }},
    };
    // The row count comes from the array itself, so a new row runs without any other change.
    run_all(cases, sizeof cases / sizeof cases[0]);
}

// While a unit is carried, a letter with character code 0 is an order to it. Each row checks the
// message, the order stored in the unit, and that the plain command of the same letter did not run
// too.
TEST_F(KeysTest, AltLettersOrderTheCarriedUnit)
{
    struct { int scan; const char *text; int order; } rows[] = {
        {KEY_T, "Ordering Tank to travel somewhere", ORDER_TRAVEL},
        {KEY_A, "Ordering Tank to attack nearest main-base", ORDER_ATTACK_BASE},
        {KEY_S, "Ordering Tank to go into a seizure", ORDER_SEIZURE},
        {KEY_G, "Ordering Tank to guard", ORDER_GUARD},
    };
    Unit *tank = unit_create(UNIT_TANK, 5, 6, 0, 0);
    for (auto r : rows) {
        // Set again for each row, so the rows do not depend on whether an order leaves the unit in
        // the craft's hold.
        player.carried = tank;
        test_key_push(r.scan << 8);     // Alt: character code 0
        handle_keys();
        EXPECT_EQ(listed().back(), r.text);
        EXPECT_EQ(tank->order, r.order);
        // Plain T would open the console line and plain S would switch window_jitter on.
        EXPECT_FALSE(typing);
        EXPECT_FALSE(window_jitter);
    }
    for (int i = 0; i < WEAPON_SLOTS; i++)
        EXPECT_EQ(local_pilot.weapon_on[i], 0) << "Alt+G orders, it does not arm";
    // Cleared before the units go, so player.carried is not left pointing at a destroyed tank.
    player.carried = nullptr;
    destroy_all_units();
}

// It takes both conditions to give an order: a carried unit and character code 0. Plain T while
// carrying has the code 't', and Alt+T with empty hands has no unit, so both end up opening the
// console line.
TEST_F(KeysTest, PlainLettersWhileCarryingAreKeyCommands)
{
    // This tank lives on the stack and is in no unit list. player.carried has to be cleared before
    // the function returns, as TearDown runs after the tank is gone.
    Unit tank{};
    tank.type = UNIT_TANK;
    player.carried = &tank;
    test_key_push(press(KEY_T, 't'));
    handle_keys();
    EXPECT_TRUE(typing);
    player.carried = nullptr;
    // Closed again, or the second check would pass on what the first key did.
    typing = false;
    test_key_push(KEY_T << 8);  // Alt+T with nothing carried opens the console line
    handle_keys();
    EXPECT_TRUE(typing);
}

// space_held is a latch: the pass that first sees the key down sets it, further passes leave it
// set, and only a pass that sees the key up clears it. The test writes to seen directly, so no
// take_input is needed between passes.
TEST_F(KeysTest, SpaceBarActsOncePerPress)
{
    seen.keys[KEY_SPACE] = 1;
    handle_keys();
    EXPECT_TRUE(space_held);
    handle_keys();
    EXPECT_TRUE(space_held);
    seen.keys[KEY_SPACE] = 0;
    handle_keys();
    EXPECT_FALSE(space_held);
}

// The held controls reach the craft only through the input record.
// The devices are read once, when a pass begins: what changes during the
// pass waits for the next one, and the stick arrives by the same snapshot.
TEST_F(KeysTest, DevicesReachThePilotOnlyThroughTheSnapshotOfThePass)
{
    key[KEY_UP] = 1;
    EXPECT_FALSE(read_pilot_input().forward) << "a key pressed within the pass";
    take_input();
    EXPECT_TRUE(read_pilot_input().forward);
    key[KEY_UP] = 0;
    EXPECT_TRUE(read_pilot_input().forward) << "released within the pass: still held for it";
    take_input();
    EXPECT_FALSE(read_pilot_input().forward);

    // dir 1 sets d1 and dir 2 sets d2 of the given axis on stick 0; axis -1 marks a row that
    // presses a button instead. field is a pointer to member, which lets one loop check a
    // different control in each row.
    struct Case { int axis, dir, button; bool CraftInput::*field; };
    const Case cases[] = {
        {1, 1, -1, &CraftInput::forward}, {1, 2, -1, &CraftInput::back},
        {0, 1, -1, &CraftInput::left},    {0, 2, -1, &CraftInput::right},
        {-1, 0, 0, &CraftInput::fire},    {-1, 0, 2, &CraftInput::burst},
    };
    // The counts have to cover what the rows touch: one stick, and three buttons because the
    // highest index used is 2.
    num_joysticks = 1;
    joy[0].num_sticks = 1;
    joy[0].num_buttons = 3;
    for (const Case &c : cases) {
        // Each row runs with the joystick setting off and then on. The same deflection must be
        // ignored the first time and felt the second, hence the comparison with stick_on.
        for (bool stick_on : {false, true}) {
            settings.joystick = stick_on;
            // Keeps the flags and counts but empties the sticks and buttons, so the deflection of
            // the previous row does not linger into this one.
            joy[0] = JOYSTICK_INFO{joy[0].flags, joy[0].num_sticks, joy[0].num_buttons, {}, {}};
            if (c.axis >= 0)
                (c.dir == 1 ? joy[0].stick[0].axis[c.axis].d1 : joy[0].stick[0].axis[c.axis].d2) = 1;
            else
                joy[0].button[c.button].b = 1;
            take_input();
            EXPECT_EQ(read_pilot_input().*c.field, stick_on) << c.axis << " " << c.dir << " " << c.button;
        }
    }
    // The last snapshot is taken after the device is gone, so no stick bits stay behind in seen.
    joy[0] = JOYSTICK_INFO{};
    num_joysticks = 0;
    settings.joystick = false;
    take_input();
    EXPECT_EQ(seen.stick, 0);
}

// Each case with the keys bound by default, or with one action rebound
// first (the old key then does nothing, the new one acts).
TEST_F(KeysTest, PilotInputIsWhatTheKeysHold)
{
    // A key of 0 means that no key is held, action -1 leaves the default bindings, and a null
    // field means that no control may come on. For example, the row with KEY_UP, ACT_THRUST and
    // KEY_I moves thrust to I, then holds Up and expects nothing.
    struct Case { int key; int shifts; bool CraftInput::*field; int action = -1, bound = 0; };
    const Case cases[] = {
        {KEY_UP, 0, &CraftInput::forward},        {KEY_DOWN, 0, &CraftInput::back},
        {KEY_LEFT, 0, &CraftInput::left},         {KEY_RIGHT, 0, &CraftInput::right},
        {0, KB_SHIFT_FLAG, &CraftInput::afterburner}, {0, KB_CTRL_FLAG, &CraftInput::fire},
        {0, KB_ALT_FLAG, &CraftInput::burst},
        {KEY_F, 0, &CraftInput::fire, ACT_FIRE, KEY_F},
        {0, KB_CTRL_FLAG, nullptr, ACT_FIRE, KEY_F},
        {KEY_I, 0, &CraftInput::forward, ACT_THRUST, KEY_I},
        {KEY_UP, 0, nullptr, ACT_THRUST, KEY_I},
        {0, KB_ALT_FLAG, nullptr, ACT_BURST, KEY_B},
        {0, KB_SHIFT_FLAG, &CraftInput::right, ACT_RIGHT, KEY_RSHIFT},    // either Shift
    };
    // Each row compares this whole list, so a key that switched on a second control by mistake
    // fails as well. With a null field, none of the seven equals it and each must be false.
    bool CraftInput::*all[] = {&CraftInput::forward, &CraftInput::back, &CraftInput::left, &CraftInput::right,
                               &CraftInput::afterburner, &CraftInput::fire, &CraftInput::burst};
    for (const Case &c : cases) {
        // Undoes the rebinding of the row before.
        default_bindings();
        // Shift drives the afterburner by default. Left bound, it would still do so in the row
        // that gives Shift to the right turn, where right alone is expected.
        if (c.action == ACT_RIGHT)
            bound_key[ACT_AFTERBURNER] = 0;
        char why[96];
        if (c.action >= 0) {
            ASSERT_EQ(bind_key(c.action, c.bound, why, sizeof why), BIND_OK) << why;
        }
        if (c.key)
            seen.keys[c.key] = 1;
        // Modifiers reach the pilot as flags in seen.shifts, not through seen.keys. That is why
        // the row bound to KEY_RSHIFT holds no key and sets only KB_SHIFT_FLAG.
        seen.shifts = c.shifts;
        CraftInput in = read_pilot_input();
        for (bool CraftInput::*f : all)
            EXPECT_EQ(in.*f, f == c.field) << c.key << " " << c.shifts << " " << c.action;
        EXPECT_EQ(in.weapon, 0);
        EXPECT_EQ(in.order, -1) << "a held key is no command";
        EXPECT_EQ(in.buy, -1);
        // seen keeps its contents between rows, so the key is let go here. The shifts need no such
        // step inside the loop, as each row overwrites them.
        if (c.key)
            seen.keys[c.key] = 0;
    }
    seen.shifts = 0;
}

// With debug_overlay on, the space bar skips the once-per-press latch. Moving the craft from
// column 5 to 6 with the key still down lays a second block, and column 7, reached after the
// release, keeps tile 26.
TEST_F(KeysTest, SpaceBarInDebugModeLaysBlocks)
{
    debug_overlay = true;
    seen.keys[KEY_SPACE] = 1;
    // Remembers the first cell, because cell() gives another index once the craft has moved.
    int c = cell();
    handle_keys();
    EXPECT_EQ(map[c], 2);
    EXPECT_EQ(terrain[c], TERRAIN_BLOCKED);
    EXPECT_FALSE(space_held);
    player.tile_x = 6;
    handle_keys();
    EXPECT_EQ(map[cell()], 2) << "every pass while held";
    seen.keys[KEY_SPACE] = 0;
    player.tile_x = 7;
    handle_keys();
    EXPECT_EQ(map[cell()], 26);
}

// The queue spells h, i, x, Backspace, F1 and a shifted 1. Backspace removes the x, F1 has no
// character code and adds nothing, and the last key adds its character '!' and not the digit,
// which leaves "hi!".
TEST_F(KeysTest, ConsoleLineEditing)
{
    typing = true;
    typed_len = 0;
    for (int k : {press(KEY_H, 'h'), press(KEY_I, 'i'), press(KEY_X, 'x'), press(KEY_BACKSPACE, 8),
                  press(KEY_F1), press(KEY_1, '!')})
        test_key_push(k);
    // Ends only because edit_console_line takes keys off the queue; a call that left them there
    // would hang the test.
    while (test_key_count())
        edit_console_line();
    // Built from the length, as the text in typed_line need not be followed by a zero.
    EXPECT_EQ(std::string(typed_line, typed_len), "hi!");
    EXPECT_EQ(game_state, STATE_PLAY) << "keys do not act while typing";
    test_key_push(press(KEY_ESC, 27));
    edit_console_line();
    EXPECT_FALSE(typing);
    EXPECT_EQ(typed_len, 3) << "Esc closes without clearing";
    EXPECT_EQ(listed().size(), 0u);
}

// Nine keys go in against a limit of five. The first five are kept, and the other four are still
// taken from the queue and dropped, or the loop would not end.
TEST_F(KeysTest, ConsoleLineStopsAtItsLimit)
{
    typing = true;
    typed_max = 5;
    for (int i = 0; i < 9; i++)
        test_key_push(press(KEY_A, 'a'));
    while (test_key_count())
        edit_console_line();
    EXPECT_EQ(typed_len, 5);
}

// The percent sign has to come through as text: read as a printf format, "50% off" would not
// appear unchanged in the list and in the log.
TEST_F(KeysTest, SubmitShowsTheLineWithItsPercentSign)
{
    typing = true;
    const char *text = "50% off";
    typed_len = (int)strlen(text);
    memcpy(typed_line, text, typed_len);
    test_key_push(press(KEY_ENTER, 13));
    edit_console_line();
    EXPECT_FALSE(typing);
    // Both the length and the first byte are reset, so the line reads as empty whichever of the
    // two is looked at.
    EXPECT_EQ(typed_len, 0);
    EXPECT_EQ(typed_line[0], 0);
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0], "> 50% off");
    EXPECT_EQ(messages->level, 0);
    EXPECT_NE(file_text("msg.log").find("> 50% off\n"), std::string::npos);
}

// The tilde key closes the line as Enter does. Comparing the whole log with its opening lines
// shows that an empty submission writes nothing at all, not even a bare "> ".
TEST_F(KeysTest, TildeSubmitsAndEmptyLineOnlyCloses)
{
    typing = true;
    typed_len = 0;
    test_key_push(press(KEY_TILDE, '~'));
    edit_console_line();
    EXPECT_FALSE(typing);
    EXPECT_EQ(listed().size(), 0u);
    EXPECT_EQ(file_text("msg.log"), "\n---Message log opened---\n\n");
}

// A line that begins with a slash is run and not echoed: the single message is the command's
// answer, with no "> /numunits" before it.
TEST_F(KeysTest, SubmittedSlashLineRunsACommand)
{
    typing = true;
    memcpy(typed_line, "/numunits", 9);
    typed_len = 9;
    submit_console_line();
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0], "Number of units in existence: 0");
}

// One Esc does two jobs. It ends the pause inside the first pass but stays queued, and the second
// pass takes it as the command to quit.
TEST_F(KeysTest, PauseThenEscQuitsOnTheNextPass)
{
    test_key_push(press(KEY_P, 'p'));
    test_key_push(press(KEY_ESC, 27));
    handle_keys();
    EXPECT_EQ(game_state, STATE_PLAY);
    handle_keys();
    EXPECT_EQ(game_state, STATE_QUIT);
}

TEST_F(KeysTest, F4ChangesTheModeAndKeepsTheClocks)
{
    game_time = 5000;
    test_key_push(press(KEY_F4));
    handle_keys();
    EXPECT_EQ(game_time.load(), 5000u);
    // The virtual size is the screen plus 64 each way, so 640 by 480 gives 704 by 544.
    EXPECT_EQ(settings.virtual_w, settings.screen_w + 64);
    EXPECT_EQ(settings.virtual_h, settings.screen_h + 64);
    ASSERT_NE(draw_page, nullptr);
    ASSERT_NE(shown_page, nullptr);
    EXPECT_EQ(draw_page->w, settings.virtual_w);
    EXPECT_EQ(test_seam.modes_set, 2);   // the selection screen, then the chosen mode
    EXPECT_TRUE(show_lower_next);
}

// Returning 0 means that the selection was cancelled, and the three outputs stay untouched;
// pick_800 returns 1 for a choice made.
static int cancel_mode(int *, int *, int *) { return 0; }

// Cancel keeps the mode the game had: it is set again (the selection had
// switched to its own), the pages are made again and the game goes on.
TEST_F(KeysTest, F4CancelledKeepsTheModeAndTheGameGoesOn)
{
    // The card and size differ from the 640 by 480 that the fixture sets, so falling back to that
    // size instead of the mode in use would be noticed.
    settings.gfx_card = GFX_AUTODETECT_WINDOWED;
    settings.screen_w = 800;
    settings.screen_h = 600;
    platform.pick_mode = cancel_mode;
    game_time = 5000;
    change_gfx_mode();
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(settings.screen_w, 800);
    EXPECT_EQ(settings.screen_h, 600);
    EXPECT_EQ(scr_w(), 800) << "the old mode is set again";
    EXPECT_EQ(test_seam.modes_set, 2);   // the selection screen, then the old mode
    ASSERT_NE(draw_page, nullptr);
    // 800 + 64 = 864.
    EXPECT_EQ(draw_page->w, 864);
    EXPECT_EQ(game_time.load(), 5000u);
    EXPECT_EQ(game_state, STATE_PLAY);
}

// EXPECT_EXIT runs the call in a child process, so the exit ends the child alone and the test
// program goes on to check its status.
TEST_F(KeysTest, F4WhenNoModeCanBeSetEndsWithStatusOne)
{
    test_seam.mode_result = 1;       // not the new mode, nor the one that worked
    EXPECT_EXIT(change_gfx_mode(), testing::ExitedWithCode(1), "");
}

// A machine whose screen cannot be 800 pixels wide.
static int no_800(int card, int w, int h, int vw, int vh)
{
    // A nonzero result is a refusal. It comes before the count, so with this function modes_set
    // grows only for modes that were really set.
    if (w == 800)
        return 1;
    test_seam.modes_set++;
    test_set_screen(w, h);
    (void)card, (void)vw, (void)vh;
    return 0;
}

// SIGPIPE, SIGUSR1 and SIGUSR2 neither end the game nor ask it to stop,
// and a write to a pipe whose reader has gone fails with EPIPE instead of
// ending the program. The handlers are put back after.
TEST(QuietSignals, AreIgnoredAndAClosedPipeIsAFailedWrite)
{
    const int sigs[] = {SIGPIPE, SIGUSR1, SIGUSR2};
    struct sigaction before[3];
    for (int i = 0; i < 3; i++)
        sigaction(sigs[i], nullptr, &before[i]);
    // Cleared first, so a stop recorded earlier can't make stop_requested true here.
    stop_signal = 0;
    ignore_quiet_signals();
    for (int s : sigs) {
        // The default action of these three signals is to end the process, so getting past raise
        // is already part of the check.
        raise(s);
        EXPECT_FALSE(stop_requested()) << s;
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Zeroed so that the EPIPE below can only come from this write.
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    for (int i = 0; i < 3; i++)
        sigaction(sigs[i], &before[i], nullptr);
}

// Declared ahead of its body, which stands further down beside another test that uses it.
static int pick_800(int *card, int *w, int *h);

// The choice of windowed 800 by 600 is refused by no_800, so the game has to set 640 by 480 again.
// Not just the screen goes back: the card, the virtual size of 704 by 544, the pages and the clock
// must match what they were, and the player is told which size failed.
TEST_F(KeysTest, F4ToAModeTheMachineLacksGoesBackToTheModeThatWorked)
{
    open_messages();
    settings.gfx_card = GFX_AUTODETECT_FULLSCREEN;
    settings.screen_w = 640;
    settings.screen_h = 480;
    platform.set_mode = no_800;
    platform.pick_mode = pick_800;
    game_time = 5000;
    change_gfx_mode();
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT_FULLSCREEN);
    EXPECT_EQ(settings.screen_w, 640);
    EXPECT_EQ(settings.virtual_w, 704);
    EXPECT_EQ(settings.virtual_h, 544);
    EXPECT_EQ(scr_w(), 640);
    ASSERT_NE(draw_page, nullptr);
    EXPECT_EQ(draw_page->w, 704) << "the pages are made again";
    ASSERT_NE(shown_page, nullptr);
    EXPECT_EQ(game_time.load(), 5000u);
    EXPECT_EQ(game_state, STATE_PLAY);
    bool said = false;
    // Searched for anywhere in the list, so messages before or after it do not matter.
    for (const std::string &t : listed())
        said |= t.find("Unable to set the graphics mode you requested (800x600)") != std::string::npos;
    EXPECT_TRUE(said);
}

// Land gives a tank and water a gunship; on blocked and shore cells, marked by type -1, nothing is
// made. The new unit belongs to the player, hence owner 3, and stands on the craft's cell.
TEST_F(KeysTest, F10MakesTheUnitThatSuitsTheCell)
{
    struct { int terrain; int type; } rows[] = {
        {TERRAIN_LAND, UNIT_TANK}, {TERRAIN_WATER, UNIT_GUNSHIP}, {TERRAIN_BLOCKED, -1}, {TERRAIN_SHORE, -1}};
    player.id = 3;
    for (auto r : rows) {
        terrain[cell()] = (uint8_t)r.terrain;
        test_key_push(press(KEY_F10));
        handle_keys();
        if (r.type < 0) {
            EXPECT_EQ(units, nullptr) << r.terrain;
            continue;
        }
        ASSERT_NE(units, nullptr) << r.terrain;
        EXPECT_EQ(units->type, r.type);
        EXPECT_EQ(units->owner, 3);
        EXPECT_EQ(units->tile_x, 5);
        EXPECT_EQ(units->tile_y, 6);
        EXPECT_NE(pulses, nullptr) << "a radar pulse follows it";
        EXPECT_EQ(pulses->follow, units);
        // Both lists are emptied before the next row, as the rows with type -1 expect units to be
        // null.
        destroy_all_units();
        free_pulses();
    }
}

// The enemy's owner is the player's id plus one, 3 + 1 = 4, and no radar pulse gives it away.
TEST_F(KeysTest, F11MakesAnEnemyWithoutAPulse)
{
    player.id = 3;
    test_key_push(press(KEY_F11));
    handle_keys();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->owner, 4);
    EXPECT_EQ(pulses, nullptr);
    destroy_all_units();
}

TEST_F(KeysTest, F10AndF11DoNothingOnAnOccupiedCellOrInANetworkGame)
{
    unit_at[cell()] = 1;
    test_key_push(press(KEY_F10));
    handle_keys();
    EXPECT_EQ(units, nullptr);
    // The cell is freed again, which leaves the network role as the only thing that can stop the
    // two keys.
    unit_at[cell()] = 0;
    settings.net_role = 2;
    test_key_push(press(KEY_F10));
    test_key_push(press(KEY_F11));
    // One call for each of the two queued keys.
    handle_keys();
    handle_keys();
    EXPECT_EQ(units, nullptr);
}

TEST_F(KeysTest, F9LaysFourBlocksNearTheCraft)
{
    search_terrain = TERRAIN_LAND;
    test_key_push(press(KEY_F9));
    handle_keys();
    // Just one of the four places is known, the craft's own cell, so the whole map is counted. A
    // cell counts only when both its tile and its terrain say block.
    int blocks = 0;
    for (int i = 0; i < 20 * 20; i++)
        if (map[i] == 2 && terrain[i] == TERRAIN_BLOCKED)
            blocks++;
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(map[cell()], 2);
    EXPECT_EQ(map_dirty, 1);
}

// Datagrams the game sends, caught instead of going to a socket.
static std::vector<std::pair<std::string, std::string>> sent;   // address, payload
// Takes the place of transport.send. The payload is copied with its length, since a packet may
// hold zero bytes that would cut a plain C string short.
static void catch_send(Channel *, const char *address, const void *bytes, int len)
{
    sent.emplace_back(address, std::string(static_cast<const char *>(bytes), len));
}

// transport is shared by the whole program, so it is saved before the hook goes in and put back
// first thing in TearDown. The base set-up has to run before these settings, as it prepares the
// state they change.
class NetKeysTest : public KeysTest {
protected:
    Transport saved;
    void SetUp() override
    {
        KeysTest::SetUp();
        saved = transport;
        transport.send = catch_send;
        sent.clear();
        settings.net_driver = 1;
        settings.net_role = 2;
        player.id = 7;
        snprintf(player.name, sizeof player.name, "Ann");
        peer_count = 3;
        const char *addr[] = {"127.0.0.1:1000", "127.0.0.1:1001", "127.0.0.1:1002"};
        // The three marks differ on purpose. A peer with 1 gets chat and the leaving packet, one
        // with 2 gets the leaving packet but no chat, and one with 0 gets neither.
        int active[] = {1, 0, 2};
        for (int i = 0; i < 3; i++) {
            snprintf(peer_table[i].address, sizeof peer_table[i].address, "%s", addr[i]);
            peer_table[i].active = (uint8_t)active[i];
        }
    }
    void TearDown() override
    {
        transport = saved;
        KeysTest::TearDown();
    }
};

// Two of the three peers are active, and 2 times 3 copies makes 6 datagrams. The copies for one
// peer go out together: entries 0 to 2 are for the first address and 3 to 5 for the third.
TEST_F(NetKeysTest, EscTellsEveryPeerStillInTheGame)
{
    test_key_push(press(KEY_ESC, 27));
    handle_keys();
    ASSERT_EQ(sent.size(), 6u) << "three copies to each, as one may be lost";
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(sent[i].first, i < 3 ? "127.0.0.1:1000" : "127.0.0.1:1002");
        // The second byte matches the player's id, set to 7 in SetUp. The explicit length keeps
        // the comparison to exactly two bytes.
        EXPECT_EQ(sent[i].second.substr(0, 2), std::string("\x3c\x07", 2));
    }
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(peer_table[i].active, 0) << i;
}

// With net_role 1 only the first entry of the peer table is told, in the same three copies; the
// third peer, active in the table, gets nothing.
TEST_F(NetKeysTest, ClientEscTellsTheServerOnly)
{
    settings.net_role = 1;
    test_key_push(press(KEY_ESC, 27));
    handle_keys();
    ASSERT_EQ(sent.size(), 3u);
    for (auto &d : sent)
        EXPECT_EQ(d.first, "127.0.0.1:1000");
}

TEST_F(NetKeysTest, ChatGoesToThePeersWithItsPercentDoubled)
{
    typing = true;
    const char *text = "50% off";
    typed_len = (int)strlen(text);
    memcpy(typed_line, text, typed_len);
    submit_console_line();
    ASSERT_EQ(sent.size(), 1u) << "only the entry that is in the game (active 1)";
    EXPECT_EQ(sent[0].first, "127.0.0.1:1000");
    std::string payload = sent[0].second;
    EXPECT_EQ(payload[0], 50);
    // This is an ordinary string and not a format, so the packet really carries two percent signs,
    // while the sender's own list shows one. The text starts after the type byte and runs to its
    // zero.
    EXPECT_EQ(std::string(payload.c_str() + 1), "<Ann> 50%% off");
    EXPECT_EQ(listed().back(), "> 50% off");
}

// A typed command runs on this machine alone: nothing of it goes out,
// and its repeat does not either.
TEST_F(NetKeysTest, TypedCommandStaysLocal)
{
    // "/!!" and a lone "/" both repeat the command before them, so three lines give three answers
    // and the third is again that of /numunits.
    const char *const lines[] = {"/numunits", "/!!", "/"};
    for (const char *line : lines)
        type_line(line);
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(listed().size(), 3u);
    EXPECT_EQ(listed()[2], "Number of units in existence: 0");
}

// A stop signal only sets a flag; the next pass of the main loop ends the
// game as Esc does, the leaving packet first. The handlers are put back after.
TEST_F(NetKeysTest, StopSignalEndsTheGameAsEscDoes)
{
    struct sigaction before[3];
    const int sigs[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; i++)
        sigaction(sigs[i], nullptr, &before[i]);
    install_stop_signals();
    for (int s : sigs) {
        // The flag stays set once a signal has come, so it is cleared before each round, or the
        // next signal would prove nothing.
        stop_signal = 0;
        game_state = STATE_PLAY;
        sent.clear();
        // Leaving the game clears the active marks, so they are set again for each signal. Entries
        // 0 and 2 then account for the six datagrams, three each.
        for (int i = 0; i < 3; i++)
            peer_table[i].active = i == 1 ? 0 : 1;
        raise(s);
        EXPECT_TRUE(stop_requested()) << s;
        EXPECT_EQ(game_state, STATE_PLAY) << "the handler itself does nothing else";
        EXPECT_FALSE(main_loop_pass()) << "the loop ends";
        EXPECT_EQ(game_state, STATE_QUIT) << s;
        ASSERT_EQ(sent.size(), 6u) << s;
        EXPECT_EQ(sent[0].second[0], KILLCL);
    }
    // Left set, the flag would end the main loop of a later test on its first pass.
    stop_signal = 0;
    for (int i = 0; i < 3; i++)
        sigaction(sigs[i], &before[i], nullptr);
}

// The depth is not among the outputs, so a choice made here can't change settings.color_depth.
static int pick_800(int *card, int *w, int *h)
{
    *card = GFX_AUTODETECT_WINDOWED;
    *w = 800;
    *h = 600;
    return 1;
}

// The Mini-Map is measured from the lower right corner. A window at x 500 on the 640 wide screen
// is 140 from the edge, so at 800 it has to move to x 660.
TEST_F(KeysTest, F4TakesTheChosenSizeAndKeepsTheDepth)
{
    BITMAP *big = create_bitmap(800, 600);
    screen = big;   // what the new mode's screen would be
    platform.pick_mode = pick_800;
    settings.color_depth = 8;
    settings.screen_w = 640;
    settings.screen_h = 480;
    GuiWindow *m = open_minimap_window();
    int from_right = 640 - m->x, from_bottom = 480 - m->y;
    change_gfx_mode();
    EXPECT_EQ(800 - m->x, from_right) << "the Mini-Map keeps its place from the screen's corner";
    EXPECT_EQ(600 - m->y, from_bottom);
    // The window's contents move along with its frame and stay 6 pixels inside it.
    EXPECT_EQ(m->cx, m->x + 6);
    close_window(m);
    EXPECT_EQ(settings.gfx_card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(settings.virtual_w, 864);
    EXPECT_EQ(settings.virtual_h, 664);
    EXPECT_EQ(settings.color_depth, 8);
    ASSERT_NE(draw_page, nullptr);
    EXPECT_EQ(draw_page->w, 864);
    EXPECT_EQ(draw_page->h, 664 + 32);
    EXPECT_EQ(scr_w(), 800);
    // The pages are freed and nulled here, so TearDown skips them. screen goes back to fake_screen
    // before big is destroyed, so it is not left pointing at a freed bitmap.
    destroy_bitmap(draw_page);
    destroy_bitmap(shown_page);
    draw_page = shown_page = nullptr;
    screen = fake_screen;
    destroy_bitmap(big);
}

TEST_F(KeysTest, WidestConsoleLineOfPercentSignsSurvivesTheDoubling)
{
    settings.screen_w = 4000;
    // Opened a second time because the width has just changed: the limit checked next must be the
    // one for 4000 pixels, not the one SetUp left.
    open_messages();
    ASSERT_EQ(typed_max, 396);
    typing = true;
    typed_len = 0;
    for (int i = 0; i < 500; i++)
        test_key_push(press(KEY_5, '%'));
    while (test_key_count())
        edit_console_line();
    // Of the 500 signs queued, 396 fit and 104 are dropped.
    EXPECT_EQ(typed_len, 396);
    test_set_screen(4000, 3000);
    submit_console_line();
    std::string all;
    // A line this long may be split over several messages, so the pieces are joined before
    // comparing. The result has to hold exactly 396 signs: none lost at a split, and none left
    // doubled.
    for (auto &s : listed())
        all += s;
    EXPECT_EQ(all, "> " + std::string(396, '%'));
}
