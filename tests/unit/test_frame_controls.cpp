// test_frame_controls.cpp -- the player's keys: key.NAME=KEY lines read and
// written, the bindings' refusals, keys mapped to the input record, the help
// and quick help with the keys as bound, the Controls window and the options
// dialog's volumes.
#include "test_frame_fixture.h"
#include "frame/bindings.h"
#include "frame/controls.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/input.h"
#include "view/hud.h"
#include "world/grid.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The lines read as one file.
static void read_lines(const std::vector<const char *> &lines)
{
    // Binding waits for settle_key_lines, so that a line can ask for a key which another action
    // holds until a later line moves it. Taking the lines one by one without the settling would
    // make the result depend on their order.
    begin_key_lines();
    // A true answer says only that the line has the form of a key line. Rows such as
    // key.fire=Bogus are expected to answer true as well, though they bind nothing.
    for (const char *l : lines)
        EXPECT_TRUE(take_key_line(l)) << l << " is a key line";
    settle_key_lines();
}

// Each row starts from the default keys and feeds a single line. A good line moves its own
// action's key, a bad one leaves the default in place, and neither may touch another action.
TEST_F(FrameTest, KeyLinesGoodAndHostile)
{
    struct Case {
        const char *line;
        int action;
        int key;    // the action's key after the line
    };
    const Case cases[] = {
        {"key.fire=F", ACT_FIRE, KEY_F},
        {"key.FIRE=f", ACT_FIRE, KEY_F},                    // names and keys in any case
        {"key.screenshot=keypad /", ACT_SCREENSHOT, KEY_SLASH_PAD},
        {"key.thrust=W", ACT_THRUST, KEY_UP},               // W is the tile window's
        {"key.fire=Esc", ACT_FIRE, KEY_LCONTROL},           // Esc is never bound
        {"key.pause=Ctrl", ACT_PAUSE, KEY_P},               // Ctrl gives no press of its own
        {"key.burst=Ctrl", ACT_BURST, KEY_ALT},             // taken by the fire key
        {"key.fire=", ACT_FIRE, KEY_LCONTROL},
        {"key.fire=Bogus", ACT_FIRE, KEY_LCONTROL},
        {"key.fire=F F", ACT_FIRE, KEY_LCONTROL},
        {"key.fire=%s%s%n", ACT_FIRE, KEY_LCONTROL},
        {"key.fire", ACT_FIRE, KEY_LCONTROL},
        {"key.=F", ACT_FIRE, KEY_LCONTROL},
        {"key.fir=F", ACT_FIRE, KEY_LCONTROL},
        {"key.firefire=F", ACT_FIRE, KEY_LCONTROL},
        {"key.fire=none", ACT_FIRE, 0},                     // an action may be left without a key
        {"key.lucky=Right", ACT_LUCKY, KEY_L},
        {"key.right=Keypad 6", ACT_RIGHT, KEY_6_PAD},
    };
    for (const Case &c : cases) {
        // Without this reset a key bound by an earlier row, such as F for fire, would still be
        // there and hide what the next line does.
        default_bindings();
        read_lines({c.line});
        EXPECT_EQ(bound_key[c.action], c.key) << c.line;
        // Looks for side effects: after key.burst=Ctrl, for example, fire must still be on Ctrl,
        // since the refused line may not take the key from its owner.
        for (int a = 0; a < ACTIONS; a++)
            if (a != c.action) {
                EXPECT_EQ(bound_key[a], actions[a].key) << c.line << " moved " << actions[a].name;
            }
    }
    // The prefix must be exactly "key." in small letters, so Key.fire=F is turned down here while
    // key.FIRE=f above is taken. A false answer leaves the line to be read as something else.
    const char *not_key_lines[] = {"keyfire=F", "fire=F", "Key.fire=F", ""};
    for (const char *l : not_key_lines)
        EXPECT_FALSE(take_key_line(l)) << l;
}

