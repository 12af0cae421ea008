// test_rel_lossy.cpp -- the lossy test transport (-lossy N): what it drops,
// duplicates and reorders, that it is never on by default, and its option.
#include "test_net_fake.h"
#include "frame/startup.h"
#include "net/lossy.h"
#include <map>

namespace {

// The fixture restores the transport before the base fixture's teardown, so losses set by one test
// cannot reach the next.
class Lossy : public NetTest {
protected:
    void TearDown() override
    {
        lossy_remove();
        NetTest::TearDown();
    }

    // n datagrams of 4 bytes, each carrying its number, through the transport in force.
    void send_numbered(int n)
    {
        for (int i = 0; i < n; i++) {
            // The number goes out low byte first, so number_of can rebuild it from three bytes:
            // 20000 is 0x4E20 and travels as 0x20, 0x4E, 0.
            uint8_t b[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                            static_cast<uint8_t>(i >> 16), 0};
            datagram_send(net_channel, "127.0.0.1:24785", b, 4);
        }
    }

    static int number_of(const FakeDatagram &d) { return d.bytes[0] | d.bytes[1] << 8 | d.bytes[2] << 16; }
};

TEST_F(Lossy, NeverOnByDefault)
{
    // The share is checked both before and after parsing, so neither the start value nor unrelated
    // options may turn the losses on.
    EXPECT_EQ(lossy_percent, 0);
    char a0[] = "zarvel2", a1[] = "-q", a2[] = "-nosound";
    char *argv[] = {a0, a1, a2};
    ASSERT_EQ(parse_options(3, argv), 0);
    EXPECT_EQ(lossy_percent, 0);
    send_numbered(500);
    EXPECT_EQ(fake_outbox().size(), 500u);
}

TEST_F(Lossy, ZeroPassesEverythingInOrder)
{
    ASSERT_EQ(lossy_install(0, 7), 0);
    send_numbered(1000);
    ASSERT_EQ(fake_outbox().size(), 1000u);
    for (int i = 0; i < 1000; i++)
        EXPECT_EQ(number_of(fake_outbox()[i]), i);
}

TEST_F(Lossy, HundredDropsEverything)
{
    ASSERT_EQ(lossy_install(100, 7), 0);
    send_numbered(1000);
    EXPECT_TRUE(fake_outbox().empty());
    long sent, dropped, doubled, reordered;
    lossy_counts(sent, dropped, doubled, reordered);
    EXPECT_EQ(sent, 1000);
    EXPECT_EQ(dropped, 1000);
}

TEST_F(Lossy, TwentyDropsDuplicatesAndReordersItsShares)
{
    ASSERT_EQ(lossy_install(20, 12345), 0);
    const int n = 20000;
    send_numbered(n);
    // This must come before the counts and the loop: a datagram still held back would be missing
    // from the outbox, and the exact sums below would be one short.
    lossy_remove();                 // sends what was held back
    long sent, dropped, doubled, reordered;
    lossy_counts(sent, dropped, doubled, reordered);
    EXPECT_EQ(sent, n);
    // With n = 20000 the drops must lie within 4000 give or take 400, and the doubles and reorders
    // each within 1000 give or take 200.
    EXPECT_NEAR(dropped, n * 20 / 100, n / 50);         // 20 %, give or take 2 %
    EXPECT_NEAR(doubled, n * 5 / 100, n / 100);         // 5 % each
    EXPECT_NEAR(reordered, n * 5 / 100, n / 100);
    std::map<int, int> seen;
    int out_of_order = 0, last = -1;
    for (const FakeDatagram &d : fake_outbox()) {
        int k = number_of(d);
        seen[k]++;
        // An arrival counts as late when its number is below the highest seen so far. In 0 1 3 2 4
        // only the 2 counts, because last stays 3. A duplicate right after its twin is equal, not
        // lower, and does not count.
        if (k < last)
            out_of_order++;
        last = k > last ? k : last;
    }
    EXPECT_EQ(static_cast<long>(seen.size()), n - dropped);     // what was not dropped arrived
    EXPECT_EQ(static_cast<long>(fake_outbox().size()), n - dropped + doubled);
    int twice = 0;
    for (auto &kv : seen)
        twice += kv.second == 2;
    EXPECT_EQ(twice, doubled);
    EXPECT_EQ(out_of_order, reordered);                 // each held datagram came after a later one
}

TEST_F(Lossy, AHeldDatagramFollowsTheNextOneAndRemovingRestoresTheTransport)
{
    // Find a seed whose first roll holds the datagram back.
    uint32_t seed = 1;
    // Each try clears the outbox, installs a new seed and sends one datagram, until the counters
    // report it as held back. The bound of 10000 makes the test fail instead of searching on
    // without end.
    for (;; seed++) {
        fake_outbox().clear();
        ASSERT_EQ(lossy_install(20, seed), 0);
        send_numbered(1);
        long sent, dropped, doubled, reordered;
        lossy_counts(sent, dropped, doubled, reordered);
        if (reordered == 1)
            break;
        ASSERT_LT(seed, 10000u);
    }
    EXPECT_TRUE(fake_outbox().empty());
    lossy_remove();
    ASSERT_EQ(fake_outbox().size(), 1u);        // removing sends what was held
    EXPECT_EQ(transport.send, &fake_send);
    EXPECT_EQ(lossy_percent, 0);
    send_numbered(3);
    // The released datagram plus the three new ones make 4, so nothing is dropped, doubled or held
    // any more.
    EXPECT_EQ(fake_outbox().size(), 4u);
}

TEST_F(Lossy, ReceivingIsUntouched)
{
    ASSERT_EQ(lossy_install(100, 3), 0);
    arrive("127.0.0.1:5000", {PING});
    uint8_t buf[64];
    char from[ADDRESS_MAX];
    EXPECT_TRUE(datagram_waiting(net_channel));
    // The single code byte comes in as 5 bytes, the code and four that follow it, even with a
    // share of 100 for sending.
    EXPECT_EQ(datagram_receive(net_channel, buf, sizeof buf, from, sizeof from), 5);
    EXPECT_STREQ(from, "127.0.0.1:5000");
}

TEST_F(Lossy, TheOptionTakesAShareFromZeroToHundred)
{
    // The percent of -1 in the refused rows is a filler that is not compared; those rows expect
    // the share to stay 0.
    struct Case { const char *value; int result; int percent; };
    const Case cases[] = {
        {"20", 0, 20}, {"0", 0, 0}, {"100", 0, 100},
        {"101", 1, -1}, {"-1", 1, -1}, {"x", 1, -1}, {"20x", 1, -1}, {"", 1, -1},
    };
    for (const Case &c : cases) {
        // Removing first sets the share back to 0, so a refused value cannot pass or fail on what
        // the row before it installed.
        lossy_remove();
        char a0[] = "zarvel2", a1[] = "-lossy";
        char *a2 = const_cast<char *>(c.value);
        char *argv[] = {a0, a1, a2};
        testing::internal::CaptureStdout();
        int r = parse_options(3, argv);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, c.result) << c.value;
        if (c.result == 0) {
            EXPECT_EQ(lossy_percent, c.percent) << c.value;
            EXPECT_NE(out.find("Test transport: dropping"), std::string::npos) << out;
        } else {
            EXPECT_EQ(lossy_percent, 0) << c.value;
            EXPECT_NE(out.find("The value after -lossy must be a share from 0 to 100."), std::string::npos) << out;
        }
    }
    // With the option as the last word there is no value to read, and parsing must refuse it
    // without looking past the arguments.
    char a0[] = "zarvel2", a1[] = "-lossy";
    char *argv[] = {a0, a1};
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_options(2, argv), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lossy_percent, 0);
}

}  // namespace
