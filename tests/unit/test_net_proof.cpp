// test_net_proof.cpp -- peers that prove who they are: the session secret,
// tags, the trailer jump, knocks that hold no entry and the byte budget of
// addresses that have proven nothing.
#include "test_net_fake.h"
#include "net/flood.h"
#include "net/joins.h"
#include "net/password.h"
#include "net/proof.h"
#include "sim/units.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

using Bytes = std::vector<uint8_t>;

// Feeds hand-made datagrams to the network service and checks what it answers, relays, prints or
// ignores, for peers that tag their datagrams and for peers that cannot. Random bytes come from
// this counter, so secrets are known in advance. secure_join goes through the knock, the ACCEPT
// and the INITREQ, and leaves the secret and the next number in the fixture for send_tagged.
// Tagged datagrams are put in the inbox directly, because arrive would add its trailer behind the
// tag. The password tests build on the same fixture.
static uint8_t next_random = 1;

// Random bytes the test can predict: 1, 2, 3, ...
static void counting_random(uint8_t *out, size_t n)
{
    // The counter runs on from one call to the next and wraps from 255 to 0.
    for (size_t i = 0; i < n; i++)
        out[i] = next_random++;
}

static Bytes with_trailer(Bytes payload, int32_t seq)
{
    // Low byte first, so 258 becomes 2, 1, 0, 0. The shift is done on the unsigned value, which
    // also covers negative numbers.
    for (int i = 0; i < 4; i++)
        payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(seq) >> (8 * i)));
    return payload;
}

// A datagram as one end of a session sends it: payload, trailer, tag.
static Bytes tagged(const Bytes &payload, int32_t seq, const uint8_t *secret, bool from_server)
{
    // The trailer is added before the tag is computed, so the tag covers the number too. A
    // datagram cannot be given a new number without a new tag.
    Bytes d = with_trailer(payload, seq);
    uint8_t t[TAG_LEN];
    proof_tag(secret, from_server, d.data(), static_cast<int>(d.size()), t);
    d.insert(d.end(), t, t + TAG_LEN);
    return d;
}

static Bytes cut(Bytes d)
{
    // Takes one byte off the tag, leaving the payload and trailer whole but the tag too short.
    d.pop_back();
    return d;
}

// The knock of a client with the extension. A bare CONNECT byte stands for one without it.
static Bytes marked_knock()
{
    Bytes k(KNOCK_LEN);
    make_knock(k.data());
    return k;
}

static Bytes text_payload(const std::string &text)
{
    Bytes p = {TEXT};
    p.insert(p.end(), text.begin(), text.end());
    p.push_back(0);
    return p;
}

