// test_gui_editor.cpp -- the map editor windows: the tile sheet's selection,
// scrolling and resizing, the Tile and Palette windows, and picking from the map.
#include "test_gui_world.h"

// Drives the map editor with simulated mouse frames and checks the globals and pixels they leave
// behind. Each frame() call gives a mouse position and its buttons (1 left, 2 right, 3 both), so a
// click is a press frame followed by a release frame, and a drag has more press frames between.
// Selections on the sheet or the map fill the shared stamp, which the Tile window shows and a left
// press paints. One fixture opens the editor windows, another adds ten coloured tiles to them, and
// a third leaves the map uncovered. The teardowns switch the editing globals off, since these
// outlive a test.
class EditorTest : public GuiTest {
protected:
    GuiWindow *sheet = nullptr;

    void SetUp() override
    {
        GuiTest::SetUp();
        edit_mode = true;
        tick_count = 5;
        open_editor_windows();
        // The lookup has to follow the opening. The pointer serves until a test closes the sheet;
        // after that the window is looked for by title.
        sheet = window_titled("Internal Tileset");
    }
    void TearDown() override
    {
        edit_mode = false;
        stamp_selecting = false;
        GuiTest::TearDown();
    }

    // screen point inside client cell (c, r) of the sheet
    int cell_x(int c) { return sheet->cx + 32 * c + 5; }
    // Cells count from the visible corner, not from the sheet's first tile: with tileoffsets[1] =
    // 2, row 1 here is sheet row 3.
    int cell_y(int r) { return sheet->cy + 32 * r + 5; }
    // Two pixels inside the lower right corner, where a press starts a resize. Both values move
    // with the window, so they are read again for each new press.
    int corner_x() { return sheet->x + sheet->w - 2; }
    int corner_y() { return sheet->y + sheet->h - 2; }
};

TEST_F(EditorTest, EditModeOpensThreeWindows)
{
    ASSERT_EQ(window_count(), 3);
    // A new window goes to the head of the list, so the sheet, opened first, comes last.
    GuiWindow *p = window_list, *t = p->next, *s = t->next;
    EXPECT_STREQ(p->title, "Palette");
    EXPECT_STREQ(t->title, "Tile");
    EXPECT_STREQ(s->title, "Internal Tileset");
    EXPECT_EQ(s->x, 120);
    EXPECT_EQ(s->y, 120);
    EXPECT_EQ(s->cw, 128);
    EXPECT_EQ(s->ch, 128);
    EXPECT_EQ(s->flags, WIN_SCROLL);
    EXPECT_EQ(t->x, 40);
    EXPECT_EQ(t->w, text_length(font, "Tile") + 30) << "a one-cell stamp's window is as wide as its title needs";
    EXPECT_EQ(t->flags, 0);
    EXPECT_EQ(p->x, 80);
    EXPECT_EQ(p->ch, 64);
    // A second call reuses nothing: three more windows join the first three.
    open_editor_windows();
    EXPECT_EQ(window_count(), 6);
}

TEST_F(EditorTest, AnotherTileWindowGoesToARandomPlace)
{
    srand(9);
    // The first number drawn gives y and the second gives x, so the order of the two draws matters
    // to the expected place.
    int r1 = rand(), r2 = rand();
    srand(9);
    open_tile_window();
    GuiWindow *w = window_list;
    EXPECT_STREQ(w->title, "Tile");
    EXPECT_EQ(w->x, r2 % 640);
    EXPECT_EQ(w->y, r1 % 480);
    EXPECT_EQ(w->w, text_length(font, "Tile") + 30);
}

TEST_F(EditorTest, ASheetClickGivesATwoByTwoStamp)
{
    tileoffsets[0] = 1;
    tileoffsets[1] = 2;
    // One press frame and a release at once make a click, which takes two cells each way from the
    // one pressed.
    frame(cell_x(1), cell_y(1), 1);
    frame(cell_x(1), cell_y(1), 0);
    EXPECT_EQ(stamp_w, 2);
    EXPECT_EQ(stamp_h, 2);
    // With the sheet scrolled by (1, 2), client cell (1, 1) is column 2, row 3, and 3 * 8 + 2 =
    // 26. The stamp's second row lies one stride of 8 further on, at 34.
    EXPECT_EQ(pick_start, (1 + 2) * 8 + 1 + 1);
    EXPECT_EQ(pick_stride, 8);
    EXPECT_EQ(stamp_tiles[0][0], 26);
    EXPECT_EQ(stamp_tiles[0][1], 27);
    EXPECT_EQ(stamp_tiles[1][0], 34);
    EXPECT_EQ(stamp_tiles[1][1], 35);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(stamp_terrain[i][j], 1u);
}

