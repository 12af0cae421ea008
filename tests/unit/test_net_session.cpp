// test_net_session.cpp -- starting a network game and the client's initial transfer.
#include <algorithm>
#include "test_net_fake.h"
#include "net/proof.h"
#include "net/gaps.h"
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using Bytes = std::vector<uint8_t>;

// f has to return for the text to be read, so the tests in which network_connect ends the program
// use EXPECT_EXIT or a fork instead.
static std::string shown_while(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

static bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

static int polls_left = 0;
// Says no for polls_left calls and yes from then on: with 5, the calls bring it to 4, 3, 2, 1 and
// 0, and the sixth reaches -1 and reports a key.
static bool key_after_polls() { return --polls_left < 0; }
static void no_flush() {}

class NetSession : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        // The console is reached through function pointers, so the tests never wait for a real
        // key. The 1000 polls put a bound on the wait: a connect that gets no answer ends by the
        // pretended key instead of hanging.
        console_key_waiting = key_after_polls;
        console_flush = no_flush;
        polls_left = 1000;
    }
};

// Names have to become a numeric address with a port, since that is the form in which the
// transport reports senders and the client compares the two. The result is 0 for success and 1 for
// failure.
TEST_F(NetSession, ServerTargetsAreResolvedToWhatTheTransportReports)
{
    struct Case { const char *typed; const char *target; };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1:24785"},
        {"localhost", "127.0.0.1:24785"},
        {"127.0.0.1:24785", "127.0.0.1:24785"},
        {"localhost:5000", "127.0.0.1:5000"},
    };
    for (const Case &c : cases) {
        char out[96] = "";
        EXPECT_EQ(make_server_target(c.typed, 24785, out, sizeof out), 0) << c.typed;
        EXPECT_STREQ(out, c.target);
    }
    char out[96];
    // Among these are a colon with no port after it, a port above 65535 and a missing host. The
    // .invalid domain is reserved and never resolves, so that case does not depend on the network.
    for (const char *bad : {"", "127.0.0.1:", "127.0.0.1:99999", "host.invalid", ":24785"})
        EXPECT_EQ(make_server_target(bad, 24785, out, sizeof out), 1) << bad;
}

// The port passed in only fills a gap: "localhost" gets 24790, while an address that names 5000
// keeps it.
TEST_F(NetSession, AClientKnocksAtThePortItWasGivenUnlessTheAddressNamesOne)
{
    char out[96] = "";
    EXPECT_EQ(make_server_target("localhost", 24790, out, sizeof out), 0);
    EXPECT_STREQ(out, "127.0.0.1:24790");
    EXPECT_EQ(make_server_target("127.0.0.1:5000", 24790, out, sizeof out), 0);
    EXPECT_STREQ(out, "127.0.0.1:5000");
}

TEST_F(NetSession, ClientTakesTheAcceptOfItsServerOnly)
{
    settings.net_role = 1;
    snprintf(settings.server_address, sizeof settings.server_address, "%s", "localhost");
    snprintf(player.name, sizeof player.name, "%s", "Joiner");
    // Both values are set away from 0 so that the checks below can tell that accepting resets
    // them.
    player.kills = 4;
    player.seq_out = 9;
    Bytes other(ACCEPT_LEN, 0), real(ACCEPT_LEN, 0);
    other[0] = real[0] = ACCEPT;
    memcpy(&other[1], "Impostor", 8);
    other[31] = 9;
    memcpy(&real[1], "Hostess", 7);
    real[31] = 3;
    // The order matters. The impostor's ACCEPT with ID 9 comes first and must be passed over for
    // its address; the craft comes from the right address but is no ACCEPT. Only the third gives
    // the ID, 3.
    arrive("10.0.0.9:24785", other);
    arrive("127.0.0.1:24785", Bytes{CRAFT, 1, 2, 3});   // another game's craft: dropped
    arrive("127.0.0.1:24785", real);
    std::string out = shown_while([] { network_connect(); });
    EXPECT_TRUE(has(out, "Initiating UDP/IP connection to localhost..."));
    EXPECT_TRUE(has(out, "Sending connection request..."));
    EXPECT_STREQ(server_target, "127.0.0.1:24785");
    EXPECT_EQ(peer_count, 1);
    EXPECT_STREQ(peer_table[0].name, "Hostess");
    EXPECT_STREQ(peer_table[0].address, "127.0.0.1:24785");
    EXPECT_EQ(peer_table[0].active, 1);
    EXPECT_EQ(player.id, 3);
    EXPECT_EQ(player.kills, 0);
    EXPECT_EQ(player.seq_out, 0);
    EXPECT_EQ(game_state, STATE_CONNECT);
    // Connecting only gets the client accepted. The transfer starts from state 0 and is carried on
    // afterwards by client_init_step.
    EXPECT_EQ(init_state, 0);
    ASSERT_GE(fake_outbox().size(), 1u);
    for (const FakeDatagram &d : fake_outbox()) {
        EXPECT_EQ(d.address, "127.0.0.1:24785");
        Bytes knock(KNOCK_LEN + 4, 0);   // marked as this game's own, padded, trailer 0
        make_knock(knock.data());
        // This compares the raw datagram, trailer included. Every knock has trailer 0 however
        // often it is repeated, so knocking uses up no numbers.
        EXPECT_EQ(d.bytes, knock);
    }
    // network_connect writes the chosen server into this file in the working directory, and the
    // test removes it so that nothing is left for later runs. The text is compared whole, so even
    // a line break at its end would fail.
    FILE *f = fopen("bogus", "r");
    ASSERT_NE(f, nullptr);
    char line[128] = "";
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    remove("bogus");
    EXPECT_EQ(std::string(line, n), "Server is Hostess: 127.0.0.1:24785");
}

