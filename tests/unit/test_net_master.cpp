// test_net_master.cpp -- the list service: challenges before listing, bounds,
// answers no larger than their queries, and the silent dropped.
#include "test_net_fake.h"
#include "frame/hosting.h"
#include "frame/serverconfig.h"
#include "net/discovery.h"
#include "net/master.h"
#include <cstring>

using Bytes = std::vector<uint8_t>;

// Plays servers and askers against the list service: packets go in through take, and the results
// are read from the fake outbox and the listed table. A server registers, challenge_to reads the
// number from the challenge it got, and answer sends that number back from the same address.
// listed_in then asks as an outsider and decodes the reply. The clock is an argument of each call,
// so no test waits. listed_in empties the outbox, so a challenge has to be read before it runs.
class ListService : public NetTest {
protected:
    Channel *c = nullptr;
    void SetUp() override
    {
        NetTest::SetUp();
        // Opened after the base set-up, which puts the fake transport in place. The listed table
        // is global and outlives a test, so it is emptied as well.
        c = channel_open(0);
        clear_listed();
    }
    void take(const std::string &from, const Bytes &p, uint64_t now)
    {
        list_service_take(c, p.data(), static_cast<int>(p.size()), from.c_str(), now);
    }
    // The default length is exactly that of a challenge. One byte less and the service sends
    // nothing back.
    static Bytes registration(size_t len = FIND_LEN + 4)
    {
        Bytes p(len, 0);
        p[0] = LISTREG;
        return p;
    }
    // every datagram sent to `to`, whole (the list service sends no trailer of its own)
    static std::vector<Bytes> whole_to(const std::string &to)
    {
        std::vector<Bytes> out;
        for (const FakeDatagram &d : fake_outbox())
            if (d.address == to)
                out.push_back(d.bytes);
        return out;
    }
    // the challenge sent to `to` last; its number, 0 when none went
    uint32_t challenge_to(const std::string &to)
    {
        auto s = whole_to(to);
        if (s.empty())
            return 0;
        // The latest one counts: an address that registers again still has its earlier challenges
        // in the outbox.
        const Bytes &q = s.back();
        EXPECT_EQ(q[0], FINDQ);
        EXPECT_EQ(q.size(), static_cast<size_t>(FIND_LEN + 4)) << "no larger than the registration";
        // Low byte first: 1, 2, 3, 4 give 0x04030201. The top byte is made unsigned before the
        // shift, since a byte of 128 or more would otherwise reach the sign bit of an int.
        return q[FIND_NONCE_AT] | q[FIND_NONCE_AT + 1] << 8 | q[FIND_NONCE_AT + 2] << 16 |
               static_cast<uint32_t>(q[FIND_NONCE_AT + 3]) << 24;
    }
    static Bytes answer(uint32_t nonce, const char *name)
    {
        Bytes p(FIND_LEN + 4, 0);
        p[0] = FINDR;
        // The name has bytes 1 to 16 and the map's name starts at 17, so a name may have at most
        // 15 characters. The zeroed buffer ends both strings.
        memcpy(&p[1], name, strlen(name));
        memcpy(&p[17], "islands.map", 11);
        p[57] = 3;
        p[58] = 10;
        p[FIND_HUMANS_AT] = 1;
        p[FIND_HUMANS_AT + 1] = 1;
        for (int i = 0; i < 4; i++)
            p[FIND_NONCE_AT + i] = static_cast<uint8_t>(nonce >> (8 * i));
        return p;
    }
    std::vector<std::string> listed_in(const Bytes &query, const std::string &from, uint64_t now)
    {
        fake_outbox().clear();
        take(from, query, now);
        auto s = whole_to(from);
        if (s.empty())
            return {};
        EXPECT_LE(s[0].size(), query.size()) << "an answer no larger than its query";
        char names[LIST_ANSWER_MAX][32];
        // The reply has to repeat the number in bytes 1 to 4 of the query; a mark of 7 makes it
        // 0x07070707.
        uint32_t nonce = query[1] | query[2] << 8 | query[3] << 16 | static_cast<uint32_t>(query[4]) << 24;
        int n = decode_list_reply(s[0].data(), static_cast<int>(s[0].size()), nonce, names, LIST_ANSWER_MAX);
        return std::vector<std::string>(names, names + n);
    }
    static Bytes query(size_t len = 200, uint8_t mark = 7)
    {
        Bytes q(len, 0);
        q[0] = LISTQ;
        q[1] = q[2] = q[3] = q[4] = mark;
        return q;
    }
};