TEST_F(EditorTest, HoldingAFrameMoreGivesOneCell)
{
    frame(cell_x(2), cell_y(0), 1);
    // A second frame with the button still down makes this a drag, and a drag that stays in its
    // cell selects 1 x 1 instead of the click's 2 x 2.
    frame(cell_x(2), cell_y(0), 1);
    frame(cell_x(2), cell_y(0), 0);
    EXPECT_EQ(stamp_w, 1);
    EXPECT_EQ(stamp_h, 1);
    EXPECT_EQ(stamp_tiles[0][0], 2);
}

TEST_F(EditorTest, SelectionsSpanFromTheirOrigin)
{
    // Both end cells count, so columns 0 to 2 are 3 wide. The first tile belongs to the upper left
    // corner, not to the cell pressed: in the second case that is row 1, column 0, which is tile
    // 8.
    struct Case { int c0, r0, c1, r1, w, h, first; } cases[] = {
        {0, 0, 2, 1, 3, 2, 0},      // down and right
        {2, 2, 0, 1, 3, 2, 8},      // up and left: the same extent
        {3, 0, 3, 3, 1, 4, 3},
    };
    for (const Case &c : cases) {
        frame(cell_x(c.c0), cell_y(c.r0), 1);
        frame(cell_x(c.c1), cell_y(c.r1), 1);
        frame(cell_x(c.c1), cell_y(c.r1), 0);
        EXPECT_EQ(stamp_w, c.w) << c.c0 << "," << c.r0;
        EXPECT_EQ(stamp_h, c.h) << c.c0 << "," << c.r0;
        EXPECT_EQ(stamp_tiles[0][0], c.first) << c.c0 << "," << c.r0;
    }
}

TEST_F(EditorTest, ASelectionTallerThanTheStampIsCutToIt)
{
    // The window is made 120 rows tall and the sheet 200, so that row 110 is both visible and on
    // the sheet; otherwise another limit would cut the drag first.
    sheet->ch = 32 * 120;
    window_geometry(sheet);
    set_tile_sheet_layout(8, 200, 8);
    frame(cell_x(0), cell_y(0), 1);
    frame(cell_x(0), sheet->cy + 32 * 110 + 5, 1);
    frame(cell_x(0), sheet->cy + 32 * 110 + 5, 0);
    EXPECT_EQ(stamp_h, STAMP_MAX);
    EXPECT_EQ(stamp_w, 1);
    // The cut takes rows off the bottom: row 99 still holds its own tile, 99 * 8 = 792.
    EXPECT_EQ(stamp_tiles[99][0], 99 * 8);
}

TEST_F(EditorTest, ASelectionDraggedOutOfTheSheetStaysOnIt)
{
    frame(cell_x(1), cell_y(1), 1);
    // This point would fall in negative columns and rows; they are held at 0.
    frame(sheet->x - 200, sheet->y - 200, 1);
    frame(sheet->x - 200, sheet->y - 200, 0);
    EXPECT_EQ(stamp_tiles[0][0], 0);        // never a cell left of or above the sheet
    frame(cell_x(1), cell_y(1), 1);
    // The far end is held at visible cell (3, 3), so from (1, 1) the stamp is 3 - 1 + 1 = 3 each
    // way.
    frame(sheet->x + 900, sheet->y + 900, 1);
    frame(sheet->x + 900, sheet->y + 900, 0);
    EXPECT_EQ(stamp_w, 3);                  // to the last visible column
    EXPECT_EQ(stamp_h, 3);
}

TEST_F(EditorTest, TheSheetClosesOnReleaseOverItsBox)
{
    int bx = sheet->x + sheet->w - 8, by = sheet->y + 10;
    frame(bx, by, 1);
    frame(bx, by, 0);
    EXPECT_EQ(window_titled("Internal Tileset"), nullptr);
    EXPECT_EQ(window_count(), 2);
}

