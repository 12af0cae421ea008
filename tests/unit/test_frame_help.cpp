// test_frame_help.cpp -- reading and wrapping the help text, scrolling it, and the screenshot.
#include "test_frame_fixture.h"
#include "frame/game.h"
#include "frame/clocks.h"
#include "frame/help.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include <cstdio>
#include <cstring>
#include <string>

static void write_file(const char *name, const std::string &text)
{
    FILE *f = fopen(name, "w");
    fputs(text.c_str(), f);
    fclose(f);
}

// makecol() depends on the colour depth in force, so the colour is worked out at each use and not
// stored once.
static int help_colour() { return makecol(223, 207, 239); }

// Row y0 is included and y1 is not, so neighbouring bands share no row.
static bool band_has(BITMAP *b, int y0, int y1, int colour)
{
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < b->w; x++)
            if (getpixel(b, x, y) == colour)
                return true;
    return false;
}

TEST_F(FrameTest, ThreeShortLinesFromTheTopLeftCorner)
{
    write_file("zarvel2.txt", "one\ntwo\nthree\n");
    help_screen();
    ASSERT_EQ(help_count, 3);
    EXPECT_STREQ(help_lines[0], "one\n");
    // Text starts below the margin of 32, and each line takes 10 rows, 8 of letters and 2 of gap:
    // 32, 42 and 52. Below row 62 and above row 32 nothing may be drawn.
    EXPECT_TRUE(band_has(draw_page, 32, 40, help_colour()));
    EXPECT_TRUE(band_has(draw_page, 42, 50, help_colour()));
    EXPECT_TRUE(band_has(draw_page, 52, 60, help_colour()));
    EXPECT_FALSE(band_has(draw_page, 62, 576, help_colour()));
    EXPECT_FALSE(band_has(draw_page, 0, 32, help_colour()));
    // "one" is 24 pixels wide, so x = 63 lies just past it, where a glyph for the stored line end
    // would show.
    EXPECT_EQ(getpixel(draw_page, 31 + 8 * 3 + 8, 35), 0) << "the line end is not drawn";
}

TEST_F(FrameTest, MissingHelpFileIsRetriedEachFrame)
{
    // A count of 0 makes the next frame try the file again, so a help file that turns up later is
    // still read.
    help_screen();
    EXPECT_EQ(help_count, 0);
    write_file("zarvel2.txt", "late\n");
    help_screen();
    EXPECT_EQ(help_count, 1);
}

TEST_F(FrameTest, LongLinesAreReadInPiecesOf79)
{
    std::string line;
    for (int i = 0; line.size() < 150; i++)
        line += "abcdefgh" + std::to_string(i % 10) + " ";
    line.resize(150);
    write_file("help.txt", line + "\n");
    ASSERT_EQ(read_help_text("help.txt"), 0);
    ASSERT_EQ(help_count, 2);
    // With its line end the text has 151 characters: 79 in the first piece and 72 in the second.
    // Joined they must give the text back with nothing lost.
    EXPECT_EQ(strlen(help_lines[0]), 79u);
    EXPECT_EQ(std::string(help_lines[0]) + help_lines[1], line + "\n");
}

TEST_F(FrameTest, WrapsAtTheLastFittingSpaceOnANarrowScreen)
{
    test_set_screen(320, 240);  // 40 characters
    std::string line = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk";   // 54
    write_file("help.txt", line + "\n");
    ASSERT_EQ(read_help_text("help.txt"), 0);
    ASSERT_EQ(help_count, 2);
    // Eight words and their seven spaces make 39 characters, and a ninth word would make 44, past
    // the 40 that fit. The space at the break is dropped.
    EXPECT_STREQ(help_lines[0], "aaaa bbbb cccc dddd eeee ffff gggg hhhh");
    EXPECT_STREQ(help_lines[1], "iiii jjjj kkkk\n");
}

