// test_frame_dedicated.cpp -- a server nobody sits at: its clock, its parked
// craft, its standard-input console and how its loop ends.
#include "test_net_fake.h"
#include "frame/console_in.h"
#include "frame/dedicated.h"
#include "frame/mainloop.h"
#include "frame/signals.h"
#include "net/bans.h"
#include "sim/pilot.h"
#include "sim/bots.h"
#include "sim/match.h"
#include "sim/start.h"
#include <algorithm>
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
        local_pilot.invulnerable = false;
        stop_signal = 0;
        game_state = STATE_PLAY;
        NetTest::TearDown();
    }

    // What the console prints for the bytes written to its input.
    std::string typed(const std::string &bytes)
    {
        // The write is checked before capturing starts, so that a failure report is printed and
        // not returned as console output.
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
    // The rows trace the choice of step: 1000 to 1001 is 1 ms but gives FAST_STEP_MS when flat
    // out, 1000 to 90000 is 89000 ms and is cut to the cap, and 5000 to 4000 must give 0, as an
    // unsigned difference would wrap to a huge step.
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
        // The last time follows the clock even when the step was capped or zero. Otherwise the
        // time cut off would be charged to the next step.
        EXPECT_EQ(dedicated_last, c.now) << c.what;
    }
    // A computer player the server hosts is in the game but is no client:
    // a server with only its own computer players still runs flat out.
    settings.fast = true;
    peer_table[0].active = 0;
    peer_table[1].active = 1;
    peer_table[1].local = 1;
    dedicated_last = 1000;
    EXPECT_EQ(dedicated_clock_step(1001), static_cast<uint32_t>(FAST_STEP_MS)) << "computer players only";
    // The same slot without its local mark counts as a client, so 1000 to 1003 gives 3 although
    // fast is still set.
    peer_table[1].local = 0;
    dedicated_last = 1000;
    EXPECT_EQ(dedicated_clock_step(1003), 3u) << "a client";
}

