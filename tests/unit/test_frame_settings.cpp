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

// Checks the default settings, the options dialog and the reading of the config file. The dialog
// tests put fake_dialog into platform.run_dialog, so run_options_dialog does its own work around a
// scripted user. A test first sets typed_name, ticked and pressed; the fake notes what the dialog
// held on opening, then applies the script to its items. Afterwards the test compares the
// settings, the player's name and the text of the file. Several tests run the dialog again without
// removing the file, so the later run starts from what the earlier one wrote.
TEST_F(FrameTest, SettingsDefaults)
{
    // A value away from the default, so the 50 expected below proves that the field was written
    // and not merely left alone.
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
    // The virtual page is 64 pixels larger than the screen each way: 320 + 64 = 384 and 240 + 64 =
    // 304.
    EXPECT_EQ(settings.virtual_w, 384);
    EXPECT_EQ(settings.virtual_h, 304);
    EXPECT_EQ(settings.sample_volume, 255);
    EXPECT_EQ(settings.midi_volume, 255);
}

// What the fake dialog does: type a name, tick boxes, press a button.
static const char *typed_name = nullptr;
// Indexed by dialog item, so 7 to 13 are used: 1 ticks the box, -1 unticks it and 0 leaves it as
// the dialog opened.
static int ticked[14];
// The item reported as having closed the dialog: 2 is OK, 3 is Cancel.
static int pressed = 2;
static char seen_name[32];
// The fake can lower this but not raise it, so after several runs it answers for all of them since
// SetUp.
static bool boxes_were_clear = true;
static bool windowed_box_was = false;
static bool record_box_was = false;

// Notes the name and the boxes before touching them, so the tests see what run_options_dialog
// prepared and not what the script did to it.
static int fake_dialog(DIALOG *d, int focus)
{
    EXPECT_EQ(focus, 6) << "the name field has the focus";
    snprintf(seen_name, sizeof seen_name, "%s", static_cast<char *>(d[6].dp));
    // Items 12 and 13 are left out because they open as the file says; their state is noted
    // separately below.
    for (int i = 7; i <= 11; i++)
        if (d[i].flags & D_SELECTED)
            boxes_were_clear = false;
    windowed_box_was = (d[12].flags & D_SELECTED) != 0;
    record_box_was = (d[13].flags & D_SELECTED) != 0;
    // With no typed name the field keeps what was loaded. The size is d1 + 1 because d1 counts
    // characters without the closing zero: 15 characters need 16 bytes.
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

// These variables are file statics and outlive a test, so SetUp puts the script back to "type
// nothing, tick nothing, press OK". The two box_was flags need no reset, as the fake assigns them
// on each run.
class DialogTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        typed_name = nullptr;
        memset(ticked, 0, sizeof ticked);
        pressed = 2;
        seen_name[0] = 0;
        boxes_were_clear = true;
        platform.run_dialog = fake_dialog;
    }
};

// The layout is read from options_dialog after one run, so it is checked as the run left it.
TEST_F(DialogTest, DialogLayout)
{
    run_options_dialog(player.name, sizeof player.name);
    DIALOG *d = options_dialog;
    EXPECT_EQ(d[0].proc, d_shadow_box_proc);
    EXPECT_EQ(d[0].w, 312);
    EXPECT_EQ(d[0].h, 166);
    EXPECT_STREQ(static_cast<char *>(d[1].dp), "Zarvel2 Options");
    EXPECT_STREQ(static_cast<char *>(d[2].dp), "OK");
    EXPECT_EQ(d[2].key, 13) << "Enter is OK";
    EXPECT_TRUE(d[2].flags & D_EXIT);
    EXPECT_STREQ(static_cast<char *>(d[3].dp), "Cancel");
    EXPECT_EQ(d[3].key, 27);
    EXPECT_EQ(d[6].proc, d_edit_proc);
    EXPECT_EQ(d[6].d1, 15);
    // Allegro underlines the letter after each &, so the marks are part of the expected text.
    const char *labels[] = {"Double &Buffering", "&No Sound", "&Joystick Support", "Window &Sliding", "&Classic Controls",
                            "In a &Window", "&Record Games"};
    const int keys[] = {'b', 'n', 'j', 's', 'a', 'w', 'r'};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(d[7 + i].proc, d_check_proc);
        EXPECT_STREQ(static_cast<char *>(d[7 + i].dp), labels[i]);
        EXPECT_EQ(d[7 + i].key, keys[i]);
    }
    EXPECT_LE(d[13].y + d[13].h, d[0].y + d[0].h) << "the last box lies inside the dialog";
    // An item without a procedure ends the array; Allegro walks the items until it meets one.
    EXPECT_EQ(d[14].proc, nullptr);
}