TEST_F(EditorTest, TheSheetDragsByItsTitle)
{
    frame(sheet->x + 30, sheet->y + 10, 1);
    frame(sheet->x + 50, sheet->y + 5, 1);
    frame(sheet->x + 50, sheet->y + 5, 0);
    // The window moves by the mouse's own travel, +20 and -5, from 120, 120. The client area keeps
    // its distance of 6 and 19 from the window's corner.
    EXPECT_EQ(sheet->x, 140);
    EXPECT_EQ(sheet->y, 115);
    EXPECT_EQ(sheet->cx, 146);
    EXPECT_EQ(sheet->cy, 134);
}

TEST_F(EditorTest, NarrowingStopsAt64)
{
    int x0 = corner_x();
    frame(x0, corner_y(), 1);
    ASSERT_EQ(kind_state[WINDOW_TILESET].resizing, sheet);
    // Each step starts from seen.mouse_x, not from x0, because resizing also moves the pointer.
    frame(seen.mouse_x - 32, seen.mouse_y, 1);
    EXPECT_EQ(sheet->cw, 96);
    ASSERT_GE(pointer_moves.size(), 2u);
    // pointer_moves holds x and y in turn, so the last entry but one is the x of the latest move.
    EXPECT_EQ(pointer_moves[pointer_moves.size() - 2], x0 - 32);    // the anchor less a cell
    frame(seen.mouse_x - 32, seen.mouse_y, 1);
    EXPECT_EQ(sheet->cw, 64);
    // A third step would make 32. The width stays at 64 and the pointer is put back to the edge
    // that belongs to it.
    frame(seen.mouse_x - 32, seen.mouse_y, 1);
    EXPECT_EQ(sheet->cw, 64);
    EXPECT_EQ(pointer_moves[pointer_moves.size() - 2], sheet->cx + 64);
    frame(seen.mouse_x, seen.mouse_y, 0);
    EXPECT_EQ(kind_state[WINDOW_TILESET].resizing, nullptr);
}

TEST_F(EditorTest, WideningStopsAtTheSheetsStrideButHeightHasNoLimit)
{
    frame(corner_x(), corner_y(), 1);
    // Eight steps ask for 128 + 256 = 384 both ways. The width is cut to the stride, 8 columns of
    // 32, while the height takes it all.
    for (int i = 0; i < 8; i++)
        frame(seen.mouse_x + 32, seen.mouse_y + 32, 1);
    EXPECT_EQ(sheet->cw, 32 * 8);
    EXPECT_EQ(sheet->ch, 128 + 8 * 32);
    EXPECT_EQ(pointer_moves[pointer_moves.size() - 2], sheet->cx + 256);
    // the whole 8 x 8 sheet shows: no scroll bars
    EXPECT_EQ(sheet->flags, 0);
    // Without bars the frame adds just 12 to the width and 25 to the height.
    EXPECT_EQ(sheet->w, 256 + 12);
    EXPECT_EQ(sheet->h, 384 + 25);
}

TEST_F(EditorTest, SmallSteppingsDoNotResize)
{
    frame(corner_x(), corner_y(), 1);
    // Short moves add up instead of being lost: ten make 30 pixels and change nothing, the
    // eleventh makes 33 and buys one cell each way.
    for (int i = 0; i < 10; i++)
        frame(seen.mouse_x + 3, seen.mouse_y + 3, 1);     // 30 pixels in all: less than a cell
    EXPECT_EQ(sheet->cw, 128);
    frame(seen.mouse_x + 3, seen.mouse_y + 3, 1);
    EXPECT_EQ(sheet->cw, 160);
    EXPECT_EQ(sheet->ch, 160);
}

TEST_F(EditorTest, ScrollBarsFollowTheSize)
{
    // A bar takes 18 pixels across its own direction: the vertical one, shown when rows are
    // hidden, widens the window, and the horizontal one makes it taller.
    struct Case { int cols, rows, flags, extra_w, extra_h; } cases[] = {
        {8, 8, WIN_SCROLL, 18, 18}, {4, 8, WIN_VSCROLL, 18, 0}, {8, 4, WIN_HSCROLL, 0, 18}, {4, 4, 0, 0, 0},
    };
    for (const Case &c : cases) {
        set_tile_sheet_layout(c.cols, c.rows, 8);
        frame(corner_x(), corner_y(), 1);
        // The step out and back ends at the old size, but the new layout has then been through a
        // resize, which works out the flags. The stride of 8 leaves room for a fifth column even
        // where the layout has four.
        frame(seen.mouse_x + 32, seen.mouse_y + 32, 1);   // one step each way
        frame(seen.mouse_x - 32, seen.mouse_y - 32, 1);   // and back to 4 x 4 cells
        frame(seen.mouse_x, seen.mouse_y, 0);
        EXPECT_EQ(sheet->cw, 128);
        EXPECT_EQ(sheet->flags, c.flags) << c.cols << "x" << c.rows;
        EXPECT_EQ(sheet->w, 128 + 12 + c.extra_w);
        EXPECT_EQ(sheet->h, 128 + 25 + c.extra_h);
    }
}

