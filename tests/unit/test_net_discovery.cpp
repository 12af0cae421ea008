// test_net_discovery.cpp -- who serves here: the query, the one reply no
// larger than it, the list, and the pick with the arrow keys.
#include "test_net_fake.h"
#include "frame/finder.h"
#include "net/discovery.h"
#include "sim/match.h"
#include "world/mapfile.h"
#include <string>
#include <unistd.h>

using Bytes = std::vector<uint8_t>;

// A query of len bytes (trailer included), as send_find_queries makes it.
static Bytes query(int len, uint32_t nonce)
{
    Bytes q(static_cast<size_t>(len), 0);
    q[0] = FINDQ;
    // The number goes in low byte first, so 0x5eed1234 is stored as 34 12 ed 5e. The check against
    // len lets a query too short for the field be built without writing past its end.
    for (int i = 0; i < 4 && FIND_NONCE_AT + i < len; i++)
        q[FIND_NONCE_AT + i] = static_cast<uint8_t>(nonce >> (8 * i));
    return q;
}

class Discovery : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        settings.port = 24790;
        // The reply is expected to name the file alone, without the directory.
        snprintf(map_path, sizeof map_path, "%s", "maps/lagoon.map");
        seat(0, 1, "Alpha", "127.0.0.1:5001");
        seat(1, 2, "Beta", "127.0.0.1:5002", 2);     // still joining: not counted
    }
};

// The length a query needs is that of the whole reply, FIND_LEN plus the 4 bytes of the trailer. A
// shorter query gets no answer at all, so a small datagram with a false sender address cannot draw
// a larger one.
TEST_F(Discovery, AServerAnswersAPaddedQueryOnceAndNeverLarger)
{
    struct Case { int len; bool answered; const char *what; };
    const Case cases[] = {
        {1 + 4, false, "a bare code"},
        {FIND_LEN + 3, false, "one byte short of the reply"},
        {FIND_LEN + 4, true, "padded to the reply"},
        {DATAGRAM_MAX, true, "longer still"},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        Bytes q = query(c.len, 0x5eed1234);
        answer_find(q.data(), c.len, "10.0.0.9:40000");
        auto out = fake_outbox();
        ASSERT_EQ(out.size(), c.answered ? 1u : 0u) << c.what;
        if (!c.answered)
            continue;
        EXPECT_LE(static_cast<int>(out[0].bytes.size()), c.len) << c.what;
        EXPECT_EQ(out[0].address, "10.0.0.9:40000");
        FoundServer f;
        // The outbox holds whole datagrams, so the 4 trailer bytes are taken off before the
        // payload is decoded.
        ASSERT_EQ(decode_find_reply(out[0].bytes.data(), static_cast<int>(out[0].bytes.size()) - 4, "10.0.0.9:40000",
                                    0x5eed1234, f), 0) << "the reply carries the query's number";
        EXPECT_STREQ(f.name, "Hostess");
        EXPECT_STREQ(f.map, "lagoon.map");
        EXPECT_EQ(f.players, 2) << "the server and the one client in the game";
        EXPECT_EQ(f.port, 24790);
    }
    // Role 1 is a client, and the same query that was long enough before must now bring nothing.
    settings.net_role = 1;
    fake_outbox().clear();
    Bytes q = query(FIND_LEN + 4, 1);
    answer_find(q.data(), FIND_LEN + 4, "10.0.0.9:40000");
    EXPECT_TRUE(fake_outbox().empty()) << "a client is no server";
}

