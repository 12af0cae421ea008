// test_frame_settings.cpp -- defaults, "zarvel2.cfg" and the options dialog.
#include "test_frame_fixture.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>

// Checks the default settings, then runs the options dialog without a screen or a player and
// compares what it showed, what it set and what it wrote to "zarvel2.cfg". A fake dialog function
// placed in platform.run_dialog notes the state of the items as the dialog opens, changes them as
// the test asked, and gives back the number of the button pressed. Tests steer it and read its
// notes through static variables, which must be set before run_options_dialog is called. Running
// the dialog a second time, often after settings_defaults, shows what came back from the file.
TEST_F(FrameTest, SettingsDefaults)
{
    // A value other than the default, so the 50 expected below can come only from the reset.
    settings.num_units = 7;
    settings_defaults();
    EXPECT_FALSE(settings.quick_start);
    EXPECT_EQ(settings.color_depth, 8);
    EXPECT_TRUE(settings.sound);
    EXPECT_TRUE(settings.locator);
    EXPECT_TRUE(settings.double_buffering);
    EXPECT_FALSE(settings.joystick || settings.window_sliding || settings.classic_controls || settings.music);
    EXPECT_STREQ(settings.map_name, "");
    EXPECT_EQ(settings.num_units, 50);
    EXPECT_EQ(settings.num_mainbases, 4);
    EXPECT_EQ(settings.num_minibases, 8);
    EXPECT_EQ(settings.send_interval, 75);
    EXPECT_EQ(settings.port, 24785);
    EXPECT_EQ(settings.gfx_card, 2362);
    EXPECT_EQ(settings.screen_w, 320);
    EXPECT_EQ(settings.screen_h, 240);
    // The virtual page is 64 pixels larger than the screen each way: 320 + 64 and 240 + 64.
    EXPECT_EQ(settings.virtual_w, 384);
    EXPECT_EQ(settings.virtual_h, 304);
    EXPECT_EQ(settings.sample_volume, 255);
    EXPECT_EQ(settings.midi_volume, 255);
}

// What the fake dialog does: type a name, tick boxes, press a button.
static const char *typed_name = nullptr;
// Indexed by dialog item, of which 7 to 13 are check boxes: 1 ticks the box, -1 unticks it and 0
// leaves it as the dialog opened.
static int ticked[14];
// The item number handed back as the button that closed the dialog: 2 is OK, 3 is Cancel.
static int pressed = 2;
// The name field as the dialog opened, copied before typed_name goes in.
static char seen_name[32];
static bool windowed_box_was = false;
static bool record_box_was = false;
// The boxes as the dialog opened, by item number. Entries below 7 are not used.
static bool box_was[14];

// Notes first and changes afterwards: were the order turned round, the tests would see their own
// ticks and not the state the dialog started with.
static int fake_dialog(DIALOG *d, int focus)
{
    EXPECT_EQ(focus, 6) << "the name field has the focus";
    snprintf(seen_name, sizeof seen_name, "%s", static_cast<char *>(d[6].dp));
    windowed_box_was = (d[12].flags & D_SELECTED) != 0;
    for (int i = 7; i <= 13; i++)
        box_was[i] = (d[i].flags & D_SELECTED) != 0;
    record_box_was = (d[13].flags & D_SELECTED) != 0;
    // d1 is the most characters the edit field takes, so the buffer has one byte more for the
    // terminating zero; with d1 at 15 that is 16 bytes. A null typed_name leaves the field alone.
    if (typed_name)
        snprintf(static_cast<char *>(d[6].dp), d[6].d1 + 1, "%s", typed_name);
    for (int i = 7; i <= 13; i++) {
        if (ticked[i] == 1)
            d[i].flags |= D_SELECTED;
        if (ticked[i] == -1)
            d[i].flags &= ~D_SELECTED;
    }
    return pressed;
}

// "zarvel2.cfg" as the dialog leaves it: the head (name, windowed, record),
// the Hints box (ticked the first time), the boxes, then the opponents and
// the mode as they start the first time.
static std::string kept(const char *head, const char *boxes = "buffer=1\nnosound=0\njoystick=0\nslide=0\nclassic=0\n")
{
    // Tests compare this with the whole file, so a setting added to the file or moved within it
    // must be added or moved here as well.
    return std::string(head) + "hints=1\n" + boxes + "bots=1\nskill=1\nwidth=640\nheight=480\ndepth=8\nvolume=10\nmusic_volume=10\n";
}

