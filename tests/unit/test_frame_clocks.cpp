// test_frame_clocks.cpp -- the timer callbacks, the pass that takes their time, and clock_hold.
#include "test_frame_fixture.h"
#include "frame/clocks.h"
#include "frame/mainloop.h"

static std::atomic<uint32_t> *const all_ms[8] = {&game_time, &base_clock, &projectile_clock, &craft_clock,
                                                 &speed_clock, &turn_clock, &repair_clock, &send_clock};

// A timer only counts: the clocks stand still until a pass takes the time,
// and then every one of the eight moves by all of it at once.
TEST_F(FrameTest, MillisecondTicksWaitForThePassThenAdvanceAllEightClocks)
{
    for (int i = 0; i < 8; i++)
        all_ms[i]->store(i * 100);
    on_millisecond();
    on_millisecond();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(all_ms[i]->load(), (uint32_t)(i * 100)) << "moved within the pass: " << i;
    EXPECT_EQ(pace_clock.load(), 2u) << "the frame pacing follows the timer itself";
    begin_pass();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(all_ms[i]->load(), (uint32_t)(i * 100 + 2)) << i;
    EXPECT_EQ(tick_count.load(), 0u);
    begin_pass();
    EXPECT_EQ(game_time.load(), 2u) << "a pass takes the time once";
}

// A pass takes at most the longest step, whatever piled up while the game
// stood still (a stopped process, a recording that says 2^31 - 1 ms): the
// rest is dropped, and the next pass starts afresh. Case by case: what was
// pending, what the pass moved.
TEST_F(FrameTest, APassTakesAtMostTheLongestStep)
{
    struct Case {
        uint32_t ms, ticks, moved_ms, moved_ticks;
    } cases[] = {
        {0, 0, 0, 0},
        {PASS_MS_MAX, PASS_TICKS_MAX, PASS_MS_MAX, PASS_TICKS_MAX},
        {PASS_MS_MAX + 1, PASS_TICKS_MAX + 1, PASS_MS_MAX, PASS_TICKS_MAX},
        {0x7fffffffu, 65535, PASS_MS_MAX, PASS_TICKS_MAX},
        {0xffffffffu, 0xffffffffu, PASS_MS_MAX, PASS_TICKS_MAX},
    };
    for (const Case &c : cases) {
        reset_clocks();
        pending_ms = c.ms;
        pending_ticks = c.ticks;
        begin_pass();
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(all_ms[i]->load(), c.moved_ms) << c.ms << " ms pending, clock " << i;
        EXPECT_EQ(tick_count.load(), c.moved_ticks) << c.ticks << " ticks pending";
        EXPECT_EQ(pending_ms.load(), 0u) << "the rest is dropped";
        EXPECT_EQ(pending_ticks.load(), 0u);
    }
    EXPECT_GE(PASS_TICKS_MAX * 10000, PASS_MS_MAX * 182) << "the ticks a timer counts in the longest pass fit";
}

TEST_F(FrameTest, SlowTickAndSecondLatch)
{
    on_slow_tick();
    EXPECT_EQ(tick_count.load(), 0u);
    begin_pass();
    EXPECT_EQ(tick_count.load(), 1u);
    fps_frames = 57;
    on_second();
    EXPECT_EQ(fps.load(), 57u);
    EXPECT_EQ(fps_frames.load(), 0u);
}

TEST_F(FrameTest, PauseDoesNotCountTowardsGameTime)
{
    game_time = 4321;
    craft_clock = 19;
    clock_hold();
    for (int i = 0; i < 10000; i++)   // ten seconds of pause
        on_millisecond();
    tick_count = 99;
    clock_hold();
    begin_pass();
    EXPECT_EQ(game_time.load(), 4321u);
    EXPECT_EQ(craft_clock.load(), 19u);
    EXPECT_EQ(tick_count.load(), 99u) << "tick_count is not a millisecond clock";
    on_millisecond();
    begin_pass();
    EXPECT_EQ(game_time.load(), 4322u) << "and it runs on from there";
}

TEST_F(FrameTest, HoldCallsAlternate)
{
    game_time = 10;
    clock_hold();   // aside: 10
    game_time = 20;
    clock_hold();   // back: 10
    EXPECT_EQ(game_time.load(), 10u);
    game_time = 30;
    clock_hold();   // aside: 30
    game_time = 40;
    clock_hold();   // back: 30
    EXPECT_EQ(game_time.load(), 30u);
}
