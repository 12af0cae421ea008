// test_frame_record.cpp -- a recorded game: the header, the passes with what
// the devices showed, the keys, dialogs and datagrams the game took, in the
// order it took them; FILE.part while it runs and flushed each second, FILE
// at the end.
#include "test_frame_fixture.h"
#include "frame/clocks.h"
#include "frame/commands.h"
#include "frame/mainloop.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/settings.h"
#include "net/transport.h"
#include "sim/checksum.h"
#include "sim/craft.h"
#include "sim/units.h"
#include "world/grid.h"
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Records short games and reads the files back byte by byte to pin down the format and the naming.
// A recording goes through record_option or record_by_setting, which set the global record_name,
// then start_recording, which opens the name with .part added, and stop_recording, which closes it
// and gives it its final name. In between, begin_pass, key reads, received datagrams and
// file-loading commands each add records. The tests unpack the file with inflated() and walk
// through it with a Taker, so a field added to the format shifts all the reads after it.
std::string inflated(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string packed = s.str(), out;
    // The braces zero the structure, and null allocator fields make zlib use its own allocator.
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef *>(&packed[0]);
    z.avail_in = static_cast<uInt>(packed.size());
    char buf[4096];
    int r;
    // The loop also ends when the input is used up, because a .part still being written has no
    // end-of-stream mark and inflate would not return Z_STREAM_END for it.
    do {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (r == Z_OK && z.avail_in > 0);
    inflateEnd(&z);
    return out;
}

// reads the layout of record.h; a read past the end sets bad
struct Taker {
    // A reference, so the unpacked string must outlive the Taker. Tests also move i themselves to
    // step over raw bytes.
    const std::string &d;
    size_t i = 0;
    bool bad = false;
    // Reads n bytes, at most 4, lowest byte first: 78 00 gives 120. A read past the end returns 0,
    // leaves i where it was and sets bad, which stays set, so one check at the end of a test
    // covers all the reads.
    uint32_t u(int n)
    {
        uint32_t v = 0;
        if (i + n > d.size()) {
            bad = true;
            return 0;
        }
        // Each byte goes through uint8_t before it is widened; where char is signed, a byte from
        // 0x80 up would otherwise fill the higher bits with ones.
        for (int k = 0; k < n; k++)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(d[i + k])) << (8 * k);
        i += n;
        return v;
    }
    // A two-byte length and then that many characters, with no terminator. A length that runs past
    // the data gives "" and sets bad, with i left after the length.
    std::string text()
    {
        uint32_t n = u(2);
        if (i + n > d.size()) {
            bad = true;
            return "";
        }
        i += n;
        return d.substr(i - n, n);
    }
};

// Six bytes: the hex escape stops at 'h', which is no hex digit, and five letters follow. A text
// starting with a to f would be drawn into the escape.
std::string one_datagram = "\x07hello";
bool datagram_sent = false;
// Stands in for the transport's receive: it hands out the datagram once and then answers -1, as if
// nothing were waiting. A test that wants the datagram must first set datagram_sent to false.
int fake_receive(Channel *, void *buf, int cap, char *from, int from_cap)
{
    if (datagram_sent || cap < 6)
        return -1;
    datagram_sent = true;
    memcpy(buf, one_datagram.data(), 6);
    snprintf(from, from_cap, "127.0.0.1:24785");
    return 6;
}

class RecordTest : public FrameTest {
protected:
    // TearDown runs even when an ASSERT has left a test in mid-recording, so the recording is
    // dropped here, before the base class cleans up.
    void TearDown() override
    {
        forget_recording();
        FrameTest::TearDown();
    }
    static bool exists(const char *name) { return std::ifstream(name).good(); }
};

} // namespace

