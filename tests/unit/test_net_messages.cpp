// test_net_messages.cpp -- the network's long messages on the on-screen list.
#include "test_frame_fixture.h"
#include "frame/messages.h"

// "Using map %s: %s created by %s" with no author leaves a line whose last
// fitting cut falls on its trailing space; it must split, not recurse.
TEST_F(FrameTest, LongLineEndingInASpaceIsListedInParts)
{
    open_messages();
    std::string text = "Using map islands.map: 120x120 map saved from Zarvel2 created by ";
    ASSERT_EQ(text.size(), 65u);
    msg_printf(1, "%s", text.c_str());
    auto v = listed();
    ASSERT_GE(v.size(), 1u);
    std::string joined;
    for (const std::string &s : v)
        joined += s;
    EXPECT_EQ(joined.substr(0, 64), text.substr(0, 64));
    EXPECT_FALSE(splitting);
}