TEST_F(FrameTest, KeyLinesSwapAndClashWhateverTheirOrder)
{
    // Thrust still holds Up when the brake line asks for it. Only with both lines known can the
    // two keys change places, so neither line may be refused as it is read.
    read_lines({"key.brake=Up", "key.thrust=Down"});
    EXPECT_EQ(bound_key[ACT_THRUST], KEY_DOWN);
    EXPECT_EQ(bound_key[ACT_BRAKE], KEY_UP);
    default_bindings();
    read_lines({"key.thrust=Down", "key.brake=Up"});
    EXPECT_EQ(bound_key[ACT_THRUST], KEY_DOWN);
    EXPECT_EQ(bound_key[ACT_BRAKE], KEY_UP);
    // two lines give one key: the first action takes it, the other keeps its own
    default_bindings();
    read_lines({"key.fire=F", "key.burst=F"});
    EXPECT_EQ(bound_key[ACT_FIRE], KEY_F);
    EXPECT_EQ(bound_key[ACT_BURST], KEY_ALT);
    // the refused action's own key went to another: it is left without one
    default_bindings();
    // Alt is the burst's default key. Fire takes it, the burst's own request is refused, and its
    // default is no longer free to fall back on, so it ends at 0. Putting the default back would
    // leave two actions on one key.
    read_lines({"key.fire=Alt", "key.burst=Alt"});
    EXPECT_EQ(bound_key[ACT_FIRE], KEY_ALT);
    EXPECT_EQ(bound_key[ACT_BURST], 0);
    EXPECT_EQ(action_of_key(KEY_ALT), ACT_FIRE);
}

TEST_F(FrameTest, KeyLinesWrittenReadBack)
{
    char text[4096];
    // Only keys that differ from the defaults are written, and the return value is the length of
    // the text, here 0.
    EXPECT_EQ(put_key_lines(text, sizeof text), 0) << "no line while every key is its default";
    char why[96];
    ASSERT_EQ(bind_key(ACT_FIRE, KEY_F, why, sizeof why), BIND_OK);
    // An action without a key can be given one again. Ctrl is free for the burst only because fire
    // moved to F just before; in the other order the bind would be refused as taken.
    bound_key[ACT_BURST] = 0;
    ASSERT_EQ(bind_key(ACT_BURST, KEY_LCONTROL, why, sizeof why), BIND_OK);
    ASSERT_EQ(bind_key(ACT_SCREENSHOT, KEY_0_PAD, why, sizeof why), BIND_OK);
    // A missing key has to be written as "none". With no line at all, reading back would give the
    // action its default key again.
    bound_key[ACT_LUCKY] = 0;
    int n = put_key_lines(text, sizeof text);
    EXPECT_STREQ(text, "key.fire=F\nkey.burst=Ctrl\nkey.screenshot=Keypad 0\nkey.lucky=none\n");
    EXPECT_EQ(n, static_cast<int>(strlen(text)));
    // The bindings are copied first because default_bindings overwrites bound_key, and the
    // comparison below needs the keys as they were when written.
    int kept[ACTIONS];
    memcpy(kept, bound_key, sizeof kept);
    default_bindings();
    begin_key_lines();
    // strtok puts terminators into text as it goes, so the buffer no longer holds the whole output
    // after this loop. The checks on the full text have to come before it.
    for (char *line = strtok(text, "\n"); line; line = strtok(nullptr, "\n"))
        take_key_line(line);
    settle_key_lines();
    for (int a = 0; a < ACTIONS; a++)
        EXPECT_EQ(bound_key[a], kept[a]) << actions[a].name;
    // a buffer too small takes whole lines only
    char small[20];
    // The first line takes 11 characters and key.burst=Ctrl with its line end 15 more, which does
    // not fit in 20 bytes. The second line is dropped whole, and the count covers only what was
    // written.
    n = put_key_lines(small, sizeof small);
    EXPECT_STREQ(small, "key.fire=F\n");
    EXPECT_EQ(n, 11);
}

