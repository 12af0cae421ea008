// test_gui_depth.cpp -- the Mini-Map's palette colours at every colour depth.
#include "fixture.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "world/grid.h"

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