TEST_F(Dedicated, TheServersCraftStaysDeadAtItsCellAndIgnoresHurts)
{
    Bytes hurt = {HURT, 0, 0, 0, 5, 0};   // the server's own ID, 0, as the victim
    for (int i = 0; i < 10; i++)
        dispatch_exact(hurt, 0);
    for (int pass = 0; pass < 400; pass++) {
        dedicated_tick(50);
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
    // A piece without a line end prints nothing and is kept for the next read, where "play" and
    // "ers\n" join into one command.
    EXPECT_EQ(typed("play"), "");
    std::string out = typed("ers\n");
    EXPECT_TRUE(has(out, "#1 Alpha at 127.0.0.1:5001, in the game")) << out;
    EXPECT_TRUE(has(out, "2 players connected.")) << out;
    // With "say " in front, the line is four characters over CONSOLE_LINE_MAX. It must be dropped
    // whole, up to its line end, or its tail would run as a command.
    out = typed("say " + std::string(CONSOLE_LINE_MAX, 'x') + "\nplayers\n");
    EXPECT_TRUE(has(out, "That line is too long")) << out;
    EXPECT_TRUE(has(out, "2 players connected.")) << "the next line still runs";
    EXPECT_TRUE(sent_to().empty()) << "nothing of the long line was said";
    // The slash is optional and is not part of the command's name in the answer.
    EXPECT_TRUE(has(typed("/frobnicate\n"), "Unknown command frobnicate")) ;
}

TEST_F(Dedicated, KickEndsThatClientsGameAndTellsTheOthers)
{
    // "#2" picks a client by ID, not by slot: ID 2 sits in slot 1.
    std::string out = typed("kick #2\n");
    EXPECT_TRUE(has(out, "Kicked Beta (#2).")) << out;
    // The kicked client gets a text first and then the packet that ends its game. The other one
    // gets the second packet alone.
    auto to_beta = sent_to("127.0.0.1:5002");
    ASSERT_EQ(to_beta.size(), 2u);
    EXPECT_EQ(to_beta[0][0], TEXT);
    EXPECT_EQ(to_beta[1], (Bytes{KILLCL, 2}));
    auto to_alpha = sent_to("127.0.0.1:5001");
    ASSERT_EQ(to_alpha.size(), 1u);
    EXPECT_EQ(to_alpha[0], (Bytes{KILLCL, 2}));
    EXPECT_EQ(peer_table[1].active, 0);
    fake_outbox().clear();
    // Three lines in one write all run in a single read, in order, and the two bad ones do not
    // stop the console.
    out = typed("kick alpha\nkick nobody\nkick\n");
    EXPECT_EQ(peer_table[0].active, 0) << "names match without regard to case";
    EXPECT_TRUE(has(out, "No player named nobody is connected.")) << out;
    EXPECT_TRUE(has(out, "kick needs the name of a player")) << out;
}

// Once somebody wins on a server nobody sits at, every client hears who and
// its game ends (no packet brings a client a new world); the server goes on
// with a new game on the same map, its computer players in it again.
TEST_F(Dedicated, AWonGameEndsForEveryClientAndTheNextOneBegins)
{
    settings.bots = 2;
    settings.num_units = 0;
    ASSERT_EQ(add_bots(2, 2), 2);
    start_match(true);
    match_over = true;
    snprintf(match_winner, sizeof match_winner, "Bot 1");
    CaptureStdout();
    next_match();
    std::string out = GetCapturedStdout();
    for (const char *to : {"127.0.0.1:5001", "127.0.0.1:5002"}) {
        auto got = sent_to(to);
        uint8_t id = to[13] == '1' ? 1 : 2;
        auto told = std::find_if(got.begin(), got.end(), [](const Bytes &b) {
            return !b.empty() && b[0] == TEXT && text_in(b) == "Bot 1 wins! The game is over: join again for the next one.";
        });
        auto ended = std::find(got.begin(), got.end(), Bytes{KILLCL, id});
        EXPECT_TRUE(told != got.end()) << to;
        EXPECT_TRUE(ended != got.end() && told < ended) << to << ": told who won, then its game ended";
    }
    EXPECT_FALSE(match_over) << "a new game";
    EXPECT_TRUE(match_on) << "its two computer players play for a win";
    EXPECT_EQ(bot_count, 2) << "its computer players are in the new game";
    settings.bots = 1;
    next_match();
    EXPECT_FALSE(match_on) << "one computer player alone wins nothing: the parked server is no contestant";
    int clients = 0;
    for (int i = 0; i < peers_used(); i++)
        clients += peer_table[i].active != 0 && !peer_table[i].local;
    EXPECT_EQ(clients, 0) << "the clients join again";
    remove_bots();
    settings.bots = 0;
}

TEST_F(Dedicated, SayReachesEveryClientAndAMissingMapKeepsTheGame)
{
    typed("say hello 100%\n");
    auto all = sent_to();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(text_in(all[0]), "<Hostess> hello 100%");
    fake_outbox().clear();
    // A map that cannot be loaded must leave both clients in and send them nothing.
    std::string out = typed("map no-such-map\n");
    EXPECT_EQ(peer_table[0].active, 1);
    EXPECT_EQ(peer_table[1].active, 1);
    EXPECT_TRUE(sent_to().empty()) << out;
    // A slash after "say" is refused instead of being run or sent, so the game is still on.
    EXPECT_TRUE(has(typed("say /quit\n"), "say needs a line of text"));
    EXPECT_EQ(game_state, STATE_PLAY);
}

TEST_F(Dedicated, AStopSignalOrTheDurationEndsTheLoopWithTheLeavingPacket)
{
    settings.duration = 0;
    // The passes get made-up times counted from 1000, so no waiting is needed.
    dedicated_started = dedicated_last = 1000;
    CaptureStdout();
    EXPECT_TRUE(dedicated_pass(1010));
    stop_signal = SIGTERM;
    EXPECT_FALSE(dedicated_pass(1020));
    std::string out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "Stopped by signal 15.")) << out;
    EXPECT_EQ(game_state, STATE_QUIT);
    EXPECT_FALSE(sent_to("127.0.0.1:5001").empty()) << "the clients hear the server leave";

    // The first half left the game in its quit state, which has to be undone before the duration
    // is tried.
    stop_signal = 0;
    game_state = STATE_PLAY;
    settings.duration = 3;
    CaptureStdout();
    // Three seconds from the start at 1000 end at 4000: a pass at 3999 goes on and the one at 4000
    // is the last.
    EXPECT_TRUE(dedicated_pass(3999));
    EXPECT_FALSE(dedicated_pass(4000));
    out = GetCapturedStdout();
    EXPECT_TRUE(has(out, "The 3 seconds of -duration are up.")) << out;
}