TEST_F(RecordTest, AGameIsWrittenPassByPassAndNamedWhenItEnds)
{
    ASSERT_EQ(record_option("game.rec"), 0);
    settings.seed = 4242;
    settings.seeded = true;
    // Must be in place before start_recording: the last check of the test expects to find this
    // same function in the seam after stop_recording.
    transport.receive = fake_receive;
    datagram_sent = false;
    char arg0[] = "zarvel2", arg1[] = "-record", arg2[] = "game.rec";
    char *argv[] = {arg0, arg1, arg2};
    ASSERT_EQ(start_recording(3, argv), 0);
    EXPECT_TRUE(exists("game.rec.part"));
    EXPECT_FALSE(exists("game.rec")) << "named only when whole";

    // A key is its scan code in the high byte and its character in the low one, which is why the
    // read below is shifted right by 8.
    test_key_push(KEY_P << 8 | 'p');
    // Two milliseconds and one slow tick go by before begin_pass, and the first 'P' record must
    // hold just those numbers.
    on_millisecond();
    on_millisecond();
    on_slow_tick();
    key[KEY_UP] = 1;
    mouse_x = 120;
    mouse_y = 80;
    begin_pass();                       // pass 1: 2 ms, a tick, up held, the pointer moved
    // The key is read before the datagram is received, and the 'K' and 'D' records must follow in
    // that order.
    EXPECT_EQ(platform.key_read() >> 8, KEY_P) << "the game still gets its key";
    char from[ADDRESS_MAX];
    uint8_t buf[64];
    EXPECT_EQ(datagram_receive(nullptr, buf, sizeof buf, from, sizeof from), 6);
    EXPECT_EQ(datagram_receive(nullptr, buf, sizeof buf, from, sizeof from), -1) << "no datagram: nothing written";
    for (int p = 0; p < 10; p++) {      // passes 2 to 11: nothing changed but time, the most a pass takes
        for (int i = 0; i < PASS_MS_MAX; i++)
            on_millisecond();
        begin_pass();                   // a second is past: flushed
    }
    // Taken right after the tenth long pass, to be compared with the 'C' record that is written at
    // five seconds.
    uint32_t five_seconds = world_checksum();
    // The file is still open for recording here, so this reads what the flushes have put on disk
    // so far.
    std::string part = inflated("game.rec.part");
    EXPECT_NE(part.find("ZRV2REC"), std::string::npos) << "a crash now leaves the first second readable";
    // No millisecond goes by before this pass, so its record holds 0 ms and nothing but the key
    // change.
    key[KEY_UP] = 0;
    begin_pass();                       // pass 3: up released
    stop_recording();
    EXPECT_FALSE(exists("game.rec.part"));
    ASSERT_TRUE(exists("game.rec"));

    std::string d = inflated("game.rec");
    Taker t{d};
    // The length 8 is given because the magic ends in a null byte, at which a plain literal would
    // stop.
    EXPECT_EQ(d.substr(0, 8), std::string("ZRV2REC\0", 8));
    t.i = 8;
    EXPECT_EQ(t.u(2), static_cast<uint32_t>(RECORD_FORMAT));
    EXPECT_EQ(t.text(), game_version);
    EXPECT_EQ(t.u(4), 4242u);
    ASSERT_EQ(t.u(1), 3u);
    EXPECT_EQ(t.text(), "zarvel2");
    EXPECT_EQ(t.text(), "-record");
    EXPECT_EQ(t.text(), "game.rec");
    EXPECT_EQ(t.u(1), 0u) << "no zarvel2.cfg here to keep";
    uint32_t files = t.u(1);
    EXPECT_GE(files, 3u);
    for (uint32_t f = 0; f < files; f++) {
        std::string name = t.text();
        uint32_t size = t.u(4);
        // Steps over the checksum, which follows the size in each file entry. The size 0xffffffff
        // marks a file that is not there.
        t.u(4);
        EXPECT_EQ(size, 0xffffffffu) << name << ": the scratch folder holds no game files";
    }
    // pass 1
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('P'));
    // A pass holds 4 bytes of milliseconds, 2 of ticks and 1 of change flags. The flags say what
    // follows: the pointer as two 2-byte numbers, then a count of keys with one byte for each.
    EXPECT_EQ(t.u(4), 2u);
    EXPECT_EQ(t.u(2), 1u);
    EXPECT_EQ(t.u(1), static_cast<uint32_t>(REC_MOUSE | REC_KEYS));
    EXPECT_EQ(t.u(2), 120u);
    EXPECT_EQ(t.u(2), 80u);
    EXPECT_EQ(t.u(1), 1u);
    EXPECT_EQ(t.u(1), static_cast<uint32_t>(KEY_UP));
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('K'));
    EXPECT_EQ(t.u(4), static_cast<uint32_t>(KEY_P << 8 | 'p'));
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('D'));
    // The datagram's length comes first, then the sender's address, then the bytes themselves
    // without a length of their own, so i is moved on by hand.
    EXPECT_EQ(t.u(2), 6u);
    EXPECT_EQ(t.text(), "127.0.0.1:24785");
    EXPECT_EQ(d.substr(t.i, 6), one_datagram.substr(0, 6));
    t.i += 6;
    // passes 2 to 11: time only, and after the tenth five seconds are up: the world's checksum
    for (int p = 0; p < 10; p++) {
        EXPECT_EQ(t.u(1), static_cast<uint32_t>('P')) << p;
        EXPECT_EQ(t.u(4), static_cast<uint32_t>(PASS_MS_MAX));
        EXPECT_EQ(t.u(2), 0u);
        EXPECT_EQ(t.u(1), 0u);
    }
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('C'));
    EXPECT_EQ(t.u(4), 5u);
    EXPECT_EQ(t.u(4), five_seconds);
    // pass 3: the key let go
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('P'));
    EXPECT_EQ(t.u(4), 0u);
    EXPECT_EQ(t.u(2), 0u);
    // The list names keys whose state changed, not keys that are down: pressing and releasing the
    // up arrow both give a count of 1 and KEY_UP, and the passes with it held list nothing.
    EXPECT_EQ(t.u(1), static_cast<uint32_t>(REC_KEYS));
    EXPECT_EQ(t.u(1), 1u);
    EXPECT_EQ(t.u(1), static_cast<uint32_t>(KEY_UP));
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('E'));
    EXPECT_EQ(t.u(4), game_time.load());
    uint32_t sum = 0;
    ASSERT_TRUE(recorded_checksum(&sum));
    EXPECT_EQ(t.u(4), sum);
    EXPECT_EQ(sum, world_checksum()) << "the end holds the world as the last pass began";
    EXPECT_FALSE(t.bad);
    EXPECT_EQ(t.i, d.size()) << "nothing after the end";
    EXPECT_EQ(transport.receive, fake_receive) << "the seam is given back";
}