// Runs each test with fake_dialog in place and the player doing nothing but pressing OK, unless
// the test says otherwise.
class DialogTest : public FrameTest {
protected:
    // The statics keep their values from one test to the next, so they are reset here. fake_dialog
    // goes in after the base set-up, so nothing done there can replace it. pick_bots and
    // pick_skill are not reset here; the tests that use them do that themselves.
    void SetUp() override
    {
        FrameTest::SetUp();
        typed_name = nullptr;
        memset(ticked, 0, sizeof ticked);
        pressed = 2;
        seen_name[0] = 0;
        platform.run_dialog = fake_dialog;
    }
};

TEST_F(DialogTest, DialogLayout)
{
    // The layout is read after a run, when options_dialog holds the labels, flags and positions
    // the dialog was shown with.
    run_options_dialog(player.name, sizeof player.name);
    DIALOG *d = options_dialog;
    EXPECT_EQ(d[0].proc, d_shadow_box_proc);
    EXPECT_EQ(d[0].w, 312);
    EXPECT_EQ(d[0].h, 244) << "grown to hold the opponents below the buttons and the volumes below them";
    EXPECT_STREQ(static_cast<char *>(d[1].dp), "Zarvel2 Options");
    EXPECT_STREQ(static_cast<char *>(d[2].dp), "OK");
    EXPECT_EQ(d[2].key, 13) << "Enter is OK";
    EXPECT_TRUE(d[2].flags & D_EXIT);
    EXPECT_STREQ(static_cast<char *>(d[3].dp), "Cancel");
    // 27 is the Escape key.
    EXPECT_EQ(d[3].key, 27);
    EXPECT_EQ(d[6].proc, d_edit_proc);
    // The longest name in characters, without the terminating zero.
    EXPECT_EQ(d[6].d1, 15);
    const char *labels[] = {"Double &Buffering", "&No Sound", "&Joystick Support", "Window &Sliding", "&Classic Controls",
                            "In a &Window", "&Record Games"};
    const int keys[] = {'b', 'n', 'j', 's', 'a', 'w', 'r'};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(d[7 + i].proc, d_check_proc);
        EXPECT_STREQ(static_cast<char *>(d[7 + i].dp), labels[i]);
        EXPECT_EQ(d[7 + i].key, keys[i]);
    }
    EXPECT_STREQ(static_cast<char *>(d[14].dp), "Computer players:");
    EXPECT_STREQ(static_cast<char *>(d[23].dp), "Skill:");
    // the opponents: radio buttons 0 to 7, then Easy, Normal, Hard, each
    // with a shortcut of its own that no other item has
    struct Radio { int item; const char *label; int key, group; } radios[] = {
        {15, "0", '0', 1}, {16, "1", '1', 1}, {17, "2", '2', 1}, {18, "3", '3', 1}, {19, "4", '4', 1},
        {20, "5", '5', 1}, {21, "6", '6', 1}, {22, "7", '7', 1},
        {24, "&Easy", 'e', 2}, {25, "N&ormal", 'o', 2}, {26, "&Hard", 'h', 2},
    };
    // d1 is a radio button's group: ticking one clears the others of the same number. The
    // opponents and the skills need different groups, or choosing a skill would clear the number
    // of players.
    for (const Radio &r : radios) {
        EXPECT_EQ(d[r.item].proc, d_radio_proc) << r.label;
        EXPECT_STREQ(static_cast<char *>(d[r.item].dp), r.label);
        EXPECT_EQ(d[r.item].key, r.key) << r.label;
        EXPECT_EQ(d[r.item].d1, r.group) << r.label;
        // Compares with the whole dialog and not just the other radio buttons, since two items
        // with one key would compete for it.
        for (int i = 0; i < OPTIONS_ITEMS; i++) {
            if (i == r.item)
                continue;
            EXPECT_NE(d[i].key, r.key) << r.label << " shares its shortcut with item " << i;
        }
    }
    for (int i = 1; i < OPTIONS_ITEMS; i++) {
        EXPECT_LE(d[i].x + d[i].w, d[0].x + d[0].w) << "item " << i << " lies inside the dialog";
        EXPECT_LE(d[i].y + d[i].h, d[0].y + d[0].h) << "item " << i << " lies inside the dialog";
        // True when the item's right edge passes the left edge of OK, so that it reaches into the
        // buttons' columns. From item 14 on, such an item must start below Cancel, apart from the
        // two that are placed above OK.
        bool beside_buttons = d[i].x + d[i].w > d[2].x;
        bool above_ok = i == 30 || i == 39;     // the Controls button and the Hints box
        if (i >= 14 && !above_ok && beside_buttons) {
            EXPECT_GT(d[i].y, d[3].y + d[3].h) << "item " << i << " lies clear of OK and Cancel";
        }
        for (int button = 2; button <= 3 && i != 2 && i != 3; button++) {
            const DIALOG &b = d[button];
            // Two rectangles are apart when one ends before the other begins, either across or
            // down. One of the four comparisons is enough; if none holds they overlap.
            bool apart = d[i].x + d[i].w <= b.x || b.x + b.w <= d[i].x || d[i].y + d[i].h <= b.y || b.y + b.h <= d[i].y;
            EXPECT_TRUE(apart) << "item " << i << " overlaps button " << button;
        }
    }
    // what each skill does, in the free space under the boxes
    const char *notes[] = {"Easy: 9 quiet minutes", "Normal: guards walls", "Hard: fast, aims true"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(d[27 + i].proc, d_text_proc);
        EXPECT_STREQ(static_cast<char *>(d[27 + i].dp), notes[i]);
        EXPECT_GT(d[27 + i].y, d[13].y + d[13].h - 1) << "below the last box";
        EXPECT_LT(d[27 + i].y + d[27 + i].h, d[14].y) << "above the opponents";
        // Reckons 8 pixels to a character, so the longest note, at 21 characters, needs 168. The
        // width is worked out from the text because the item's own w need not cover what is drawn.
        EXPECT_LE(d[27 + i].x + 8 * static_cast<int>(strlen(notes[i])), d[2].x) << "clear of OK and Cancel";
    }
    // Controls... above OK, its own shortcut
    EXPECT_EQ(d[30].proc, d_button_proc);
    EXPECT_STREQ(static_cast<char *>(d[30].dp), "Con&trols...");
    EXPECT_EQ(d[30].key, 't');
    EXPECT_TRUE(d[30].flags & D_EXIT);
    // Measured from the dialog's box, so the check holds wherever on the screen the dialog is
    // placed.
    EXPECT_EQ(d[30].x - d[0].x, 196);
    EXPECT_EQ(d[30].y - d[0].y, 91);
    EXPECT_EQ(d[30].w, 100);
    EXPECT_EQ(d[30].h, 16);
    EXPECT_LT(d[30].y + d[30].h, d[2].y) << "clear of OK";
    for (int i = 0; i < OPTIONS_ITEMS; i++)
        if (i != 30)
            EXPECT_NE(d[i].key, 't') << "item " << i << " shares the Controls button's shortcut";
    // the volume rows below the opponents: a label, -, the level, +
    struct Row { int first; const char *label; } rows[] = {{31, "Sound volume:"}, {35, "Music volume:"}};
    // Each row is four items in a fixed order, so the sound row is 31 to 34 and the music row 35
    // to 38. D_EXIT on the two small buttons makes a press end the dialog call, which lets the
    // caller act on it.
    for (const Row &r : rows) {
        EXPECT_STREQ(static_cast<char *>(d[r.first].dp), r.label);
        EXPECT_GE(d[r.first + 1].y - d[0].y, 206) << r.label << " below the opponents";
        EXPECT_STREQ(static_cast<char *>(d[r.first + 1].dp), "-");
        EXPECT_STREQ(static_cast<char *>(d[r.first + 2].dp), "10") << "full volume the first time";
        EXPECT_STREQ(static_cast<char *>(d[r.first + 3].dp), "+");
        EXPECT_TRUE(d[r.first + 1].flags & D_EXIT);
        EXPECT_TRUE(d[r.first + 3].flags & D_EXIT);
    }
    // Allegro finds the end of a dialog by an item with a null proc, so this entry must stay
    // behind the last real item.
    EXPECT_EQ(d[OPTIONS_ITEMS].proc, nullptr);
}

