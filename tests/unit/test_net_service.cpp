// test_net_service.cpp -- the per-frame service: receiving, admission, sending, probes, time-outs.
#include "test_net_fake.h"
#include "net/flood.h"
#include "net/joins.h"
#include <functional>

using Bytes = std::vector<uint8_t>;

// Runs f with standard output captured and returns what it printed. Google Test allows one stdout
// capture at a time, so f must not start another.
static std::string shown_while(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

static bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

class NetService : public NetTest {};

// Joining takes two steps: a CONNECT makes only a pending record, and the INITREQ from the same
// address turns that into a table entry. This follows two clients through both.
TEST_F(NetService, ConnectionRequestsGetEntriesIdsAndAccepts)
{
    std::string out = shown_while([] {
        arrive("10.1.1.1:5000", Bytes{CONNECT});
        arrive("10.1.1.2:5000", Bytes{CONNECT});
        net_service();
    });
    EXPECT_EQ(peer_count, 0) << "a knock holds no entry";
    EXPECT_EQ(pending_count(), 2);
    arrive("10.1.1.1:5000", initreq_payload("Ann"));
    arrive("10.1.1.2:5000", initreq_payload("Bob"));
    net_service();
    EXPECT_EQ(pending_count(), 0);
    EXPECT_EQ(peer_count, 2);
    EXPECT_EQ(peer_table[0].id, 1);
    EXPECT_EQ(peer_table[1].id, 2);
    // An entry's active value is 0 when it is free, 1 when its player is in the game and 2 while
    // it is joining. A fresh INITREQ leads to 2, not 1.
    EXPECT_EQ(peer_table[0].active, 2);
    EXPECT_STREQ(peer_table[1].address, "10.1.1.2:5000");
    EXPECT_TRUE(has(out, "Received connection request from 10.1.1.1:5000"));
    // The capture ended before the INITREQs arrived, so the ID is already chosen while the knock
    // is pending. The name is not known yet, which is why the text stops after "client ".
    EXPECT_TRUE(has(out, "Assigning ID 2 to new client "));
    auto a = sent_to("10.1.1.2:5000");
    ASSERT_EQ(a.size(), 2u);
    // The ACCEPT answers the knock and the INITACK answers the INITREQ, so they are found in that
    // order. sent_to gives payloads without the 4-byte trailer.
    EXPECT_EQ(a[1], (Bytes{INITACK}));
    ASSERT_EQ(a[0].size(), static_cast<size_t>(ACCEPT_LEN));
    EXPECT_EQ(a[0][0], ACCEPT);
    EXPECT_STREQ(reinterpret_cast<const char *>(&a[0][1]), "Hostess");
    EXPECT_EQ(a[0][31], 2);
    EXPECT_EQ(trailer_of(fake_outbox()[1]), 0);
}

// The first knock is answered at once, and the 50 that follow at the same game_time bring nothing.
// Only after game_time has moved on by STEP_RETRY_MS does one more knock earn a second, identical
// answer.
TEST_F(NetService, APlainKnockIsAnsweredOncePerRetryInterval)
{
    arrive("10.1.1.1:5000", Bytes{CONNECT});
    net_service();
    for (int i = 0; i < 50; i++)        // a knock with no pause between passes
        arrive("10.1.1.1:5000", Bytes{CONNECT});
    net_service();
    EXPECT_EQ(sent_to("10.1.1.1:5000").size(), 1u);
    game_time += STEP_RETRY_MS;
    arrive("10.1.1.1:5000", Bytes{CONNECT});
    net_service();
    auto a = sent_to("10.1.1.1:5000");
    ASSERT_EQ(a.size(), 2u) << "its first answer may have been lost";
    EXPECT_EQ(a[1], a[0]);
}

TEST_F(NetService, RepeatedConnectWhileJoiningIsNotAdmittedTwice)
{
    plain_join("10.1.1.1:5000");
    // Drops the ACCEPT and INITACK of the join itself, so the two datagrams counted below are
    // answers to the two later knocks.
    fake_outbox().clear();
    game_time += STEP_RETRY_MS;
    arrive("10.1.1.1:5000", Bytes{CONNECT});
    net_service();
    std::string out = shown_while([] {
        game_time += STEP_RETRY_MS;
        arrive("10.1.1.1:5000", Bytes{CONNECT});
        net_service();
    });
    EXPECT_EQ(peer_count, 1);
    EXPECT_TRUE(has(out, "Someone from 10.1.1.1:5000 requested a new connection."));
    auto a = sent_to("10.1.1.1:5000");   // the same answer again, in case the first was lost
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], a[0]);
    // Byte 31 of an ACCEPT is the ID. It is still 1 on the repeat, so a client that missed the
    // first answer learns the same ID from the next one.
    EXPECT_EQ(a[1][31], 1);
}