// Every clock a pass moves, tick_count among them.
static std::vector<uint32_t> clocks_now()
{
    return {game_time, tick_count, base_clock, projectile_clock, craft_clock, speed_clock, turn_clock, repair_clock};
}

// A dedicated server plays the same game as a player's machine: the same
// passes move every clock alike, and the clients' craft are dead-reckoned
// alike, though the server's own craft is parked. The player's machine
// takes its time from its timers; the server counts its own.
TEST_F(Dedicated, ItsClocksAndDeadReckoningMoveAsAPlayersMachinesDo)
{
    const uint32_t lengths[] = {7, 20, 33, 1, 54, 100, 16, 3, 61};
    for (int i = 0; i < 2; i++) {
        peer_table[i].health = 100;
        peer_table[i].speed = (2 + i) << 16;
        peer_table[i].tile_x = peer_table[i].tile_y = 20 + 10 * i;
        peer_table[i].input_bits = i ? INPUT_FORWARD | INPUT_RIGHT : INPUT_LEFT;
    }
    const Player start[2] = {peer_table[0], peer_table[1]};

    // a player's machine hosting them, its craft flying with nothing held
    settings.dedicated = false;
    parked_owner = -1;
    local_pilot.invulnerable = false;
    player_reset();
    player.tile_x = player.tile_y = 40;
    uint32_t share = 0;
    for (int round = 0; round < 12; round++) {
        for (uint32_t ms : lengths) {
            for (uint32_t i = 0; i < ms; i++) {
                on_millisecond();
                share += 182;
                if (share >= 10000) {
                    share -= 10000;
                    on_slow_tick();
                }
            }
            ASSERT_TRUE(game_pass());
        }
    }
    const std::vector<uint32_t> players = clocks_now();
    const Player reckoned[2] = {peer_table[0], peer_table[1]};
    EXPECT_GT(players[1], 0u) << "the timers' ticks moved tick_count";
    EXPECT_GT(player.health, 0) << "its craft flew every step";

    // a dedicated server from the same start
    reset_clocks();
    peer_table[0] = start[0];
    peer_table[1] = start[1];
    settings.dedicated = true;
    park_server_craft();
    start_dedicated_clock(0);
    for (int round = 0; round < 12; round++)
        for (uint32_t ms : lengths)
            dedicated_tick(ms);
    EXPECT_EQ(clocks_now(), players) << "game_time, tick_count, base, projectile, craft, speed, turn, repair";
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(peer_table[i].name);
        EXPECT_NE(reckoned[i].tile_x * 32 + reckoned[i].pix_x, start[i].tile_x * 32 + start[i].pix_x);
        EXPECT_EQ(peer_table[i].tile_x, reckoned[i].tile_x);
        EXPECT_EQ(peer_table[i].tile_y, reckoned[i].tile_y);
        EXPECT_EQ(peer_table[i].pix_x, reckoned[i].pix_x);
        EXPECT_EQ(peer_table[i].pix_y, reckoned[i].pix_y);
        EXPECT_EQ(peer_table[i].dir, reckoned[i].dir);
        EXPECT_EQ(peer_table[i].speed, reckoned[i].speed);
    }
}

// Two players answer to one name (a server built before names had to differ,
// or one in any case): kick says so and kicks nobody; the ID picks one.
TEST_F(Dedicated, AKickByANameTwoPlayersShareKicksNobody)
{
    snprintf(peer_table[1].name, sizeof peer_table[1].name, "%s", "ALPHA");
    std::string out = typed("kick Alpha\n");
    EXPECT_TRUE(has(out, "More than one player is named Alpha: kick one by its ID")) << out;
    EXPECT_EQ(peer_table[0].active, 1);
    EXPECT_EQ(peer_table[1].active, 1);
    EXPECT_TRUE(sent_to().empty());
    out = typed("kick #2\n");
    EXPECT_TRUE(has(out, "Kicked ALPHA (#2).")) << out;
    EXPECT_EQ(peer_table[0].active, 1);
    EXPECT_EQ(peer_table[1].active, 0);
}