TEST_F(DialogTest, NoFileThenOkWritesExactlyTheName)
{
    typed_name = "Ann";
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "");
    // The two kept settings are written even when nobody touched their boxes, each as 0 or 1 on a
    // line after the name.
    EXPECT_EQ(file_text("zarvel2.cfg"), "Ann\nwindowed=0\nrecord=0\n");
    EXPECT_STREQ(player.name, "Ann");
}

TEST_F(DialogTest, FirstFifteenCharactersOfTheFirstLine)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    // Twenty letters, of which A to O fit the field; PQRST must neither spill into the name nor be
    // taken for a line of its own, or windowed=1 would be at risk.
    fputs("ABCDEFGHIJKLMNOPQRST\nwindowed=1\n", f);
    fclose(f);
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "ABCDEFGHIJKLMNO");
    EXPECT_TRUE(windowed_box_was) << "the rest of the long first line is not read as a setting";
    // The shortened name is what gets written back, so the file loses the tail too.
    EXPECT_EQ(file_text("zarvel2.cfg"), "ABCDEFGHIJKLMNO\nwindowed=1\nrecord=0\n");
}

TEST_F(DialogTest, LineEndIsNotPartOfTheName)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    // Both characters of the line end must go; a carriage return left behind would become part of
    // the name and be saved with it.
    fputs("Bob\r\n", f);
    fclose(f);
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "Bob");
}

TEST_F(DialogTest, CancelStillWritesAndApplies)
{
    typed_name = "Cy";
    // Window sliding and classic controls take effect for this run but have no line in the file,
    // so the text expected below does not mention them.
    ticked[10] = ticked[11] = 1;
    pressed = 3;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_EQ(file_text("zarvel2.cfg"), "Cy\nwindowed=0\nrecord=0\n");
    EXPECT_TRUE(settings.window_sliding);
    EXPECT_TRUE(settings.classic_controls);
}

TEST_F(DialogTest, PercentIsStarInMemoryOnly)
{
    typed_name = "50%";
    run_options_dialog(player.name, sizeof player.name);
    // The file keeps the name as typed, so the star must not reach the text that is saved.
    EXPECT_EQ(file_text("zarvel2.cfg"), "50%\nwindowed=0\nrecord=0\n");
    EXPECT_STREQ(player.name, "50*");
}

TEST_F(DialogTest, UncheckedBoxesOverrideTheCommandLine)
{
    settings.joystick = settings.window_sliding = settings.classic_controls = true;
    // A joystick is present, so the false result below comes from the unticked box and not from a
    // missing device.
    test_seam.joystick_present = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.joystick);
    EXPECT_FALSE(settings.window_sliding);
    EXPECT_FALSE(settings.classic_controls);
    // This box says "No Sound", so unticked means sound is on.
    EXPECT_TRUE(settings.sound);
    EXPECT_EQ(test_seam.sound_stopped, 0);
}

TEST_F(DialogTest, NoSoundStopsTheSoundSystem)
{
    ticked[8] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.sound);
    EXPECT_EQ(test_seam.sound_stopped, 1);
}

TEST_F(DialogTest, UncheckedNoSoundCannotRestartSound)
{
    settings.sound = false;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.sound);   // the setting follows the box ...
    EXPECT_EQ(test_seam.sound_stopped, 0);   // ... but nothing is started or stopped
}

TEST_F(DialogTest, JoystickOnlyWhenOneIsFound)
{
    // The tick stays set for both runs; the presence of a joystick is the one thing that changes
    // between them.
    ticked[9] = 1;
    test_seam.joystick_present = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.joystick);
    test_seam.joystick_present = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.joystick);
}

TEST_F(DialogTest, BoxesStartUncheckedEveryTime)
{
    // This run leaves items 7 to 11 selected, and the next run must open with them cleared again.
    ticked[7] = ticked[8] = ticked[9] = ticked[10] = ticked[11] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(boxes_were_clear);
    memset(ticked, 0, sizeof ticked);
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(boxes_were_clear);
}

TEST_F(DialogTest, TheDoubleBufferingBoxChoosesTheDrawingMethod)
{
    ticked[7] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.double_buffering);
    ticked[7] = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.double_buffering) << "unticked: page flipping";
}