// A knock from the address of a player already in the game sends that entry back to joining
// (active 2) with the same ID and adds no second entry.
TEST_F(NetService, ReconnectionKeepsTheId)
{
    seat(0, 1, "Ann", "10.1.1.1:5000");
    seat(1, 2, "Bob", "10.1.1.2:5000");
    // A count well away from 0 makes the trailer check at the end meaningful: the ACCEPT can carry
    // 0 only if accepting reset seq_out.
    peer_table[1].seq_out = 40;
    std::string out = shown_while([] {
        arrive("10.1.1.2:5000", Bytes{CONNECT});
        net_service();
    });
    EXPECT_TRUE(has(out, "Bob is reconnecting..."));
    EXPECT_TRUE(has(out, "Assigning ID 2 to new client Bob"));
    EXPECT_EQ(peer_count, 2);
    EXPECT_EQ(peer_table[1].id, 2);
    EXPECT_EQ(peer_table[1].active, 2);
    auto a = sent_to("10.1.1.2:5000");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0][31], 2);
    EXPECT_EQ(trailer_of(fake_outbox()[0]), 0);     // the count starts again
}

// Entry 0 starts out free (the last argument of seat is active) while Bob holds ID 2. The newcomer
// fills entry 0 instead of adding a third, so peer_count stays 2, and ID 1 is the smallest that
// nobody holds.
TEST_F(NetService, AFreedSeatIsTakenAgainWithTheSmallestFreeId)
{
    seat(0, 1, "Ann", "a:1", 0);
    seat(1, 2, "Bob", "b:1");
    plain_join("n:1");
    EXPECT_EQ(peer_count, 2);
    EXPECT_STREQ(peer_table[0].address, "n:1");
    EXPECT_EQ(peer_table[0].id, 1);
}

TEST_F(NetService, AFullGameRefusesWithAText)
{
    for (int i = 0; i < PEER_MAX; i++) {
        char addr[32];
        // Each entry gets a host of its own, so the refusal below comes from the full table and
        // not from the limit on joining entries per host.
        snprintf(addr, sizeof addr, "10.0.0.%d:1", i);
        seat(i, i + 1, "P", addr);
    }
    std::string out = shown_while([] {
        arrive("10.9.9.9:1", Bytes{CONNECT});
        net_service();
    });
    EXPECT_EQ(peer_count, PEER_MAX);
    auto t = sent_to("10.9.9.9:1");
    // The refusal answers the knock itself, as a single TEXT and with no ACCEPT, so the client
    // need not send an INITREQ to learn of it.
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0][0], TEXT);
    EXPECT_TRUE(has(text_in(t[0]), "the game is full"));
    EXPECT_TRUE(has(out, "Refused 10.9.9.9:1: the game is full."));
}

