// test_reader.cpp -- the bounded reader and writer.
#include <gtest/gtest.h>
#include "frame/reader.h"

TEST(Reader, ReadsLittleEndianAndStopsAtTheEnd)
{
    const uint8_t bytes[] = {0x2f, 0xcb, 0x04, 0x00, 0xfe, 0xff, 7};
    Reader r = make_reader(bytes, sizeof bytes);
    EXPECT_EQ(read_i32(r), 314159);
    EXPECT_EQ(read_i16(r), -2);
    EXPECT_FALSE(r.bad);
    EXPECT_EQ(read_i32(r), 0);      // only one byte left
    EXPECT_TRUE(r.bad);
    EXPECT_EQ(read_u8(r), 0);       // the flag stays set
    EXPECT_TRUE(r.bad);
}

TEST(Reader, TextStopsAtZeroOrEndAndIsAlwaysTerminated)
{
    const uint8_t bytes[] = {'a', 'b', 'c', 0, 'd', 'e'};
    Reader r = make_reader(bytes, sizeof bytes);
    char out[3];
    read_text(r, out, sizeof out);
    EXPECT_STREQ(out, "ab");        // cut to the buffer
    EXPECT_EQ(r.pos, 4u);           // past the zero
    read_text(r, out, sizeof out);
    EXPECT_STREQ(out, "de");        // ended by the end of the bytes
    EXPECT_FALSE(r.bad);
}

TEST(Reader, FixedFieldsAreCutAndPadded)
{
    uint8_t buf[8];
    Writer w = make_writer(buf, sizeof buf);
    put_field(w, "abcdefgh", 5);
    EXPECT_EQ(w.pos, 5u);
    EXPECT_EQ(buf[4], 0);
    put_u32(w, 1);                  // needs 4, only 3 left
    EXPECT_TRUE(w.bad);
    Reader r = make_reader(buf, 5);
    char out[16];
    read_field(r, out, 5, sizeof out);
    EXPECT_STREQ(out, "abcd");
}