// Which radio button of the opponents the dialog started on.
static int bots_shown = -1, skill_shown = -1;
// Gives the place of the ticked button within its row, counted from 0, or -1 when none is ticked.
// For the skills, 0 is Easy.
static int radios_ticked(const DIALOG *d, int first, int count)
{
    int found = -1;
    for (int i = 0; i < count; i++)
        if (d[first + i].flags & D_SELECTED)
            found = found < 0 ? i : -2;   // two ticked in one row: a fault
    return found;
}
// Which button to tick, counted from 0 within its row; -1 leaves the row as it opened.
static int pick_bots = -1, pick_skill = -1;
// Another fake for platform.run_dialog, for the radio buttons. It notes both rows first and then
// ticks the wanted one.
static int opponents_dialog(DIALOG *d, int focus)
{
    bots_shown = radios_ticked(d, 15, 8);
    skill_shown = radios_ticked(d, 24, 3);
    // No real radio button runs here to clear its neighbours, so the loop clears the others
    // itself. With pick_bots at -1 the condition fails at once and nothing is touched.
    for (int i = 0; i < 8 && pick_bots >= 0; i++)
        d[15 + i].flags = i == pick_bots ? d[15 + i].flags | D_SELECTED : d[15 + i].flags & ~D_SELECTED;
    for (int i = 0; i < 3 && pick_skill >= 0; i++)
        d[24 + i].flags = i == pick_skill ? d[24 + i].flags | D_SELECTED : d[24 + i].flags & ~D_SELECTED;
    (void)focus;
    return 2;
}