static std::string shown_while(const std::function<void()> &f)
{
    // The test library allows one capture of the output at a time, so the function passed in must
    // not start another.
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// The datagrams (whole, tags and all) sent to one address.
static std::vector<Bytes> raw_to(const std::string &to)
{
    std::vector<Bytes> out;
    for (const FakeDatagram &d : fake_outbox())
        if (d.address == to)
            out.push_back(d.bytes);
    return out;
}

static size_t bytes_to(const std::string &to)
{
    // Counts whole datagrams with trailers and tags, since the limits are on what is really sent.
    size_t n = 0;
    for (const Bytes &d : raw_to(to))
        n += d.size();
    return n;
}

// A server with two players in the game built without the extension.
class NetProof : public NetTest {
protected:
    // The secret from the latest secure_join. A second join overwrites it, and send_tagged can
    // then speak for the newer client only.
    uint8_t secret[SECRET_LEN] = {};
    int32_t seq = 0;
    void (*saved_random)(uint8_t *, size_t) = nullptr;

    void SetUp() override
    {
        NetTest::SetUp();
        // Set back before any secret is drawn, so the first secret of each test starts with the
        // byte 1. The random source is a global function pointer, kept here and put back in
        // TearDown.
        next_random = 1;
        saved_random = proof_random;
        proof_random = counting_random;
        snprintf(player.address, sizeof player.address, "%s", "127.0.0.1");    // as a server's start sets it
        // Ann and Bob are seated without a secret, so what they get and send is untagged and
        // sent_to gives their payloads exactly.
        seat(0, 1, "Ann", "a:1");
        seat(1, 2, "Bob", "b:1");
    }

    void TearDown() override
    {
        // The settings outlive a test, so a server left secure would turn away the plain clients
        // of later ones.
        settings.secure = false;
        proof_random = saved_random;
        NetTest::TearDown();
    }

    // This game's client at `from` knocks, takes the secret from its ACCEPT
    // and sends its INITREQ; its entry is returned.
    int secure_join(const std::string &from, const std::string &name)
    {
        fake_outbox().clear();
        fake_inbox().push_back({from, with_trailer(marked_knock(), 0)});
        net_service();
        auto a = raw_to(from);
        // The test library's fatal checks work only in functions that return nothing, so a missing
        // ACCEPT is noted here and reported to the caller as -1.
        EXPECT_EQ(a.size(), 1u);
        if (a.empty())
            return -1;
        // The client learns the secret from this very datagram, so it could not check a tag on it.
        EXPECT_EQ(a[0].size(), static_cast<size_t>(ACCEPT_EXT_LEN + 4)) << "the ACCEPT carries no tag";
        EXPECT_TRUE(accept_secret(a[0].data(), static_cast<int>(a[0].size()) - 4, secret));
        seq = 0;
        // The INITREQ is number 0 and moves seq on, so the first send_tagged after a join is
        // number 1.
        fake_inbox().push_back({from, tagged(initreq_payload(name), seq++, secret, false)});
        net_service();
        return find_peer_by_address(from.c_str());
    }

    void send_tagged(const std::string &from, const Bytes &payload)
    {
        fake_inbox().push_back({from, tagged(payload, seq++, secret, false)});
        net_service();
    }
};

TEST_F(NetProof, ThisGamesClientGetsASecretAndEveryDatagramCarriesItsTag)
{
    int e = secure_join("c:1", "Cid");
    ASSERT_GE(e, 0);
    EXPECT_TRUE(proof_on(e));
    // 2 is the state of a peer still joining; it becomes 1 once the peer is in the game.
    EXPECT_EQ(peer_table[e].active, 2);
    EXPECT_EQ(secret[0], 1) << "the secret comes from the random source";
    auto back = raw_to("c:1");
    ASSERT_EQ(back.size(), 2u);
    const Bytes &ack = back[1];
    ASSERT_EQ(ack.size(), 1u + 4 + TAG_LEN);
    EXPECT_EQ(ack[0], INITACK);
    EXPECT_TRUE(proof_check(secret, true, ack.data(), static_cast<int>(ack.size())));
    EXPECT_FALSE(proof_check(secret, false, ack.data(), static_cast<int>(ack.size())))
        << "a tag names its direction, so nothing the server sent can be sent back to it";
    // the others hear of the newcomer without its address
    auto told = sent_to("a:1");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(text_in(told[0]), "Cid is connecting...");
}

TEST_F(NetProof, ForgedDatagramsFromAProvenClientsAddressChangeNothing)
{
    int e = secure_join("c:1", "Cid");
    ASSERT_GE(e, 0);
    // Put in the game by hand, so that an accepted CRAFT would move it from column 7 to 20 and an
    // accepted chat would be relayed. Otherwise being ignored would prove nothing.
    peer_table[e].active = 1;
    peer_table[e].tile_x = 7;
    uint8_t other[SECRET_LEN];
    memset(other, 9, sizeof other);
    Bytes craft = craft_payload(20, 20, 0, 0, 0, 0, 100, 0, 3);
    struct Case { const char *what; Bytes datagram; };
    // The untagged numbers 50 to 52 are ahead of the last one taken, so being old is not what
    // stops them. The replay has a good tag but the used number 0, and the last case has a good
    // tag but a number beyond the allowed jump.
    const Case cases[] = {
        {"an untagged CRAFT", with_trailer(craft, 50)},
        {"an untagged TEXT", with_trailer(text_payload("<Cid> I give up"), 51)},
        {"an untagged KILLCL", with_trailer(Bytes{KILLCL, peer_table[e].id}, 52)},
        {"an untagged CONNECT", with_trailer(Bytes{CONNECT}, 0)},
        {"a marked CONNECT", with_trailer(marked_knock(), 0)},
        {"a TEXT tagged under another secret", tagged(text_payload("hi"), 53, other, false)},
        {"a TEXT tagged as from the server", tagged(text_payload("hi"), 54, secret, true)},
        {"a TEXT whose tag is cut", cut(tagged(text_payload("hi"), 55, secret, false))},
        {"the INITREQ sent again (a replay)", tagged(initreq_payload("Cid"), 0, secret, false)},
        {"a tagged TEXT far ahead", tagged(text_payload("hi"), 1 + SEQ_JUMP_MAX + 5, secret, false)},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        int before = peer_table[e].recv_count;
        fake_inbox().push_back({"c:1", c.datagram});
        net_service();
        EXPECT_EQ(peer_table[e].active, 1) << c.what;
        EXPECT_EQ(peer_table[e].tile_x, 7) << c.what;
        EXPECT_EQ(peer_table[e].recv_count, before) << c.what;
        EXPECT_TRUE(fake_outbox().empty()) << c.what << " was answered or relayed";
        EXPECT_EQ(pending_count(), 0) << c.what;
    }
    // its own chat, tagged, still goes round
    fake_outbox().clear();
    // This is number 1, the next after the INITREQ. That it gets through shows that none of the
    // refused numbers above moved the sequence window on.
    send_tagged("c:1", text_payload("<Cid> hello"));
    ASSERT_EQ(sent_to("a:1").size(), 1u);
    EXPECT_EQ(text_in(sent_to("a:1")[0]), "<Cid> hello");
}

TEST_F(NetProof, PeersWithoutTheExtensionPlayUntaggedUnlessTheServerIsSecure)
{
    plain_join("d:1", "Dee");
    int e = find_peer_by_address("d:1");
    ASSERT_GE(e, 0);
    EXPECT_FALSE(proof_on(e));
    auto back = raw_to("d:1");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].size(), static_cast<size_t>(ACCEPT_LEN + 4)) << "a plain ACCEPT for a plain knock";
    EXPECT_EQ(back[1], with_trailer(Bytes{INITACK}, 0)) << "untagged";
    // a forged CONNECT from its address is still a reconnect (its rule)
    peer_table[e].active = 1;
    arrive("d:1", Bytes{CONNECT});
    net_service();
    EXPECT_EQ(peer_table[e].active, 2);

    // From here a bare knock gets no answer and no pending place, just a line on the server's own
    // output.
    settings.secure = true;
    fake_outbox().clear();
    std::string out = shown_while([] {
        arrive("f:1", Bytes{CONNECT});
        net_service();
    });
    EXPECT_TRUE(raw_to("f:1").empty());
    EXPECT_EQ(pending_count(), 0);
    EXPECT_NE(out.find("does not prove who it is"), std::string::npos) << out;
    EXPECT_GE(secure_join("g:1", "Gil"), 0) << "this game's client still joins";
}