// Checks each answer of bind_key together with the sentence shown to the player. A refusal must
// leave all bindings at their defaults.
TEST_F(FrameTest, BindingRefusesFixedTakenAndHeldOnlyKeys)
{
    struct Case {
        int action, key, answer;
        const char *why;
    };
    // The unknown rows cover both arguments out of range: key 0 and a key past KEY_MAX, then
    // action ACTIONS, one past the last, and -1. Each must be answered before it is used as an
    // index.
    const Case cases[] = {
        {ACT_FIRE, KEY_ESC, BIND_FIXED, "Esc always quits: it cannot be bound."},
        {ACT_FIRE, KEY_P, BIND_TAKEN, "P is already the key for Pause."},
        {ACT_PAUSE, KEY_UP, BIND_TAKEN, "Up is already the key for Thrust forward."},
        {ACT_PAUSE, KEY_LCONTROL, BIND_HELD_ONLY, "Ctrl is only ever held: bind it to a held action."},
        {ACT_PAUSE, KEY_RSHIFT, BIND_HELD_ONLY, "Shift is only ever held: bind it to a held action."},
        {ACT_FIRE, KEY_RCONTROL, BIND_OK, ""},              // the right Ctrl is Ctrl: its own key
        {ACT_FIRE, 0, BIND_UNKNOWN, "That key cannot be bound."},
        {ACT_FIRE, KEY_MAX + 5, BIND_UNKNOWN, "That key cannot be bound."},
        {ACTIONS, KEY_F, BIND_UNKNOWN, "That key cannot be bound."},
        {-1, KEY_F, BIND_UNKNOWN, "That key cannot be bound."},
        {ACT_PAUSE, KEY_F, BIND_OK, ""},
    };
    for (const Case &c : cases) {
        default_bindings();
        // The buffer starts with text in it, so the rows that expect "" prove that a successful
        // bind clears the message and does not merely leave it alone.
        char why[96] = "x";
        EXPECT_EQ(bind_key(c.action, c.key, why, sizeof why), c.answer) << c.why;
        EXPECT_STREQ(why, c.why);
        if (c.answer != BIND_OK) {
            EXPECT_TRUE(bindings_at_default()) << "a refusal changes nothing: " << c.why;
        }
    }
    // These checks use the bindings left by the last row, pause on F with everything else at
    // default. A row added after it would change what they see.
    EXPECT_EQ(bound_key[ACT_PAUSE], KEY_F);
    EXPECT_EQ(action_of_key(KEY_P), -1) << "the old key is free";
    EXPECT_EQ(action_of_key(KEY_RCONTROL), ACT_FIRE) << "either Ctrl is the fire key";
}

// Adds a land world and an open message log to the frame fixture, so that key presses can run
// their actions and the tests can read the results from msg.log.
class BoundKeysTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        make_world(20, 20, TERRAIN_LAND, 26);
        open_messages();
    }
    void bind(int action, int key)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it; the
        // test goes on with the key unbound.
        char why[96];
        ASSERT_EQ(bind_key(action, key, why, sizeof why), BIND_OK) << why;
    }
};

// A held letter types into the console line instead of acting.
TEST_F(BoundKeysTest, HeldLettersTypeWhileALineIsOpen)
{
    bind(ACT_FIRE, KEY_F);
    bind(ACT_THRUST, KEY_I);
    // The keys are set as held directly in seen, without the press queue, because steering and
    // firing are read from what is down at the moment.
    seen.keys[KEY_F] = seen.keys[KEY_I] = seen.keys[KEY_DOWN] = 1;
    typing = true;
    CraftInput in = read_pilot_input();
    EXPECT_FALSE(in.fire);
    EXPECT_FALSE(in.forward);
    EXPECT_TRUE(in.back) << "the arrows steer while typing, as they always did";
    typing = false;
    in = read_pilot_input();
    EXPECT_TRUE(in.fire);
    EXPECT_TRUE(in.forward);
    // Lets the keys up again, as seen is shared state that outlives this test's own variables.
    seen.keys[KEY_F] = seen.keys[KEY_I] = seen.keys[KEY_DOWN] = 0;
}

TEST_F(BoundKeysTest, PressedKeysDoTheirActionsAndEscAlwaysQuits)
{
    bind(ACT_LUCKY, KEY_K);
    // A queued press carries the scan code in the high byte and the character in the low one.
    // Bindings go by the scan code, so both halves are given as a real keyboard would send them.
    test_key_push(KEY_L << 8 | 'l');
    handle_keys();
    EXPECT_EQ(file_text("msg.log").find("lucky number"), std::string::npos) << "L is no key now";
    test_key_push(KEY_K << 8 | 'k');
    handle_keys();
    EXPECT_NE(file_text("msg.log").find("Your lucky number for today is:"), std::string::npos);
    // a held action's key is no command: the pause key on F fires, and P is nothing
    bind(ACT_PAUSE, KEY_Q);
    // Works only because pause has just moved to Q: while P is still the pause key, binding it to
    // fire is refused as taken. The press of P below must then leave the game in play.
    bind(ACT_FIRE, KEY_P);
    test_key_push(KEY_P << 8 | 'p');
    handle_keys();
    EXPECT_EQ(game_state, STATE_PLAY);
    test_key_push(KEY_ESC << 8 | 27);
    handle_keys();
    EXPECT_EQ(game_state, STATE_QUIT);
}