TEST_F(FrameTest, WrapWithoutSpacesLosesTheMiddleCharacter)
{
    test_set_screen(320, 240);
    std::string line;
    for (int i = 0; i < 60; i++)
        line += (char)('A' + i % 26);
    write_file("help.txt", line + "\n");    // 61 characters with the line end
    ASSERT_EQ(read_help_text("help.txt"), 0);
    ASSERT_EQ(help_count, 2);
    // With no space to break at, the 61 characters are split at 61 / 2 = 30. The first piece is
    // characters 0 to 29, the second starts at 31, and the letter at 30 is in neither.
    EXPECT_EQ(std::string(help_lines[0]), line.substr(0, 30));
    EXPECT_EQ(std::string(help_lines[1]), line.substr(31) + "\n");
}

TEST_F(FrameTest, HelpTableStopsAt600Lines)
{
    std::string text;
    for (int i = 0; i < 700; i++)
        text += "line " + std::to_string(i) + "\n";
    write_file("help.txt", text);
    ASSERT_EQ(read_help_text("help.txt"), 0);
    EXPECT_EQ(help_count, HELP_MAX_LINES);
    // The first 600 lines are kept and the other 100 ignored, so the last entry is number 599.
    EXPECT_STREQ(help_lines[599], "line 599\n");
}

TEST_F(FrameTest, WrappingNeverOverfillsTheTable)
{
    // 300 lines would fit the table unwrapped. At ten characters each of the 35-character lines
    // needs at least four entries, 1200 or more in all, so the limit has to hold while wrapping
    // too.
    test_set_screen(80, 60);    // ten characters: every line wraps several times
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "aa bb cc dd ee ff gg hh ii jj kk ll\n";
    write_file("help.txt", text);
    ASSERT_EQ(read_help_text("help.txt"), 0);
    EXPECT_EQ(help_count, HELP_MAX_LINES);
}

// Shows the help screen for `ms` of game time in frames `frame_ms` apart.
static void help_for(int ms, int frame_ms)
{
    // The time is rounded up to whole frames: 100 ms in frames of 33 takes four frames, 132 ms.
    for (int t = 0; t < ms; t += frame_ms) {
        game_time += frame_ms;
        help_screen();
    }
}

static void write_lines(int n)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += "line\n";
    write_file("zarvel2.txt", text);
}

TEST_F(FrameTest, DownArrowGainsAPixelAStepUpToItsTopSpeed)
{
    write_lines(200);
    seen.keys[KEY_DOWN] = 1;
    // Each 10 ms is one step. The speed grows by one and is then added to the offset: 1 gives 1,
    // and 2 gives 1 + 2 = 3.
    help_for(10, 10);
    EXPECT_EQ(help_speed, 1);
    EXPECT_EQ(help_offset, 1);
    help_for(10, 10);
    EXPECT_EQ(help_speed, 2);
    EXPECT_EQ(help_offset, 3);
    help_for(400, 10);
    EXPECT_EQ(help_speed, HELP_TOP_SPEED);
    seen.keys[KEY_DOWN] = 0;
    help_for(10, 10);
    EXPECT_EQ(help_speed, HELP_TOP_SPEED - 2) << "it decays by two";
    help_for(100, 10);
    EXPECT_EQ(help_speed, 0);
}

TEST_F(FrameTest, ScrollingSpeedDoesNotDependOnTheFrameRate)
{
    // a tap of a tenth of a second and a held second, at 1000, 120 and 30 frames a second
    for (int frame_ms : {1, 8, 33}) {
        // The scroll state is global, so each frame rate starts again from the top, at rest, with
        // help_clock at the present time so that no earlier time is counted.
        write_lines(200);
        help_top = 0;
        help_offset = help_speed = 0;
        help_clock = game_time;
        seen.keys[KEY_DOWN] = 1;
        help_for(100, frame_ms);
        seen.keys[KEY_DOWN] = 0;
        // The half second after the release lets the speed run down to zero, so help_top is final
        // when it is checked.
        help_for(500, frame_ms);
        EXPECT_GE(help_top, 2) << frame_ms << " ms frames: a tap moves a few lines";
        EXPECT_LE(help_top, 5) << frame_ms << " ms frames";
        int tapped = help_top;
        seen.keys[KEY_DOWN] = 1;
        help_for(1000, frame_ms);
        seen.keys[KEY_DOWN] = 0;
        help_for(500, frame_ms);
        EXPECT_GE(help_top - tapped, 30) << frame_ms << " ms frames";
        // With a font 8 pixels high the limit is 480 / 10 = 48 lines.
        EXPECT_LE(help_top - tapped, 480 / (text_height(font) + 2)) << frame_ms << " ms frames: a screenful at most";
    }
}

