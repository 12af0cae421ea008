// test_frame_shutdown.cpp -- the closing report, shutdown in either order, and the main loop.
#include "test_frame_fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/startup.h"
#include "frame/version.h"
#include "net/packets.h"
#include "net/transport.h"
#include "sim/units.h"
#include "sim/bases.h"
#include "sim/pathfind.h"
#include "world/grid.h"
#include <cstring>
#include <regex>
#include <unistd.h>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The figures follow from the two counters set here: 10000 ms are 10.00 seconds, 500 frames over
// them make 50.00 per second, and 640 x 480 x 50 gives the 15360000 pixels of the last line.
TEST_F(FrameTest, ClosingReportFigures)
{
    open_messages();
    game_time = 10000;
    frame_count = 500;
    snprintf(driver_name, sizeof driver_name, "X11 window");
    snprintf(driver_desc, sizeof driver_desc, "test");
    CaptureStdout();
    closing_report();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind("Congratulations.  You probably survived running this program!\n", 0), 0u);
    EXPECT_NE(out.find("Video mode:     640x480x8-bit color\n"), std::string::npos);
    EXPECT_NE(out.find("Video driver:   X11 window - test\n"), std::string::npos);
    EXPECT_NE(out.find("Drawing method: Double buffering\n\n"), std::string::npos);
    EXPECT_NE(out.find("500 frames / 10.00 seconds = 50.00 frames per second\n"), std::string::npos);
    // the version closes the report on a line of its own, after the pixel line
    const std::string tail = "\nThis is a -minimum- of 15360000 pixels drawn per second!\nzarvel2 " ZARVEL_VERSION "\n";
    // An assertion, because the subtraction on the next line is unsigned: a report shorter than
    // the tail would wrap round and make substr throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    std::string log = file_text("msg.log");
    // The closing text is 24 characters with a newline on either side, hence 26.
    EXPECT_EQ(log.substr(log.size() - 26), "\n---Message log closed---\n");
}

// With no screen the report leaves out the driver and pixel lines, so the version follows the
// frame rate directly: 1000 frames in 4000 ms are 250.00 per second.
TEST_F(FrameTest, ADedicatedServersReportHasNoScreen)
{
    settings.dedicated = true;
    game_time = 4000;
    frame_count = 1000;
    CaptureStdout();
    closing_report();
    std::string out = GetCapturedStdout();
    // The settings are global, so the flag goes back as soon as the report has been captured.
    settings.dedicated = false;
    EXPECT_NE(out.find("Video mode:     none (a dedicated server)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Video driver"), std::string::npos) << out;
    EXPECT_EQ(out.find("pixels drawn"), std::string::npos) << out;
    EXPECT_NE(out.find("1000 frames / 4.00 seconds = 250.00 frames per second\nzarvel2 " ZARVEL_VERSION "\n"),
              std::string::npos) << out;
}