TEST_F(EditorTest, ArrowsStepTenTimesASecond)
{
    int bar = sheet->y + sheet->h - 15;
    int right = sheet->cx + sheet->cw - 10, left = sheet->cx + 9;
    // A step needs more than 100 ms since the last one: 101 steps, 150 is 49 ms later and does
    // not, 202 does. Offsets stay between 0 and the cells not on show, 8 - 4 = 4.
    struct Step { int x, y; uint32_t now; int off_x, off_y; } steps[] = {
        {right, bar, 50, 0, 0},     // not yet 100 ms since the last step
        {right, bar, 101, 1, 0},
        {right, bar, 150, 1, 0},
        {right, bar, 202, 2, 0},
        {right, bar, 303, 3, 0},
        {right, bar, 404, 4, 0},
        {right, bar, 505, 4, 0},    // 8 columns, 4 on show
        {left, bar, 606, 3, 0},
        {sheet->cx + sheet->cw + 9, sheet->cy + sheet->ch - 10, 707, 3, 1},  // down
        {sheet->cx + sheet->cw + 9, sheet->cy + 9, 808, 3, 0},               // up
        {sheet->cx + sheet->cw + 9, sheet->cy + 9, 909, 3, 0},
    };
    for (const Step &s : steps) {
        // The clock is set before the frame that reads it, and the button stays down through the
        // whole table, so these are repeats of one long press.
        game_time = s.now;
        frame(s.x, s.y, 1);
        EXPECT_EQ(tileoffsets[0], s.off_x) << s.now;
        EXPECT_EQ(tileoffsets[1], s.off_y) << s.now;
    }
}

TEST_F(EditorTest, TracksJumpToTheMouse)
{
    int bar = sheet->y + sheet->h - 15;
    // The view is centred on the mouse: the place along the track, scaled to 8 columns, less half
    // of the 4 on show. The last case starts from 90 * 8 / 90 - 2 = 6 and is cut to 4.
    struct Case { int x, want; } cases[] = {
        {sheet->cx + 18 + 45, 2},       // 45 * 8 / 90 - 2
        {sheet->cx + 19, 0},            // 0 - 2, at least 0
        {sheet->cx + sheet->cw - 20, 4},    // at most 8 - 4
    };
    for (const Case &c : cases) {
        frame(c.x, bar, 1);
        EXPECT_EQ(tileoffsets[0], c.want) << c.x;
    }
    frame(sheet->cx + sheet->cw + 9, sheet->cy + 18 + 45, 1);
    EXPECT_EQ(tileoffsets[1], 2);
}

TEST_F(EditorTest, ThumbsShowTheOffsets)
{
    tileoffsets[0] = 2;
    // A frame with no button and the mouse clear of the windows is used just to redraw the page.
    frame(600, 10, 0);
    // a = 92 * 2 / 8 = 23, b = 92 * 4 / 8 = 46: the thumb from cx + 42 to cx + 85
    int bottom = sheet->y + sheet->h - 6;
    // The thumb ends in a black edge at 85 and has a white one along its top; the pixels next to
    // it on either side, 41 and 86, keep the bar's face colour.
    EXPECT_EQ(at(sheet->cx + 85, bottom), P_BLACK);
    EXPECT_EQ(at(sheet->cx + 86, bottom), P_FACE);
    EXPECT_EQ(at(sheet->cx + 41, bottom), P_FACE);
    EXPECT_EQ(at(sheet->cx + 43, sheet->y + sheet->h - 23), P_WHITE);
}