// The server's ACCEPT with its mark and a secret: the client tags from then
// on; a plain one (an older server) leaves it untagged, unless -secure, which
// then joins nobody.
TEST_F(NetSession, TheClientTakesTheSessionSecretOrPlaysUntaggedUnlessSecure)
{
    settings.net_role = 1;
    snprintf(settings.server_address, sizeof settings.server_address, "%s", "127.0.0.1");
    uint8_t secret[SECRET_LEN];
    for (int i = 0; i < SECRET_LEN; i++)
        secret[i] = static_cast<uint8_t>(40 + i);
    // This is the longer form of ACCEPT: the ID stays at byte 31 as in the plain one, and
    // put_accept_mark adds the mark and the secret.
    Bytes marked(ACCEPT_EXT_LEN, 0);
    marked[0] = ACCEPT;
    marked[31] = 4;
    put_accept_mark(marked.data(), secret);
    arrive("127.0.0.1:24785", marked);
    testing::internal::CaptureStdout();
    network_connect();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(proof_on(0));
    EXPECT_EQ(memcmp(proofs[0].secret, secret, SECRET_LEN), 0);
    EXPECT_EQ(player.id, 4);
    fake_outbox().clear();
    send_chat("<Joiner> hi");
    ASSERT_EQ(fake_outbox().size(), 1u);
    const Bytes &d = fake_outbox()[0].bytes;
    // The check runs over the whole raw datagram with the secret that the server handed out, so it
    // passes only if the client really tagged its chat with that secret.
    EXPECT_TRUE(proof_check(secret, false, d.data(), static_cast<int>(d.size())));

    // Empties the table so that the second connect starts without the first server's entry and its
    // secret.
    reset_peer_table();
    Bytes plain(ACCEPT_LEN, 0);
    plain[0] = ACCEPT;
    plain[31] = 5;
    arrive("127.0.0.1:24785", plain);
    testing::internal::CaptureStdout();
    network_connect();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(proof_on(0)) << "an older server: untagged";
    remove("bogus");

    settings.secure = true;
    // The earlier copy was used up by the second connect, so the plain ACCEPT is queued again.
    // With secure set the client must exit with 1 instead of playing untagged.
    arrive("127.0.0.1:24785", plain);
    EXPECT_EXIT(network_connect(), testing::ExitedWithCode(1), "");
    settings.secure = false;
}