TEST_F(DialogTest, TheWindowedBoxIsKeptInTheFileAfterTheName)
{
    typed_name = "Eve";
    ticked[12] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(file_text("zarvel2.cfg"), "Eve\nwindowed=1\nrecord=0\n");
    // Back to defaults, as at a new start, so that the second run has to find the choice in the
    // file.
    settings_defaults();
    typed_name = nullptr;
    // Zero, not -1: the box must stay ticked because it opened ticked.
    ticked[12] = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_STREQ(seen_name, "Eve") << "the name is still the first line";
    EXPECT_TRUE(windowed_box_was) << "the box starts as it was left";
    EXPECT_TRUE(settings.windowed);
    // The box now opens ticked, so unticking it takes -1.
    ticked[12] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.windowed);
    EXPECT_EQ(file_text("zarvel2.cfg"), "Eve\nwindowed=0\nrecord=0\n");
}

// The box is the record=1 line: ticked, the next game started goes to
// replays/ under its date; it starts as it was left and unticked stops that.
TEST_F(DialogTest, TheRecordBoxIsKeptInTheFileAndNamesTheNextGamesRecording)
{
    const time_t start = time(nullptr);
    typed_name = "Ida";
    ticked[13] = 1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(record_box_was) << "no file: the box starts clear";
    EXPECT_TRUE(settings.record_games);
    EXPECT_EQ(file_text("zarvel2.cfg"), "Ida\nwindowed=0\nrecord=1\n");
    ASSERT_EQ(record_by_setting(start), 0);
    // rfind with position 0 can match at the very start alone, so this is a test for the prefix.
    EXPECT_EQ(std::string(record_name).rfind("replays/", 0), 0u) << record_name;
    struct stat st;
    EXPECT_EQ(stat("replays", &st), 0) << "the folder is made";
    // Emptied so that the last check would notice a name set by the second call; the return value
    // is 0 either way and cannot tell them apart.
    record_name[0] = 0;

    settings_defaults();
    ticked[13] = 0;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(record_box_was) << "the box starts as it was left";
    EXPECT_TRUE(settings.record_games);
    ticked[13] = -1;
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_FALSE(settings.record_games);
    EXPECT_EQ(file_text("zarvel2.cfg"), "Ida\nwindowed=0\nrecord=0\n");
    EXPECT_EQ(record_by_setting(start), 0);
    EXPECT_STREQ(record_name, "") << "unticked: the game is not recorded";
}

TEST_F(DialogTest, TheCommandLinesWindowedWinsOverTheFile)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    fputs("Fay\nwindowed=0\n", f);
    fclose(f);
    // Set before the dialog runs, because the file is read during the run and its windowed=0 must
    // not undo this.
    settings.windowed = true;   // --windowed
    run_options_dialog(player.name, sizeof player.name);
    EXPECT_TRUE(windowed_box_was);
    EXPECT_TRUE(settings.windowed);
}

TEST_F(DialogTest, AnOldFileOfTheNameAloneAndStrangeLinesStillRead)
{
    // strange counts the lines that should be reported. In the fourth case windowed=2, windowed,
    // =1 and sound=0 make 4, while the empty line is not counted. The fifth shows that trailing
    // characters and capitals are refused. In the last, an empty first line is an empty name and
    // the settings after it still count.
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
        // Cleared for each case: the third one turns it on, and the fourth would otherwise inherit
        // that.
        settings.windowed = false;
        // Filled beforehand so that the last case proves an empty name is really stored.
        char name[16] = "x";
        testing::internal::CaptureStdout();
        EXPECT_EQ(read_config("zarvel2.cfg", name, sizeof name), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(name, c.name) << c.text;
        EXPECT_EQ(settings.windowed, c.windowed) << c.text;
        if (c.strange == 0)
            EXPECT_EQ(out, "") << c.text;
        else
            EXPECT_NE(out.find(std::to_string(c.strange) + " lines of zarvel2.cfg are no setting"), std::string::npos)
                << out;
    }
}

TEST_F(DialogTest, AHugeFileWithOneEndlessLineReadsItsNameAlone)
{
    // The last w joins "indowed=1", so the long line ends in the text windowed=1. A reader that
    // took the line in pieces could mistake that end for a setting; the whole line must count as
    // one strange line.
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
    // The name still reaches the game although it could not be saved.
    EXPECT_STREQ(player.name, "Dee");
}