TEST_F(EditorTest, WithoutTilesEverySheetCellIsAPlaceholder)
{
    frame(600, 10, 0);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            int X = sheet->cx + 32 * c, Y = sheet->cy + 32 * r;
            // Opposite corners of the cell are white, so the placeholder fills its 32 x 32 pixels.
            EXPECT_EQ(at(X, Y), P_WHITE);
            EXPECT_EQ(at(X + 31, Y + 31), P_WHITE);
            // Black pixels are counted in the middle of the cell, so the test does not depend on
            // the exact shape of the letters.
            int black = 0;
            for (int y = Y + 12; y < Y + 20; y++)
                for (int x = X + 8; x < X + 24; x++)
                    black += at(x, y) == P_BLACK;
            EXPECT_GT(black, 5);        // "Oy"
        }
}

TEST_F(EditorTest, TheTileWindowFollowsTheStamp)
{
    GuiWindow *t = window_titled("Tile");
    // The stamp is changed behind the window's back; the next frame must fit the window to it: 3 *
    // 32 = 96 and 2 * 32 = 64, plus 12 and 25 for the frame.
    stamp_w = 3;
    stamp_h = 2;
    frame(600, 10, 0);
    EXPECT_EQ(t->cw, 96);
    EXPECT_EQ(t->ch, 64);
    EXPECT_EQ(t->w, 108);
    EXPECT_EQ(t->h, 89);
    EXPECT_EQ(at(t->cx + 64, t->cy + 32), P_WHITE);
}

TEST_F(EditorTest, ThePaletteWindowShowsEveryValue)
{
    GuiWindow *p = window_titled("Palette");
    close_window(sheet);        // it would cover the palette's lower right
    frame(600, 10, 0);
    // On this page a pixel is the palette index itself: row 3, column 7 must read 3 * 16 + 7 = 55.
    for (int r : {0, 3, 15})
        for (int c : {0, 7, 15})
            EXPECT_EQ(at(p->cx + 4 * c + 2, p->cy + 4 * r + 2), r * 16 + c);
}

TEST_F(EditorTest, APressOnTheTileWindowIsTakenAndChangesNothing)
{
    GuiWindow *t = window_titled("Tile");
    // The windows overlap, so the Tile window is raised to make sure that it is the one under the
    // press.
    raise_window(t);
    frame(t->cx + 10, t->cy + 10, 1);
    frame(t->cx + 10, t->cy + 10, 0);
    EXPECT_TRUE(window_is_open(t));
    EXPECT_EQ(t->x, 40);
    EXPECT_EQ(stamp_w, 1);
}

// the editor's mouse on the map

class MapPickTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Edit mode is set without opening the editor windows, so presses reach the map.
        edit_mode = true;
    }
    void TearDown() override
    {
        edit_mode = false;
        stamp_selecting = false;
        GuiTest::TearDown();
    }
};

TEST_F(MapPickTest, ARightPressPicksTheCellUnderTheMouse)
{
    // The point lies 10 pixels inside map cell (5, 4); a cell's index is x + y * map_width.
    frame(5 * 32 + 10, 4 * 32 + 10, 2);
    EXPECT_TRUE(stamp_selecting);
    EXPECT_EQ(stamp_w, 1);
    EXPECT_EQ(stamp_h, 1);
    EXPECT_EQ(stamp_tiles[0][0], map[5 + 4 * map_width]);
    EXPECT_EQ(stamp_terrain[0][0], terrain[5 + 4 * map_width]);
    frame(5 * 32 + 10, 4 * 32 + 10, 0);
    // Letting go ends the selecting but keeps the stamp.
    EXPECT_FALSE(stamp_selecting);
    EXPECT_EQ(stamp_w, 1);
}

TEST_F(MapPickTest, ARightDragCountsPixelsNotCells)
{
    // A side is the distance in pixels / 32 + 1. From x = 190 to 196 gives 6 / 32 + 1 = 1, though
    // the mouse is in the next cell; to 224 it gives 34 / 32 + 1 = 2, though three columns were
    // touched.
    struct Case { int to_x, to_y, w, h; } cases[] = {
        {6 * 32 + 4, 4 * 32 + 10, 1, 1},    // from pixel 30 to 4 pixels into the next cell
        {7 * 32 + 0, 4 * 32 + 10, 2, 1},
        {7 * 32 + 0, 5 * 32 + 20, 2, 2},
    };
    for (const Case &c : cases) {
        frame(5 * 32 + 30, 4 * 32 + 10, 2);
        frame(c.to_x, c.to_y, 2);
        frame(c.to_x, c.to_y, 0);
        EXPECT_EQ(stamp_w, c.w) << c.to_x;
        EXPECT_EQ(stamp_h, c.h) << c.to_x;
        for (int i = 0; i < c.h; i++)
            for (int j = 0; j < c.w; j++)
                EXPECT_EQ(stamp_tiles[i][j], map[5 + j + (4 + i) * map_width]);
    }
}