TEST_F(BoundKeysTest, SoundKeysComeBackAtTheSetVolume)
{
    // A level from 0 to 10 is scaled to 0 to 255 and rounded down: 4 * 255 / 10 is 102, and 7 *
    // 255 / 10 is 178.5, which gives 178.
    effects_level = 4;
    music_level = 7;
    apply_volumes();
    EXPECT_EQ(settings.sample_volume, 102);
    EXPECT_EQ(settings.midi_volume, 178);
    // The first press silences the effects, the second restores them from effects_level. The level
    // itself must survive the silence, or there would be nothing to come back to.
    test_key_push(KEY_F7 << 8);
    handle_keys();
    EXPECT_EQ(settings.sample_volume, 0);
    test_key_push(KEY_F7 << 8);
    handle_keys();
    EXPECT_EQ(settings.sample_volume, 102) << "back on at volume 4, not at full";
    EXPECT_EQ(settings.midi_volume, 178);
    settings.music = false;
    // With the volume already at 0, the key cannot restore a remembered value; 178 has to be
    // worked out again from music_level.
    settings.midi_volume = 0;
    test_key_push(KEY_F8 << 8);
    handle_keys();
    EXPECT_TRUE(settings.music);
    EXPECT_EQ(settings.midi_volume, 178) << "the music back on at volume 7";
    EXPECT_EQ(settings.sample_volume, 102);
    EXPECT_EQ(volume_of(0), 0);
    EXPECT_EQ(volume_of(VOLUME_TOP), 255);
    // Levels outside the range are clamped to its ends before scaling, so a stray -3 is silent and
    // 99 is full volume.
    EXPECT_EQ(volume_of(-3), 0);
    EXPECT_EQ(volume_of(99), 255);
}

// The help's key lines read as the file has them with the default keys,
// and name the bound keys once they are rebound.
TEST_F(FrameTest, HelpLinesNameTheKeysAsBound)
{
    struct Case {
        const char *line;
        int action, key;
        const char *shown;
    };
    // Each row gives a help line, one rebinding and the line expected after it. A new key name is
    // padded so that the description keeps its column, and the word "arrows" goes once one of the
    // pair is no arrow. Alt+G stays because that Alt belongs to the order, not to the burst.
    const Case cases[] = {
        {"  Ctrl (held)           fire the weapons that are switched on\n", ACT_FIRE, KEY_F,
         "  F (held)              fire the weapons that are switched on\n"},
        {"  Up / Down arrows      thrust forward / brake and reverse\n", ACT_BRAKE, KEY_S,
         "  Up / S                thrust forward / brake and reverse\n"},   // S freed first (below)
        {"  3, 5, 6               spare weapon slots\n", ACT_WEAPON5, KEY_0,
         "  3, 0, 6               spare weapon slots\n"},
        {"  Keypad *              screenshot, saved as dump.pcx\n", ACT_SCREENSHOT, KEY_ENTER_PAD,
         "  Keypad Enter          screenshot, saved as dump.pcx\n"},
        {"  Alt                   the burst: a ring of 32 shots all around you\n", ACT_BURST, KEY_B,
         "  B                     the burst: a ring of 32 shots all around you\n"},
        {"  Alt+G                 order the carried unit to guard\n", ACT_BURST, KEY_B,
         "  Alt+G                 order the carried unit to guard\n"},     // the orders stay
        {"  Esc                   quit\n", ACT_LUCKY, KEY_K, "  Esc                   quit\n"},
        {"                        (at most once a second; not while carrying a unit)\n", ACT_BURST, KEY_B,
         "                        (at most once a second; not while carrying a unit)\n"},
        {"  T                     type a line; Enter sends it to every player,\n", ACT_TALK, KEY_F12,
         "  F12                   type a line; Enter sends it to every player,\n"},
        {"                        Help  (arrow keys scroll, F1 leaves)\n", ACT_HELP, KEY_F12,
         "                        Help  (arrow keys scroll, F12 leaves)\n"},
        {"  F1                    this help\n", ACT_HELP, KEY_F3, "  F3                    this help\n"},
    };
    for (const Case &c : cases) {
        char line[HELP_LINE];
        snprintf(line, sizeof line, "%s", c.line);
        default_bindings();
        bind_help_line(line, sizeof line);
        EXPECT_STREQ(line, c.line) << "the default keys keep the file's words";
        // S is the default key of this action, so the row that binds the brake to S would be
        // refused without this. It is cleared for every row, and default_bindings brings it back
        // on the next round.
        bound_key[ACT_SHAKY] = 0;
        char why[96];
        ASSERT_EQ(bind_key(c.action, c.key, why, sizeof why), BIND_OK) << why;
        // The same buffer can be used again since the first pass, checked above, left the line
        // unchanged.
        bind_help_line(line, sizeof line);
        EXPECT_STREQ(line, c.shown);
    }
}