// A dedicated server's parked craft is nobody a client plays with.
TEST_F(Discovery, TheCountOfPlayersLeavesOutAParkedCraft)
{
    // players counts the server's own craft unless it is parked, plus the clients in the game.
    // room is PEER_MAX less those clients, so a parked craft does not change it. Beta, still
    // joining, counts in neither figure.
    struct Case { bool parked; int clients; int players, room; } cases[] = {
        {false, 0, 1, PEER_MAX}, {false, 1, 2, PEER_MAX - 1}, {true, 0, 0, PEER_MAX}, {true, 1, 1, PEER_MAX - 1},
    };
    for (const Case &c : cases) {
        // parked_owner holds the id of the parked player, or -1 for none, since 0 is a real id.
        parked_owner = c.parked ? player.id : -1;
        peer_table[0].active = c.clients ? 1 : 0;
        fake_outbox().clear();
        Bytes q = query(FIND_LEN + 4, 0x5eed1234);
        answer_find(q.data(), FIND_LEN + 4, "10.0.0.9:40000");
        auto out = fake_outbox();
        ASSERT_EQ(out.size(), 1u);
        FoundServer f;
        ASSERT_EQ(decode_find_reply(out[0].bytes.data(), static_cast<int>(out[0].bytes.size()) - 4, "10.0.0.9:40000",
                                    0x5eed1234, f), 0);
        EXPECT_EQ(f.players, c.players) << "parked " << c.parked << ", clients " << c.clients;
        EXPECT_EQ(f.room, c.room) << "parked " << c.parked << ", clients " << c.clients;
    }
    // A global that would otherwise carry over into the next test.
    parked_owner = -1;
}

// The query takes the whole receiving path here, from an address that has no entry. It must be
// answered before senders are looked up, as somebody searching for a game has not joined yet.
TEST_F(Discovery, AQueryFromAnyoneIsAnsweredBeforeAnyPeerCheck)
{
    Bytes q(FIND_LEN, 0);
    q[0] = FINDQ;
    arrive("192.168.1.50:6000", q);
    net_receive();
    auto to = sent_to("192.168.1.50:6000");
    ASSERT_EQ(to.size(), 1u);
    EXPECT_EQ(to[0][0], FINDR);
    EXPECT_EQ(find_peer_by_address("192.168.1.50:6000"), -1) << "asking makes nobody a peer";
}

// Checks first what is sent and then how the answers are gathered; the two halves share no data.
TEST_F(Discovery, QueriesGoToEachPortByBroadcastAndHereAndRepliesAreListedOnce)
{
    send_find_queries(net_channel, 0xabcdef01);
    int here = 0, broadcast = 0;
    for (const FakeDatagram &d : fake_outbox()) {
        EXPECT_EQ(d.bytes.size(), static_cast<size_t>(FIND_LEN + 4));
        EXPECT_EQ(d.bytes[0], FINDQ);
        // The low byte of 0xabcdef01 travels first and the high byte last.
        EXPECT_EQ(d.bytes[FIND_NONCE_AT], 0x01);
        EXPECT_EQ(d.bytes[FIND_NONCE_AT + 3], 0xab);
        // rfind with position 0 matches only at the start of the address, so the sum counts
        // addresses with that prefix.
        here += d.address.rfind("127.0.0.1:", 0) == 0;
        broadcast += d.address.rfind("broadcast:", 0) == 0;
    }
    EXPECT_EQ(here, FIND_PORTS);
    EXPECT_EQ(broadcast, FIND_PORTS);

    FoundServer list[FOUND_MAX], a, b;
    // Its number field stays zero, which matches the expected number 0 passed to the decoder
    // below.
    Bytes bad(FIND_LEN, 0);
    bad[0] = FINDR;
    // Eight characters and the closing zero make the nine bytes.
    memcpy(&bad[1], "Evil\x1b[2J", 9);              // terminal controls in a name are shown as ?
    ASSERT_EQ(decode_find_reply(bad.data(), FIND_LEN, "127.0.0.1:24785", 0, a), 0);
    EXPECT_EQ(std::string(a.name), "Evil?[2J");
    EXPECT_EQ(decode_find_reply(bad.data(), FIND_LEN - 1, "x", 0, b), 1) << "short";
    // b differs from a in its address alone, and it is the address that tells servers apart: a, a
    // again and b give two entries.
    b = a;
    snprintf(b.address, sizeof b.address, "%s", "127.0.0.1:24786");
    int n = add_found(list, 0, a);
    n = add_found(list, n, a);
    n = add_found(list, n, b);
    EXPECT_EQ(n, 2);
}