TEST_F(MapPickTest, ARightDragPastTheMapsEdgeStopsAtIt)
{
    // The view starts at map cell (30, 20), so the cell pressed on the screen, (8, 5), is added to
    // that.
    bgx = 30;
    bgy = 20;
    frame(8 * 32 + 5, 5 * 32 + 5, 2);       // cell (38, 25)
    frame(8 * 32 + 5 + 300, 5 * 32 + 5 + 300, 2);
    // A drag of 300 pixels would span 10 cells, but from (38, 25) just columns 38 and 39 and rows
    // 25 to 29 are left.
    EXPECT_EQ(stamp_w, 2);
    EXPECT_EQ(stamp_h, 5);
    EXPECT_EQ(stamp_tiles[4][1], map[39 + 29 * map_width]);
    frame(0, 0, 0);
}

TEST_F(MapPickTest, ADragUpAndLeftMovesTheStart)
{
    frame(5 * 32 + 10, 5 * 32 + 10, 2);
    frame(3 * 32 + 10, 4 * 32 + 10, 2);
    // The start moves to the upper left point reached and stays there when the mouse returns, so
    // the stamp then spans 106 to 170: 64 / 32 + 1 = 3 columns.
    EXPECT_EQ(sel_x, 3 * 32 + 10);
    EXPECT_EQ(sel_y, 4 * 32 + 10);
    frame(5 * 32 + 10, 5 * 32 + 10, 2);
    EXPECT_EQ(stamp_w, 3);
    EXPECT_EQ(stamp_h, 2);
    EXPECT_EQ(stamp_tiles[0][0], map[3 + 4 * map_width]);
    EXPECT_EQ(mouse_cell_x, 3);             // the start cell, where a left press paints
    EXPECT_EQ(mouse_cell_y, 4);
}

TEST_F(MapPickTest, WindowsDoNotTakeTheMouseDuringAMapSelection)
{
    GuiWindow *w = open_window(200, 200, 60, 40, 0, "Cover", nullptr, nullptr, nullptr);
    toggle_order_window();
    GuiWindow *o = topmost_window();
    frame(100, 100, 2);
    // A window that took the mouse here would start a drag; the selection under way keeps it.
    frame(o->x + 20, o->y + 10, 2);         // over the order window's title strip
    EXPECT_EQ(o->x, 640 / 2 - 94);
    EXPECT_TRUE(stamp_selecting);
    // The right button has to come up first: the selection ends here, and the left press after it
    // can reach the window.
    frame(o->x + 20, o->y + 10, 0);
    frame(o->x + 20, o->y + 10, 1);         // now the window takes it
    frame(o->x + 30, o->y + 10, 1);
    EXPECT_EQ(o->x, 640 / 2 - 94 + 10);
    (void)w;
}

TEST_F(MapPickTest, LeavingEditModeEndsAMapSelection)
{
    frame(100, 100, 2);
    ASSERT_TRUE(stamp_selecting);
    edit_mode = false;
    toggle_order_window();
    GuiWindow *o = topmost_window();
    // Edit mode went off in the middle of the drag. This frame without buttons lets the selection
    // end, and the title drag that follows shows that windows get the mouse again.
    frame(o->x + 20, o->y + 10, 0);
    frame(o->x + 20, o->y + 10, 1);
    frame(o->x + 30, o->y + 10, 1);
    EXPECT_FALSE(stamp_selecting);
    EXPECT_EQ(o->x, 640 / 2 - 94 + 10);
}