TEST_F(ListService, OnlyAServerThatAnswersItsChallengeIsListed)
{
    take("10.0.0.1:24785", registration(), 1000);
    uint32_t n1 = challenge_to("10.0.0.1:24785");
    ASSERT_NE(n1, 0u);
    EXPECT_TRUE(listed_in(query(), "9.9.9.9:1", 1001).empty()) << "not before its answer";
    // Only the lowest bit differs. Neither this nor the answer from elsewhere uses up the
    // challenge, since the right answer at 1004 is still taken.
    take("10.0.0.1:24785", answer(n1 ^ 1, "Liar"), 1002);             // the wrong number
    take("10.0.0.2:24785", answer(n1, "Elsewhere"), 1002);             // the right one, from elsewhere
    EXPECT_TRUE(listed_in(query(), "9.9.9.9:1", 1003).empty());
    take("10.0.0.1:24785", answer(n1, "Harbour"), 1004);
    EXPECT_EQ(listed_in(query(), "9.9.9.9:1", 1005), std::vector<std::string>{"10.0.0.1:24785"});
    EXPECT_STREQ(listed[0].name, "Harbour");
    EXPECT_EQ(listed[0].humans, 1);
    EXPECT_EQ(listed[0].bots, 1);
    EXPECT_EQ(listed_count(), 1);
}

TEST_F(ListService, NothingItSendsIsLargerThanWhatMadeItSend)
{
    take("10.0.0.1:24785", registration(FIND_LEN + 3), 1000);   // smaller than a challenge
    EXPECT_TRUE(fake_outbox().empty());
    take("10.0.0.9:1", query(LISTQ_MIN - 1), 1000);
    EXPECT_TRUE(fake_outbox().empty());
    for (int i = 0; i < 3; i++) {
        std::string a = "10.0.1." + std::to_string(i) + ":24785";
        take(a, registration(), 2000);
        take(a, answer(challenge_to(a), "S"), 2001);
    }
    struct Case { size_t len; size_t listed; };
    // A reply is 6 bytes and then 6 for each server, so a query of 18 has room for (18 - 6) / 6 =
    // 2 and one of 11 for none. At 400 the three listed servers are the limit. Each length asks
    // from its own address, so the ration of queries plays no part.
    for (Case k : {Case{6, 0}, Case{11, 0}, Case{12, 1}, Case{18, 2}, Case{24, 3}, Case{400, 3}})
        EXPECT_EQ(listed_in(query(k.len), "10.0.9." + std::to_string(k.len) + ":1", 3000).size(), k.listed) << k.len;
}

TEST_F(ListService, TheTableIsBoundedAndOneHostHasItsShare)
{
    // Only the port changes, so all of these count against one host. The last two are over its
    // share and get no challenge.
    for (int port = 1; port <= LISTED_PER_HOST + 2; port++)
        take("10.0.0.1:" + std::to_string(port), registration(), 1000);
    int challenged = 0;
    for (int port = 1; port <= LISTED_PER_HOST + 2; port++)
        challenged += challenge_to("10.0.0.1:" + std::to_string(port)) != 0;
    EXPECT_EQ(challenged, LISTED_PER_HOST);
    clear_listed();
    fake_outbox().clear();
    // One registration from each of many hosts leaves the size of the table as the only limit.
    // Splitting i at 250 keeps the address numbers in range: 260 gives 10.1.10.1.
    for (int i = 0; i < LISTED_MAX + 10; i++)
        take("10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1:1", registration(), 1000);
    EXPECT_EQ(fake_outbox().size(), static_cast<size_t>(LISTED_MAX));
}

TEST_F(ListService, RegistrationsAndQueriesOfOneAddressAreRationed)
{
    take("10.0.0.1:1", registration(), 1000);
    take("10.0.0.1:1", registration(), 1500);
    EXPECT_EQ(whole_to("10.0.0.1:1").size(), 1u) << "one a second";
    // Exactly 1000 ms after the first, which is enough. The refused try at 1500 did not start the
    // wait again.
    take("10.0.0.1:1", registration(), 2000);
    EXPECT_EQ(whole_to("10.0.0.1:1").size(), 2u);
    fake_outbox().clear();
    for (int i = 0; i < 10; i++)
        take("10.0.0.7:1", query(), 5000 + i);
    // Nobody is listed here, yet a query within the ration still gets a reply, so counting
    // datagrams counts the queries taken.
    EXPECT_EQ(whole_to("10.0.0.7:1").size(), static_cast<size_t>(ASKS_PER_SECOND));
    take("10.0.0.7:1", query(), 6000);
    EXPECT_EQ(whole_to("10.0.0.7:1").size(), static_cast<size_t>(ASKS_PER_SECOND) + 1) << "a new second";
}

