// fixture.h -- what every unit test starts from: Allegro without a screen,
// the headless platform seam, a fresh world, default settings and frozen clocks.
#pragma once
#include <gtest/gtest.h>
#include <allegro.h>
#include <cstdint>
#include <string>

void headless_allegro();    // installs Allegro once (SYSTEM_NONE), 8-bit colour, headless seam at 640 x 480
void fresh_world();         // every piece of game state as the game starts: no map, units, bases, shots,
                            // peers, windows or messages; what the game made is released (a test takes
                            // back grids, units or datafiles of its own in its TearDown)

int times_said(const std::string &out, const char *text);  // how often text appears in what was printed

struct CraftInput;
// One world pass of ms as the game plays it, with the local pilot holding
// `pilot` (a parked craft: a dedicated server's) and the ticks a timer
// would have counted; what the pass emitted is then cleared, as the loop does.
void play_pass(uint32_t ms, const CraftInput &pilot, bool parked = false);

// A test case that starts from a quiet game: a fresh world, defaults, clocks at 0, rand seeded with 1.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// A quiet game whose map to load is the built "islands.map" on 100 x 100
// grids; skipped when the data build did not make it (check IsSkipped()).
class IslandsTest : public GameTest {
protected:
    void SetUp() override;
};
