// test_frame_dedicated.cpp -- a server nobody sits at: its clock, its parked
// craft, its standard-input console and how its loop ends.
#include "test_net_fake.h"
#include "frame/console_in.h"
#include "frame/dedicated.h"
#include "frame/signals.h"
#include <string>
#include <unistd.h>

using Bytes = std::vector<uint8_t>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class Dedicated : public NetTest {
protected:
    int pipe_fd[2] = {-1, -1};

    void SetUp() override
    {
        NetTest::SetUp();
        settings.dedicated = true;
        ASSERT_EQ(pipe(pipe_fd), 0);
        console_fd = pipe_fd[0];
        park_server_craft();
        seat(0, 1, "Alpha", "127.0.0.1:5001");
        seat(1, 2, "Beta", "127.0.0.1:5002");
    }

    void TearDown() override
    {
        close(pipe_fd[0]);
        close(pipe_fd[1]);
        console_fd = 0;
        invulnerable = false;
        stop_signal = 0;
        game_state = STATE_PLAY;
        NetTest::TearDown();
    }

    // What the console prints for the bytes written to its input.
    std::string typed(const std::string &bytes)
    {
        EXPECT_EQ(write(pipe_fd[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        CaptureStdout();
        read_console_input();
        return GetCapturedStdout();
    }
};

static bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

TEST_F(Dedicated, TheClockRunsFlatOutOnlyWhileNoClientIsIn)
{
    struct Case { bool fast; bool client; uint64_t last, now; uint32_t step; const char *what; };
    const Case cases[] = {
        {false, true,  1000, 1016,  16,  "real time"},
        {false, false, 1000, 1016,  16,  "real time with nobody in"},
        {true,  false, 1000, 1001,  FAST_STEP_MS, "flat out with nobody in"},
        {true,  true,  1000, 1003,  3,   "a client brings real time back"},
        {false, true,  1000, 90000, REAL_STEP_CAP_MS, "a machine that slept does not fast-forward"},
        {false, true,  5000, 4000,  0,   "a clock that went back adds nothing"},
    };
    for (const Case &c : cases) {
        settings.fast = c.fast;
        peer_table[0].active = c.client ? 1 : 0;
        peer_table[1].active = 0;
        dedicated_last = c.last;
        EXPECT_EQ(dedicated_clock_step(c.now), c.step) << c.what;
        EXPECT_EQ(dedicated_last, c.now) << c.what;
    }
}

TEST_F(Dedicated, TheServersCraftStaysDeadAtItsCellAndIgnoresHurts)
{
    Bytes hurt = {HURT, 0, 0, 0, 5, 0};   // the server's own ID, 0, as the victim
    for (int i = 0; i < 10; i++)
        dispatch_exact(hurt, 0);
    for (int pass = 0; pass < 400; pass++) {
        advance_clocks(50);
        dedicated_tick();
    }
    EXPECT_EQ(player.health, 0);
    EXPECT_EQ(player.dead, 1);
    EXPECT_EQ(player.tile_x, 0);
    EXPECT_EQ(player.tile_y, 0);
    EXPECT_EQ(player.speed, 0);
    EXPECT_EQ(player.deaths, 0) << "a parked craft never dies again";
}

TEST_F(Dedicated, ALineRunsOnceWhenItsEndArrivesAndAnOverlongOneNever)
{
    EXPECT_EQ(typed("play"), "");
    std::string out = typed("ers\n");
    EXPECT_TRUE(has(out, "#1 Alpha at 127.0.0.1:5001, in the game")) << out;
    EXPECT_TRUE(has(out, "2 players connected.")) << out;
    out = typed("say " + std::string(CONSOLE_LINE_MAX, 'x') + "\nplayers\n");
    EXPECT_TRUE(has(out, "That line is too long")) << out;
    EXPECT_TRUE(has(out, "2 players connected.")) << "the next line still runs";
    EXPECT_TRUE(sent_to().empty()) << "nothing of the long line was said";
    EXPECT_TRUE(has(typed("/frobnicate\n"), "Unknown command frobnicate")) ;
}

TEST_F(Dedicated, KickEndsThatClientsGameAndTellsTheOthers)
{
    std::string out = typed("kick #2\n");
    EXPECT_TRUE(has(out, "Kicked Beta (#2).")) << out;
    auto to_beta = sent_to("127.0.0.1:5002");
    ASSERT_EQ(to_beta.size(), 2u);
    EXPECT_EQ(to_beta[0][0], TEXT);
    EXPECT_EQ(to_beta[1], (Bytes{KILLCL, 2}));
    auto to_alpha = sent_to("127.0.0.1:5001");
    ASSERT_EQ(to_alpha.size(), 1u);
    EXPECT_EQ(to_alpha[0], (Bytes{KILLCL, 2}));
    EXPECT_EQ(peer_table[1].active, 0);
    fake_outbox().clear();
    out = typed("kick alpha\nkick nobody\nkick\n");
    EXPECT_EQ(peer_table[0].active, 0) << "names match without regard to case";
    EXPECT_TRUE(has(out, "No player named nobody is connected.")) << out;
    EXPECT_TRUE(has(out, "kick needs the name of a player")) << out;
}

TEST_F(Dedicated, SayReachesEveryClientAndAMissingMapKeepsTheGame)
{
    typed("say hello 100%\n");
    auto all = sent_to();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text_in(all[0]), "<Hostess> hello 100%");
    fake_outbox().clear();
    std::string out = typed("map no-such-map\n");
    EXPECT_EQ(peer_table[0].active, 1);
    EXPECT_EQ(peer_table[1].active, 1);
    EXPECT_TRUE(sent_to().empty()) << out;
    EXPECT_TRUE(has(typed("say /quit\n"), "say needs a line of text"));
    EXPECT_EQ(game_state, STATE_PLAY);
}

TEST_F(Dedicated, AStopSignalOrTheDurationEndsTheLoopWithTheLeavingPacket)
{
    settings.duration = 0;
    dedicated_started = dedicated_last = 1000;
    CaptureStdout();
    EXPECT_TRUE(dedicated_pass(1010));
    stop_signal = SIGTERM;
    EXPECT_FALSE(dedicated_pass(1020));
    std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "Stopped by signal 15.")) << out;
    EXPECT_EQ(game_state, STATE_QUIT);
    EXPECT_FALSE(sent_to("127.0.0.1:5001").empty()) << "the clients hear the server leave";

    stop_signal = 0;
    game_state = STATE_PLAY;
    settings.duration = 3;
    CaptureStdout();
    EXPECT_TRUE(dedicated_pass(3999));
    EXPECT_FALSE(dedicated_pass(4000));
    out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "The 3 seconds of -duration are up.")) << out;
}
