// test_frame_messages.cpp -- msg_printf, the list, "msg.log" and the console line's drawing.
#include "test_frame_fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "view/mapview.h"
#include <allegro/internal/aintern.h>
#include <cstring>
#include <string>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Moves one character past each hit, so overlapping hits count too: "aa" is found twice in "aaa".
// A needle that ends in "\n" is pinned to the end of a line, and a long run of one letter then
// counts once per line.
static int count_of(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        n++;
    return n;
}

// open_messages is left out on purpose: until it has run, msg_printf builds no list and writes no
// log. The expected text also shows that msg_printf adds the newline itself, since the format has
// none.
TEST_F(FrameTest, BeforeStartMessagesGoToStandardOutputOnly)
{
    CaptureStdout();
    msg_printf(1, "Initializing units and projectiles...");
    EXPECT_EQ(GetCapturedStdout(), "Initializing units and projectiles...\n");
    EXPECT_EQ(messages, nullptr);
    EXPECT_EQ(file_text("msg.log"), "");
}

// A second open_messages in the same run must leave the first header standing, so the header is
// counted instead of comparing the whole text.
TEST_F(FrameTest, StartOpensTheLogAndSizesTheConsoleLine)
{
    open_messages();
    EXPECT_EQ(file_text("msg.log"), "\n---Message log opened---\n\n");
    EXPECT_EQ(typed_max, 68);
    EXPECT_TRUE(messages_ready);
    EXPECT_TRUE(log_enabled);
    msg_printf(1, "hello %d", 5);
    EXPECT_EQ(file_text("msg.log"), "\n---Message log opened---\n\nhello 5\n");
    open_messages();    // the log is appended, never truncated
    EXPECT_EQ(count_of(file_text("msg.log"), "---Message log opened---"), 2);
}

TEST_F(FrameTest, ConsoleLineLengthFollowsTheScreenWidth)
{
    // The first three rows follow w / 8 - 12: 640 / 8 - 12 = 68 and 320 / 8 - 12 = 28. A width of
    // 4000 would give 488 that way, so its 396 pins an upper limit.
    struct { int w, max; } rows[] = {{640, 68}, {320, 28}, {1600, 188}, {4000, 396}};
    for (auto r : rows) {
        settings.screen_w = r.w;
        // The length is worked out when the messages are opened, so each width needs its own call
        // before typed_max is read.
        open_messages();
        EXPECT_EQ(typed_max, r.max) << r.w;
    }
}

TEST_F(FrameTest, TwentyOneMessagesKeepTheNewestTwenty)
{
    open_messages();
    for (int i = 1; i <= 21; i++) {
        // The times run from 100 to 2100, so even the first message would last until 12100. Only
        // the limit of 20 can have removed "message 1".
        game_time = i * 100;    // all within 12 seconds
        msg_printf(1, "message %d", i);
    }
    auto v = listed();
    ASSERT_EQ(v.size(), 20u);
    EXPECT_EQ(message_count, 20);
    EXPECT_EQ(v.front(), "message 2");
    EXPECT_EQ(v.back(), "message 21");
}

// The clock stands still here, so the messages all share one time and none has expired. The oldest
// must be found by its place in the list: 25 added less 20 kept drops m1 to m5.
TEST_F(FrameTest, FullListAtTimeZeroStillDropsTheOldest)
{
    open_messages();
    for (int i = 1; i <= 25; i++)
        msg_printf(1, "m%d", i);
    EXPECT_EQ(message_count, 20);
    EXPECT_EQ(listed().front(), "m6");
}

TEST_F(FrameTest, MessagesExpireAfterTwelveSeconds)
{
    open_messages();
    game_time = 1000;
    msg_printf(1, "old");
    game_time = 5000;
    msg_printf(1, "new");
    // "old" was listed at 1000 and so lasts until 1000 + 12000 = 13000. That moment still belongs
    // to its life; one millisecond later it goes, while "new" stays until 17000.
    game_time = 13000;
    expire_messages();
    EXPECT_EQ(listed().size(), 2u) << "an expiry time is still inside";
    game_time = 13001;
    expire_messages();
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0], "new");
    EXPECT_EQ(message_count, 1);
}