TEST_F(NetProof, KnocksHoldNoEntryAndLeaveRoomForARealNewcomer)
{
    // 16 hosts knock 4 times each from 4 ports and never send an INITREQ
    for (int h = 1; h <= 16; h++) {
        for (int port = 1; port <= 4; port++)
            arrive("127.0.1." + std::to_string(h) + ":" + std::to_string(port), Bytes{CONNECT});
        // The service runs after each host because one pass takes only a limited number of
        // datagrams from strangers. All 16 x 4 = 64 knocks have to be taken.
        net_service();
    }
    EXPECT_EQ(pending_count(), 64);
    EXPECT_EQ(peer_count, 2) << "no entry for a half-open knock";
    // The table of entries still has room, because a knock waits in the pending list and becomes
    // an entry only with its INITREQ.
    int e = secure_join("127.0.0.1:5000", "Real");
    ASSERT_GE(e, 0);
    EXPECT_EQ(peer_table[e].active, 2);
    // one host's fifth knock takes its own oldest place, not another host's
    arrive("127.0.1.1:5", Bytes{CONNECT});
    net_service();
    // The count stays at 64 because the host's own first knock, from port 1, was dropped to make
    // room.
    EXPECT_EQ(pending_count(), 64);
    EXPECT_LT(pending_find("127.0.1.1:1"), 0);
    EXPECT_GE(pending_find("127.0.1.2:1"), 0);
    // a real player behind a host with knocks pending joins too
    EXPECT_GE(secure_join("127.0.1.2:9", "Nat"), 0);
    plain_join("127.0.1.3:9", "Old");
    EXPECT_GE(find_peer_by_address("127.0.1.3:9"), 0);
    // IDs: each knock's is kept for it, and no entry takes one
    std::set<int> ids;
    for (int i = 0; i < peers_used(); i++)
        ids.insert(peer_table[i].id);
    // A slot with an empty address is free, and its id is left over from before.
    for (const PendingJoin &p : pending_joins)
        if (p.address[0]) {
            EXPECT_EQ(ids.count(p.id), 0u) << p.address;
        }
    // a knock forgotten in time
    game_time += PENDING_TTL_MS;
    net_service();
    EXPECT_EQ(pending_count(), 0);
}

