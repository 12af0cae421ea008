// test_audit2_windows.cpp -- window titles stay inside their title bar.
#include "test_gui_world.h"

namespace {

// Pixel checks on a drawn window: the page has a 32-pixel border, so window point (0, 0) lies at
// page (x + 32, y + 32).
class TitleTest : public GuiTest {};

// page pixel of window point (dx, dy)
int pix(const GuiWindow *w, int dx, int dy) { return getpixel(draw_page, w->x + dx + 32, w->y + dy + 32); }

// columns of the title bar left of the close box holding the title's colour
std::vector<int> title_columns(const GuiWindow *w, int colour)
{
    std::vector<int> cols;
    // Columns come out in ascending order, so front() and back() are the title's left and right
    // ends.
    for (int dx = 4; dx < w->w - 13; dx++)
        for (int dy = 5; dy <= 15; dy++)
            if (pix(w, dx, dy) == colour) {
                cols.push_back(dx);
                // One hit is enough; going on would list the column once per lit row.
                break;
            }
    return cols;
}

}  // namespace

TEST_F(TitleTest, TitlesThatFitAreCentredAsBefore)
{
    GuiWindow *w = open_window(100, 50, 120, 40, 0, "Truck Ready", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    BITMAP *ref = create_bitmap(page->w, page->h);
    clear_to_color(ref, P_BACK);
    // Background -1 leaves the gaps between glyphs unpainted, so P_WHITE marks only the letters.
    textout_centre_ex(ref, font, "Truck Ready", 100 + 2 + (w->w - 12) / 2 + 32, 50 + 6 + 32, P_WHITE, -1);
    int same = 0, lit = 0;
    for (int y = 50 + 6 + 32; y < 50 + 6 + 8 + 32; y++)
        for (int x = 100 + 6 + 32; x < 100 + w->w - 14 + 32; x++)
            if (getpixel(ref, x, y) == P_WHITE) {
                lit++;
                same += getpixel(page, x, y) == P_WHITE;
            }
    destroy_bitmap(ref);
    // Without this, a reference with no white pixels would pass with 0 equal to 0.
    EXPECT_GT(lit, 20);
    EXPECT_EQ(same, lit);
}

TEST_F(TitleTest, LongTitlesWidenTheirWindowsToFitTheBar)
{
    const char *title = "Gunship Order: 100%";
    int width = text_length(font, title);
    for (int cw : {40, 100, 140}) {
        // Wipes the previous round's window, whose pixels would fail the P_BACK checks below.
        clear_to_color(page, P_BACK);
        GuiWindow *w = open_window(200, 80, cw, 40, 0, "Tile", nullptr, nullptr, nullptr);
        set_window_title(w, title);         // a title that grows, as the order window's does
        EXPECT_GE(w->cw, cw) << cw;
        draw_window_frame(w);
        std::vector<int> cols = title_columns(w, P_WHITE);
        // front() and back() are undefined on an empty vector, so stop here.
        ASSERT_FALSE(cols.empty()) << cw;
        EXPECT_GE(cols.front(), 5) << cw << ": inside the bar";
        EXPECT_LE(cols.back(), w->w - 14) << cw << ": clear of the close box";
        // Last minus first is one less than the columns spanned, so width - 3 allows two blank
        // columns at the glyph edges.
        EXPECT_GE(cols.back() - cols.front(), width - 3) << cw << ": the whole title";
        for (int dx : {-1, -8, -40, w->w + 1, w->w + 20})
            for (int dy = 5; dy <= 15; dy++)
                EXPECT_EQ(pix(w, dx, dy), P_BACK) << cw << " at " << dx << "," << dy;
        close_window(w);
    }
}

TEST_F(TitleTest, TheClipOfThePageIsLeftAsItWas)
{
    // Smaller than the page, so a reset to the full page would show.
    set_clip_rect(page, 10, 20, 300, 400);
    GuiWindow *w = open_window(100, 50, 40, 40, 0, "A very long title for a small window", nullptr, nullptr, nullptr);
    draw_window_frame(w);
    int l, t, r, b;
    get_clip_rect(page, &l, &t, &r, &b);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(b, 400);
    EXPECT_TRUE(get_clip_state(page));
    // Second case: clipping that was off must not come back on.
    set_clip_state(page, FALSE);
    draw_window_frame(w);
    EXPECT_FALSE(get_clip_state(page));
    set_clip_rect(page, 0, 0, page->w - 1, page->h - 1);
}