// A level 4 message takes over the entry of the earlier one instead of joining the end, so "status
// two" stands between A and B and the count stays at 3. "A" and "B", both level 1, are not merged
// this way.
TEST_F(FrameTest, StatusLineIsReplacedInPlace)
{
    open_messages();
    msg_printf(1, "A");
    msg_printf(4, "status one");
    msg_printf(1, "B");
    msg_printf(4, "status two");
    auto v = listed();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0], "A");
    EXPECT_EQ(v[1], "status two");
    EXPECT_EQ(v[2], "B");
    EXPECT_EQ(message_count, 3);
}

TEST_F(FrameTest, LongMessageSplitsAtASpaceAndIsLoggedOnce)
{
    open_messages();
    // 640 - 128 = 512 pixels: 64 characters of the 8-pixel font fit
    std::string text;
    // The numbered words make every stretch of the text different, so a lost or doubled piece
    // would show. The loop ends at exactly 96 characters, or 768 pixels, which needs two parts at
    // 512 pixels each.
    while (text.size() < 96)
        text += "word" + std::to_string(text.size()) + " ";
    msg_printf(1, "%s", text.c_str());
    auto v = listed();
    ASSERT_EQ(v.size(), 2u);
    // The space stays at the end of the first part and is not dropped, which is why the two parts
    // joined give the text back exactly.
    EXPECT_EQ(v[0].back(), ' ');
    EXPECT_LE(v[0].size(), 64u);
    EXPECT_EQ(v[0] + v[1], text);
    EXPECT_EQ(count_of(file_text("msg.log"), text + "\n"), 1);
    // The header brings three newlines and the message one. A split that logged each part on its
    // own would make it five.
    EXPECT_EQ(count_of(file_text("msg.log"), "\n"), 3 + 1);
    // The flag must be down again once msg_printf returns, or the next message would be taken for
    // a part of this one.
    EXPECT_FALSE(splitting);
}

// 100 characters take 800 pixels and offer no space to break at. The cut falls just past the
// middle, 100 / 2 + 1 = 51, leaving 49, and both halves fit in 512 pixels.
TEST_F(FrameTest, MessageWithoutSpacesSplitsInTheMiddle)
{
    open_messages();
    std::string text(100, 'x');
    msg_printf(1, "%s", text.c_str());
    auto v = listed();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].size(), 51u);
    EXPECT_EQ(v[1].size(), 49u);
}

TEST_F(FrameTest, VeryLongMessageIsCutAndListedInFittingParts)
{
    open_messages();
    std::string text(6000, 'y');
    msg_printf(1, "%s", text.c_str());
    for (auto &s : listed())
        EXPECT_LE(text_length(font, s.c_str()), 512) << s.size();
    // 4095 characters at 64 to a part need at least 64 parts, far more than the list holds, so it
    // ends full with the last 20.
    EXPECT_EQ(message_count, 20);
    // Together these two counts fix the length: a run of 4095 ends the line, and no run of 4096
    // exists anywhere in the log.
    EXPECT_EQ(count_of(file_text("msg.log"), std::string(4095, 'y') + "\n"), 1);
    EXPECT_EQ(count_of(file_text("msg.log"), std::string(4096, 'y')), 0);
}