TEST_F(RecordTest, ARecordingThatCannotBeMadeSaysSoAndLeavesNothing)
{
    open_messages();
    // The option is accepted although the folder does not exist; the failure comes when
    // start_recording tries to create the file.
    ASSERT_EQ(record_option("no_such_folder/game.rec"), 0);
    char arg0[] = "zarvel2";
    char *argv[] = {arg0};
    EXPECT_EQ(start_recording(1, argv), 1);
    EXPECT_FALSE(recording());
    EXPECT_NE(file_text("msg.log").find("no_such_folder/game.rec"), std::string::npos);
    // An empty name and one of 300 characters are refused by the option itself, before any file is
    // tried.
    EXPECT_EQ(record_option(""), 1);
    std::string long_name(300, 'a');
    EXPECT_EQ(record_option(long_name.c_str()), 1);
}

// The checksum follows what the game is made of and nothing else.
TEST_F(RecordTest, TheWorldChecksumFollowsCraftUnitsShotsAndFunds)
{
    make_world(20, 20, TERRAIN_LAND, 26);
    uint32_t empty = world_checksum();
    EXPECT_EQ(world_checksum(), empty) << "the same world, the same number";
    Unit *u = unit_create(0, 5, 5, 0, 1);
    ASSERT_NE(u, nullptr);
    uint32_t one = world_checksum();
    EXPECT_NE(one, empty);
    // Each change touches one field by one step; the facing wraps from 255 to 0. They add up on
    // the same world, so the loop takes a new checksum before each.
    const std::function<void()> changes[] = {
        [&] { u->pix_x++; }, [&] { u->health--; }, [&] { u->facing = (u->facing + 1) & 255; },
        [] { player.funds += 1; }, [] { player.pix_y++; }, [] { player.health--; },
    };
    for (const auto &change : changes) {
        uint32_t before = world_checksum();
        change();
        EXPECT_NE(world_checksum(), before);
    }
    destroy_all_units();
}

// record=1 in zarvel2.cfg: each game a file in replays/ named by its start;
// the command line's -record wins, and a folder that cannot be made says so.
TEST_F(RecordTest, TheSettingRecordsEveryGameIntoTheReplaysFolder)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    ASSERT_NE(f, nullptr);
    fputs("Gil\nwindowed=0\nrecord=1\n", f);
    fclose(f);
    char name[32];
    ASSERT_EQ(read_config("zarvel2.cfg", name, sizeof name), 0);
    ASSERT_TRUE(settings.record_games);
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so 11 is December. The -1 in tm_isdst
    // lets mktime work out summer time for the local zone.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 25;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    t.tm_isdst = -1;
    time_t start = mktime(&t);
    EXPECT_EQ(record_by_setting(start), 0);
    EXPECT_STREQ(record_name, "replays/2026-12-25_03-04-05.rec");
    char arg0[] = "zarvel2";
    char *argv[] = {arg0};
    ASSERT_EQ(start_recording(1, argv), 0);
    stop_recording();
    EXPECT_TRUE(exists("replays/2026-12-25_03-04-05.rec"));

    snprintf(record_name, sizeof record_name, "mine.rec");
    EXPECT_EQ(record_by_setting(start), 0);
    EXPECT_STREQ(record_name, "mine.rec") << "-record names the file itself";

    // The name has to be cleared first, since a name already set wins over the setting, as the
    // lines above show.
    record_name[0] = 0;
    settings.record_games = false;
    EXPECT_EQ(record_by_setting(start), 0);
    EXPECT_STREQ(record_name, "") << "no setting, no recording";

    open_messages();
    settings.record_games = true;
    // The real folder is moved away and a plain file takes its name, so the folder can neither be
    // found nor made.
    ASSERT_EQ(rename("replays", "old_replays"), 0);
    f = fopen("replays", "w");      // a file where the folder should be
    fclose(f);
    EXPECT_EQ(record_by_setting(start), 1);
    EXPECT_STREQ(record_name, "") << "no name left for a recording that cannot be made";
    EXPECT_NE(file_text("msg.log").find("Could not make the folder replays"), std::string::npos);
    remove("replays");
}