TEST_F(FrameTest, ReturningToTheHelpScreenBringsNoBurst)
{
    write_lines(200);
    seen.keys[KEY_DOWN] = 1;
    help_for(50, 10);
    int top = help_top, offset = help_offset;
    game_time += 60000;                 // a minute of play elsewhere
    help_screen();
    // Lines are 10 pixels high, so top * 10 + offset is the position in pixels. The minute away
    // would be 6000 steps of 10 ms, but it must count as one.
    EXPECT_EQ(help_top * 10 + help_offset - (top * 10 + offset), HELP_TOP_SPEED) << "one step, not six thousand";
}

TEST_F(FrameTest, UpArrowAtTheTopDoesNotScroll)
{
    write_file("zarvel2.txt", "a\nb\n");
    seen.keys[KEY_UP] = 1;
    help_for(50, 10);
    EXPECT_EQ(help_speed, 0);
    EXPECT_EQ(help_top, 0);
    EXPECT_EQ(help_offset, 0);
}

TEST_F(FrameTest, UpArrowScrollsBackToTheTopAndStops)
{
    write_file("zarvel2.txt", std::string(100, '\n'));
    // The first call reads the file, so that the position set next lies within a loaded text.
    help_screen();
    help_top = 5;
    seen.keys[KEY_UP] = 1;
    help_for(100, 10);
    EXPECT_LT(help_top, 5);
    help_for(2000, 10);
    EXPECT_EQ(help_top, 0);
    EXPECT_EQ(help_offset, 0);
}

TEST_F(FrameTest, DownArrowStopsAtTheLastLine)
{
    write_lines(20);
    seen.keys[KEY_DOWN] = 1;
    help_for(3000, 10);
    // The last of the 20 lines, number 19, may rise to the top of the screen but not beyond it.
    EXPECT_EQ(help_top, 19);
}

TEST_F(FrameTest, ScreenshotIsTheVisibleScreen)
{
    clear_to_color(shown_page, 7);
    putpixel(shown_page, 639, 479, 9);
    // The page is larger than the screen. (639, 479) is the last visible pixel and (640, 480) the
    // first one that must be left out.
    putpixel(shown_page, 640, 480, 11);     // outside the visible screen
    take_screenshot();
    PALETTE pal;
    BITMAP *b = load_bitmap("dump.pcx", pal);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->w, 640);
    EXPECT_EQ(b->h, 480);
    EXPECT_EQ(getpixel(b, 0, 0), 7);
    EXPECT_EQ(getpixel(b, 639, 479), 9);
    destroy_bitmap(b);
    clear_to_color(shown_page, 3);
    take_screenshot();  // the second replaces the first
    b = load_bitmap("dump.pcx", pal);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(getpixel(b, 0, 0), 3);
    destroy_bitmap(b);
}

TEST_F(FrameTest, PageFlippingScreenshotStartsAtTheMargin)
{
    settings.double_buffering = false;
    clear_bitmap(shown_page);
    // Without double buffering the picture is taken from inside the margin, so pixel (32, 32) of
    // the page becomes (0, 0) of the file.
    putpixel(shown_page, 32, 32, 5);
    take_screenshot();
    PALETTE pal;
    BITMAP *b = load_bitmap("dump.pcx", pal);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(getpixel(b, 0, 0), 5);
    destroy_bitmap(b);
}