// The dialog offers one easy computer player the first time; the choice is
// kept as bots= and skill=; -bots and -skill start it on theirs; a network
// game starts on none and leaves the file's single-player choice alone.
TEST_F(DialogTest, TheOpponentsStartAsKeptAndAreKeptAsChosen)
{
    // Skills are 1 to 3 in the settings and the file but 0 to 2 as buttons, so pick_skill 2 ends
    // as skill=3. In the last case a network game picks 6 players and Easy: the settings become 6
    // and 1, while the file keeps bots=5 and takes skill=1.
    struct Case {
        const char *file;       // zarvel2.cfg before, or null for none
        int bots_opt, skill_opt;    // -bots, -skill (-1: not given)
        int role;               // net_role
        int pick_bots, pick_skill;  // the radio ticked in the dialog (-1: left)
        int shown_bots, shown_skill;    // what the dialog started on (skill as 1 .. 3)
        int bots, skill;        // the settings after it
        const char *kept;       // the file's opponents' lines after it
    } cases[] = {
        {nullptr, -1, -1, 0, -1, -1, 1, 1, 1, 1, "bots=1\nskill=1\n"},
        {nullptr, -1, -1, 0, 3, 2, 1, 1, 3, 3, "bots=3\nskill=3\n"},
        {"Al\nbots=5\nskill=2\n", -1, -1, 0, -1, -1, 5, 2, 5, 2, "bots=5\nskill=2\n"},
        {"Al\nbots=0\nskill=2\n", -1, -1, 0, -1, -1, 0, 2, 0, 2, "bots=0\nskill=2\n"},
        {"Al\nbots=5\nskill=2\n", 2, 3, 0, -1, -1, 2, 3, 2, 3, "bots=2\nskill=3\n"},
        {"Al\nbots=5\nskill=2\n", -1, -1, 2, -1, -1, 0, 2, 0, 2, "bots=5\nskill=2\n"},
        {"Al\nbots=5\nskill=2\n", -1, -1, 1, -1, -1, 0, 2, 0, 2, "bots=5\nskill=2\n"},
        {"Al\nbots=5\nskill=2\n", 4, -1, 2, -1, -1, 4, 2, 4, 2, "bots=5\nskill=2\n"},
        {"Al\nbots=5\nskill=2\n", -1, -1, 2, 6, 0, 0, 2, 6, 1, "bots=5\nskill=1\n"},
    };
    platform.run_dialog = opponents_dialog;
    for (const Case &c : cases) {
        settings_defaults();
        remove("zarvel2.cfg");
        if (c.file) {
            FILE *f = fopen("zarvel2.cfg", "w");
            fputs(c.file, f);
            fclose(f);
        }
        if (c.bots_opt >= 0) {
            settings.bots = c.bots_opt;
            // Marks the number as coming from the command line. Without the mark the dialog would
            // start on the file's number, or on none in a network game.
            settings.bots_given = true;
        }
        if (c.skill_opt >= 0) {
            settings.skill = c.skill_opt;
            settings.skill_given = true;
        }
        settings.net_role = static_cast<uint8_t>(c.role);
        pick_bots = c.pick_bots;
        pick_skill = c.pick_skill;
        run_options_dialog(player.name, sizeof player.name);
        std::string what = std::string(c.file ? c.file : "no file") + " role " + std::to_string(c.role);
        EXPECT_EQ(bots_shown, c.shown_bots) << what;
        EXPECT_EQ(skill_shown, c.shown_skill - 1) << what;
        EXPECT_EQ(settings.bots, c.bots) << what;
        EXPECT_EQ(settings.skill, c.skill) << what;
        std::string text = file_text("zarvel2.cfg");
        // Cuts out the text from "bots=" up to "width=", so the other settings in the file do not
        // matter to this test.
        size_t from = text.find("bots="), to = text.find("width=");
        EXPECT_EQ(text.substr(from, to - from), c.kept) << what;
    }
    // SetUp leaves these two alone, and the next test uses the same fake without setting
    // pick_bots, so they must go back to -1 here.
    pick_bots = pick_skill = -1;
}