TEST_F(MapPickTest, TheStampOutlineSnapsToTheGridAndFlashes)
{
    // The left edge is (px + xoff) / 32 * 32 - xoff. For 50 and 10 that is 60 / 32 * 32 - 10 = 22;
    // for 5 and -20 the division of -15 rounds toward zero, which gives 0 + 20.
    struct Case { int px, xoff, sx; } cases[] = {{50, 0, 32}, {50, 10, 22}, {5, 10, -10}, {5, -20, 20}};
    stamp_w = 2;
    stamp_h = 1;
    for (const Case &c : cases) {
        clear_to_color(page, P_BACK);
        bgxoff = c.xoff;
        bgyoff = 0;
        tick_count = 7;
        draw_stamp_outline(c.px, 40);
        // The colour runs through 16 entries from 96 with the low four bits of tick_count: 7 gives
        // 103, and 20 gives 96 + 4 = 100.
        EXPECT_EQ(at(c.sx, 32), 7 + 96) << c.px << " " << c.xoff;
        // The outline includes its far edge, two cells or 64 pixels from the left one; the pixel
        // at 65 is already outside.
        EXPECT_EQ(at(c.sx + 64, 64), 7 + 96) << c.px << " " << c.xoff;
        EXPECT_EQ(at(c.sx + 65, 64), P_BACK) << c.px << " " << c.xoff;
    }
    tick_count = 20;
    bgxoff = 0;
    draw_stamp_outline(50, 40);
    EXPECT_EQ(at(32, 32), (20 & 15) + 96);
}

TEST_F(MapPickTest, TheWindowPassDrawsTheOutlineAtTheMouseOrTheSelectionStart)
{
    tick_count = 1;
    frame(100, 100, 0);
    EXPECT_EQ(at(96, 96), 97);
    frame(100, 100, 2);
    // The page is wiped so that the outline of an earlier frame cannot pass for a new one.
    clear_to_color(page, P_BACK);
    frame(300, 300, 2);
    EXPECT_EQ(at(96, 96), 97);              // at the selection's start
    EXPECT_EQ(at(288, 288), P_BACK);
}

// painting, and the sheet with tiles loaded

class TileSheetTest : public EditorTest {
protected:
    DATAFILE tiles[11];
    DATAFILE *saved_tiles = nullptr;
    int saved_count = 0;

    // The tiles go in after the windows are open, and the globals they replace are kept for the
    // teardown. Tile i is filled with colour 20 + i, so a pixel tells which tile was drawn: 23 is
    // tile 3.
    void SetUp() override
    {
        EditorTest::SetUp();
        memset(tiles, 0, sizeof tiles);
        for (int i = 0; i < 10; i++) {
            BITMAP *b = create_bitmap(32, 32);
            clear_to_color(b, 20 + i);
            tiles[i].type = DAT_BITMAP;
            tiles[i].dat = b;
        }
        // As in a loaded datafile, an entry of type DAT_END closes the array.
        tiles[10].type = DAT_END;
        saved_tiles = tile_datafile;
        saved_count = tile_count;
        tile_datafile = tiles;
        tile_count = 10;
    }
    void TearDown() override
    {
        // The globals get their old values back before the bitmaps go, so tile_datafile does not
        // point at destroyed tiles.
        tile_datafile = saved_tiles;
        tile_count = saved_count;
        for (int i = 0; i < 10; i++)
            destroy_bitmap(static_cast<BITMAP *>(tiles[i].dat));
        EditorTest::TearDown();
    }
};

TEST_F(TileSheetTest, SheetCellsShowTilesPlaceholdersOrNothing)
{
    set_tile_sheet_layout(8, 1, 8);     // a sheet of 8 tiles: cells past them stay empty
    frame(630, 10, 0);
    for (int c = 0; c < 4; c++)
        EXPECT_EQ(at(sheet->cx + 32 * c + 16, sheet->cy + 16), 20 + c) << c;
    // Tile 8 is loaded, yet it lies past the sheet's 8 and is left blank. Cell (1, 2) is tile 2 *
    // 8 + 1 = 17, past the 10 loaded, and gets a placeholder.
    EXPECT_EQ(at(sheet->cx + 16, sheet->cy + 32 + 16), P_BACK);      // tile 8: past the sheet
    EXPECT_EQ(at(sheet->cx + 32 + 16, sheet->cy + 64 + 2), P_WHITE); // tile 17: past the tile set
    tileoffsets[0] = 3;
    clear_to_color(page, P_BACK);
    frame(630, 10, 0);
    EXPECT_EQ(at(sheet->cx + 16, sheet->cy + 16), 23);
    EXPECT_EQ(at(sheet->cx + 96 + 16, sheet->cy + 16), 26);
}