TEST_F(NetProof, AFullTableTakesTheOldestKnocksPlace)
{
    for (int i = 0; i < PENDING_MAX; i++) {
        game_time = static_cast<uint32_t>(i);
        arrive("10.9." + std::to_string(i / 200) + "." + std::to_string(i % 200) + ":1", Bytes{CONNECT});
        net_service();
    }
    EXPECT_EQ(pending_count(), PENDING_MAX);
    game_time = 1000;
    EXPECT_GE(secure_join("10.1.1.1:1", "New"), 0);
    EXPECT_LT(pending_find("10.9.0.0:1"), 0) << "the oldest knock gave way";
}

TEST_F(NetProof, ARefusedNameFreesItsEntryAndEndsWithAKillcl)
{
    int e = secure_join("c:1", "<Cid>");
    ASSERT_GE(e, 0);
    // The name with angle brackets is refused. The entry can still be found by its address, but it
    // is marked as free.
    EXPECT_EQ(peer_table[e].active, 0);
    auto back = raw_to("c:1");
    ASSERT_EQ(back.size(), 3u);     // ACCEPT, the reason, KILLCL
    EXPECT_EQ(back[1][0], TEXT);
    EXPECT_EQ(back[2][0], KILLCL);
    EXPECT_EQ(back[2][1], peer_table[e].id);
    // The client has its secret by now and drops whatever has no tag, so even the refusal has to
    // be tagged.
    EXPECT_TRUE(proof_check(secret, true, back[2].data(), static_cast<int>(back[2].size())));
    EXPECT_FALSE(reserved_entry(e)) << "its place goes to whoever comes next";
}

TEST_F(NetProof, AnUnprovenAddressGetsAtMostThreeTimesWhatItSent)
{
    struct Case { const char *what; Bytes knock; int knocks; };
    const Case cases[] = {
        {"one marked knock", marked_knock(), 1},
        {"marked knocks in a row", marked_knock(), 40},
        {"a marked knock cut short", Bytes{CONNECT, 'Z', '2', 'P', 1}, 40},
    };
    int k = 0;
    for (const Case &c : cases) {
        // A new address for each case, so no case starts with what an earlier one used up.
        std::string victim = "10.66.0." + std::to_string(++k) + ":1";
        size_t in = 0;
        for (int i = 0; i < c.knocks; i++) {
            Bytes d = with_trailer(c.knock, 0);
            in += d.size();
            fake_inbox().push_back({victim, d});
            net_service();
            // and what a forger asks for next: the transfer's steps, unproven
            for (int code : {MAPREQ, UNITSREQ, PLAYERSREQ}) {
                // Each request has a fresh number, so none can be dropped as a repeat. They count
                // towards what the address has sent.
                Bytes r = with_trailer(Bytes{static_cast<uint8_t>(code)}, i + 1);
                in += r.size();
                fake_inbox().push_back({victim, r});
            }
            net_service();
        }
        // Both sides count whole datagrams. The second check is needed because a server that
        // answered nothing at all would pass the first.
        EXPECT_LE(bytes_to(victim), 3 * in) << c.what;
        EXPECT_GT(bytes_to(victim), 0u) << c.what;
    }
}