// skill=3,1,2 gives each computer player its own, as -skill does: the
// dialog starts on the first and the list stands while that is kept; a
// skill picked in the dialog replaces it.
TEST_F(DialogTest, TheFilesSkillListStandsWhileItsFirstIsKept)
{
    // Picking button 2 means skill 3, which is already the first of the list, so the list stays.
    // Picking button 0 means skill 1, and the list of three shrinks to that one value.
    struct Case { int pick_skill; int skill, count; const char *kept; } cases[] = {
        {-1, 3, 3, "bots=2\nskill=3,1,2\n"},
        {2, 3, 3, "bots=2\nskill=3,1,2\n"},
        {0, 1, 1, "bots=2\nskill=1\n"},
    };
    platform.run_dialog = opponents_dialog;
    for (const Case &c : cases) {
        settings_defaults();
        FILE *f = fopen("zarvel2.cfg", "w");
        fputs("Al\nbots=2\nskill=3,1,2\n", f);
        fclose(f);
        pick_skill = c.pick_skill;
        run_options_dialog(player.name, sizeof player.name);
        EXPECT_EQ(skill_shown, 2) << "the list's first";
        EXPECT_EQ(settings.skill, c.skill) << c.pick_skill;
        EXPECT_EQ(settings.skill_count, c.count) << c.pick_skill;
        if (c.count == 3) {
            EXPECT_EQ(settings.skills[1], 1);
            EXPECT_EQ(settings.skills[2], 2);
        }
        std::string text = file_text("zarvel2.cfg");
        size_t from = text.find("bots="), to = text.find("width=");
        EXPECT_EQ(text.substr(from, to - from), c.kept) << c.pick_skill;
    }
    pick_skill = -1;
}

// Numbers out of range, or not numbers, are no setting: the first start's
// offer stands.
TEST_F(DialogTest, StrangeOpponentLinesAreLeftOut)
{
    // Each text has two bad lines, matching the count in the message. They cover numbers just
    // outside the range, a letter after the digit, an empty value, and 07, which is refused for
    // its leading zero although 7 is in range.
    const char *texts[] = {"Bo\nbots=8\nskill=0\n", "Bo\nbots=-1\nskill=4\n", "Bo\nbots=1x\nskill=\n",
                           "Bo\nbots=07\nskill=22\n"};
    for (const char *t : texts) {
        FILE *f = fopen("zarvel2.cfg", "w");
        fputs(t, f);
        fclose(f);
        // No line holds these two values, so finding them unchanged shows that the bad lines set
        // nothing, not even a default.
        menu_bots = 6;
        menu_skill = 3;
        char name[16];
        testing::internal::CaptureStdout();
        read_config("zarvel2.cfg", name, sizeof name);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("2 lines of zarvel2.cfg are no setting"), std::string::npos) << t << out;
        EXPECT_EQ(menu_bots, 6) << t;
        EXPECT_EQ(menu_skill, 3) << t;
    }
}

TEST_F(DialogTest, NoFileThenOkWritesExactlyTheName)
{
    typed_name = "Ann";
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "");
    // No file was there before, so this is also the check of what a first start writes for each
    // setting.
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("Ann\nwindowed=0\nrecord=0\n"));
    EXPECT_STREQ(player.name, "Ann");
}