TEST_F(NetSession, AClientWithoutAnAnswerGivesUpOnAKey)
{
    settings.net_role = 1;
    snprintf(settings.server_address, sizeof settings.server_address, "%s", "127.0.0.1");
    polls_left = 5;
    // EXPECT_EXIT runs the call in a child process, so polls_left is still 5 here when the fork
    // below needs it.
    EXPECT_EXIT(network_connect(), testing::ExitedWithCode(1), "");
    testing::internal::CaptureStdout();
    // EXPECT_EXIT matches only standard error, so a second run is forked by hand to read standard
    // output, which the child shares with the capture. If network_connect returned, _exit(0) would
    // make the status check fail.
    if (fork() == 0) {
        network_connect();
        _exit(0);
    }
    int status = 0;
    // The child must have ended before the capture is read, or its text could be incomplete.
    wait(&status);
    std::string out = testing::internal::GetCapturedStdout();
    // The message itself ends in three dots; the three further ones show that the client kept
    // trying while it waited.
    EXPECT_TRUE(has(out, "Sending connection request......")) << out;
    EXPECT_TRUE(has(out, "Getting impatient?")) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(NetSession, StartUpFailuresEndTheProgram)
{
    fake_start_result() = 1;
    EXPECT_EXIT(network_start(), testing::ExitedWithCode(1), "");
    // Puts the start result back to success, so that the second exit comes from the channel that
    // cannot be opened.
    fake_start_result() = 0;
    transport.open = [](int) -> Channel * { return nullptr; };
    settings.net_role = 2;
    EXPECT_EXIT(network_connect(), testing::ExitedWithCode(1), "");
}

TEST_F(NetSession, ServerOpensItsChannel)
{
    // Cleared first, so a channel found afterwards can only be one that network_connect opened.
    net_channel = nullptr;
    settings.net_role = 2;
    std::string out = shown_while([] { network_connect(); });
    EXPECT_NE(net_channel, nullptr);
    EXPECT_TRUE(has(out, "Channel successfully opened."));
    EXPECT_TRUE(has(out, "Listening on port 24785."));
    EXPECT_EQ(player.active, 1);
    EXPECT_STREQ(player.address, "127.0.0.1");
}

// In role 0 neither call may touch the network, so the channel stays null and nothing is sent.
TEST_F(NetSession, SingleRoleOpensNothing)
{
    net_channel = nullptr;
    settings.net_role = 0;
    network_start();
    network_connect();
    EXPECT_EQ(net_channel, nullptr);
    EXPECT_TRUE(fake_outbox().empty());
}

// Sets up a client that has just been accepted: the server sits in entry 0 with ID 0, and the
// transfer stands at its first state, so tests can step through it without connecting.
class NetInit : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        settings.net_role = 1;
        player.id = 2;
        snprintf(player.name, sizeof player.name, "%s", "Joiner");
        game_state = STATE_CONNECT;
        seat(0, 0, "Hostess", "127.0.0.1:24785");
        snprintf(server_target, sizeof server_target, "%s", "127.0.0.1:24785");
    }
};

TEST_F(NetInit, EachRequestStateSendsItsRequest)
{
    struct Case { int state; int code; const char *text; };
    // Even states send a request and move on by one; the odd state after each waits for the
    // answer. Setting init_state by hand lets each pair be tried without the answers in between.
    const Case cases[] = {
        {2, MAPREQ, "Requesting map info..."},
        {4, BASESREQ, "Requesting base information..."},
        {6, MBASESREQ, "Requesting main base information..."},
        {8, UNITSREQ, "Requesting unit information..."},
        {10, PLAYERSREQ, "Requesting information about other players..."},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        init_state = static_cast<int8_t>(c.state);
        std::string out = shown_while([] { client_init_step(); });
        EXPECT_EQ(init_state, c.state + 1);
        EXPECT_TRUE(has(out, c.text));
        EXPECT_EQ(sent_to("127.0.0.1:24785"), (std::vector<Bytes>{Bytes{static_cast<uint8_t>(c.code)}}));
        fake_outbox().clear();
        client_init_step();             // the waiting state sends nothing
        EXPECT_EQ(init_state, c.state + 1);
        EXPECT_TRUE(fake_outbox().empty());
    }
}

TEST_F(NetInit, InitreqCarriesTheName)
{
    std::string out = shown_while([] { client_init_step(); });
    EXPECT_EQ(init_state, 1);
    EXPECT_TRUE(has(out, "Initialization request sent to 127.0.0.1:24785"));
    auto s = sent_to("127.0.0.1:24785");
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), static_cast<size_t>(INITREQ_LEN));
    EXPECT_EQ(s[0][0], INITREQ);
    EXPECT_STREQ(reinterpret_cast<const char *>(&s[0][1]), "Joiner");
}