TEST_F(NetProof, AClientThatCannotProveItsAddressIsAnsweredOncePerStepAndPaced)
{
    for (int i = 0; i < 300; i++) {
        // Columns 1 to 60 and rows 1 to 5, which all lie on the 64 by 64 map.
        Unit *u = unit_create(1, 1 + i % 60, 1 + i / 60, 0, 1);
        ASSERT_NE(u, nullptr);
    }
    plain_join("v:1", "Vic");
    fake_outbox().clear();
    // a forger asks for the units every 250 ms for 8 s
    uint32_t start = game_time;
    for (int i = 0; i < 32; i++) {
        arrive("v:1", Bytes{UNITSREQ}, i + 1);
        // 25 steps of 10 ms for each of the 32 requests, 8000 ms in all, so the paced sending has
        // time to finish.
        for (int ms = 0; ms < 250; ms += 10) {
            game_time += 10;
            net_service();
        }
    }
    int units = 0;
    // A UNIT of a single byte carries no unit and is not counted.
    for (const Bytes &p : sent_to("v:1"))
        units += p[0] == UNIT && p.size() > 1;
    // If each request started the list again there could be up to 32 x 300. The repeats add
    // nothing to the first run.
    EXPECT_EQ(units, 300) << "one run in " << (game_time - start) << " ms";
    // and never more than the join budget in a second
    EXPECT_LE(bytes_to("v:1"), static_cast<size_t>(JOIN_BYTES_PER_S) * ((game_time - start) / 1000 + 1));
    // The units are in a global table and would still be there in the next test.
    destroy_all_units();
}

TEST_F(NetProof, PlayerRecordsCarryNoAddressButTheServers)
{
    plain_join("d:1", "Dee");
    int e = find_peer_by_address("d:1");
    ASSERT_GE(e, 0);
    fake_outbox().clear();
    arrive("d:1", Bytes{PLAYERSREQ}, 1);
    net_service();
    int records = 0;
    for (const Bytes &p : sent_to("d:1")) {
        if (p[0] != PLAYER || p.size() < PLAYER_LEN)
            continue;
        records++;
        Player img;
        ASSERT_EQ(decode_player(p.data() + 1, PLAYER_LEN - 1, img), 0);
        // The server's own record keeps the address given in SetUp, and the other players' records
        // arrive with an empty one.
        EXPECT_STREQ(img.address, img.id == player.id ? "127.0.0.1" : "") << img.name;
    }
    EXPECT_EQ(records, 3);
    for (const Bytes &p : sent_to("a:1")) {         // the others hear of Dee, not where Dee is
        Player img;
        if (p[0] == PLAYER && decode_player(p.data() + 1, PLAYER_LEN - 1, img) == 0) {
            EXPECT_STREQ(img.address, "");
        }
    }
}

TEST_F(NetProof, TheClientDropsWhatTheServerDidNotTag)
{
    settings.net_role = 1;
    player.id = 1;
    game_state = STATE_PLAY;
    // Removes Ann and Bob, who belong to a server. A client keeps its server in entry 0, and the
    // secret is set for that entry.
    reset_peer_table();
    seat(0, 0, "Hostess", "s:1");
    memset(secret, 5, sizeof secret);
    proof_set(0, secret);
    std::string out = shown_while([&] {
        fake_inbox().push_back({"s:1", with_trailer(text_payload("<Hostess> you lost"), 1)});
        fake_inbox().push_back({"s:1", with_trailer(Bytes{KILLCL, 1}, 2)});
        // The secret is right but the direction is the client's own, so this is what the client
        // would see if its own datagram were sent back to it.
        fake_inbox().push_back({"s:1", tagged(Bytes{KILLCL, 1}, 3, secret, false)});  // its own direction
        net_service();
    });
    EXPECT_EQ(out.find("you lost"), std::string::npos);
    EXPECT_EQ(game_state, STATE_PLAY);
    // Dropped datagrams are not counted as received either. The next one, tagged for the right
    // direction, is taken.
    EXPECT_EQ(peer_table[0].recv_count, 0);
    fake_inbox().push_back({"s:1", tagged(text_payload("<Hostess> hi"), 4, secret, true)});
    out = shown_while([] { net_service(); });
    EXPECT_NE(out.find("<Hostess> hi"), std::string::npos);
    // what it sends carries its tag
    fake_outbox().clear();
    send_chat("<Cid> ok");
    ASSERT_EQ(fake_outbox().size(), 1u);
    const Bytes &d = fake_outbox()[0].bytes;
    EXPECT_TRUE(proof_check(secret, false, d.data(), static_cast<int>(d.size())));
}