TEST_F(DialogTest, FirstFifteenCharactersOfTheFirstLine)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    // Twenty letters, five more than a name may have. The other five must be dropped up to the
    // line end, or they would be taken for a line of settings.
    fputs("ABCDEFGHIJKLMNOPQRST\nwindowed=1\n", f);
    fclose(f);
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "ABCDEFGHIJKLMNO");
    EXPECT_TRUE(windowed_box_was) << "the rest of the long first line is not read as a setting";
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("ABCDEFGHIJKLMNO\nwindowed=1\nrecord=0\n"));
}

TEST_F(DialogTest, LineEndIsNotPartOfTheName)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    // The carriage return has to go as well as the line feed, or it would become a fourth
    // character of the name.
    fputs("Bob\r\n", f);
    fclose(f);
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "Bob");
}

TEST_F(DialogTest, CancelStillWritesAndApplies)
{
    typed_name = "Cy";
    ticked[10] = ticked[11] = 1;
    // Item 3 is Cancel. The name and both ticked boxes must still reach the file and the settings,
    // just as with OK.
    pressed = 3;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("Cy\nwindowed=0\nrecord=0\n", "buffer=1\nnosound=0\njoystick=0\nslide=1\nclassic=1\n"));
    EXPECT_TRUE(settings.window_sliding);
    EXPECT_TRUE(settings.classic_controls);
}

TEST_F(DialogTest, PercentIsStarInMemoryOnly)
{
    typed_name = "50%";
    run_options_dialog(player.name, sizeof player.name);
    // The file keeps the percent sign as typed; it is replaced in player.name alone, so the next
    // start shows the name unchanged.
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("50%\nwindowed=0\nrecord=0\n"));
    EXPECT_STREQ(player.name, "50*");
}

// -joy, -slide and -classic tick their boxes; a box the player unticks
// turns its setting off all the same.
TEST_F(DialogTest, TheCommandLinesOptionsTickTheirBoxes)
{
    settings.joystick = settings.window_sliding = settings.classic_controls = true;
    // The joystick setting stays on only if a joystick is found, so one is made present before the
    // dialog runs.
    test_seam.joystick_present = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(box_was[9] && box_was[10] && box_was[11]);
    EXPECT_TRUE(settings.joystick);
    EXPECT_TRUE(settings.window_sliding);
    EXPECT_TRUE(settings.classic_controls);
    EXPECT_TRUE(settings.sound);
    EXPECT_EQ(test_seam.sound_stopped, 0);
    // The second run starts with the boxes ticked and unticks them, which shows that the command
    // line sets where a box starts and not where it must end.
    ticked[9] = ticked[10] = ticked[11] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.joystick);
    EXPECT_FALSE(settings.window_sliding);
    EXPECT_FALSE(settings.classic_controls);
}

TEST_F(DialogTest, NoSoundStopsTheSoundSystem)
{
    ticked[8] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.sound);
    // The count shows that the sound system was stopped once, and not merely that the setting was
    // turned off.
    EXPECT_EQ(test_seam.sound_stopped, 1);
}

// -nosound ticks the box; unticked, the setting follows the box, but a
// sound system -nosound kept off is not started.
TEST_F(DialogTest, UncheckedNoSoundCannotRestartSound)
{
    settings.sound = false;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(box_was[8]);
    EXPECT_FALSE(settings.sound);
    ticked[8] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.sound);   // the setting follows the box ...
    EXPECT_EQ(test_seam.sound_stopped, 0);   // ... but nothing is started or stopped
}

TEST_F(DialogTest, JoystickOnlyWhenOneIsFound)
{
    ticked[9] = 1;
    // The box is ticked in both runs and only the presence of a joystick differs, so the setting
    // depends on both.
    test_seam.joystick_present = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.joystick);
    test_seam.joystick_present = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.joystick);
}