// A name with terminal controls (from a server built before names were
// checked) is written out by players, never sent raw to the terminal.
TEST_F(Dedicated, PlayersWritesNoRawControlCharacters)
{
    snprintf(peer_table[0].name, sizeof peer_table[0].name, "%s", "Eve\x1b[2J\n");
    std::string out = typed("players\n");
    EXPECT_TRUE(has(out, "#1 Eve\\x1b[2J\\x0a at 127.0.0.1:5001")) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

static int64_t fake_now = 1000000;

static std::string shown_while_knocking(const std::string &from)
{
    CaptureStdout();
    arrive(from, Bytes{CONNECT});
    net_service();
    return GetCapturedStdout();
}
static int64_t fixed_now() { return fake_now; }

TEST_F(Dedicated, BanTurnsAnAddressAwayForATimeOrForGoodAndKeepsItInAFile)
{
    int64_t (*saved_now)() = ban_now;
    ban_now = fixed_now;
    const char *saved_file = ban_file;
    ban_file = "test_bans.txt";
    remove(ban_file);
    bans_reset();
    struct Case { const char *line; const char *shown; };
    const Case cases[] = {
        {"ban", "ban needs an address"},
        {"ban 1.2.3", "is neither an address"},
        {"ban 10.0.0.1:99999", "is neither an address"},
        {"ban nobody", "is neither an address"},
        {"ban 10.0.0.1 0", "ban needs an address"},
        {"ban 10.0.0.1 -5", "ban needs an address"},
        {"ban 10.0.0.1 5 more", "ban needs an address"},
        {"ban 10.0.0.1", "Banned 10.0.0.1 for good."},
        {"ban 10.0.0.2:7 30", "Banned 10.0.0.2:7 for 30 minutes."},
        {"unban 10.9.9.9", "10.9.9.9 is not banned"},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(has(typed(std::string(c.line) + "\n"), c.shown)) << c.line;
    EXPECT_TRUE(address_banned("10.0.0.1:1234", fake_now)) << "a host's ban holds for each of its ports";
    EXPECT_TRUE(address_banned("10.0.0.2:7", fake_now));
    EXPECT_FALSE(address_banned("10.0.0.2:8", fake_now)) << "an address's ban for that port alone";
    EXPECT_FALSE(address_banned("10.0.0.2:7", fake_now + 30 * 60)) << "for its minutes";

    // a knock from a banned address is turned away, holding nothing
    std::string out = shown_while_knocking("10.0.0.1:5000");
    EXPECT_TRUE(has(out, "Refused 10.0.0.1:5000: that address is banned.")) << out;
    EXPECT_TRUE(sent_to("10.0.0.1:5000").empty());

    // the file keeps them: a server started again turns the same away
    bans_reset();
    ASSERT_EQ(bans_load(ban_file), 0);
    EXPECT_TRUE(address_banned("10.0.0.1:1", fake_now));
    EXPECT_TRUE(address_banned("10.0.0.2:7", fake_now));
    EXPECT_TRUE(has(typed("bans\n"), "2 addresses banned."));
    EXPECT_TRUE(has(typed("unban 10.0.0.1\n"), "Lifted the ban on 10.0.0.1."));
    bans_reset();
    ASSERT_EQ(bans_load(ban_file), 0);
    EXPECT_FALSE(address_banned("10.0.0.1:1", fake_now));
    fake_now += 31 * 60;
    EXPECT_EQ(ban_count(fake_now), 0) << "the timed ban has ended";

    // a player banned by name loses its game now, the others hear it
    fake_outbox().clear();
    out = typed("ban Beta 10\n");
    EXPECT_TRUE(has(out, "Banned 127.0.0.1 for 10 minutes.")) << out;
    EXPECT_EQ(peer_table[1].active, 0);
    EXPECT_EQ(peer_table[0].active, 0) << "Alpha plays from the same host";
    remove(ban_file);
    bans_reset();
    ban_file = saved_file;
    ban_now = saved_now;
}

TEST_F(Dedicated, AKickedJoiningClientsKillclGoesToItAlone)
{
    peer_table[1].active = 2;       // Beta still joining: Alpha never saw it enter
    std::string out = typed("kick Beta\n");
    EXPECT_TRUE(has(out, "Kicked Beta (#2).")) << out;
    auto to_beta = sent_to("127.0.0.1:5002");
    ASSERT_EQ(to_beta.size(), 2u);
    EXPECT_EQ(to_beta[1], (Bytes{KILLCL, 2}));
    EXPECT_TRUE(sent_to("127.0.0.1:5001").empty());
}