TEST_F(NetProof, AValueSealedUnderTheSecretOpensOnlyUnderIt)
{
    uint8_t s[SECRET_LEN];
    memset(s, 3, sizeof s);
    // Two entries with the same secret play the two ends: entry 0 seals and entry 1 opens.
    proof_set(0, s);
    proof_set(1, s);
    const char password[] = "open sesame, a password longer than one block of the stream";
    uint8_t sealed[128];
    // The size includes the closing zero, so the opened bytes are a complete string. The result is
    // a nonce followed by as many bytes as went in.
    ASSERT_EQ(session_seal(0, password, sizeof password, sealed, sizeof sealed), 0);
    EXPECT_NE(memcmp(sealed + SEAL_NONCE_LEN, password, sizeof password), 0) << "not sent as it is";
    char opened[128];
    ASSERT_EQ(session_unseal(1, sealed, SEAL_NONCE_LEN + sizeof password, opened, sizeof opened),
              static_cast<int>(sizeof password));
    EXPECT_STREQ(opened, password);
    s[0] ^= 1;
    proof_set(1, s);
    // Opening under the wrong secret is not reported as an error: the usual length comes back with
    // other bytes. A caller has to check the contents itself.
    ASSERT_EQ(session_unseal(1, sealed, SEAL_NONCE_LEN + sizeof password, opened, sizeof opened),
              static_cast<int>(sizeof password));
    EXPECT_NE(memcmp(opened, password, sizeof password), 0);
    EXPECT_EQ(session_seal(2, password, 4, sealed, sizeof sealed), -1) << "no secret with that entry";
    EXPECT_EQ(session_seal(0, password, sizeof password, sealed, 10), -1) << "no room";
    EXPECT_EQ(session_unseal(0, sealed, 3, opened, sizeof opened), -1) << "shorter than its nonce";
}

TEST_F(NetProof, ThePlayersGoFirstAndStrangersShareASmallBudget)
{
    struct Case { const char *what; int sources; int per_source; uint8_t code; };
    const Case cases[] = {
        {"junk from 1000 addresses", 1000, 5, 201},
        {"knocks from 1000 addresses", 1000, 2, CONNECT},
        {"pings from 40 addresses", 40, 100, PING},
    };
    for (const Case &c : cases) {
        reset_peer_table();
        seat(0, 1, "Ann", "a:1");
        seat(1, 2, "Bob", "b:1");
        arrive("n:1", Bytes{CONNECT});      // a newcomer whose knock waits
        net_service();
        ASSERT_GE(pending_find("n:1"), 0);
        fake_outbox().clear();
        int told = 0;
        for (int k = 0; k < c.per_source; k++)
            for (int i = 0; i < c.sources; i++) {
                arrive("10.50." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":1", Bytes{c.code}, k);
                // Puts the two datagrams that matter deep in the queue, halfway through the last
                // round. In the first case 4 x 1000 + 501 = 4501 junk datagrams are ahead of them,
                // so taking them in order of arrival would not do.
                if (k == c.per_source - 1 && i == c.sources / 2) {
                    arrive("a:1", text_payload("<Ann> still here"), 100 + told++);
                    arrive("n:1", initreq_payload("Newcomer"), 0);
                }
            }
        // One receiving pass and no more, as the point is that both get through in the same pass
        // as the flood.
        shown_while([] { net_receive(); });
        auto to_bob = sent_to("b:1");
        ASSERT_FALSE(to_bob.empty()) << c.what;
        EXPECT_EQ(text_in(to_bob[0]), "<Ann> still here") << c.what << ": the player's chat went round in the same pass";
        EXPECT_GE(find_peer_by_address("n:1"), 0) << c.what << ": the waiting knock's INITREQ went before the others";
        EXPECT_LE(pending_count(), STRANGERS_PER_PASS) << c.what;
        size_t answered = 0;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the address begins with 10.50.
        for (const FakeDatagram &d : fake_outbox())
            answered += d.address.rfind("10.50.", 0) == 0;
        EXPECT_LE(answered, static_cast<size_t>(STRANGERS_PER_PASS)) << c.what;
        // One pass throws away a limited number of datagrams. The queue may keep some only when
        // more than that arrived, and those are cleared before the next case.
        EXPECT_TRUE(fake_inbox().empty() || c.sources * c.per_source > DISCARD_PER_PASS) << c.what;
        fake_inbox().clear();
    }
}