// The boxes start as the last dialog left them (Double Buffering alone
// ticked the first time); -buffer ticks its box over the file's buffer=0.
TEST_F(DialogTest, BoxesStartAsTheyWereLeft)
{
    run_options_dialog(player.name, sizeof player.name);
    // Indexed by item number like box_was, so the one true value is item 7, Double Buffering. The
    // entries not written out are false.
    const bool first[14] = {false, false, false, false, false, false, false, true, false, false, false, false};
    for (int i = 7; i <= 11; i++)
        EXPECT_EQ(box_was[i], first[i]) << "item " << i << " the first time";
    test_seam.joystick_present = 1;
    ticked[7] = -1;
    // Turns each of the five boxes to the opposite of its first state, so that none can match
    // later by being at its default.
    ticked[8] = ticked[9] = ticked[10] = ticked[11] = 1;
    run_options_dialog(player.name, sizeof player.name);
    // No name was typed, so the file begins with an empty line. It still has to be there, because
    // the first line is always read as the name.
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("\nwindowed=0\nrecord=0\n", "buffer=0\nnosound=1\njoystick=1\nslide=1\nclassic=1\n"));
    // With the ticks and the settings both cleared, the file is what remains to bring the boxes
    // back as they were.
    memset(ticked, 0, sizeof ticked);
    settings_defaults();
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(box_was[7]);
    for (int i = 8; i <= 11; i++)
        EXPECT_TRUE(box_was[i]) << "item " << i << " as it was left";
    EXPECT_FALSE(settings.double_buffering) << "unticked: page flipping";
    settings_defaults();
    // double_buffering is on by default, so its value alone cannot tell that the player asked for
    // it. This flag is what outweighs the file's buffer=0.
    settings.buffer_given = true;   // -buffer
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(box_was[7]);
    EXPECT_TRUE(settings.double_buffering);
}

TEST_F(DialogTest, TheDoubleBufferingBoxChoosesTheDrawingMethod)
{
    ticked[7] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.double_buffering);
    ticked[7] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.double_buffering) << "unticked: page flipping";
}

// The mode selection starts on the mode last chosen (640 x 480 x 8 the
// first time); a file's strange sizes are left out.
TEST_F(DialogTest, TheModeSelectionStartsOnTheModeLastChosen)
{
    typed_name = "Jo";
    run_options_dialog(player.name, sizeof player.name);
    // Puts the kept mode into the settings, so the screen size is looked at after this call and
    // not straight after the dialog.
    offer_mode();
    EXPECT_EQ(settings.screen_w, 640);
    EXPECT_EQ(settings.screen_h, 480);
    EXPECT_EQ(settings.color_depth, 8);
    settings.screen_w = 1024;
    settings.screen_h = 768;
    settings.color_depth = 16;
    // Writes the mode just chosen into the file. The name at its head must survive this, as the
    // next check shows.
    keep_mode();
    std::string text = file_text("zarvel2.cfg");
    EXPECT_EQ(text.substr(0, 3), "Jo\n");
    EXPECT_NE(text.find("width=1024\nheight=768\ndepth=16\n"), std::string::npos) << text;
    settings_defaults();
    typed_name = nullptr;
    run_options_dialog(player.name, sizeof player.name);
    offer_mode();
    EXPECT_EQ(settings.screen_w, 1024);
    EXPECT_EQ(settings.screen_h, 768);
    EXPECT_EQ(settings.color_depth, 16);
    FILE *f = fopen("zarvel2.cfg", "w");
    // Four lines, each refused for its own reason: too large, a leading zero, a negative number
    // and a letter after the digits. With none left to use, the mode falls back to 640 x 480 and
    // not to the 1024 x 768 read before.
    fputs("Jo\nwidth=99999\nheight=0768\ndepth=-8\nwidth=800x\n", f);
    fclose(f);
    testing::internal::CaptureStdout();
    run_options_dialog(player.name, sizeof player.name);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("4 lines of zarvel2.cfg are no setting"), std::string::npos) << out;
    offer_mode();
    EXPECT_EQ(settings.screen_w, 640);
    EXPECT_EQ(settings.screen_h, 480);
}

TEST_F(DialogTest, TheWindowedBoxIsKeptInTheFileAfterTheName)
{
    typed_name = "Eve";
    ticked[12] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("Eve\nwindowed=1\nrecord=0\n"));
    settings_defaults();
    typed_name = nullptr;
    // 0 leaves the box alone, so the tick seen in the second run comes from the file and not from
    // the fake dialog.
    ticked[12] = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "Eve") << "the name is still the first line";
    EXPECT_TRUE(windowed_box_was) << "the box starts as it was left";
    EXPECT_TRUE(settings.windowed);
    ticked[12] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.windowed);
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("Eve\nwindowed=0\nrecord=0\n"));
}