// Every key line of the game's own help names the default keys as they are.
TEST_F(FrameTest, GameHelpIsUnchangedWithTheDefaultKeys)
{
    // Reads the real help file from the source tree, so a change to its wording or layout that
    // bind_help_line no longer recognizes shows up here.
    std::string path = std::string(ZARVEL_SOURCE_DIR) + "/data/zarvel2.txt";
    FILE *f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << path;
    char line[HELP_LINE], was[HELP_LINE];
    int key_lines = 0;
    while (fgets(line, sizeof line, f)) {
        snprintf(was, sizeof was, "%s", line);
        bind_help_line(line, sizeof line);
        EXPECT_STREQ(line, was);
        char why[96];
        // Each line is tried twice: with the default keys it must stay as it was, then with this
        // one action on F12 it may change only if it names that action's key.
        bound_key[ACT_SHAKY] = 0;
        bind_key(ACT_SHAKY, KEY_F12, why, sizeof why);   // one rebound key changes one line
        bind_help_line(line, sizeof line);
        if (strcmp(line, was) != 0) {
            key_lines++;
            EXPECT_EQ(std::string(line).substr(0, 5), "  F12") << was;
        }
        // The next line must meet the default keys first, or its unchanged check would run with
        // F12 still bound.
        default_bindings();
    }
    fclose(f);
    EXPECT_EQ(key_lines, 1) << "the S line, once";
}

TEST_F(FrameTest, QuickHelpWithTheKeysAsBound)
{
    const char *defaults[QUICK_HELP_LINES] = {
        "Zarvel2 Quick Help", "Use arrow keys for movement.", "Space bar retrieves/places units.",
        "Hold down shift for afterburners.", "Hold down S or B for visual effects.", "Hit ALT to nuke everyone.",
        "Hit E to display player coordinates.", "Hit escape to quit.",
    };
    char text[64];
    // With the default keys the wording is fixed text: "arrow keys" and "Space bar" appear as
    // such, not as a list of key names.
    for (int i = 0; i < QUICK_HELP_LINES; i++) {
        quick_help_text(i, text, sizeof text);
        EXPECT_STREQ(text, defaults[i]);
    }
    char why[96];
    // One direction off the arrows is enough to make the movement line name all four keys, in the
    // order forward, brake, left, right.
    bind_key(ACT_LEFT, KEY_J, why, sizeof why);
    bind_key(ACT_BURST, KEY_B, why, sizeof why);
    bind_key(ACT_COLLECT, KEY_X, why, sizeof why);
    const char *bound[QUICK_HELP_LINES] = {
        "Zarvel2 Quick Help", "Use Up, Down, J and Right for movement.", "X retrieves/places units.",
        "Hold down shift for afterburners.", "Hold down S or B for visual effects.", "Hit B to nuke everyone.",
        "Hit E to display player coordinates.", "Hit escape to quit.",
    };
    for (int i = 0; i < QUICK_HELP_LINES; i++) {
        quick_help_text(i, text, sizeof text);
        EXPECT_STREQ(text, bound[i]);
    }
}

// The Controls window, as a player leaves it: each round of the dialog
// answers with the next of `picks`; keys come from the queue.
static std::vector<int> picks;
// What the window said at the start of each round. The result of a pick is seen one round later,
// so a row followed by Done leaves two entries, the second being the answer to the key press.
static std::vector<std::string> messages_seen;
// Stands in for platform.run_dialog. When the picks run out it answers -1, as a window closed
// without a choice, which also keeps a test with too few picks from looping.
static int fake_window(DIALOG *, int)
{
    messages_seen.push_back(controls_message);
    if (picks.empty())
        return -1;
    int p = picks.front();
    picks.erase(picks.begin());
    return p;
}