// The join password: sealed under the session's secret, the INITREQ held
// (and every request after it) until it came right; refused when wrong or
// empty; a client without the extension cannot send it and is told so.
static Bytes joinpass(int entry, const char *password)
{
    // The whole zero-padded buffer is sealed, so the packet has the same length for every
    // password. The password may have at most JOIN_PASSWORD_MAX characters.
    uint8_t plain[JOIN_PASSWORD_MAX + 1] = {};
    memcpy(plain, password, strlen(password));
    Bytes p(1 + JOINPASS_SEALED);
    p[0] = JOINPASS;
    // The test runs in the server's process, so the secret of the server's own entry also serves
    // as the client's.
    EXPECT_EQ(session_seal(entry, plain, sizeof plain, p.data() + 1, JOINPASS_SEALED), 0);
    return p;
}

static bool sent_code(const std::vector<Bytes> &sent, uint8_t code)
{
    // Looks at the first byte only, so it works on whole datagrams and on those with the end cut
    // off.
    for (const Bytes &d : sent)
        if (!d.empty() && d[0] == code)
            return true;
    return false;
}

// The same fixture with a join password set on the server. The password is global and an empty one
// means that none is asked for, so TearDown empties it.
class NetPassword : public NetProof {
protected:
    void SetUp() override
    {
        NetProof::SetUp();
        snprintf(join_password, sizeof join_password, "%s", "swordfish");
    }
    void TearDown() override
    {
        join_password[0] = 0;
        NetProof::TearDown();
    }
};

TEST_F(NetPassword, TheRightPasswordLetsTheHeldInitreqThrough)
{
    int e = secure_join("c:1", "Cid");
    ASSERT_GE(e, 0);
    EXPECT_FALSE(sent_code(raw_to("c:1"), INITACK)) << "held until the password";
    // Sent as the next number with a good tag, so only the missing password can hold it back.
    send_tagged("c:1", Bytes{MAPREQ});
    EXPECT_FALSE(sent_code(raw_to("c:1"), MAPINFO)) << "no step of the transfer before it";
    Bytes pass = joinpass(e, "swordfish");
    EXPECT_EQ(std::search(pass.begin(), pass.end(), "sword", "sword" + 5), pass.end()) << "never in the clear";
    send_tagged("c:1", pass);
    EXPECT_TRUE(sent_code(raw_to("c:1"), INITACK));
    EXPECT_STREQ(peer_table[e].name, "Cid") << "the kept INITREQ's name";
    send_tagged("c:1", Bytes{MAPREQ});
    EXPECT_TRUE(sent_code(raw_to("c:1"), MAPINFO));
}

