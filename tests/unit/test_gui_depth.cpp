// test_gui_depth.cpp -- the Mini-Map's palette colours at every colour depth.
#include "fixture.h"
#include "frame/game.h"
#include "gui/editor.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "world/grid.h"
#include <cstring>

// Checks that a palette entry becomes the right pixel value for the bitmap it is drawn on, first
// by asking palette_pixel, then by drawing the Palette window on pages of five depths and reading
// pixels back. At 8 bits the value is the index; above that it is the entry's colour packed for
// the depth.
TEST_F(GameTest, PaletteEntriesArePixelsOfTheBitmapsDepth)
{
    RGB sea = {10, 20, 40, 0};
    set_color(MINIMAP_WATER, &sea);
    BITMAP *eight = create_bitmap_ex(8, 4, 4), *high = create_bitmap_ex(16, 4, 4);
    EXPECT_EQ(palette_pixel(eight, MINIMAP_WATER), MINIMAP_WATER);     // the index itself
    EXPECT_EQ(palette_pixel(high, MINIMAP_WATER), makecol16(41, 82, 162));  // that entry's colour
    destroy_bitmap(eight);
    destroy_bitmap(high);
}

// The editor's Palette window: 16 entries a row, 4 x 4 pixels each.
TEST_F(GameTest, ThePaletteWindowShowsThePalettesColoursAtEveryDepth)
{
    PALETTE pal;
    // Components must stay in 0..63. Four neighbours share i / 4, and i * 7 % 64 sets them apart
    // by their blue.
    for (int i = 0; i < 256; i++)
        pal[i] = RGB{static_cast<unsigned char>(i / 4), static_cast<unsigned char>(63 - i / 4),
                     static_cast<unsigned char>(i * 7 % 64), 0};
    select_palette(pal);
    BITMAP *saved = draw_page;
    for (int depth : {8, 15, 16, 24, 32}) {
        BITMAP *page = create_bitmap_ex(depth, 640, 480);
        draw_page = page;
        close_all_windows();
        open_editor_windows();
        GuiWindow *p = nullptr;
        for (GuiWindow *w = window_list; w; w = w->next)
            if (strcmp(w->title, "Palette") == 0)
                p = w;
        ASSERT_NE(p, nullptr);
        p->draw(p);
        for (int i : {0, 1, 17, 100, 255}) {
            // Entry 17 is column 1, row 1, read one pixel inside its block: cx + 5, cy + 5, moved
            // by the page's margin.
            int x = p->cx + 4 * (i % 16) + 1 + PAGE_MARGIN, y = p->cy + 4 * (i / 16) + 1 + PAGE_MARGIN;
            // Six bits widen to eight as v * 4 + v / 16, so 63 gives 255.
            int want = depth == 8 ? i : makecol_depth(depth, pal[i].r * 4 + pal[i].r / 16, pal[i].g * 4 + pal[i].g / 16,
                                                      pal[i].b * 4 + pal[i].b / 16);
            EXPECT_EQ(getpixel(page, x, y), want) << depth << " bits, entry " << i;
        }
        close_all_windows();
        destroy_bitmap(page);
    }
    draw_page = saved;
}
