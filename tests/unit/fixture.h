// fixture.h -- what every unit test starts from: Allegro without a screen,
// the headless platform seam, default settings and frozen clocks.
#pragma once
#include <gtest/gtest.h>
#include <allegro.h>

void headless_allegro();    // installs Allegro once (SYSTEM_NONE), 8-bit colour, headless seam at 640 x 480

// A test case that starts from a quiet game: defaults, clocks at 0, rand seeded with 1.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
};