TEST_F(NetService, ShortDatagramsAreDroppedSilently)
{
    seat(0, 1, "Ann", "a:1");
    std::string out = shown_while([] {
        // These go straight into the inbox because arrive would add a trailer. Four bytes are just
        // the trailer's size and leave no payload, so even a seated sender's datagram is dropped
        // before it is counted or answered.
        fake_inbox().push_back({"a:1", Bytes{PING, 0, 0, 0}});
        fake_inbox().push_back({"z:1", Bytes{}});
        net_service();
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(peer_table[0].recv_count, 0);
    EXPECT_TRUE(fake_outbox().empty());
}

// One valid packet from a seated peer updates all its bookkeeping: the count, the trailer number
// (17), the time last heard and the probe count, which falls from 3 to 0 because the peer has
// proved to be alive.
TEST_F(NetService, KnownSendersAreCountedAndDispatched)
{
    seat(0, 1, "Ann", "a:1");
    peer_table[0].probes = 3;
    game_time = 1234;
    arrive("a:1", Bytes{PING}, 17);
    net_service();
    EXPECT_EQ(peer_table[0].recv_count, 1);
    EXPECT_EQ(peer_table[0].seq_in, 17);
    EXPECT_EQ(peer_table[0].probes, 0);
    EXPECT_EQ(peer_table[0].last_heard, 1234u);
    EXPECT_EQ(last_rx_time, 1234u);
    EXPECT_EQ(sent_to("a:1"), (std::vector<Bytes>{Bytes{PONG}}));
}

TEST_F(NetService, UnknownSendersAreReported)
{
    std::string out = shown_while([] {
        arrive("x:1", Bytes{PING, 1});
        arrive("x:1", Bytes{LEAVE});
        net_service();
    });
    // The length is that of the payload alone: PING and one more byte make 2, and the 4-byte
    // trailer is left out.
    EXPECT_TRUE(has(out, "Received unknown packet of type 62, length 2, from x:1"));
    // A LEAVE from an address that is not in the table is passed over without a log line, unlike
    // the PING before it.
    EXPECT_FALSE(has(out, "type 127"));
}

TEST_F(NetService, TheFirstCallDrainsWhatQueuedDuringStartUp)
{
    // With the flag set, the first pass throws away both queued knocks and clears the flag. The
    // same knock sent again is then handled normally and becomes pending.
    first_service = true;
    arrive("x:1", Bytes{CONNECT});
    arrive("y:1", Bytes{CONNECT});
    net_service();
    EXPECT_EQ(pending_count(), 0);
    EXPECT_FALSE(first_service);
    arrive("x:1", Bytes{CONNECT});
    net_service();
    EXPECT_EQ(pending_count(), 1);
}

TEST_F(NetService, ACraftChangeReachesEveryClientInOnePass)
{
    seat(0, 1, "Ann", "a:1");
    seat(1, 2, "Bob", "b:1");
    seat(2, 3, "Cid", "c:1");
    seat(3, 4, "Dee", "d:1", 2);        // still joining: not yet
    player.tile_x = 20;
    // One past the send interval of 75. The pass takes one interval off the clock, which leaves
    // the 1 checked at the end, so time left over counts towards the next send.
    send_clock = 76;
    net_service();
    for (const char *a : {"a:1", "b:1", "c:1"}) {
        ASSERT_EQ(sent_to(a).size(), 1u) << a;
        EXPECT_EQ(sent_to(a)[0][1], 20);
        // Byte 17 of a craft packet is the ID of the player it describes, and the server's own ID
        // is 0. Byte 1 carries tile_x.
        EXPECT_EQ(sent_to(a)[0][17], 0);
    }
    EXPECT_TRUE(sent_to("d:1").empty());
    EXPECT_EQ(send_clock.load(), 1u);
}

TEST_F(NetService, AnUnchangedCraftCostsNothingAndAPauseBringsNoBurst)
{
    seat(0, 1, "Ann", "a:1");
    player.tile_x = 20;
    send_clock = 76;
    net_service();
    EXPECT_EQ(sent_to().size(), 1u);
    // This holds 133 whole intervals (133 * 75 = 9975). The craft has not changed since the last
    // send, so nothing goes out, and the clock must end at 75 or less so that no backlog is left
    // for later passes.
    send_clock = 10000;                 // a long pause: many intervals at once
    net_service();
    EXPECT_EQ(sent_to().size(), 1u);
    EXPECT_LE(send_clock.load(), 75u);
    player.tile_x = 21;
    send_clock = 76;
    net_service();
    EXPECT_EQ(sent_to().size(), 2u);
}

// last_craft is the copy that a new craft packet is compared with. Had the first pass stored
// tile_x 20 with no receiver, Ann would join later and get nothing, because the craft would look
// unchanged.
TEST_F(NetService, NothingIsRememberedWhenNobodyHeardIt)
{
    player.tile_x = 20;
    send_clock = 76;
    net_service();
    EXPECT_EQ(last_craft[1], 0);
    seat(0, 1, "Ann", "a:1");
    send_clock = 76;
    net_service();
    EXPECT_EQ(sent_to("a:1").size(), 1u);
}

// On a client, entry 0 is the server. Bob is active in the table too but gets nothing directly;
// passing crafts on to other clients is the server's job, done by relay_packet.
TEST_F(NetService, ClientSendsItsCraftToTheServerOnly)
{
    settings.net_role = 1;
    seat(0, 0, "Hostess", "s:1");
    seat(1, 2, "Bob", "b:1");
    player.tile_x = 4;
    send_clock = 76;
    net_service();
    EXPECT_EQ(sent_to("s:1").size(), 1u);
    EXPECT_TRUE(sent_to("b:1").empty());
}

TEST_F(NetService, ZeroIntervalDoesNotHang)
{
    seat(0, 1, "Ann", "a:1");
    // Taking 0 off the clock in a loop would never bring it down. The leftover of at most 1 shows
    // that the pass still used up the 5 and came back.
    settings.send_interval = 0;
    send_clock = 5;
    net_service();
    EXPECT_LE(send_clock.load(), 1u);
}

// Only Ann falls silent. Bob's and Cid's last_heard are moved forward before each check, so just
// one peer is probed and dropped, and the others serve to receive the news.
TEST_F(NetService, SilentClientsAreProbedThenDropped)
{
    seat(0, 1, "Ann", "a:1");
    seat(1, 2, "Bob", "b:1");
    seat(2, 3, "Cid", "c:1");
    game_time = 11000;
    peer_table[1].last_heard = 11000;
    peer_table[2].last_heard = 11000;
    net_service();
    EXPECT_EQ(sent_to("a:1"), (std::vector<Bytes>{Bytes{PROBE}}));
    EXPECT_EQ(peer_table[0].probes, 1);
    game_time = 11500;                  // the next probe waits for 12 s
    net_service();
    EXPECT_EQ(sent_to("a:1").size(), 1u);
    // Ann's second probe does not come at 11500 but has come by 12001, so passes between two
    // probes send nothing more.
    game_time = 12001;
    net_service();
    EXPECT_EQ(sent_to("a:1").size(), 2u);
    // Clears the probes away, so the single datagram Ann gets below is the farewell text, with no
    // further probe beside it.
    fake_outbox().clear();

    game_time = 61001;
    peer_table[1].last_heard = 61000;
    peer_table[2].last_heard = 61000;
    std::string out = shown_while([] { net_service(); });
    EXPECT_EQ(peer_table[0].active, 0);
    EXPECT_EQ(out, "");                 // nothing shows on the server
    auto a = sent_to("a:1");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(text_in(a[0]), "Sorry, but you timed out of the game!  Hostess had not received anything "
                             "from you in over a minute.");
    for (const char *other : {"b:1", "c:1"}) {
        auto o = sent_to(other);
        ASSERT_EQ(o.size(), 2u) << other;
        EXPECT_EQ(text_in(o[0]), "Ann timed out of the game!");
        // The KILLCL carries Ann's ID, 1, and follows the text.
        // RemoteCraftsAreDroppedOnTheClientThatHearsTheirKillcl feeds a client the same pair in
        // the same order.
        EXPECT_EQ(o[1], (Bytes{KILLCL, 1}));
    }
}

TEST_F(NetService, AShorterTimeOutComesOnlyFromItsSetting)
{
    seat(0, 1, "Ann", "a:1");
    // The drop comes at 3001 ms of silence, one past the limit set here, where the test above
    // needs over a minute. The limit must therefore be read from this variable.
    peer_timeout_ms = 3000;
    game_time = 3001;
    net_service();
    EXPECT_EQ(peer_table[0].active, 0);
}

TEST_F(NetService, RemoteCraftsAreDroppedOnTheClientThatHearsTheirKillcl)
{
    // The other clients see the "timed out" text and remove the player.
    settings.net_role = 1;
    // This client is player 2, so the KILLCL for ID 1 is about somebody else.
    player.id = 2;
    seat(0, 0, "Hostess", "s:1");
    seat(1, 1, "Ann", "a:1");
    std::string out = shown_while([] {
        Bytes t = {TEXT};
        for (char ch : std::string("Ann timed out of the game!"))
            t.push_back(static_cast<uint8_t>(ch));
        t.push_back(0);
        // The two packets carry different trailer numbers, since a number already taken from a
        // peer is refused the second time.
        arrive("s:1", t, 1);
        arrive("s:1", Bytes{KILLCL, 1}, 2);
        net_service();
    });
    EXPECT_TRUE(has(out, "Ann timed out of the game!"));
    EXPECT_EQ(peer_table[1].active, 0);
}

TEST_F(NetService, RelayStampsTheOriginOnCraftsAndSkipsTheSource)
{
    seat(0, 1, "Ann", "a:1");
    seat(1, 2, "Bob", "b:1");
    seat(2, 3, "Cid", "c:1", 2);
    Bytes p(CRAFT_LEN, 0);
    // The sender's byte claims ID 77, but the relay overwrites it with the ID of the source entry,
    // 1 for entry 0. A client therefore cannot pass its craft off as another player's.
    p[17] = 77;
    relay_packet(p.data(), CRAFT_LEN, 0);
    EXPECT_TRUE(sent_to("a:1").empty());
    EXPECT_TRUE(sent_to("c:1").empty());
    ASSERT_EQ(sent_to("b:1").size(), 1u);
    EXPECT_EQ(sent_to("b:1")[0][17], 1);
    // On a client relay_packet sends nothing, so the total stays at the one datagram that Bob got.
    settings.net_role = 1;
    relay_packet(p.data(), CRAFT_LEN, 0);
    EXPECT_EQ(sent_to().size(), 1u);
}

TEST_F(NetService, RemoteSteering)
{
    struct Case { int bits; int32_t speed; int dir_after; int32_t speed_after; };
    // From direction 100 a turn gives 92 or 108, a step of 8. With no keys held the speed moves
    // towards 0 by 22938 and stops there: 50000 becomes 27062, but 10000 becomes 0 rather than
    // swinging to the other sign. The negative rows mirror this.
    const Case cases[] = {
        {INPUT_LEFT, 0, 92, 0},
        {INPUT_RIGHT | INPUT_FORWARD, 0, 108, 32768 + 9830},
        {INPUT_FORWARD, 5 << 16, 100, 5 << 16},                          // held at max_speed
        {INPUT_FORWARD | INPUT_AFTERBURNER, 5 << 16, 100, (5 << 16) + 9830},
        {INPUT_BACK, 0, 100, -49152 - 16384},
        {INPUT_BACK, -(5 << 16), 100, -(5 << 16)},
        {0, 10000, 100, 0},
        {0, -10000, 100, 0},
        {0, 50000, 100, 50000 - 22938},
        {0, -50000, 100, -50000 + 22938},
    };
    // Turning and speeding up need a clock above 40: 41 lets both happen, and the 40 set after the
    // loop leaves direction and speed as they were.
    turn_clock = 41;
    speed_clock = 41;
    for (const Case &c : cases) {
        // Seating Fay again for each case keeps the result of one from leaking into the next.
        Player &e = seat(5, 6, "Fay", "f:1");
        e.dir = 100;
        e.speed = c.speed;
        e.input_bits = static_cast<uint8_t>(c.bits);
        EXPECT_EQ(remote_steer(5), c.dir_after) << c.bits;
        EXPECT_EQ(e.speed, c.speed_after) << c.bits << " " << c.speed;
    }
    // The loop depends on this. Had the first remote_steer call taken time off the clocks, the
    // later cases would not have moved at all.
    EXPECT_EQ(turn_clock.load(), 41u);      // the clocks are not consumed
    turn_clock = 40;
    speed_clock = 40;
    Player &e = seat(5, 6, "Fay", "f:1");
    e.dir = 100;
    e.speed = 1000;
    e.input_bits = INPUT_LEFT | INPUT_FORWARD;
    EXPECT_EQ(remote_steer(5), 100);
    EXPECT_EQ(e.speed, 1000);
}

// Ann's freed entry still holds her address, but a craft from it is not relayed to Bob and a PING
// gets no PONG. Only asking to join again has an effect, and that brings her back into entry 0.
TEST_F(NetService, AClientThatLeftSpeaksForNobody)
{
    seat(0, 1, "Ann", "a:1", 0);        // timed out, still sending
    seat(1, 2, "Bob", "b:1");
    Bytes craft(CRAFT_LEN, 0);
    craft[1] = 5;
    craft[17] = 1;
    arrive("a:1", craft);
    arrive("a:1", Bytes{PING});
    net_service();
    EXPECT_TRUE(fake_outbox().empty());
    EXPECT_EQ(peer_table[0].recv_count, 0);
    plain_join("a:1", "Ann");           // but it may ask to come back
    EXPECT_EQ(peer_table[0].active, 2);
    auto back = sent_to("a:1");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0][0], ACCEPT);
    EXPECT_EQ(back[1], (Bytes{INITACK}));
}

