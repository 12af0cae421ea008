// test_view_results.cpp -- the result screen, read back from a page in true
// colour: all of it inside its frame at every screen width the game offers,
// and a line that says the player lost whenever it did.
#include "fixture.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "sim/match.h"
#include "view/results.h"
#include <cstdio>

class ResultScreen : public GameTest {
protected:
    BITMAP *page = nullptr;
    int backdrop = 0;
    void SetUp() override
    {
        GameTest::SetUp();
        set_color_depth(32);
        backdrop = makecol(0, 90, 40);      // grass-like: neither the panel's black nor its white
        player.id = 0;
    }
    void TearDown() override
    {
        if (page)
            destroy_bitmap(page);
        start_match(false);
        settings.net_role = 0;
        set_color_depth(8);
    }

    // A game of `screen_w` x `screen_h` (the page as the game makes it, 32
    // pixels of border on every side) with the player and two computer players.
    void game_of(int screen_w, int screen_h)
    {
        settings.screen_w = screen_w;
        settings.screen_h = screen_h;
        page = create_bitmap(screen_w + 64, screen_h + 64);
        clear_to_color(page, backdrop);
        start_match(true);
        const char *names[3] = {"Ann", "Bot 1", "Bot 2"};
        for (int id = 0; id < 3; id++) {
            tallies[id].in_game = true;
            snprintf(tallies[id].name, sizeof tallies[id].name, "%s", names[id]);
        }
    }

    // The box round everything the screen drew; true when its corners are
    // the white frame's, so that nothing was drawn outside the frame.
    bool all_inside_frame(int &left, int &right)
    {
        int top = page->h, bottom = -1;
        left = page->w;
        right = -1;
        for (int y = 0; y < page->h; y++)
            for (int x = 0; x < page->w; x++)
                if (getpixel(page, x, y) != backdrop) {
                    left = x < left ? x : left;
                    right = x > right ? x : right;
                    top = y < top ? y : top;
                    bottom = y > bottom ? y : bottom;
                }
        int white = makecol(255, 255, 255);
        return bottom >= 0 && getpixel(page, left, top) == white && getpixel(page, right, top) == white &&
               getpixel(page, left, bottom) == white && getpixel(page, right, bottom) == white;
    }

    // Rows of text in the title's gold, counted as runs of rows that have any.
    int gold_lines()
    {
        int gold = makecol(240, 210, 80), lines = 0;
        bool in_line = false;
        for (int y = 0; y < page->h; y++) {
            bool any = false;
            for (int x = 0; x < page->w && !any; x++)
                any = getpixel(page, x, y) == gold;
            lines += any && !in_line;
            in_line = any;
        }
        return lines;
    }
};

// Out of a match that goes on, out of one that then ended, the player's
// own win, and a client's end: at 320, 640 and 1024 pixels wide the panel
// holds its title, its table and its keys, and says "you lost" when the
// player lost (a title line of its own beside the winner's).
TEST_F(ResultScreen, FitsEveryScreenAndSaysWhenThePlayerLost)
{
    struct Case {
        const char *what;
        bool out, over;
        const char *winner;
        int role;
        int wide_lines, narrow_lines;     // gold title lines at 640 and more, at 320
    } cases[] = {
        {"out, the match goes on", true, false, "", 0, 1, 2},
        {"out, and the match then won", true, true, "Bot 2", 0, 2, 3},
        {"the player wins", false, true, "Ann", 0, 1, 1},
        {"a client out, the match won", true, true, "Bot 1", 1, 2, 3},
        {"a server's player out", true, false, "", 2, 1, 2},
    };
    const int sizes[][2] = {{320, 240}, {640, 480}, {1024, 768}};
    for (const Case &c : cases)
        for (const auto &size : sizes) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << size[0] << " x " << size[1]);
            if (page)
                destroy_bitmap(page);
            game_of(size[0], size[1]);
            settings.net_role = c.role;
            tallies[0].out = c.out;
            match_over = c.over;
            match_result = RESULT_WON;
            snprintf(match_winner, sizeof match_winner, "%s", c.winner);
            out_view = c.out ? OUT_RESULT : OUT_NONE;
            draw_result_screen(page);
            int left = 0, right = 0;
            EXPECT_TRUE(all_inside_frame(left, right)) << "something drawn outside the panel's frame";
            EXPECT_GE(left, 32) << "the panel starts left of the screen";
            EXPECT_LT(right, 32 + size[0]) << "the panel ends right of the screen";
            EXPECT_EQ(gold_lines(), size[0] < 448 ? c.narrow_lines : c.wide_lines);
        }
}