// A file read during play goes into the recording with its size and checksum,
// whether it loads or not; a game not recorded writes nothing.
TEST_F(RecordTest, FilesReadDuringPlayAreRecordedWithTheirChecksums)
{
    open_messages();
    run_command("loadpal before.pal");      // not recorded yet: nothing to write to
    FILE *f = fopen("some.pal", "wb");
    ASSERT_NE(f, nullptr);
    fputs("not really a palette", f);
    fclose(f);
    ASSERT_EQ(record_option("files.rec"), 0);
    char arg0[] = "zarvel2";
    char *argv[] = {arg0};
    ASSERT_EQ(start_recording(1, argv), 0);
    // Measured before any command runs, this is the offset of the first record after the header.
    size_t header = inflated("files.rec.part").size();
    run_command("loadpal some.pal");
    run_command("loadmap missing");
    stop_recording();
    std::string d = inflated("files.rec");
    Taker t{d};
    t.i = header;
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('F'));
    EXPECT_EQ(t.text(), "some.pal");
    // The text written above is 20 bytes with no newline, so size and checksum can be worked out
    // here independently.
    EXPECT_EQ(t.u(4), 20u);
    const char *bytes = "not really a palette";
    EXPECT_EQ(t.u(4), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(bytes), 20)));
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('F'));
    EXPECT_EQ(t.text(), "missing.map") << "the name the map was looked for under";
    EXPECT_EQ(t.u(4), 0xffffffffu);
    t.u(4);
    EXPECT_EQ(t.u(1), static_cast<uint32_t>('E'));
    EXPECT_FALSE(t.bad);
}

// A recording never takes a name in use: a part another game is writing (or
// a killed game left) stays as it is, and the game records under the next
// free name, saying which; a name from record=1 also passes over a finished
// recording of a game begun in the same second.
TEST_F(RecordTest, ARecordingNeverTakesANameInUse)
{
    // The number goes before the extension. A dot in a folder name, as in "old.games/game", or at
    // the very start of the file name, as in ".rec", does not begin an extension, so there the
    // number goes at the end.
    struct Case {
        const char *name, *second;
    } names[] = {
        {"game.rec", "game-2.rec"},
        {"replays/2026-12-25_03-04-05.rec", "replays/2026-12-25_03-04-05-2.rec"},
        {"game", "game-2"},
        {"old.games/game", "old.games/game-2"},
        {".rec", ".rec-2"},
    };
    for (const Case &c : names) {
        char name[64];
        snprintf(name, sizeof name, "%s", c.name);
        unique_record_name(name, sizeof name, 2);
        EXPECT_STREQ(name, c.second);
    }

    open_messages();
    // The .part alone makes the name taken; there is no finished game.rec at this point.
    FILE *f = fopen("game.rec.part", "wb");
    ASSERT_NE(f, nullptr);
    fputs("another game's", f);
    fclose(f);
    ASSERT_EQ(record_option("game.rec"), 0);
    char arg0[] = "zarvel2";
    char *argv[] = {arg0};
    ASSERT_EQ(start_recording(1, argv), 0);
    EXPECT_STREQ(record_name, "game-2.rec");
    EXPECT_NE(file_text("msg.log").find("game.rec is taken: this game is recorded in game-2.rec."), std::string::npos);
    testing::internal::CaptureStdout();
    stop_recording();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The game was recorded in game-2.rec.\n");
    EXPECT_EQ(file_text("game.rec.part"), "another game's") << "the other part is not touched";
    EXPECT_TRUE(exists("game-2.rec"));
    EXPECT_FALSE(exists("game.rec"));

    settings.record_games = true;
    const time_t start = 1700000000;
    // All three games have the same start time and so ask for the same name. Each finished file
    // stays on disk, so the second game moves on to -2 and the third finds that taken too and gets
    // -3.
    for (int game = 1; game <= 3; game++) {
        record_name[0] = 0;
        ASSERT_EQ(record_by_setting(start), 0);
        // A copy is kept because start_recording may change record_name when it picks a free name.
        char first[sizeof record_name];
        snprintf(first, sizeof first, "%s", record_name);
        ASSERT_EQ(start_recording(1, argv), 0);
        if (game == 1)
            EXPECT_STREQ(record_name, first);
        else
            EXPECT_NE(strstr(record_name, game == 2 ? "-2.rec" : "-3.rec"), nullptr) << record_name;
        testing::internal::CaptureStdout();
        stop_recording();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(exists(record_name)) << "game " << game;
    }
}