// A replayed UNEW made a second truck. A trailer number taken from a peer
// once is not taken again; a late one not seen before still counts; a knock
// is never checked; an acceptance starts the count afresh.
TEST_F(NetService, RepeatedTrailerNumbersAreDropped)
{
    plain_join("10.1.1.1:5000");        // its INITREQ took 0
    struct Step { int code; int32_t seq; bool taken; };
    // The window reaches 63 numbers back from the highest taken. After 4, a late 3 is new and
    // passes; after 101, 38 (101 - 63) passes and 37 does not. A refused number must not move the
    // top: 103 still passes after the two far jumps, which it could not if either had been stored.
    const Step steps[] = {
        {PING, 0, false}, {PING, 1, true}, {PING, 1, false}, {PING, 4, true}, {PING, 3, true}, {PING, 4, false},
        {CONNECT, 0, true}, {CONNECT, 0, false},        // knocks: unproven, answered once per retry interval
        {PING, 101, true}, {PING, 38, true}, {PING, 37, false}, {PING, 101, false},
        {PING, -5, false}, {PING, 102, true},
        {PING, 102 + SEQ_JUMP_MAX + 1, false}, {PING, 0x40000000, false},     // far ahead: a forger's guess
        {PING, 103, true}, {PING, 102 + SEQ_JUMP_MAX, true},                 // back from a long outage
    };
    for (const Step &st : steps) {
        fake_outbox().clear();
        arrive("10.1.1.1:5000", Bytes{static_cast<uint8_t>(st.code)}, st.seq);
        net_service();
        // A PING that is taken gives exactly one PONG, so the number of answers shows whether the
        // number was accepted. For the knocks it shows only whether the retry interval allowed an
        // answer.
        EXPECT_EQ(sent_to("10.1.1.1:5000").size(), st.taken ? 1u : 0u) << st.code << " #" << st.seq;
    }
    // The highest number taken so far is 102 + SEQ_JUMP_MAX, so the PING numbered 0 below can pass
    // only if accepting the new knock has cleared the window.
    peer_table[0].active = 1;           // in the game; its client starts again on the same port
    game_time += STEP_RETRY_MS;
    arrive("10.1.1.1:5000", Bytes{CONNECT});
    net_service();
    fake_outbox().clear();
    arrive("10.1.1.1:5000", Bytes{PING}, 0);
    net_service();
    EXPECT_EQ(sent_to("10.1.1.1:5000").size(), 1u) << "the count starts afresh on acceptance";
}

