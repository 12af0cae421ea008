// test_gui_windows.cpp -- the window manager: the list, the frame, the window
// pass and the mouse dispatch with the standard window behaviour.
#include "test_gui_world.h"
#include "world/random.h"

namespace {

// Keeps the titles of the windows whose input function was called, in order of the calls, so that
// a test can check whom the mouse dispatch asked, in what order, and where it stopped.
struct Calls {
    std::vector<std::string> order;
};
Calls calls;

// Returning 1 takes the mouse: the dispatch stops here and raises the window. It does so wherever
// the pointer is.
int takes_mouse(GuiWindow *w)
{
    calls.order.push_back(w->title);
    return 1;
}
// Returning 0 passes the mouse on to the next window below.
int ignores_mouse(GuiWindow *w)
{
    calls.order.push_back(w->title);
    return 0;
}
// Takes the mouse and closes its window at the same time. The title is recorded first, as w must
// not be used after close_window.
int closes_itself(GuiWindow *w)
{
    calls.order.push_back(w->title);
    close_window(w);
    return 1;
}

// The drag and close box state behind plain_input. It is separate from kind_state, so the fixture
// resets it itself and the tests can look at armed and dragged directly.
WinKindState test_kind;
int plain_input(GuiWindow *w) { return standard_input(w, test_kind, true, DRAG_TITLE, nullptr); }

}  // namespace

class WindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        calls.order.clear();
        test_kind = WinKindState{};
    }
    void TearDown() override
    {
        // Windows go first, so that none is left that test_kind could still point to when it is
        // reset.
        close_all_windows();
        test_kind = WinKindState{};
        GuiTest::TearDown();
    }
};

TEST_F(WindowTest, GeometryFollowsTheFlags)
{
    // Every window is opened at (10, 20) with a 60 x 40 client area. The frame takes 6 on each
    // side and 19 at the top with a title, so 60 + 12 = 72 and 40 + 19 + 6 = 65. Each scroll bar
    // adds 18 to its own direction, and WIN_NOTITLE makes the top 6 as well.
    struct Case { int flags, cx, cy, w, h; } cases[] = {
        {0, 16, 39, 72, 65},
        {WIN_NOTITLE, 16, 26, 72, 52},
        {WIN_HSCROLL, 16, 39, 72, 83},
        {WIN_VSCROLL, 16, 39, 90, 65},
        {WIN_SCROLL, 16, 39, 90, 83},
        {WIN_SCROLL | WIN_NOTITLE, 16, 26, 90, 70},
    };
    for (const Case &c : cases) {
        GuiWindow *w = open_window(10, 20, 60, 40, c.flags, "G", nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->cx, c.cx) << c.flags;
        EXPECT_EQ(w->cy, c.cy) << c.flags;
        EXPECT_EQ(w->w, c.w) << c.flags;
        EXPECT_EQ(w->h, c.h) << c.flags;
        close_window(w);
    }
}