TEST_F(FrameTest, TypedCommandsRunAndAreNeitherListedNorLogged)
{
    open_messages();
    // The grid starts from a known state because each command flips it: "/grid" turns it on, "/!!"
    // repeats that and turns it off, and "/" alone repeats it once more.
    show_grid = false;
    type_line("/grid");
    EXPECT_TRUE(show_grid);
    type_line("/!!");
    EXPECT_FALSE(show_grid);
    type_line("/");
    EXPECT_TRUE(show_grid);
    auto v = listed();
    ASSERT_EQ(v.size(), 3u);    // only the command's own messages
    for (auto &s : v)
        EXPECT_EQ(s, "Toggled display of tile grid.");
    EXPECT_EQ(file_text("msg.log").find("/grid"), std::string::npos);
}

TEST_F(FrameTest, RepeatBeforeAnythingTypedAddsAnEmptyLine)
{
    open_messages();
    type_line("/!!");
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0], "");
    // The empty line has the level of an ordinary message, not that of a typed one.
    EXPECT_EQ(messages->level, 1);
    type_line("/");     // with nothing typed, "/" alone is an empty command
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_STREQ(last_line, "> /");
}

// The line is kept with its "> " prefix and its level, 0, and "/!!" lists it again in that same
// form. The repeat itself is not remembered as "/!!" nor shown.
TEST_F(FrameTest, TypedLineIsRememberedForRepeating)
{
    open_messages();
    type_line("hi there");
    EXPECT_STREQ(last_line, "> hi there");
    EXPECT_EQ(last_line_level, 0);
    type_line("/!!");
    auto v = listed();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], "> hi there");
}

// Whatever a message says and at whatever level, showing it runs nothing:
// a peer's chat line or a name in "%s is reconnecting..." may look typed.
TEST_F(FrameTest, MessagesShapedLikeCommandsRunNothing)
{
    open_messages();
    show_grid = false;
    player.health = 100;
    const char *const texts[] = {"> /grid", "> /selfdestruct", "> /!!", "> /", ">x/grid"};
    // Each text is sent at every level, the typed one included, because neither the "> " prefix
    // nor the level may be enough to make a message run.
    for (int level = MSG_TYPED; level <= MSG_STATUS; level++)
        for (const char *t : texts)
            msg_printf(level, "%s", t);
    // If one of the messages had been remembered as typed, this repeat would run it now, so the
    // checks below cover a delayed effect as well as an immediate one.
    type_line("/!!");       // nothing was typed: the messages left no line to repeat
    EXPECT_FALSE(show_grid);
    EXPECT_EQ(player.health, 100);
    EXPECT_STREQ(last_line, "");
    // The text still reaches the log word for word: it is handled as a message, not swallowed.
    EXPECT_NE(file_text("msg.log").find("> /selfdestruct\n"), std::string::npos);
}

TEST_F(FrameTest, LogThatCannotBeOpenedIsSkipped)
{
    // A folder under the log's name makes opening it fail, whatever rights the user running the
    // test has. The list must work without the log.
    ASSERT_EQ(mkdir("msg.log", 0755), 0);
    open_messages();
    msg_printf(1, "still listed");
    EXPECT_EQ(listed().size(), 1u);
}

TEST_F(FrameTest, AllocTallyFollowsTheList)
{
    open_messages();
    long before = alloc_tally;
    msg_printf(1, "abc");
    // "abc" takes 4 bytes with its terminator, on top of a fixed 16 for each message.
    // clear_messages must take off both amounts, or the tally would drift with every message.
    EXPECT_EQ(alloc_tally, before + 16 + 4);
    clear_messages();
    EXPECT_EQ(alloc_tally, before);
}

// Both ranges leave out their upper end, so rows 32 to 40 are the eight pixel rows 32 to 39. One
// pixel of the colour is enough.
static bool row_has(BITMAP *b, int y0, int y1, int x0, int x1, int colour)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (getpixel(b, x, y) == colour)
                return true;
    return false;
}