// What the devices show: Ctrl goes down once the wait has begun.
static int reads = 0;
// The first three reads show nothing held and the fourth and later ones show Ctrl, as ++reads must
// exceed 3. Setting reads high beforehand makes Ctrl look held from the start.
static void ctrl_later(SeenInput &s)
{
    s = SeenInput{};
    s.shifts = ++reads > 3 ? KB_CTRL_FLAG : 0;
}

// Item numbers in the dialog: the action rows start at item 2, one for each action in order, so
// ROW0 + ACT_FIRE is the row for fire. They must follow the layout of the Controls window.
enum { ROW0 = 2, DEFAULTS_ITEM = 2 + ACTIONS + 1, DONE_ITEM = 2 + ACTIONS + 2 };

class ControlsTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // These are file-level variables and keep their values from one test to the next, so each
        // test clears them first.
        picks.clear();
        messages_seen.clear();
        reads = 0;
        platform.run_dialog = fake_window;
    }
};

TEST_F(ControlsTest, PickARowThenPressItsKey)
{
    struct Case {
        std::vector<int> rows;  // dialog answers
        std::vector<int> keys;  // scan codes queued
        int action, key;        // the action's key after
        const char *last;       // the window's last word
    };
    // A refused key ends the wait too: the action keeps its old key and the message gives the
    // reason. In the last row the picks run out after one bind, and the -1 that follows must not
    // undo it.
    const Case cases[] = {
        {{ROW0 + ACT_FIRE, DONE_ITEM}, {KEY_F}, ACT_FIRE, KEY_F, "Fire the weapons: F."},
        {{ROW0 + ACT_FIRE, DONE_ITEM}, {KEY_P}, ACT_FIRE, KEY_LCONTROL, "P is already the key for Pause."},
        {{ROW0 + ACT_FIRE, DONE_ITEM}, {KEY_ESC}, ACT_FIRE, KEY_LCONTROL,
         "Esc stays the quit key: Fire the weapons kept Ctrl."},
        {{ROW0 + ACT_PAUSE, DONE_ITEM}, {KEY_ALT}, ACT_PAUSE, KEY_P,
         "Alt is only ever held: bind it to a held action."},
        {{ROW0 + ACT_ENEMY_UNIT, DONE_ITEM}, {KEY_F12}, ACT_ENEMY_UNIT, KEY_F12, "Make an enemy unit: F12."},
        // a key bound, then every key back to its first
        {{ROW0 + ACT_FIRE, DEFAULTS_ITEM, DONE_ITEM}, {KEY_F}, ACT_FIRE, KEY_LCONTROL,
         "Every action is back on its first key."},
        // the window closed some other way (a stop, no answer): what was bound stays
        {{ROW0 + ACT_THRUST}, {KEY_I}, ACT_THRUST, KEY_I, "Thrust forward: I."},
    };
    for (const Case &c : cases) {
        default_bindings();
        picks = c.rows;
        messages_seen.clear();
        // The presses are queued before the window runs, because run_controls_window does not
        // return until the dialog is done and nothing could press a key meanwhile.
        for (int k : c.keys)
            test_key_push(k << 8);
        run_controls_window();
        EXPECT_EQ(bound_key[c.action], c.key) << c.last;
        // Stops the test here if the dialog never ran, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(messages_seen.empty());
        EXPECT_EQ(messages_seen.back(), c.last);
        // The window has to use up the press it waited for, even a refused one; left in the queue
        // it would act as a command afterwards.
        EXPECT_EQ(test_key_count(), 0);
    }
}

TEST_F(ControlsTest, CtrlAltAndShiftAreCaughtThroughTheKeyQueue)
{
    bound_key[ACT_FIRE] = KEY_F;    // Ctrl free for the burst
    // Ctrl puts no press in the queue, so the window can learn of it only from the held shift
    // flags, which this function supplies.
    platform.read_input = ctrl_later;
    picks = {ROW0 + ACT_BURST, DONE_ITEM};
    run_controls_window();
    EXPECT_EQ(bound_key[ACT_BURST], KEY_LCONTROL);
    EXPECT_EQ(messages_seen.back(), "Ring burst: Ctrl.");
    EXPECT_GT(test_seam.rested_ms, 0u) << "it waited without spinning";
    // a Ctrl already down when the wait begins is no answer
    reads = 100;
    // With reads at 100 the flag is up from the first read. Only a change from up to down counts,
    // so the window goes on waiting and takes the queued Z.
    picks = {ROW0 + ACT_AFTERBURNER, DONE_ITEM};
    test_key_push(KEY_Z << 8);
    run_controls_window();
    EXPECT_EQ(bound_key[ACT_AFTERBURNER], KEY_Z);
}