TEST_F(ListService, TheSilentAndTheUnprovenAreDropped)
{
    take("10.0.0.1:1", registration(), 1000);
    take("10.0.0.1:1", answer(challenge_to("10.0.0.1:1"), "Live"), 1001);
    take("10.0.0.2:1", registration(), 1000);       // never answers
    list_service_expire(1000 + CHALLENGE_MS + 1);
    int kept = 0;
    // Counts the occupied slots, proven or not, because an unproven server holds one too.
    for (const Listed &l : listed)
        kept += l.address[0] != 0;
    EXPECT_EQ(kept, 1) << "the unproven one is dropped";
    // registering again every minute keeps it listed
    uint64_t t = 1001;
    for (int m = 1; m <= 5; m++) {
        t += REGISTER_EVERY_MS;
        take("10.0.0.1:1", registration(), t);
        take("10.0.0.1:1", answer(challenge_to("10.0.0.1:1"), "Live"), t + 1);
        list_service_expire(t + 2);
    }
    EXPECT_EQ(listed_count(), 1);
    // The last answer came at t + 1, so this is one millisecond past the silence allowed.
    list_service_expire(t + 1 + LISTED_SILENT_MS + 1);
    EXPECT_EQ(listed_count(), 0);
}

TEST_F(ListService, AReplyWithAnotherNumberOrCutShortNamesNobody)
{
    char out[4][32];
    // The code, the number low byte first, a count of 2, then four address bytes and a port for
    // each server. The port is low byte first too: 0x91, 0x60 is 0x6091, or 24721.
    const Bytes good = {LISTR, 1, 2, 3, 4, 2, 10, 0, 0, 1, 0x91, 0x60, 127, 0, 0, 1, 0x92, 0x60};
    EXPECT_EQ(decode_list_reply(good.data(), static_cast<int>(good.size()), 0x04030201u, out, 4), 2);
    EXPECT_STREQ(out[0], "10.0.0.1:24721");
    EXPECT_STREQ(out[1], "127.0.0.1:24722");
    EXPECT_EQ(decode_list_reply(good.data(), static_cast<int>(good.size()), 0x04030200u, out, 4), 0);
    // 14 bytes are the 6 of the header, one whole entry of 6 and 2 bytes of the next, whatever the
    // count byte says.
    EXPECT_EQ(decode_list_reply(good.data(), 14, 0x04030201u, out, 4), 1) << "a cut entry is not taken";
    EXPECT_EQ(decode_list_reply(good.data(), static_cast<int>(good.size()), 0x04030201u, out, 1), 1);
}

// A server's first registrations come a few seconds apart (one of them, or
// the challenge it brings, may be lost), then once a minute.
TEST_F(ListService, AServerRegistersSoonAgainAtFirstThenEveryMinute)
{
    ServerConfig kept = server_config;
    server_config.master_count = 1;
    snprintf(server_config.masters[0], sizeof server_config.masters[0], "127.0.0.1:24790");
    restart_registrations();
    std::vector<uint64_t> sent_at;
    for (uint64_t t = 0; t <= 3 * REGISTER_EVERY_MS; t += 500) {
        // A registration shows as growth of the outbox during a single 500 ms step, so the times
        // found are multiples of 500.
        size_t before = sent_to("127.0.0.1:24790").size();
        register_with_list_services(t);
        if (sent_to("127.0.0.1:24790").size() > before)
            sent_at.push_back(t);
    }
    const uint64_t soon = REGISTER_SOON_MS, later = (REGISTER_EARLY - 1) * soon;
    // The list fits a REGISTER_EARLY of 3: sends at 0, soon and twice soon, then one a minute. A
    // third minute after the early ones would lie past the end of the loop.
    std::vector<uint64_t> wanted = {0, soon, later, later + REGISTER_EVERY_MS, later + 2 * REGISTER_EVERY_MS};
    EXPECT_EQ(sent_at, wanted);
    for (const Bytes &p : sent_to("127.0.0.1:24790"))
        EXPECT_EQ(p[0], LISTREG);
    EXPECT_GE(REGISTER_SOON_MS, REGISTER_GAP_MS) << "the service would take none of the repeats";
    server_config = kept;
    restart_registrations();
}