TEST_F(FrameTest, DrawingListsMessagesAndTheOpenConsoleLine)
{
    open_messages();
    msg_printf(1, "Info");
    msg_printf(3, "Kill");
    // The console is put in its open state by hand. Only three bytes are copied, without a
    // terminator: typed_len gives the length, and draw_messages adds the cursor and ends the
    // string.
    typing = true;
    typed_len = 3;
    memcpy(typed_line, "abc", 3);
    game_time = 100;
    draw_messages();
    // Lines stand 12 pixels apart from 32 down, each 8 high, so the rows searched do not overlap.
    // The console line comes below the last message.
    EXPECT_TRUE(row_has(draw_page, 32, 40, 32, 64, message_color(1)));
    EXPECT_TRUE(row_has(draw_page, 44, 52, 32, 64, message_color(3)));
    EXPECT_TRUE(row_has(draw_page, 56, 64, 32, 64, message_color(0)));
    EXPECT_STREQ(typed_line, "abc_") << "the cursor is on when the line opens";
    EXPECT_FALSE(row_has(draw_page, 0, 32, 0, 704, message_color(1))) << "nothing in the margin";
    // 201 ms after the first drawing at 100, just past the 200 ms for which the cursor stays on.
    game_time = 301;
    draw_messages();
    EXPECT_STREQ(typed_line, "abc") << "it blinks off after 200 ms";
}

TEST_F(FrameTest, PartEndingInASpaceAtTheLimitIsNotSplitAgain)
{
    open_messages();
    // With its space the first part has 65 characters, or 520 pixels. That trailing space must not
    // count against the limit, or the part would be split once more and the list would hold three.
    std::string first(64, 'a');     // exactly the 512 pixels
    msg_printf(1, "%s tail", first.c_str());
    auto v = listed();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], first + " ");
    EXPECT_EQ(v[1], "tail");
}

TEST_F(FrameTest, ScreenNarrowerThanOneCharacterStillEnds)
{
    open_messages();
    // The limit is the width less a fifth: 8 - 8 / 5 = 7 pixels against characters of 8. A
    // splitter that went on until each part fitted would never end, so it has to settle for a part
    // that is too wide without losing a character.
    test_set_screen(8, 480);    // limit 7 pixels: no character fits
    msg_printf(1, "abc def");
    EXPECT_GE(listed().size(), 1u);
    std::string all;
    for (auto &s : listed())
        all += s;
    EXPECT_EQ(all, "abc def");
}

// A chat line of 3990 characters cost the square of its length to split on a
// server without a screen; now it is listed whole there, and on a screen its
// parts each fit and put together give the line back.
TEST_F(FrameTest, LongLinesSplitIntoFittingPartsOrStayWholeWithoutAScreen)
{
    std::string words;
    while (words.size() < 3990)
        words += "abc" + std::to_string(words.size() % 97) + " ";
    words.resize(3990);
    struct Case { int screen_w; std::string text; size_t parts_at_least; };
    // The least number of parts follows from 64 characters to a part: 600 / 64 rounds up to 10,
    // and 1200 / 64 to 19. Without a screen there is no width to fit, so the line stays whole.
    const Case cases[] = {
        {0, words, 1},
        {0, std::string(3990, 'z'), 1},
        {640, std::string(600, 'z'), 10},
        {640, words.substr(0, 1200), 19},
    };
    for (const Case &c : cases) {
        test_set_screen(c.screen_w, 480);
        open_messages();
        // Takes away the parts of the case before, which would otherwise be joined into this one's
        // text.
        clear_messages();
        msg_printf(MSG_CHAT, "%s", c.text.c_str());
        auto v = listed();
        std::string joined;
        for (auto &s : v) {
            joined += s;
            if (c.screen_w > 0) {
                // The extra 8 pixels are for one space at the end of a part, which may stand past
                // the limit.
                EXPECT_LE(text_length(font, s.c_str()), c.screen_w - c.screen_w / 5 + 8) << s;
            }
        }
        if (c.screen_w == 0) {
            EXPECT_EQ(v.size(), 1u);
        } else {
            EXPECT_GE(v.size(), std::min<size_t>(c.parts_at_least, 20));
        }
        // A full list may have dropped its oldest parts, so the text can be put together again
        // only while fewer than 20 are listed.
        if (v.size() < 20) {
            EXPECT_EQ(joined, c.text) << c.screen_w;
        }
    }
    test_set_screen(640, 480);
}