TEST(SequenceWindow, WrapsRound)
{
    // This test does not use the NetTest fixture, so it must empty the table itself before using
    // entry 0.
    reset_peer_table();
    EXPECT_TRUE(take_sequence(0, 0xfffffffeu));
    EXPECT_TRUE(take_sequence(0, 0xffffffffu));
    // Counting past 0xffffffff, 1 is two ahead of the last number. That leaves 0 as a gap one
    // behind the top, which is why it is taken once below and then refused.
    EXPECT_TRUE(take_sequence(0, 1));
    EXPECT_FALSE(take_sequence(0, 0xffffffffu));
    EXPECT_TRUE(take_sequence(0, 0));
    EXPECT_FALSE(take_sequence(0, 0));
    // An index just outside the table on either side is refused rather than used to reach an
    // entry.
    EXPECT_FALSE(take_sequence(-1, 5));
    EXPECT_FALSE(take_sequence(PEER_MAX, 5));
}

// A flood of junk from a stranger: each call reads a bounded number and
// handles a small share of strangers' datagrams, the rest dropped unread; the
// log says a few and then how many more, and a real client knocking in the
// middle of it gets in once a knock of its own falls in a pass's share.
TEST_F(NetService, AFloodIsThrottledAndSummarisedAndARealClientGetsIn)
{
    game_time = 50000;
    // With the one knock in the middle, 20001 datagrams are queued. The junk types run from 200 to
    // 249, and its trailer numbers all differ, so repeats play no part.
    for (int i = 0; i < 20000; i++) {
        arrive("6.6.6.6:666", Bytes{static_cast<uint8_t>(200 + i % 50), 1, 2}, i);
        if (i == 10000)
            arrive("10.1.1.1:5000", Bytes{CONNECT});
    }
    std::string out = shown_while([] {
        net_receive();
        // A failure message printed here would land in the captured text, but the test would still
        // fail.
        EXPECT_EQ(fake_inbox().size(), 20001u - DISCARD_PER_PASS) << "one call reads a bounded number";
        while (!fake_inbox().empty())
            net_receive();
        // The knock in the middle of the flood was among those dropped unread. This one arrives
        // with the inbox empty, so it is handled and becomes pending.
        arrive("10.1.1.1:5000", Bytes{CONNECT});    // it knocks again, as a client does every 10 ms
        net_receive();
        // The counts of withheld lines are printed only once the noise window has passed, so a
        // last call with nothing to read is needed to bring them out.
        game_time += NOISE_WINDOW_MS;
        net_receive();
    });
    EXPECT_GE(pending_find("10.1.1.1:5000"), 0);
    int lines = 0;
    for (size_t at = out.find("Received unknown packet"); at != std::string::npos;
         at = out.find("Received unknown packet", at + 1))
        lines++;
    EXPECT_EQ(lines, NOISE_SHOWN);
    // three calls read the flood, each handling its share of strangers
    char summary[120];
    snprintf(summary, sizeof summary, "... and %d more like it (unknown packets from strangers",
             3 * STRANGERS_PER_PASS - NOISE_SHOWN);
    EXPECT_TRUE(has(out, summary)) << out;
    // The log writes thousands with a comma, so "19," is fixed text and only the last three digits
    // are worked out. This holds while the total lies between 19000 and 19999; larger limits per
    // pass would need another format.
    snprintf(summary, sizeof summary, "... and 19,%03d more like it (packets from strangers dropped unread",
             20001 - 3 * STRANGERS_PER_PASS - NOISE_SHOWN - 19000);
    EXPECT_TRUE(has(out, summary)) << out;
    EXPECT_LT(out.size(), 4000u);
}