TEST_F(TileSheetTest, TheTileWindowShowsTheLastSheetSelection)
{
    tileoffsets[0] = 2;
    frame(cell_x(1), cell_y(0), 1);
    // The repeated press makes this a drag, so the stamp starts as one cell and grows to two.
    // Scrolled by 2, client column 1 is tile 3.
    frame(cell_x(1), cell_y(0), 1);
    frame(cell_x(2), cell_y(0), 1);
    frame(cell_x(2), cell_y(0), 0);
    EXPECT_EQ(stamp_w, 2);
    EXPECT_EQ(pick_start, 3);
    GuiWindow *t = window_titled("Tile");
    // The sheet would cover the Tile window's pixels that are read below.
    close_window(sheet);
    raise_window(t);
    frame(630, 10, 0);
    EXPECT_EQ(t->cw, 64);
    EXPECT_EQ(at(t->cx + 16, t->cy + 16), 23);
    EXPECT_EQ(at(t->cx + 48, t->cy + 16), 24);
}

TEST_F(TileSheetTest, TheTileWindowShowsAStampPickedFromTheMap)
{
    frame(cell_x(3), cell_y(0), 1);
    frame(cell_x(3), cell_y(0), 1);
    frame(cell_x(3), cell_y(0), 0);         // the sheet's tile 3
    ASSERT_EQ(stamp_tiles[0][0], 3);
    edit_mode = true;
    frame(40, 10, 2);                       // a right press on map cell (1, 0): tile 1
    frame(40, 10, 0);
    ASSERT_EQ(stamp_tiles[0][0], 1);
    GuiWindow *t = window_titled("Tile");
    close_window(sheet);
    raise_window(t);
    frame(630, 10, 0);
    EXPECT_EQ(at(t->cx + 16, t->cy + 16), 21) << "the map's tile, not the sheet's";
    // The title keeps the window wider than its one 32-pixel cell, so x = 40 lies beside the tile.
    EXPECT_EQ(at(t->cx + 40, t->cy + 16), P_WHITE) << "beside the stamp: white";
}

TEST_F(TileSheetTest, ALeftPressPaintsTheSheetStampEveryFrameAsLand)
{
    frame(cell_x(0), cell_y(0), 1);
    frame(cell_x(0), cell_y(0), 0);     // 2 x 2 from tile 0
    // With water everywhere, any land found later was put there by painting.
    for (int i = 0; i < map_width * map_height; i++)
        terrain[i] = TERRAIN_WATER;
    // The point is in map cell (15, 10), clear of the editor windows.
    int x = 500, y = 350, mx = x / 32, my = y / 32;
    frame(x, y, 1);
    EXPECT_EQ(map[mx + my * map_width], 0);
    EXPECT_EQ(map[mx + 1 + my * map_width], 1);
    EXPECT_EQ(map[mx + (my + 1) * map_width], 8);
    EXPECT_EQ(map[mx + 1 + (my + 1) * map_width], 9);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            EXPECT_EQ(terrain[mx + j + (my + i) * map_width], TERRAIN_LAND);
    // A foreign tile is put under the held stamp; the next frame must paint over it although the
    // mouse has not moved.
    map[mx + my * map_width] = 77;
    frame(x, y, 1);                     // still held: painted again
    EXPECT_EQ(map[mx + my * map_width], 0);
    frame(x + 64, y, 1);
    EXPECT_EQ(map[mx + 2 + my * map_width], 0);
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(MapPickTest, ALeftPressDuringARightDragPaintsAtTheStart)
{
    frame(5 * 32 + 10, 5 * 32 + 10, 2);
    // A marker at the mouse's cell shows that nothing is painted there.
    map[20 + 10 * map_width] = 4321;
    frame(20 * 32 + 10, 10 * 32 + 10, 3);   // both buttons: the stamp is painted where it came from
    // Each map cell holds its own index, so a stamp put back where it was picked leaves the same
    // values.
    EXPECT_EQ(map[5 + 5 * map_width], 5 + 5 * map_width);
    EXPECT_EQ(map[20 + 10 * map_width], 4321);
    // From 170 to 650 is 480 / 32 + 1 = 16 columns, and from 170 to 330 is 160 / 32 + 1 = 6 rows.
    EXPECT_EQ(stamp_w, 16);
    EXPECT_EQ(stamp_h, 6);
}