// regex_match has to cover the whole string, so a suffix after the third number fails as well as a
// missing number.
TEST(Version, IsTheBuildsNumber)
{
    // set by CMake's project VERSION: three numbers, never the fallback of a build outside CMake
    EXPECT_TRUE(std::regex_match(zarvel_version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << zarvel_version;
    EXPECT_EQ(std::string(zarvel_name_version), std::string("zarvel2 ") + zarvel_version);
}

// No time or frames are set here, so the rate would be 0 / 0. The report has to print zeros for
// it, and must not create log text when no log is open.
TEST_F(FrameTest, ClosingReportWithNoTimeAndPageFlipping)
{
    settings.double_buffering = false;
    CaptureStdout();
    closing_report();
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Drawing method: Page flipping\n"), std::string::npos);
    EXPECT_NE(out.find("0 frames / 0.00 seconds = 0.00 frames per second\n"), std::string::npos) << "no nan: " << out;
    EXPECT_NE(out.find("This is a -minimum- of 0 pixels drawn per second!\n"), std::string::npos) << out;
    EXPECT_EQ(file_text("msg.log"), "") << "no log line before the log was opened";
}

// A mode the library cannot set ends the game with status 1, and a log
// already open (an F4 mode change) gets its closing line.
TEST_F(FrameTest, AModeThatCannotBeSetClosesTheLog)
{
    open_messages();
    // EXPECT_EXIT runs the statement in a child process and matches only its stderr, so stdout is
    // pointed there first to let the message be found wherever it is printed. The log is a file,
    // which is why the parent can read what the child wrote last.
    EXPECT_EXIT((dup2(STDERR_FILENO, STDOUT_FILENO), mode_failure()), testing::ExitedWithCode(1),
                "Unable to set the graphics mode you requested");
    std::string log = file_text("msg.log");
    ASSERT_GE(log.size(), 26u);
    EXPECT_EQ(log.substr(log.size() - 26), "\n---Message log closed---\n");
}

// The report writes the closing line, yet shutdown still has to add its steps to the same file
// behind it.
TEST_F(FrameTest, ShutdownWithDiagnosticsLogsAfterTheClosingLine)
{
    open_messages();
    diagnostics = true;
    CaptureStdout();
    closing_report();
    GetCapturedStdout();
    shutdown();
    std::string log = file_text("msg.log");
    size_t closed = log.find("---Message log closed---");
    ASSERT_NE(closed, std::string::npos);
    const char *steps[] = {"Freeing helptext..", "Freeing map, terrain, and unit_at..", "Freeing Stack..",
                           "Freeing bases..", "Freeing mbases..", "Freeing datafiles..", "Freeing units.."};
    // Each search starts where the last step was found, so a step logged too early counts as
    // missing. When one is missing the position stays put, and the later steps are still checked.
    size_t at = closed;
    for (const char *s : steps) {
        size_t next = log.find(s, at);
        EXPECT_NE(next, std::string::npos) << s;
        if (next != std::string::npos)
            at = next;
    }
    EXPECT_EQ(draw_page, nullptr);
    EXPECT_EQ(shown_page, nullptr);
}

TEST_F(FrameTest, ShutdownIsQuietWithoutDiagnosticsAndSafeTwice)
{
    open_messages();
    shutdown();
    // The second call meets pointers the first has already cleared and must not free anything
    // again.
    shutdown();
    EXPECT_EQ(file_text("msg.log").find("Freeing"), std::string::npos);
    EXPECT_EQ(draw_page, nullptr);
}

TEST_F(FrameTest, ShutdownAfterTheLibraryIsDownCallsNoLibraryFunction)
{
    BITMAP *page = draw_page;
    SYSTEM_DRIVER *up = system_driver;
    system_driver = nullptr;    // as after the library's own exit handler
    shutdown();
    release_library_objects();
    // The driver pointer is put back before the check, so that whatever runs after this test finds
    // the library up again.
    system_driver = up;
    EXPECT_EQ(draw_page, page) << "left alone: freeing it now would crash";
}

TEST_F(FrameTest, MainLoopQuitStateDoesNothing)
{
    game_state = STATE_QUIT;
    EXPECT_FALSE(main_loop_pass());
    EXPECT_EQ(frame_count.load(), 0u);
}

// The pass that reads Esc sets the quit state but still finishes, returns true and counts its
// frame. Only the next pass returns false, and it leaves the count at 1.
TEST_F(FrameTest, PassThatQuitsStillShowsItsFrame)
{
    open_messages();
    // A key is queued as the library's readkey returns it: scan code in the high byte, ASCII code
    // in the low one, here 27 for Esc.
    test_key_push(KEY_ESC << 8 | 27);
    EXPECT_TRUE(main_loop_pass());
    EXPECT_EQ(game_state, STATE_QUIT);
    EXPECT_EQ(frame_count.load(), 1u);
    EXPECT_EQ(fps_frames.load(), 1u);
    EXPECT_FALSE(main_loop_pass());
    EXPECT_EQ(frame_count.load(), 1u);
}

TEST_F(FrameTest, ConnectingStateTakesOnlyEsc)
{
    open_messages();
    game_state = STATE_CONNECT;
    test_key_push(KEY_T << 8 | 't');
    main_loop_pass();
    EXPECT_EQ(game_state, STATE_CONNECT);
    EXPECT_FALSE(typing) << "keys are read and dropped";
    // An empty queue shows that the T was taken out and not left for a later state, where it would
    // start typing.
    EXPECT_EQ(test_key_count(), 0);
    test_key_push(KEY_ESC << 8 | 27);
    main_loop_pass();
    EXPECT_EQ(game_state, STATE_QUIT);
    EXPECT_EQ(frame_count.load(), 2u);
}

// The help text is written before the pass, and its single line is what help_count reports. T
// still starts typing, which shows that keys reach the game in this state.
TEST_F(FrameTest, HelpStateTicksAndDrawsTheHelp)
{
    FILE *f = fopen("zarvel2.txt", "w");
    fputs("help line\n", f);
    fclose(f);
    open_messages();
    game_state = STATE_HELP;
    test_key_push(KEY_T << 8 | 't');
    main_loop_pass();
    EXPECT_TRUE(typing) << "the game ticks under the help screen";
    EXPECT_EQ(help_count, 1);
}

TEST_F(FrameTest, DoubleBufferingCopiesTheVisibleArea)
{
    clear_bitmap(draw_page);
    // The visible area begins 32 pixels in from the page's left and top edges, so page pixel 37,39
    // must arrive at screen pixel 5,7.
    putpixel(draw_page, 32 + 5, 32 + 7, 77);
    putpixel(draw_page, 10, 10, 88);   // margin: not shown
    show_frame();
    EXPECT_EQ(getpixel(screen, 5, 7), 77);
    EXPECT_EQ(getpixel(screen, 0, 0), 0);
}

// Filled in by the scroll hook below. The start value of -1 matches no expected position, so a
// hook that is not called shows up.
static int scrolled_x = -1, scrolled_y = -1;
static void record_scroll(int x, int y)
{
    scrolled_x = x;
    scrolled_y = y;
}

// Each frame swaps the two page pointers and flips show_lower_next. The lower page starts 544 rows
// down, so with the margin of 32 the view scrolls to 576 for the first frame and back to 32 for
// the second.
TEST_F(FrameTest, PageFlippingSwapsAndAlternates)
{
    settings.double_buffering = false;
    platform.scroll_to = record_scroll;
    BITMAP *a = draw_page, *b = shown_page;
    show_lower_next = true;
    show_frame();
    EXPECT_EQ(draw_page, b);
    EXPECT_EQ(shown_page, a);
    EXPECT_EQ(scrolled_x, 32);
    EXPECT_EQ(scrolled_y, 544 + 32);
    EXPECT_FALSE(show_lower_next);
    show_frame();
    EXPECT_EQ(draw_page, a);
    EXPECT_EQ(scrolled_y, 32);
    EXPECT_TRUE(show_lower_next);
}

// Counts calls of the transport's send hook, whatever their target or content.
static int datagrams = 0;
static void count_send(Channel *, const char *, const void *, int) { datagrams++; }

TEST_F(FrameTest, ShutdownOfANetworkGameSendsNothing)
{
    // The whole transport is copied so that the counting hook can be undone after shutdown.
    Transport saved = transport;
    transport.send = count_send;
    datagrams = 0;
    settings.net_driver = 1;
    settings.net_role = 1;
    peer_count = 1;
    // An active peer with an address gives a kill message somewhere to go, so a count of zero
    // means that none was sent.
    peer_table[0].active = 1;
    snprintf(peer_table[0].address, sizeof peer_table[0].address, "127.0.0.1:24785");
    unit_create(UNIT_TANK, 3, 3, 0, 0);
    unit_create(UNIT_TRUCK, 4, 4, 0, 1);
    shutdown();
    transport = saved;
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(datagrams, 0) << "freeing the units at exit is not a kill";
}

TEST_F(FrameTest, ShutdownFreesAWholeWorldInItsOrder)
{
    // Assertions, since the bases and units below are placed on these grids and make no sense if
    // setting up failed.
    ASSERT_EQ(resize_map_grids(30, 30), 0);
    ASSERT_EQ(start_path_finder(), 0);
    place_mainbase(5, 5, 0);
    place_minibase(15, 15, 1);
    for (int i = 0; i < 5; i++) {
        unit_create(UNIT_TANK, 10 + i, 20, 0, 0);
        // The occupied cells are marked by hand, one for each of the five tanks at x 10 to 14.
        unit_at[cell_index(10 + i, 20)] = 1;
    }
    open_messages();
    msg_printf(1, "a message");
    shutdown();
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(mbases, nullptr);
    EXPECT_EQ(bases, nullptr);
    EXPECT_EQ(Stack, nullptr);
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(unit_at, nullptr);
    EXPECT_EQ(minimap_terrain, nullptr);
    EXPECT_EQ(messages, nullptr);
}