// The step back came after 8 s of total silence, and a server's unit packets
// to every entry kept it from ever coming: a step whose own answer does not
// come within TRANSFER_RETRY_MS is asked for again, whatever else arrives.
TEST_F(NetInit, AStepWithoutItsAnswerIsAskedAgainSoon)
{
    client_init_step();                 // INITREQ
    // Exactly TRANSFER_RETRY_MS is not yet too late; one millisecond more is. The late step falls
    // back to 0 and sends again within the same call, so the state reads 1 both times.
    game_time = TRANSFER_RETRY_MS;
    client_init_step();
    EXPECT_EQ(init_state, 1);
    EXPECT_EQ(sent_to().size(), 1u);
    game_time = TRANSFER_RETRY_MS + 1;
    client_init_step();                 // back to 0, sent again
    EXPECT_EQ(init_state, 1);
    EXPECT_EQ(sent_to().size(), 2u);
    EXPECT_EQ(sent_to()[1][0], INITREQ);
    init_state = 4;
    client_init_step();                 // BASESREQ
    Bytes unit(USTATE_LEN, 0);
    unit[0] = USTATE;
    for (int i = 0; i < 10; i++) {      // other packets do not count as the answer
        // Each round adds a fifth of the limit. After five rounds the wait only equals it, the
        // sixth passes it and asks again, and the four rounds left reach just four fifths of a new
        // wait. That gives two requests in all.
        game_time += TRANSFER_RETRY_MS / 5;
        // The numbers from 100 up keep each packet new, so none of them is dropped as a repeat
        // before it could count.
        arrive(peer_table[0].address, unit, 100 + i);
        net_receive();
        client_init_step();
    }
    EXPECT_EQ(init_state, 5);
    EXPECT_EQ(sent_to().back(), (Bytes{BASESREQ}));
    int asked = 0;
    for (const auto &p : sent_to())
        asked += p == Bytes{BASESREQ};
    EXPECT_EQ(asked, 2);
}

// INITREQ is numbered 0 and MAPREQ 1, so one count runs on through all the requests to the server.
TEST_F(NetInit, TheTrailerCountsOnFromAcceptance)
{
    client_init_step();
    init_state = 2;
    client_init_step();
    ASSERT_EQ(fake_outbox().size(), 2u);
    EXPECT_EQ(trailer_of(fake_outbox()[0]), 0);
    EXPECT_EQ(trailer_of(fake_outbox()[1]), 1);
}

TEST_F(NetInit, AnUnknownStateGoesStraightIntoTheGame)
{
    init_state = 40;
    std::string out = shown_while([] { client_init_step(); });
    EXPECT_TRUE(has(out, "Dangerous error: Unknown initialization state 40!  Attempting to go right into game play.."));
    // State 12 follows the last waiting state, 11. The jump and the start of play take separate
    // steps, so the game state changes only at the next call.
    EXPECT_EQ(init_state, 12);
    EXPECT_EQ(game_state, STATE_CONNECT);
    client_init_step();
    EXPECT_EQ(init_state, 0);
    EXPECT_EQ(game_state, STATE_PLAY);
    // the first frame drawn may follow it with a visibility request
    auto s = sent_to("127.0.0.1:24785");
    EXPECT_NE(std::find(s.begin(), s.end(), Bytes{RESPAWN, 2}), s.end());
}

TEST_F(NetInit, ServiceRunsTheTransferAndSendsNoCraftMeanwhile)
{
    player.tile_x = 30;
    // The clock is far past the send interval and the craft has moved, so a craft packet would be
    // due. That only INITREQ goes out shows that the transfer holds crafts back.
    send_clock = 500;
    net_service();
    EXPECT_EQ(init_state, 1);
    auto s = sent_to();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0][0], INITREQ);
    arrive("127.0.0.1:24785", Bytes{INITACK});
    net_service();
    // One pass does two steps: the INITACK takes state 1 to 2, and the transfer step then sends
    // MAPREQ and goes on to 3.
    EXPECT_EQ(init_state, 3);           // acknowledged, then the map asked for
    EXPECT_EQ(sent_to().back(), (Bytes{MAPREQ}));
}

TEST_F(NetInit, TheWorldWipeEmptiesTheGrids)
{
    clear_world_for_client();
    for (int i = 0; i < map_width * map_height; i++) {
        // ASSERT stops at the first cell that is not empty, where EXPECT would print a failure for
        // each one in the grid.
        ASSERT_EQ(map[i], 0);
        ASSERT_EQ(terrain[i], 0);
    }
    EXPECT_EQ(units_received, 0);
    EXPECT_EQ(player.home_base, nullptr);
}