// The box is the record=1 line: ticked, the next game started goes to
// replays/ under its date; it starts as it was left and unticked stops that.
TEST_F(DialogTest, TheRecordBoxIsKeptInTheFileAndNamesTheNextGamesRecording)
{
    // One time is used for both calls of record_by_setting, so the two differ only in the box.
    const time_t start = time(nullptr);
    typed_name = "Ida";
    ticked[13] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(record_box_was) << "no file: the box starts clear";
    EXPECT_TRUE(settings.record_games);
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("Ida\nwindowed=0\nrecord=1\n"));
    ASSERT_EQ(record_by_setting(start), 0);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the name begins with "replays/".
    EXPECT_EQ(std::string(record_name).rfind("replays/", 0), 0u) << record_name;
    struct stat st;
    EXPECT_EQ(stat("replays", &st), 0) << "the folder is made";
    // Cleared so that the empty name expected at the end cannot be confused with one left over
    // from this recording.
    record_name[0] = 0;

    settings_defaults();
    ticked[13] = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(record_box_was) << "the box starts as it was left";
    EXPECT_TRUE(settings.record_games);
    ticked[13] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.record_games);
    EXPECT_EQ(file_text("zarvel2.cfg"), kept("Ida\nwindowed=0\nrecord=0\n"));
    // Not recording counts as success: the call still gives 0 and leaves record_name empty.
    EXPECT_EQ(record_by_setting(start), 0);
    EXPECT_STREQ(record_name, "") << "unticked: the game is not recorded";
}

TEST_F(DialogTest, TheCommandLinesWindowedWinsOverTheFile)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    fputs("Fay\nwindowed=0\n", f);
    fclose(f);
    settings.windowed = true;   // --windowed
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(windowed_box_was);
    EXPECT_TRUE(settings.windowed);
}

TEST_F(DialogTest, AnOldFileOfTheNameAloneAndStrangeLinesStillRead)
{
    // strange is the number of lines that are no setting. In the fourth case these are windowed=2,
    // a key without a value, a value without a key and an unknown key; the empty line at the end
    // is not counted. Keys must match in case, so WINDOWED=1 is refused too.
    struct Case { const char *text, *name; bool windowed; int strange; } cases[] = {
        {"Gus", "Gus", false, 0},
        {"Gus\n", "Gus", false, 0},
        {"Gus\r\nwindowed=1\r\n", "Gus", true, 0},
        {"Gus\nwindowed=2\nwindowed\n=1\nsound=0\n\n", "Gus", false, 4},
        {"Gus\nwindowed=1x\nWINDOWED=1\n", "Gus", false, 2},
        {"\nwindowed=1\n", "", true, 0},
    };
    for (const Case &c : cases) {
        FILE *f = fopen("zarvel2.cfg", "w");
        fputs(c.text, f);
        fclose(f);
        settings.windowed = false;
        // Starts as "x" so that the last case, whose name is empty, shows that the name was really
        // written.
        char name[16] = "x";
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_config("zarvel2.cfg", name, sizeof name), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_EQ(settings.windowed, c.windowed) << c.text;
        // A file without strange lines must be read in silence. The other cases have at least two,
        // so the message is expected in the plural.
        if (c.strange == 0)
            EXPECT_EQ(out, "") << c.text;
        else
            EXPECT_NE(out.find(std::to_string(c.strange) + " lines of zarvel2.cfg are no setting"), std::string::npos)
                << out;
    }
}

TEST_F(DialogTest, AHugeFileWithOneEndlessLineReadsItsNameAlone)
{
    // The long line ends in the letters "windowed=1". A reader that took it in pieces and treated
    // each piece as a line could turn the setting on; it must skip to the line end and count one
    // strange line.
    std::string text = "Hal\n" + std::string(100000, 'w') + "indowed=1\n";
    FILE *f = fopen("zarvel2.cfg", "w");
    fputs(text.c_str(), f);
    fclose(f);
    char name[16];
    testing::internal::CaptureStdout();
    read_config("zarvel2.cfg", name, sizeof name);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_STREQ(name, "Hal");
    EXPECT_FALSE(settings.windowed) << "the end of a long line is no line of its own";
    EXPECT_NE(out.find("1 line of zarvel2.cfg is no setting"), std::string::npos) << out;
}

TEST_F(DialogTest, UnwritableFileIsSkipped)
{
    ASSERT_EQ(mkdir("zarvel2.cfg", 0755), 0);   // a folder cannot be opened as a file
    typed_name = "Dee";
    run_options_dialog(player.name, sizeof player.name);
    // The name typed still takes effect for this session, though it could be neither read from a
    // file nor kept in one.
    EXPECT_STREQ(player.name, "Dee");
}