// With three servers and the first one marked, three steps down come back to 0 and one step up
// goes to 2. Both q and the end of the input give -1.
TEST_F(Discovery, TheArrowKeysMoveAndEnterPicks)
{
    struct Case { const char *keys; int picked; };
    const Case cases[] = {
        {"\r", 0}, {"\033[B\r", 1}, {"\033[B\033[B\033[B\n", 0}, {"\033[A\r", 2}, {"q", -1}, {"", -1},
    };
    for (const Case &c : cases) {
        int fd[2];
        ASSERT_EQ(pipe(fd), 0);
        ASSERT_EQ(write(fd[1], c.keys, strlen(c.keys)), static_cast<ssize_t>(strlen(c.keys)));
        // With the writing end closed, a row without a closing key reaches end of file instead of
        // waiting forever.
        close(fd[1]);
        finder_input = fd[0];
        testing::internal::CaptureStdout();
        int got = pick_server(3, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(got, c.picked) << c.keys;
        close(fd[0]);
    }
    // Back to descriptor 0, standard input, since the pipe is closed by now.
    finder_input = 0;
}

// Forged replies: without the query's number they are nobody's answer; and
// however many real ones come, a server on this host stays on the list.
TEST_F(Discovery, RepliesWithoutTheQuerysNumberAreIgnoredAndThisHostStaysListed)
{
    Bytes q = query(FIND_LEN + 4, 0x11223344);
    answer_find(q.data(), FIND_LEN + 4, "127.0.0.1:6000");
    // sent_to gives the payload without its trailer, so the full size goes to the decoder here.
    Bytes reply = sent_to("127.0.0.1:6000").at(0);
    struct Case { uint32_t nonce_expected; int decoded; };
    // 0x44332211 is the right number with its bytes reversed and must fail; an expected 0 is not a
    // wildcard either.
    const Case cases[] = {{0x11223344, 0}, {0x11223345, 1}, {0, 1}, {0x44332211, 1}};
    for (const Case &c : cases) {
        FoundServer f;
        EXPECT_EQ(decode_find_reply(reply.data(), static_cast<int>(reply.size()), "127.0.0.1:24785", c.nonce_expected, f),
                  c.decoded) << std::hex << c.nonce_expected;
    }
    FoundServer list[FOUND_MAX], f{};
    int n = 0;
    for (int i = 0; i < 40; i++) {             // forty answers from elsewhere
        snprintf(f.address, sizeof f.address, "10.0.0.%d:24785", i + 1);
        n = add_found(list, n, f);
    }
    // Forty different addresses are more than the list can hold, and adding to a full list leaves
    // its length at FOUND_MAX.
    EXPECT_EQ(n, FOUND_MAX);
    snprintf(f.address, sizeof f.address, "%s", "127.0.0.1:24785");
    // The list is full, so a server on this host has to take the place of one from elsewhere.
    n = add_found(list, n, f);
    EXPECT_EQ(n, FOUND_MAX);
    int here = 0;
    for (int i = 0; i < n; i++)
        here += std::string(list[i].address) == "127.0.0.1:24785";
    EXPECT_EQ(here, 1) << "the server here makes room for itself";
    for (int i = 0; i < 40; i++) {             // and is not pushed off again
        snprintf(f.address, sizeof f.address, "10.0.1.%d:24785", i + 1);
        n = add_found(list, n, f);
    }
    here = 0;
    for (int i = 0; i < n; i++)
        here += std::string(list[i].address) == "127.0.0.1:24785";
    EXPECT_EQ(here, 1);
    // Two searches must not share a number, or a late answer to the first would pass for one to
    // the second.
    EXPECT_NE(find_nonce(), find_nonce());
}