// The options dialog: Controls... opens the window and the dialog comes
// back; - and + step a volume; the file keeps both.
static std::vector<int> option_answers;
static bool window_opened = false;
// One function answers for both dialogs and tells them apart by the pointer. For the Controls
// window it binds fire to F itself, as a player would, and answers Done. The list for the options
// dialog must end with OK, as front() is undefined once it is empty.
static int fake_options(DIALOG *d, int)
{
    if (d != options_dialog) {
        window_opened = true;
        char why[96];
        bind_key(ACT_FIRE, KEY_F, why, sizeof why);
        return 2 + ACTIONS + 2;     // Done
    }
    int a = option_answers.front();
    option_answers.erase(option_answers.begin());
    return a;
}

TEST_F(FrameTest, OptionsDialogOpensControlsAndStepsTheVolumes)
{
    // Item numbers in options_dialog; they have to move with that table. Item 37, read below,
    // holds the music level as shown text.
    enum { CONTROLS = 30, EFFECTS_DOWN = 32, EFFECTS_UP = 34, MUSIC_DOWN = 36, OK = 2 };
    // The effects go 10, 9, 8, 9, 10 and stay at 10 on the third step up; the music goes from 10
    // down to 7.
    option_answers = {CONTROLS, EFFECTS_DOWN, EFFECTS_DOWN, EFFECTS_UP, EFFECTS_UP, EFFECTS_UP,
                      MUSIC_DOWN, MUSIC_DOWN, MUSIC_DOWN, OK};
    window_opened = false;
    platform.run_dialog = fake_options;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(window_opened);
    EXPECT_EQ(effects_level, 10) << "never above 10";
    EXPECT_EQ(music_level, 7);
    EXPECT_STREQ(static_cast<char *>(options_dialog[37].dp), "7");
    EXPECT_EQ(settings.midi_volume, volume_of(7));
    std::string kept = file_text("zarvel2.cfg");
    // The line end in front of each searched text ties it to the start of a line, so that
    // music_volume=10 could not pass for volume=10.
    EXPECT_NE(kept.find("\nvolume=10\nmusic_volume=7\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nkey.fire=F\n"), std::string::npos) << kept;
    // read again at the next start, by the dialog and by a quick start
    settings_defaults();
    // Shows that the defaults really replaced F, so the F found after the next read can only come
    // from the file.
    EXPECT_EQ(bound_key[ACT_FIRE], KEY_LCONTROL);
    // The quick start's way of reading the file. The dialog's way is tried further down, where the
    // only answer is OK, so the Controls window never opens to bind F again.
    read_controls_config();
    EXPECT_EQ(bound_key[ACT_FIRE], KEY_F);
    EXPECT_EQ(music_level, 7);
    EXPECT_EQ(settings.midi_volume, volume_of(7));
    settings_defaults();
    option_answers = {OK};
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_EQ(bound_key[ACT_FIRE], KEY_F);
    EXPECT_STREQ(static_cast<char *>(options_dialog[37].dp), "7");
}

TEST_F(FrameTest, HostileVolumeLinesAreLeftOut)
{
    // One step outside the range at each end, a leading zero though 5 would be in range, nothing,
    // a letter, and a number far too large. Each must be ignored and leave the default.
    const char *lines[] = {"volume=11", "volume=-1", "volume=05", "volume=", "volume=x", "music_volume=100000"};
    for (const char *l : lines) {
        // Opening for writing empties the file, so each bad line is tried alone, after a first
        // line that holds a name and no setting.
        FILE *f = fopen("zarvel2.cfg", "w");
        ASSERT_NE(f, nullptr);
        fprintf(f, "Ann\n%s\n", l);
        fclose(f);
        settings_defaults();
        read_controls_config();
        EXPECT_EQ(effects_level, VOLUME_TOP) << l;
        EXPECT_EQ(music_level, VOLUME_TOP) << l;
    }
}
