// test_net_udp.cpp -- the socket transport on 127.0.0.1.
#include <gtest/gtest.h>
#include "net/transport.h"
#include <cstring>
#include <string>
#include <unistd.h>

// Polls about once a millisecond, up to 2000 times, so a datagram that never comes fails the test
// after some two seconds instead of hanging it. It returns at the first sign of one and leaves it
// unread; the caller still has to receive it.
static bool wait_for_datagram(Channel *c)
{
    for (int i = 0; i < 2000; i++) {
        if (datagram_waiting(c))
            return true;
        usleep(1000);
    }
    return false;
}

TEST(NetUdp, DatagramsGoBothWaysAndSendersReadAsAddresses)
{
    transport_udp();
    ASSERT_EQ(transport_start(), 0);
    ASSERT_TRUE(transport_select_udp());
    Channel *server = channel_open(0);          // a port the system chooses: never one already taken
    Channel *client = channel_open(0);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    const int port = channel_port(server);
    ASSERT_GT(port, 0);
    ASSERT_NE(channel_port(client), port);
    const std::string there = "127.0.0.1:" + std::to_string(port);
    EXPECT_FALSE(datagram_waiting(server));
    EXPECT_EQ(channel_open(port), nullptr);     // the port is taken

    const char hello[] = "hello";
    // Six bytes are the five letters and the closing zero, so the receiver's buffer can be
    // compared as a string.
    datagram_send(client, ("localhost:" + std::to_string(port)).c_str(), hello, 6);
    ASSERT_TRUE(wait_for_datagram(server));
    char buf[DATAGRAM_MAX];
    char from[ADDRESS_MAX];
    ASSERT_EQ(datagram_receive(server, buf, sizeof buf, from, sizeof from), 6);
    EXPECT_STREQ(buf, "hello");
    std::string sender(from);
    // rfind from position 0 can match only at the start, so 0 means the text begins with the
    // loopback address. The client's port follows it and is not checked here.
    EXPECT_EQ(sender.rfind("127.0.0.1:", 0), 0u) << sender;

    // The reply goes to the sender's text just as it was received, which shows that such a text
    // also serves as a destination.
    datagram_send(server, from, "back", 5);
    ASSERT_TRUE(wait_for_datagram(client));
    ASSERT_EQ(datagram_receive(client, buf, sizeof buf, from, sizeof from), 5);
    EXPECT_EQ(std::string(from), there);

    // A datagram larger than the buffer is cut to it.
    char big[100];
    memset(big, 'x', sizeof big);
    datagram_send(client, there.c_str(), big, sizeof big);
    ASSERT_TRUE(wait_for_datagram(server));
    EXPECT_EQ(datagram_receive(server, buf, 10, from, sizeof from), 10);
    // Of the 100 bytes 10 were read; the other 90 are gone and do not turn up as a second
    // datagram, so the next receive answers -1.
    EXPECT_FALSE(datagram_waiting(server));
    EXPECT_EQ(datagram_receive(server, buf, sizeof buf, from, sizeof from), -1);

    // Unresolvable destinations are dropped, not fatal.
    datagram_send(client, "no-such-host.invalid:1", hello, 6);
    datagram_send(client, "", hello, 6);
    transport.close(server);
    transport.close(client);
    transport_stop();
}

TEST(NetUdp, AddressesResolveToNumericText)
{
    char out[ADDRESS_MAX];
    // The text names no port, so the default 24785 is added; the next case brings its own port 7,
    // which wins over the default.
    ASSERT_EQ(resolve_address("localhost", 24785, out, sizeof out), 0);
    EXPECT_STREQ(out, "127.0.0.1:24785");
    ASSERT_EQ(resolve_address("127.0.0.1:7", 24785, out, sizeof out), 0);
    EXPECT_STREQ(out, "127.0.0.1:7");
    EXPECT_EQ(resolve_address("127.0.0.1:0", 24785, out, sizeof out), 1);
    EXPECT_EQ(resolve_address("127.0.0.1:x", 24785, out, sizeof out), 1);
    EXPECT_EQ(resolve_address(nullptr, 24785, out, sizeof out), 1);
}