// A player in the table who floods is throttled once over its rate: what it
// sends then is dropped before it is parsed, for the rest of the second and
// the next.
TEST_F(NetService, APlayerOverItsRateIsThrottled)
{
    seat(0, 1, "Ann", "a:1");
    game_time = 50000;
    // All of these arrive at one game_time, so they fall into the same second. The first
    // SENDER_RATE_MAX are answered and the last 100 are not.
    for (int i = 0; i < SENDER_RATE_MAX + 100; i++)
        arrive("a:1", Bytes{PING}, i);
    std::string out = shown_while([] {
        while (!fake_inbox().empty())
            net_receive();
    });
    EXPECT_TRUE(has(out, "a:1 sends too fast"));
    EXPECT_EQ(sent_to("a:1").size(), static_cast<size_t>(SENDER_RATE_MAX)) << "the PONGs stop at its rate";
    game_time += 2000;
    fake_outbox().clear();
    // The number lies above all those sent before, so the PING cannot be refused as a repeat and
    // its answer depends on the throttle alone.
    arrive("a:1", Bytes{PING}, SENDER_RATE_MAX + 200);
    net_receive();
    EXPECT_EQ(sent_to("a:1").size(), 1u) << "and start again after its throttle";
}

TEST_F(NetService, OneHostHoldsAtMostFourJoiningEntries)
{
    std::string out = shown_while([] {
        for (int port = 1; port <= 70; port++)
            plain_join("10.7.7.7:" + std::to_string(port));
        plain_join("10.8.8.8:1");
    });
    EXPECT_EQ(peer_count, JOINING_PER_HOST + 1);
    EXPECT_STREQ(peer_table[JOINING_PER_HOST].address, "10.8.8.8:1");
    EXPECT_TRUE(has(out, "Refused 10.7.7.7:5: 4 connections from that host are joining already."));
    // Players already in the game from one host (a household behind one
    // router) are not limited: once in, the next of them may join.
    for (int i = 0; i < JOINING_PER_HOST; i++)
        peer_table[i].active = 1;
    plain_join("10.7.7.7:71");
    EXPECT_EQ(peer_count, JOINING_PER_HOST + 2);
    EXPECT_EQ(peer_table[JOINING_PER_HOST + 1].active, 2);
}