TEST_F(NetPassword, AWrongOrEmptyPasswordIsRefusedWithATextAndAKillcl)
{
    struct Case { const char *given; const char *said; };
    // One differs in the case of its last letter and one has the right password plus a character,
    // so neither ignoring case nor comparing just the beginning would pass.
    for (Case k : {Case{"swordfisH", "Hostess refused the password: it is not this game's."},
                   Case{"", "Hostess asks for a password: join again with -password WORD."},
                   Case{"swordfish!", "refused the password"}}) {
        // The length of the password makes the address, c9:1, c0:1 and c10:1, so each try is a
        // join of its own.
        std::string from = std::string("c") + std::to_string(strlen(k.given)) + ":1";
        int e = secure_join(from, "Cid");
        ASSERT_GE(e, 0);
        shown_while([&] { send_tagged(from, joinpass(e, k.given)); });
        // sent_to takes off four bytes, which is less than the trailer and tag together. What is
        // left behind the payload does not matter, as only the code and the text up to its zero
        // are read.
        auto sent = sent_to(from);
        bool told = false;
        for (const Bytes &d : sent)
            told = told || (d[0] == TEXT && text_in(d).find(k.said) != std::string::npos);
        EXPECT_TRUE(told) << k.given;
        EXPECT_TRUE(sent_code(sent, KILLCL)) << k.given;
        EXPECT_FALSE(sent_code(sent, INITACK)) << k.given;
        EXPECT_EQ(peer_table[e].active, 0) << k.given;
    }
}

TEST_F(NetPassword, AClientWithoutTheExtensionIsToldItCannotSendOne)
{
    std::string out = shown_while([] {
        fake_inbox().push_back({"p:1", with_trailer(Bytes{CONNECT}, 0)});
        net_service();
    });
    auto sent = sent_to("p:1");
    // The text is the only answer: no ACCEPT goes out, so the client is turned away at its knock.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text_in(sent[0]), "Hostess asks for a password, which this client cannot send.");
    EXPECT_NE(out.find("its client cannot send the password"), std::string::npos) << out;
}

TEST_F(NetPassword, AServerWithoutOneAnswersAtOnceAndIgnoresAPassword)
{
    join_password[0] = 0;
    int e = secure_join("c:1", "Cid");
    ASSERT_GE(e, 0);
    EXPECT_TRUE(sent_code(raw_to("c:1"), INITACK));
    size_t before = raw_to("c:1").size();
    send_tagged("c:1", joinpass(e, "anything"));
    // Nothing is sent back for the unasked password, not even a refusal, and the peer stays in the
    // middle of joining.
    EXPECT_EQ(raw_to("c:1").size(), before);
    EXPECT_EQ(peer_table[e].active, 2);
}

// A server that started again: a tagged datagram from an address it does not
// know gets a rejoin notice, no larger than it, once a second at most; a
// datagram too short to carry a tag gets none.
TEST_F(NetProof, AnUnknownTaggedDatagramIsToldToJoinAgain)
{
    // Any secret will do: the server has none for this address, so it cannot check the tag and
    // goes by the datagram's length.
    uint8_t old_secret[SECRET_LEN] = {9, 9, 9};
    game_time = 50000;
    shown_while([&] {
        fake_inbox().push_back({"x:1", tagged(Bytes{PING}, 7, old_secret, false)});
        fake_inbox().push_back({"x:1", tagged(Bytes{PING}, 8, old_secret, false)});
        fake_inbox().push_back({"y:1", with_trailer(Bytes{PING}, 3)});
        net_service();
    });
    auto told = raw_to("x:1");
    ASSERT_EQ(told.size(), 1u) << "once a second";
    // The code and a trailer of 0 without a tag, since the two ends share no secret any more.
    EXPECT_EQ(told[0], (Bytes{REJOIN, 0, 0, 0, 0}));
    EXPECT_LT(told[0].size(), tagged(Bytes{PING}, 7, old_secret, false).size());
    EXPECT_TRUE(raw_to("y:1").empty()) << "no tag, no notice";
    // 1001 ms after the first notice, so the address may be told again.
    game_time = 51001;
    shown_while([&] {
        fake_inbox().push_back({"x:1", tagged(Bytes{PING}, 9, old_secret, false)});
        net_service();
    });
    EXPECT_EQ(raw_to("x:1").size(), 2u);
}