// A new window goes to the head of the list. The tally counts the struct and the title with its
// terminating zero: "Alpha" takes 6 and "Be" 3.
TEST_F(WindowTest, OpeningPutsTheWindowFirstAndCountsItsMemory)
{
    long before = alloc_tally;
    GuiWindow *a = open_window(0, 0, 10, 10, 0, "Alpha", nullptr, nullptr, nullptr);
    GuiWindow *b = open_window(0, 0, 10, 10, 0, "Be", nullptr, nullptr, nullptr);
    EXPECT_EQ(window_list, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(alloc_tally - before, long(2 * sizeof(GuiWindow) + 6 + 3));
    set_window_title(a, "A much longer title");
    // Changing the title replaces the old 6 bytes with 20 and must not add to them. Every later
    // close has to give back the title's present size, or the tally would not return to its start.
    EXPECT_EQ(alloc_tally - before, long(2 * sizeof(GuiWindow) + 20 + 3));
    close_window(a);
    EXPECT_EQ(alloc_tally - before, long(sizeof(GuiWindow) + 3));
    close_all_windows();
    EXPECT_EQ(alloc_tally, before);
    EXPECT_EQ(window_list, nullptr);
}

// 599 characters go in and WIN_TITLE_MAX are kept. The window has its own copy, so the caller may
// change its buffer afterwards, and a null title is stored as an empty string.
TEST_F(WindowTest, TitlesAreCopiedAndBounded)
{
    char title[600];
    memset(title, 'x', sizeof title - 1);
    title[sizeof title - 1] = 0;
    GuiWindow *w = open_window(0, 0, 10, 10, 0, title, nullptr, nullptr, nullptr);
    EXPECT_EQ(strlen(w->title), size_t(WIN_TITLE_MAX));
    title[0] = 'y';
    EXPECT_EQ(w->title[0], 'x');
    GuiWindow *n = open_window(0, 0, 10, 10, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(n->title, "");
}

TEST_F(WindowTest, ClosingAWindowNotInTheListLeavesTheListAlone)
{
    GuiWindow *a = open_window(0, 0, 10, 10, 0, "A", nullptr, nullptr, nullptr);
    // Lives on the stack, so closing it must neither free it nor touch the tally. Only a window
    // found by walking the list may be released.
    GuiWindow stranger{};
    long tally = alloc_tally;
    close_window(&stranger);
    close_window(nullptr);
    EXPECT_EQ(window_list, a);
    EXPECT_EQ(alloc_tally, tally);
}

// The list runs from the lowest window to the topmost, so raising means moving to the end. Each
// step checks the links one by one, because a lost or circular link would not show in
// topmost_window alone.
TEST_F(WindowTest, RaiseMovesToTheEndAndIgnoresStrangers)
{
    raise_window(nullptr);      // empty list
    GuiWindow *a = open_window(0, 0, 10, 10, 0, "A", nullptr, nullptr, nullptr);
    GuiWindow *b = open_window(0, 0, 10, 10, 0, "B", nullptr, nullptr, nullptr);
    GuiWindow *c = open_window(0, 0, 10, 10, 0, "C", nullptr, nullptr, nullptr);
    // list: C B A
    raise_window(c);
    EXPECT_EQ(window_list, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, nullptr);
    raise_window(c);            // already last
    EXPECT_EQ(topmost_window(), c);
    GuiWindow stranger{};
    // If raise_window trusted the next pointer without first finding the window in the list, it
    // would splice the stranger in or cut windows out.
    stranger.next = a;          // not in the list, though it points into it
    raise_window(&stranger);
    EXPECT_EQ(window_list, b);
    EXPECT_EQ(window_count(), 3);
    // Raising from the middle: B A C becomes B C A, so the predecessor has to be joined to the
    // follower before the window is put at the end.
    raise_window(a);
    EXPECT_EQ(window_list, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, a);
}

// One expected pixel, given relative to the window's top left corner.
struct Spot { int dx, dy, colour; };

// The page has a 32 pixel margin, which the offsets add. Expectations do not stop the loop, so one
// run reports every wrong pixel with its place.
static void expect_spots(GuiTest &t, const GuiWindow *w, const std::vector<Spot> &spots, const char *what)
{
    for (const Spot &s : spots)
        EXPECT_EQ(getpixel(t.page, w->x + s.dx + 32, w->y + s.dy + 32), s.colour)
            << what << " at (" << s.dx << "," << s.dy << ")";
}

TEST_F(WindowTest, TitledFrameIsDrawnPixelForPixel)
{
    GuiWindow *w = open_window(100, 50, 60, 40, 0, "", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    // The frame is drawn one pixel beyond the size: column W and row H carry the black edge, so
    // the 72 x 65 window covers columns 0 to 72 and rows 0 to 65. The pixels at W + 1 and H + 1
    // must still show the background.
    const int W = w->w, H = w->h;
    expect_spots(*this, w, {
        {0, 0, P_FACE}, {W - 1, 0, P_FACE}, {W, 0, P_BLACK},
        {0, 1, P_FACE}, {1, 1, P_WHITE}, {W - 2, 1, P_WHITE}, {W - 1, 1, P_SHADOW},
        {1, 2, P_WHITE}, {2, 2, P_LIGHT}, {W - 2, 2, P_LIGHT}, {2, 3, P_LIGHT}, {W - 1, 3, P_SHADOW},
        {3, 4, P_LIGHT}, {4, 4, P_BLUE}, {W - 4, 4, P_BLUE}, {W - 3, 4, P_LIGHT}, {20, 15, P_BLUE},
        {4, 16, P_LIGHT}, {W - 2, 16, P_LIGHT},
        {4, 17, P_SHADOW}, {W - 4, 17, P_SHADOW}, {W - 3, 17, P_LIGHT}, {W - 2, 17, P_LIGHT},
        {4, 18, P_SHADOW}, {5, 18, P_BLACK}, {W - 5, 18, P_BLACK}, {W - 4, 18, P_WHITE},
        {5, 19, P_BLACK}, {W - 5, 19, P_FACE}, {6, 19, P_BACK}, {W - 6, 19, P_BACK},
        {4, H - 5, P_SHADOW}, {5, H - 6, P_BLACK}, {5, H - 5, P_FACE}, {W - 5, H - 5, P_FACE},
        {4, H - 4, P_WHITE}, {W - 4, H - 4, P_WHITE}, {W - 3, H - 4, P_LIGHT},
        {2, H - 3, P_LIGHT}, {2, H - 2, P_LIGHT}, {W - 2, H - 2, P_LIGHT},
        {0, H - 1, P_FACE}, {1, H - 1, P_SHADOW}, {W - 1, H - 1, P_SHADOW},
        {0, H, P_BLACK}, {W, H, P_BLACK}, {W + 1, H, P_BACK}, {0, H + 1, P_BACK},
        // the close box with its cross
        {W - 13, 5, P_FACE}, {W - 12, 6, P_WHITE}, {W - 4, 14, P_BLACK}, {W - 5, 13, P_SHADOW},
        {W - 10, 8, P_BLACK}, {W - 7, 11, P_BLACK}, {W - 10, 11, P_BLACK}, {W - 11, 8, P_LIGHT},
    }, "titled");
}

// a whole row of the frame: runs of (length, colour) from the window's left edge
static void expect_row(GuiTest &t, const GuiWindow *w, int dy, const std::vector<std::pair<int, int>> &runs)
{
    // Runs are laid end to end from the left edge. The check after the loop makes sure they add up
    // to w + 1 pixels, so a row in a test cannot leave part of the frame unchecked.
    int dx = 0;
    for (auto run : runs)
        for (int k = 0; k < run.first; k++, dx++)
            EXPECT_EQ(getpixel(t.page, w->x + dx + 32, w->y + dy + 32), run.second) << "row " << dy << " x " << dx;
    EXPECT_EQ(dx, w->w + 1);
}

TEST_F(WindowTest, TitledFrameRowsRunEdgeToEdge)
{
    GuiWindow *w = open_window(100, 50, 60, 40, 0, "", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    const int W = w->w, H = w->h;
    expect_row(*this, w, 0, {{W, P_FACE}, {1, P_BLACK}});
    expect_row(*this, w, 1, {{1, P_FACE}, {W - 2, P_WHITE}, {1, P_SHADOW}, {1, P_BLACK}});
    expect_row(*this, w, 17, {{1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {W - 7, P_SHADOW}, {2, P_LIGHT},
                              {1, P_SHADOW}, {1, P_BLACK}});
    // A row through the client area: 6 frame pixels, W - 11 = 61 of background and 6 more frame
    // pixels make 73 = W + 1. The client gets 61 and not 60 because the inner edges lie just
    // outside it on both sides.
    expect_row(*this, w, 30, {{1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {1, P_SHADOW}, {1, P_BLACK},
                              {W - 11, P_BACK}, {1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {1, P_SHADOW},
                              {1, P_BLACK}});
    expect_row(*this, w, H - 4, {{1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {W - 7, P_WHITE}, {2, P_LIGHT},
                                 {1, P_SHADOW}, {1, P_BLACK}});
    expect_row(*this, w, H, {{W + 1, P_BLACK}});
}

// Without a title the inner edge starts at row 5, where a titled window still has its title bar.
// The shadow line of row 5 therefore runs the whole width between the light borders.
TEST_F(WindowTest, UntitledFrameRowsRunEdgeToEdge)
{
    GuiWindow *w = open_window(100, 50, 60, 40, WIN_NOTITLE, "", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    const int W = w->w;
    expect_row(*this, w, 4, {{1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {W - 5, P_LIGHT}, {1, P_SHADOW},
                             {1, P_BLACK}});
    expect_row(*this, w, 5, {{1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {W - 7, P_SHADOW}, {2, P_LIGHT},
                             {1, P_SHADOW}, {1, P_BLACK}});
    expect_row(*this, w, 6, {{1, P_FACE}, {1, P_WHITE}, {2, P_LIGHT}, {1, P_SHADOW}, {W - 9, P_BACK},
                             {1, P_WHITE}, {2, P_LIGHT}, {1, P_SHADOW}, {1, P_BLACK}});
}

TEST_F(WindowTest, UntitledFrameHasNoTitleBarNorCloseBox)
{
    GuiWindow *w = open_window(100, 50, 60, 40, WIN_NOTITLE, "Hidden", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    const int W = w->w, H = w->h;
    // The spots include the places of a titled window's close box: (W - 13, 5) holds the plain
    // shadow line and (W - 8, 10) the background.
    expect_spots(*this, w, {
        {0, 0, P_FACE}, {1, 1, P_WHITE}, {2, 2, P_LIGHT},
        {4, 4, P_LIGHT}, {W - 2, 4, P_LIGHT}, {4, 5, P_SHADOW}, {W - 4, 5, P_SHADOW}, {W - 3, 5, P_LIGHT}, {W - 13, 5, P_SHADOW},
        {4, 6, P_SHADOW}, {5, 6, P_BACK}, {5, 7, P_BLACK}, {W - 4, 6, P_WHITE}, {W - 5, 7, P_FACE},
        {W - 8, 10, P_BACK}, {6, 7, P_BACK}, {30, 10, P_BACK},
        {4, H - 4, P_WHITE}, {0, H, P_BLACK}, {W, H, P_BLACK},
    }, "untitled");
}

// b was opened later and so sits at the head, below a. The colour follows the place in the list
// and not the order of opening.
TEST_F(WindowTest, OnlyTheLastWindowHasTheBlueTitle)
{
    GuiWindow *a = open_window(10, 10, 60, 40, 0, "", nullptr, nullptr, nullptr);
    GuiWindow *b = open_window(200, 10, 60, 40, 0, "", nullptr, nullptr, nullptr);
    draw_window_frame(a);
    draw_window_frame(b);
    EXPECT_EQ(at(a->x + 8, a->y + 10), P_BLUE);     // a is last: on top
    EXPECT_EQ(at(b->x + 8, b->y + 10), P_SHADOW);
}

TEST_F(WindowTest, TheUntitledMiniMapOnTopLeavesTheTitledWindowBelowItActive)
{
    GuiWindow *a = open_window(10, 10, 60, 40, 0, "A", nullptr, nullptr, nullptr);
    GuiWindow *b = open_window(200, 10, 60, 40, 0, "B", nullptr, nullptr, nullptr);
    GuiWindow *m = open_minimap_window();
    // Opening leaves the list as Mini-Map, b, a. Raising b and then the Mini-Map puts b last among
    // the windows with a title, and that one counts as active, not simply the last of all.
    raise_window(b);
    raise_window(m);                                // the list: a, b, the Mini-Map
    draw_window_frame(a);
    draw_window_frame(b);
    EXPECT_EQ(at(b->x + 8, b->y + 10), P_BLUE) << "b is the active window";
    EXPECT_EQ(at(a->x + 8, a->y + 10), P_SHADOW);
}

TEST_F(WindowTest, ScrollBarsHaveArrowsTracksAndCorner)
{
    GuiWindow *w = open_window(100, 50, 128, 128, WIN_SCROLL, "", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    // The height is 128 + 25 + 18 = 171, so y + h - 24 is y + 147, which equals cy + ch: the
    // horizontal bar begins right below the client area.
    int cx = w->cx, cy = w->cy, cw = w->cw, ch = w->ch, bar = w->y + w->h - 24;
    EXPECT_EQ(at(cx, bar), P_FACE);                 // left arrow's top-left
    EXPECT_EQ(at(cx + 18, bar + 18), P_BLACK);      // and its lower-right
    // A button spans 19 pixels, 0 to 18, so its centre is at +9 and the left arrow's point two
    // pixels before it, at +7.
    EXPECT_EQ(at(cx + 7, bar + 9), P_BLACK);        // its point: (gx - 2, gy)
    EXPECT_EQ(at(cx + 6, bar + 9), P_LIGHT);
    EXPECT_EQ(at(cx + 40, bar + 9), P_FACE);        // the track
    EXPECT_EQ(at(cx + cw - 1, bar + 18), P_BLACK);  // right arrow
    EXPECT_EQ(at(cx + cw + 9, cy + 7), P_BLACK);    // up arrow's point: (gx, gy - 2)
    EXPECT_EQ(at(cx + cw + 9, cy + 60), P_FACE);    // vertical track
    // The down button's centre is at cy + ch - 10 and its widest row one above that, reaching
    // three pixels to the right. The same column two rows lower is already free of the arrow.
    EXPECT_EQ(at(cx + cw + 12, cy + ch - 11), P_BLACK); // down arrow's widest row ends at gx + 3
    EXPECT_EQ(at(cx + cw + 12, cy + ch - 9), P_LIGHT);
    EXPECT_EQ(at(cx + cw + 9, cy + ch + 9), P_FACE);    // the corner square
    EXPECT_EQ(at(cx + 1, cy + 1), P_BACK);          // client untouched
}

TEST_F(WindowTest, ButtonGlyphsSitAroundTheCentre)
{
    // Offsets from the centre of the button. Glyph 1 points up, 2 down, 3 left and 4 right; 0
    // draws a button without a picture. The second list holds pixels right beside each shape, to
    // catch one that is too wide or off centre.
    struct Case { int glyph; std::vector<std::pair<int, int>> black, not_black; } cases[] = {
        {1, {{0, -2}, {-1, -1}, {1, -1}, {-2, 0}, {2, 0}, {-3, 1}, {3, 1}}, {{-1, -2}, {-2, -1}, {4, 1}, {0, 2}}},
        {2, {{-3, -1}, {3, -1}, {-2, 0}, {2, 0}, {-1, 1}, {1, 1}, {0, 2}}, {{-4, -1}, {-2, 1}, {0, -2}}},
        {3, {{-2, 0}, {-1, -1}, {-1, 1}, {0, -2}, {0, 2}, {1, -3}, {1, 3}}, {{-2, -1}, {-1, -2}, {2, 0}}},
        {4, {{2, 0}, {1, -1}, {1, 1}, {0, -2}, {0, 2}, {-1, -3}, {-1, 3}}, {{2, 1}, {-2, 0}, {-1, 4}}},
        {0, {}, {{0, 0}, {0, -2}, {2, 0}}},
    };
    for (const Case &c : cases) {
        clear_to_color(page, P_BACK);
        // The corners are inclusive, so the button from 100 to 118 has its centre at 109; the
        // point of glyph 1 lies at (109, 107).
        draw_bevel_button(100, 100, 118, 118, c.glyph);
        for (auto p : c.black)
            EXPECT_EQ(at(109 + p.first, 109 + p.second), P_BLACK) << "glyph " << c.glyph;
        for (auto p : c.not_black)
            EXPECT_EQ(at(109 + p.first, 109 + p.second), P_LIGHT) << "glyph " << c.glyph;
        EXPECT_EQ(at(100, 100), P_FACE);
        EXPECT_EQ(at(118, 100), P_BLACK);   // the right edge starts at the top row
        EXPECT_EQ(at(117, 100), P_FACE);
        EXPECT_EQ(at(101, 101), P_WHITE);
        EXPECT_EQ(at(117, 117), P_SHADOW);
        EXPECT_EQ(at(100, 118), P_BLACK);
    }
}

TEST_F(WindowTest, ColoursFollowAPaletteChangeOnlyAfterTheirDelay)
{
    GuiWindow *w = open_window(100, 50, 60, 40, 0, "", nullptr, nullptr, nullptr);
    draw_window_frame(w);       // first use looks them up
    PALETTE pal;
    get_palette(pal);
    // With the two entries swapped, a fresh lookup of the face colour finds it at index P_LIGHT,
    // so the index in the frame's corner tells which lookup was used.
    std::swap(pal[P_FACE], pal[P_LIGHT]);
    select_palette(pal);
    // The looked-up indexes are kept for a number of draws, so a palette change reaches the frames
    // late: 100 more calls still use the old ones.
    for (int i = 0; i < 100; i++)
        draw_window_frame(w);
    EXPECT_EQ(at(w->x, w->y), P_FACE);      // still the old lookup after 100 more calls
    draw_window_frame(w);                   // the 101st looks again
    EXPECT_EQ(at(w->x, w->y), P_LIGHT);
}

// The dispatch goes from the topmost window down. A is asked first and declines, then B accepts,
// although the pointer is over A: the input function decides about the position, not the dispatch.
// Taking the mouse is what raises B.
TEST_F(WindowTest, ANewWindowStaysBelowUntilItTakesTheMouse)
{
    GuiWindow *a = open_window(10, 10, 100, 100, 0, "A", nullptr, ignores_mouse, nullptr);
    GuiWindow *b = open_window(300, 10, 100, 100, 0, "B", nullptr, takes_mouse, nullptr);
    EXPECT_EQ(topmost_window(), a);
    frame(20, 20, 0);
    EXPECT_EQ(topmost_window(), b);     // B takes the mouse wherever it is, A does not
    EXPECT_EQ(calls.order, (std::vector<std::string>{"A", "B"}));   // the topmost is asked first
}

TEST_F(WindowTest, DispatchStopsAtTheFirstTaker)
{
    open_window(10, 10, 100, 100, 0, "Low", nullptr, ignores_mouse, nullptr);
    open_window(10, 10, 100, 100, 0, "NoInput", nullptr, nullptr, nullptr);
    GuiWindow *m = open_window(10, 10, 100, 100, 0, "Mid", nullptr, takes_mouse, nullptr);
    GuiWindow *t = open_window(10, 10, 100, 100, 0, "Top", nullptr, ignores_mouse, nullptr);
    raise_window(t);
    // list: Mid NoInput Low Top
    frame(50, 50, 1);
    // Asked from the end of the list: Top and Low decline, NoInput has no input function and is
    // passed over, and Mid takes it. Mid then moves from the very bottom to the top.
    EXPECT_EQ(calls.order, (std::vector<std::string>{"Top", "Low", "Mid"}));
    EXPECT_EQ(topmost_window(), m);
}

TEST_F(WindowTest, AWindowThatClosesItselfIsNotRaised)
{
    open_window(10, 10, 100, 100, 0, "Stay", nullptr, ignores_mouse, nullptr);
    open_window(10, 10, 100, 100, 0, "Gone", nullptr, closes_itself, nullptr);
    // Stay is asked first and declines, then Gone closes itself and still reports the mouse as
    // taken. The dispatch must look for the window in the list again before raising it.
    frame(50, 50, 1);
    EXPECT_EQ(window_count(), 1);
    EXPECT_STREQ(window_list->title, "Stay");
}

// The press only arms the box, and closing waits for the release over it. The window must also be
// forgotten as armed, or the state would point to a window that no longer exists.
TEST_F(WindowTest, CloseBoxClosesOnReleaseOverTheBox)
{
    GuiWindow *w = open_window(100, 100, 60, 40, 0, "Box", nullptr, plain_input, nullptr);
    int bx = w->x + w->w - 8, by = w->y + 10;
    frame(bx, by, 1);
    EXPECT_EQ(test_kind.armed, w);
    frame(bx, by, 1);
    frame(bx, by, 0);
    EXPECT_FALSE(window_is_open(w));
    EXPECT_EQ(test_kind.armed, nullptr);
}

TEST_F(WindowTest, SlidingOffTheCloseBoxLeavesTheWindowOpen)
{
    GuiWindow *w = open_window(100, 100, 60, 40, 0, "Box", nullptr, plain_input, nullptr);
    int bx = w->x + w->w - 8, by = w->y + 10;
    frame(bx, by, 1);
    // Leaving the box with the button down disarms it at once.
    frame(bx, by + 20, 1);      // onto the client area
    EXPECT_EQ(test_kind.armed, nullptr);
    frame(bx, by + 20, 0);
    EXPECT_TRUE(window_is_open(w));
    // A release over the box closes nothing unless the press began there too.
    frame(bx, by + 20, 1);      // a new press elsewhere, released over the box
    frame(bx, by, 0);
    EXPECT_TRUE(window_is_open(w));
}

TEST_F(WindowTest, TitleDragMovesTheWindowAndItsClientArea)
{
    GuiWindow *w = open_window(100, 100, 60, 40, 0, "Drag", nullptr, plain_input, nullptr);
    // The grab itself moves nothing. From (120, 110) to (160, 95) the pointer goes +40 and -15, so
    // the window ends at (140, 85), and the client area keeps its 6 and 19 pixel offsets.
    frame(120, 110, 1);
    EXPECT_EQ(test_kind.dragged, w);
    frame(150, 90, 1);
    frame(160, 95, 1);
    EXPECT_EQ(w->x, 140);
    EXPECT_EQ(w->y, 85);
    EXPECT_EQ(w->cx, 146);
    EXPECT_EQ(w->cy, 104);
    frame(160, 95, 0);
    EXPECT_EQ(test_kind.dragged, nullptr);
    // With the button up the pointer moves on alone.
    frame(170, 95, 0);
    EXPECT_EQ(w->x, 140);
}

TEST_F(WindowTest, ThePressOnTheSurroundIsTakenFromTheMap)
{
    // This first window is opened only for its size, which the table needs. The window takes
    // presses from x - 1 to x + w + 1 and from y - 1 to y + h + 1, both ends included: for a width
    // of 72 that is 99 to 173.
    GuiWindow *w = open_window(100, 100, 60, 40, 0, "Edge", nullptr, plain_input, nullptr);
    struct Case { int x, y; bool taken; } cases[] = {
        {w->x - 1, 120, true}, {w->x - 2, 120, false}, {w->x + w->w + 1, 120, true}, {w->x + w->w + 2, 120, false},
        {130, w->y - 1, true}, {130, w->y - 2, false}, {130, w->y + w->h + 1, true}, {130, w->y + w->h + 2, false},
    };
    for (const Case &c : cases) {
        close_all_windows();
        units = nullptr;        // the earlier cases' units stay in `made` to be freed
        w = open_window(100, 100, 60, 40, 0, "Edge", nullptr, plain_input, nullptr);
        // A unit under each point makes the outcome visible: its window opens exactly when the
        // press gets past the frame.
        add_unit(c.x / 32, c.y / 32);
        // Clears what an earlier press may have left, so that each case counts as a new press on
        // the map.
        inspect_latch = false;
        frame(c.x, c.y, 1);
        EXPECT_EQ(count_unit_windows(), c.taken ? 0 : 1) << c.x << "," << c.y;
        frame(c.x, c.y, 0);
    }
}

TEST_F(WindowTest, HiddenWindowsLetClicksReachTheMap)
{
    open_window(100, 100, 60, 40, 0, "Cover", nullptr, plain_input, nullptr);
    add_unit(4, 4);             // cell under (130, 130)
    // Hiding skips both the drawing and the mouse dispatch; the window stays in the list, but the
    // click behaves as if it were not there.
    windows_hidden = true;
    frame(130, 130, 1);
    EXPECT_EQ(count_unit_windows(), 1);
    EXPECT_EQ(at(100, 100), P_BACK);    // and nothing was drawn
}

// The counterpart of the hidden case: the point lies in the client area, where there is nothing to
// drag or press, yet the window still keeps the click from the unit below.
TEST_F(WindowTest, CoveredClicksDoNotReachTheMap)
{
    open_window(100, 100, 60, 40, 0, "Cover", nullptr, plain_input, nullptr);
    add_unit(4, 4);
    frame(130, 130, 1);
    EXPECT_EQ(count_unit_windows(), 0);
}

// The pixel offsets are added before dividing by 32, so the cell changes in the middle of the
// screen's first 32 pixels. One pixel less, 11 + 20 = 31 and 0 + 31 = 31, stays in the first cell
// of the view.
TEST_F(WindowTest, MouseCellCountsTheViewOffsets)
{
    bgx = 3;
    bgy = 5;
    bgxoff = 20;
    bgyoff = 31;
    frame(12, 1, 0);
    EXPECT_EQ(mouse_cell_x, 4);     // 3 + (12 + 20) / 32
    EXPECT_EQ(mouse_cell_y, 6);     // 5 + (1 + 31) / 32
    frame(11, 0, 0);
    EXPECT_EQ(mouse_cell_x, 3);
    EXPECT_EQ(mouse_cell_y, 5);
}

TEST_F(WindowTest, ThePointerIsDrawnAtTheMouse)
{
    frame(200, 150, 0);
    EXPECT_EQ(mouse_sprite, main_bitmap(OBJ_POINTER));
    // The mouse position is the picture's top left corner, so the pixel just left of it is
    // untouched.
    EXPECT_EQ(at(200, 150), P_RED);
    EXPECT_EQ(at(207, 157), P_RED);
    EXPECT_EQ(at(199, 150), P_BACK);
}

TEST_F(WindowTest, ThePointerIsTheResizePictureOnTheSheetCorner)
{
    open_editor_windows();
    GuiWindow *sheet = window_titled("Internal Tileset");
    int x = sheet->x + sheet->w - 2, y = sheet->y + sheet->h - 2;
    frame(x, y, 0);
    EXPECT_EQ(mouse_sprite, main_bitmap(OBJ_RESIZE_POINTER));
    // The resize picture is centred on the mouse, not hung from it: it covers 4 pixels to the left
    // and above, and ends before + 4 on the other side.
    EXPECT_EQ(at(x - 4, y - 4), P_BLUE);
    EXPECT_EQ(at(x + 4, y + 4), P_BACK);
    frame(300, 20, 0);
    EXPECT_EQ(mouse_sprite, main_bitmap(OBJ_POINTER));
}

TEST_F(WindowTest, JitterMovesWindowsByAtMostOnePixel)
{
    GuiWindow *a = open_window(100, 100, 60, 40, 0, "A", nullptr, nullptr, nullptr);
    GuiWindow *b = open_window(300, 100, 60, 40, WIN_NOTITLE, "B", nullptr, nullptr, nullptr);
    // C has scroll bars besides the missing title. Its client offset must come from testing the
    // WIN_NOTITLE bit alone; comparing all the flags would give it the 19 of a titled window.
    GuiWindow *c = open_window(300, 300, 60, 40, WIN_NOTITLE | WIN_SCROLL, "C", nullptr, nullptr, nullptr);
    window_jitter = true;
    int moved = 0;
    // The wandering must draw from another generator than the simulation's, so that a display
    // option cannot change the course of the game.
    uint32_t world_draws = sim_random_state;
    for (int i = 0; i < 40; i++) {
        int ax = a->x, ay = a->y, bx = b->x, by = b->y;
        frame(600, 10, 0);
        EXPECT_LE(abs(a->x - ax), 1);
        EXPECT_LE(abs(a->y - ay), 1);
        EXPECT_LE(abs(b->x - bx), 1);
        // Counts the frames in which A or B moved. A single frame may well leave both in place, so
        // only a low total is asked for over the 40 frames.
        moved += a->x != ax || a->y != ay || b->x != bx || b->y != by;
        EXPECT_EQ(a->cx, a->x + 6);
        EXPECT_EQ(a->cy, a->y + 19);
        EXPECT_EQ(b->cy, b->y + 6);
        EXPECT_EQ(c->cy, c->y + 6);     // a window without a title keeps its client area under the frame
    }
    EXPECT_GT(moved, 3);
    EXPECT_EQ(sim_random_state, world_draws) << "a window's wandering moved the world's generator";
    window_jitter = false;
    // With the option off the windows stay where they wandered to; they are not put back.
    int ax = a->x;
    for (int i = 0; i < 20; i++)
        frame(600, 10, 0);
    EXPECT_EQ(a->x, ax);
}

TEST_F(WindowTest, DiagnosticsListTheWindows)
{
    open_window(400, 300, 60, 40, 0, "A", nullptr, nullptr, nullptr);
    // Counts debug-coloured pixels in a strip right of x = 202. It tests that a line of text is
    // there without fixing its wording, and the open window lies outside the strip.
    auto debug_pixels = [&](int y1, int y2) {
        int n = 0;
        for (int y = y1; y < y2; y++)
            for (int x = 202; x < 400; x++)
                n += at(x, y) == P_DEBUG;
        return n;
    };
    frame(600, 10, 0);
    EXPECT_EQ(debug_pixels(44, 52), 0);
    diagnostics = true;
    frame(600, 10, 0);
    EXPECT_GT(debug_pixels(44, 52), 20);    // "Window 1 (...)" at y = 32 + 12
}

TEST_F(WindowTest, KillwindowsThenInitGuiOpensAFreshMiniMapWithAWarning)
{
    // Makes this call count as the program's first, which clears the flag and gives no reason for
    // a warning. The second call finds it cleared, warns, and still opens a new Mini-Map.
    gui_first_init = true;
    init_gui();
    EXPECT_FALSE(gui_first_init);
    ASSERT_EQ(window_count(), 1);
    EXPECT_TRUE(is_minimap_window(window_list));
    close_all_windows();
    EXPECT_EQ(window_list, nullptr);
    testing::internal::CaptureStdout();
    init_gui();
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    bool listed = false;
    // The warning may end up in the on-screen list or in the captured output, and either is
    // accepted.
    for (ScreenMessage *m = messages; m; m = m->next)
        listed |= strstr(m->text, "Warning: init_gui() called again!") != nullptr;
    EXPECT_TRUE(listed || out.find("Warning: init_gui() called again!") != std::string::npos);
    ASSERT_EQ(window_count(), 1);
    GuiWindow *m = window_list;
    EXPECT_TRUE(is_minimap_window(m));
    EXPECT_EQ(m->x, 640 - 112);
    EXPECT_EQ(m->y, 480 - 112);
    EXPECT_EQ(m->flags, WIN_NOTITLE);
    EXPECT_STREQ(m->title, "Mini-Map");
}

TEST_F(WindowTest, ClosingTheUnitsWindowsLeavesTheOthers)
{
    Unit *u = add_unit(5, 5), *v = add_unit(6, 6);
    open_window(0, 0, 10, 10, 0, "Other", nullptr, nullptr, nullptr);
    EXPECT_EQ(open_unit_windows(5, 5), 1);
    EXPECT_EQ(open_unit_windows(6, 6), 1);
    // Opening does not look for an existing window, so u now has two and the list holds four in
    // all. Closing must go on after the first match, which leaves v's window and "Other".
    EXPECT_EQ(open_unit_windows(5, 5), 1);
    close_unit_windows(u);
    EXPECT_EQ(count_unit_windows(), 1);
    EXPECT_EQ(window_count(), 2);
    close_unit_windows(v);
    EXPECT_EQ(window_count(), 1);
}

TEST_F(WindowTest, ClosingForgetsEveryKindsPointersToTheWindow)
{
    GuiWindow *o = open_window(100, 100, 60, 40, 0, "Gone", nullptr, nullptr, nullptr);
    GuiWindow *k = open_window(100, 100, 60, 40, 0, "Kept", nullptr, nullptr, nullptr);
    // The same window is entered under several kinds and roles, more than play would do at once,
    // to show that close_window searches all of them. The pointer to k must survive, as only
    // matching entries are cleared.
    kind_state[WINDOW_UNIT].dragged = o;
    kind_state[WINDOW_ORDER].armed = o;
    kind_state[WINDOW_TILESET].selecting = o;
    kind_state[WINDOW_TILESET].resizing = k;
    close_window(o);
    EXPECT_EQ(kind_state[WINDOW_UNIT].dragged, nullptr);
    EXPECT_EQ(kind_state[WINDOW_ORDER].armed, nullptr);
    EXPECT_EQ(kind_state[WINDOW_TILESET].selecting, nullptr);
    EXPECT_EQ(kind_state[WINDOW_TILESET].resizing, k);
    close_all_windows();
    EXPECT_EQ(kind_state[WINDOW_TILESET].resizing, nullptr);
}

TEST_F(WindowTest, EveryWindowTakesPartInTheDispatchEvenPast256)
{
    GuiWindow *low = open_window(10, 10, 100, 100, 0, "Low", nullptr, nullptr, nullptr);
    // Low gets its input function after opening, as the dispatch reads w->input anew each time.
    low->input = takes_mouse;
    for (int i = 0; i < 300; i++)
        open_window(10, 10, 100, 100, 0, "Other", nullptr, ignores_mouse, nullptr);
    // opened first, Low is now the last of 301 windows: raise the others above it
    while (window_list != low)
        raise_window(window_list);
    // Low is now at the head, so it is asked after the other 300 have declined. A dispatch that
    // collected the windows in an array of 256 would never reach it.
    frame(50, 50, 1);
    EXPECT_EQ(calls.order.size(), 301u);
    EXPECT_EQ(calls.order.back(), "Low");
    EXPECT_EQ(topmost_window(), low);
}