// A client accepted at start-up that stays in its title and dialogs past the
// time-out never knocks again: its late INITREQ takes back its entry and ID,
// which nobody else got meanwhile.
TEST_F(NetService, ALateJoinerTimedOutIsReadmittedWithItsId)
{
    plain_join("10.1.1.1:5000");
    ASSERT_EQ(peer_table[0].id, 1);
    game_time = peer_timeout_ms + 1;
    net_service();
    ASSERT_EQ(peer_table[0].active, 0);
    plain_join("10.1.1.2:5000");        // someone else meanwhile
    EXPECT_EQ(peer_table[1].id, 2) << "the timed-out client's ID is kept for it";
    Bytes req(INITREQ_LEN, 0);
    req[0] = INITREQ;
    memcpy(req.data() + 1, "Late", 4);
    fake_outbox().clear();
    // No CONNECT comes first. The trailer number 0 was already used by this client's first
    // INITREQ, so readmission must also start its count afresh.
    arrive("10.1.1.1:5000", req, 0);
    net_service();
    EXPECT_EQ(peer_table[0].active, 2);
    EXPECT_STREQ(peer_table[0].name, "Late");
    auto back = sent_to("10.1.1.1:5000");
    ASSERT_FALSE(back.empty());
    // Only the last answer is checked, so this does not fix what may be sent before the INITACK.
    EXPECT_EQ(back.back(), (Bytes{INITACK}));
    // One that left may knock again and join, with its old ID.
    peer_table[1].active = 1;
    // Frees the entry directly instead of through a time-out. The join that follows still finds
    // the old entry and gives ID 2 back.
    free_entry(1);
    plain_join("10.1.1.2:5000");
    EXPECT_EQ(peer_table[1].active, 2);
    EXPECT_EQ(peer_table[1].id, 2);
}