// A line from outside never becomes two lines of the log nor drives a terminal.
TEST_F(FrameTest, ControlCharactersAreShownEscaped)
{
    open_messages();
    messages_echo = true;
    CaptureStdout();
    msg_printf(MSG_CHAT, "%s", "<Eve> hi\nServer: you are kicked\x1b[2J\x07");
    std::string out = GetCapturedStdout();
    messages_echo = false;
    // Each control character turns into four printable ones, a backslash, "x" and two hex digits,
    // so the newline becomes \x0a and the whole stays one line on the output, in the log and in
    // the list.
    const char *shown = "<Eve> hi\\x0aServer: you are kicked\\x1b[2J\\x07";
    EXPECT_EQ(out, std::string(shown) + "\n");
    EXPECT_EQ(count_of(file_text("msg.log"), std::string(shown) + "\n"), 1);
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0], shown);
    char buf[16];
    escape_controls("ab\n\n", buf, sizeof buf, true);   // a message of the game's own ends its line
    EXPECT_STREQ(buf, "ab\n\n");
    escape_controls("ab\n", buf, sizeof buf, false);
    EXPECT_STREQ(buf, "ab\\x0a");
    // Two escapes and the terminator take 9 of the 10 bytes. A third would need 13, so it is left
    // out whole.
    escape_controls("\x01\x02\x03\x04", buf, 10, false);   // cut whole, never half an escape
    EXPECT_STREQ(buf, "\\x01\\x02");
}

// The font measured through a counter: how many characters a split had
// measured is its cost, whatever the machine's speed.
static long measured_chars = 0;
// The real font, kept apart because the function below is handed the changed copy. Asking that
// copy's table for the length would call the function again without end.
static const FONT *counted_of = nullptr;
static FONT_VTABLE counted_vtable;
static int counted_text_length(const FONT *, const char *text)
{
    measured_chars += static_cast<long>(strlen(text));
    return counted_of->vtable->text_length(counted_of, text);
}

TEST_F(FrameTest, SplittingALongLineMeasuresEachCharacterAFewTimesAtMost)
{
    FONT *saved = font;
    counted_of = saved;
    // The whole table is copied and one entry replaced, so other calls on the font still work and
    // the real font's own table is not written to.
    counted_vtable = *saved->vtable;
    counted_vtable.text_length = counted_text_length;
    FONT counted = *saved;
    counted.vtable = &counted_vtable;
    font = &counted;
    std::string words;
    while (words.size() < 3990)
        words += "lorem" + std::to_string(words.size() % 89) + " ";
    words.resize(3990);
    struct Case { int screen_w; std::string text; };
    // At 640 pixels 3990 characters make at least 63 parts. Measuring the rest of the line again
    // for each part would cost many times the length; the bound of 4 * 3990 = 15960 leaves no room
    // for that.
    const Case cases[] = {{640, words}, {640, std::string(3990, 'q')}, {320, words}, {0, words}};
    for (const Case &c : cases) {
        test_set_screen(c.screen_w, 480);
        open_messages();
        // Set back after open_messages, so that only the measuring done by msg_printf counts.
        measured_chars = 0;
        msg_printf(MSG_CHAT, "%s", c.text.c_str());
        // once for the widths, once per part to see it fits: a few times the length, never its square
        EXPECT_LE(measured_chars, 4L * static_cast<long>(c.text.size())) << c.screen_w;
    }
    // The copy lives on this function's stack, so the global pointer must leave it before the test
    // returns.
    font = saved;
    // The last case left a screen of width 0.
    test_set_screen(640, 480);
}
