// test_frame_pacing.cpp -- frames paced to -fps against the millisecond clock,
// with the socket emptied while a frame waits.
#include "test_net_fake.h"
#include "frame/mainloop.h"
#include "frame/platform.h"

class Pacing : public GameTest {
protected:
    // Runs `frames` waits, each after a pass that took `pass_ms`; the ms that went by.
    uint32_t run(int frames, uint32_t pass_ms)
    {
        wait_for_frame();   // the first wait starts the run
        uint32_t start = pace_clock.load();
        for (int i = 0; i < frames; i++) {
            pace_clock.fetch_add(pass_ms);
            wait_for_frame();
        }
        return pace_clock.load() - start;
    }
};

TEST_F(Pacing, ASecondOfFramesTakesASecondWhateverThePassCosts)
{
    const struct { int fps; uint32_t pass_ms; } rows[] = {
        {120, 0}, {120, 3}, {120, 8}, {60, 0}, {60, 12}, {30, 1}, {1000, 0}, {7, 2},
    };
    for (const auto &r : rows) {
        settings.fps = r.fps;
        uint32_t took = run(r.fps, r.pass_ms);
        EXPECT_GE(took, 999u) << r.fps << " fps, " << r.pass_ms << " ms a pass";
        EXPECT_LE(took, 1001u) << r.fps << " fps, " << r.pass_ms << " ms a pass";
    }
}

TEST_F(Pacing, UnpacedNeverRests)
{
    settings.fps = 0;
    EXPECT_EQ(run(500, 0), 0u);
    EXPECT_EQ(test_seam.rested_ms, 0u);
}

TEST_F(Pacing, ASlowPassIsNotMadeUpByABurstOfUnpacedFrames)
{
    settings.fps = 100;
    run(10, 0);
    pace_clock.fetch_add(500);      // one pass took half a second
    wait_for_frame();
    unsigned before = test_seam.rested_ms;
    uint32_t took = run(10, 0);
    EXPECT_GE(took, 99u) << "ten frames after the slow one are paced again";
    EXPECT_GE(test_seam.rested_ms - before, 99u);
}

TEST_F(Pacing, APassSlowerThanTheFrameWaitsNoMore)
{
    settings.fps = 120;
    uint32_t took = run(120, 20);
    EXPECT_EQ(took, 120u * 20u) << "frames drawn as fast as they can be";
}

class PacingNet : public NetTest {};

TEST_F(PacingNet, DatagramsAreTakenInWhileTheFrameWaits)
{
    settings.fps = 10;
    seat(0, 1, "Ann", "a:1");
    wait_for_frame();
    for (int i = 0; i < 3; i++)
        arrive("a:1", std::vector<uint8_t>{PING}, 40 + i);
    wait_for_frame();
    EXPECT_TRUE(fake_inbox().empty());
    EXPECT_EQ(peer_table[0].recv_count, 3);
    EXPECT_EQ(sent_to("a:1").size(), 3u) << "each ping answered during the wait";
}
