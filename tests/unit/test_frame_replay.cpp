// test_frame_replay.cpp -- reading recordings back: the header's refusals,
// records read whole or not at all whatever their lengths say, and a short
// game recorded and replayed in this process to the same world (and not to
// it when the world it starts from differs).
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/mainloop.h"
#include "frame/commands.h"
#include "frame/messages.h"
#include "frame/signals.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include "frame/signals.h"
#include "net/session.h"
#include "net/proof.h"
#include "net/transport.h"
#include "sim/checksum.h"
#include "sim/craft.h"
#include "sim/pathfast.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace {

// A recording built by hand, field by field as record.h lays it out.
struct Bytes {
    std::string d;
    Bytes &u8(uint32_t v) { d += static_cast<char>(v & 255); return *this; }
    Bytes &u16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes &u32(uint32_t v) { return u16(v & 0xffff).u16(v >> 16); }
    Bytes &raw(const std::string &s) { d += s; return *this; }
    Bytes &text(const std::string &s) { return u16(static_cast<uint32_t>(s.size())).raw(s); }
    std::string packed() const
    {
        uLongf n = compressBound(d.size());
        std::string out(n, '\0');
        compress(reinterpret_cast<Bytef *>(&out[0]), &n, reinterpret_cast<const Bytef *>(d.data()), d.size());
        out.resize(n);
        return out;
    }
};

// a header of this format: the seed, a command line of one word, no files
Bytes header(uint16_t format = RECORD_FORMAT)
{
    Bytes b;
    b.raw(std::string("ZRV2REC\0", 8)).u16(format).text(game_version).u32(77);
    b.u8(1).text("zarvel2").u8(0).u8(0);
    return b;
}

class ReplayTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        char cwd[4096];
        home = getcwd(cwd, sizeof cwd) ? cwd : ".";
        snprintf(scratch, sizeof scratch, "/tmp/zarvel-replay.XXXXXX");
        ASSERT_NE(mkdtemp(scratch), nullptr);
        ASSERT_EQ(chdir(scratch), 0);
        kept_platform = platform;
        kept_transport = transport;
        kept_console = console_key_waiting;
        kept_flush = console_flush;
        kept_time_up = search_time_up;
        kept_resolve = resolve_address;
        kept_random = proof_random;
    }
    void TearDown() override
    {
        forget_recording();
        give_back_seams();
        config_kept = nullptr;
        ASSERT_EQ(chdir(home.c_str()), 0);
        std::string rm = std::string("rm -rf ") + scratch;
        ASSERT_EQ(system(rm.c_str()), 0);
    }
    // the replay closed and the seams as the test found them
    void give_back_seams()
    {
        close_replay();
        platform = kept_platform;
        transport = kept_transport;
        console_key_waiting = kept_console;
        console_flush = kept_flush;
        search_time_up = kept_time_up;
        resolve_address = kept_resolve;
        proof_random = kept_random;
    }
    // what open_replay_bytes answers for these bytes, and what it printed
    int open_bytes(const std::string &bytes, std::string *said)
    {
        testing::internal::CaptureStdout();
        int r = open_replay_bytes(bytes.data(), bytes.size());
        *said = testing::internal::GetCapturedStdout();
        return r;
    }
    // the status scan_recording gives for these records after a good header
    int scan(const Bytes &records)
    {
        std::string said;
        Bytes b = header();
        b.raw(records.d);
        std::string packed = b.packed();
        if (open_bytes(packed, &said) != 0)
            return -1;
        int passes = 0;
        return scan_recording(&passes);
    }

    char scratch[64];
    std::string home;
    Platform kept_platform;
    Transport kept_transport;
    bool (*kept_console)();
    void (*kept_flush)();
    bool (*kept_time_up)(uint32_t, uint32_t);
    int (*kept_resolve)(const char *, int, char *, int);
    void (*kept_random)(uint8_t *, size_t);
};

} // namespace

// Whatever a file holds, the header is read or refused with the reason, and
// nothing is read past the bytes there are (the sanitizer would say so).
TEST_F(ReplayTest, AHeaderIsReadOrRefusedWithTheReason)
{
    Bytes long_version;
    long_version.raw(std::string("ZRV2REC\0", 8)).u16(RECORD_FORMAT).u16(60000).raw("zarvel2");
    Bytes many_args;
    many_args.raw(std::string("ZRV2REC\0", 8)).u16(RECORD_FORMAT).text(game_version).u32(1).u8(200);
    for (int i = 0; i < 200; i++)
        many_args.text("-q");
    Bytes many_files = header();
    many_files.d.pop_back();
    many_files.u8(200);
    const std::string whole = header().packed();
    struct Case {
        std::string bytes;
        int result;
        const char *said;
    } cases[] = {
        {"", 1, "is not a recording of this game"},
        {"just some text, not compressed", 1, "is not a recording of this game"},
        {Bytes().raw("ZRV1REC").u8(0).u16(RECORD_FORMAT).packed(), 1, "is not a recording of this game"},
        {header(1).packed(), 1, "is a recording of format 1; this game replays formats 2 to 3"},
        {header(RECORD_FORMAT + 1).packed(), 1, "of format 4"},
        {header(RECORD_FORMAT_OLDEST).packed(), 0, ""},
        {whole.substr(0, whole.size() / 2), 1, "is cut short or damaged in its header"},
        {long_version.packed(), 1, "is cut short or damaged in its header"},
        {many_args.packed(), 1, "is cut short or damaged in its header"},
        {many_files.packed(), 1, "is cut short or damaged in its header"},
        {whole, 0, ""},
    };
    for (const Case &c : cases) {
        std::string said;
        EXPECT_EQ(open_bytes(c.bytes, &said), c.result) << said;
        if (c.result)
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
    }
    EXPECT_EQ(replay_header.seed, 77u);
    ASSERT_EQ(replay_header.argc, 1);
    EXPECT_STREQ(replay_header.args[0], "zarvel2");
    EXPECT_FALSE(replay_header.has_config);

    Bytes other = header();
    other.d.replace(10 + 2, strlen(game_version), std::string(strlen(game_version), 'x'));
    std::string said;
    EXPECT_EQ(open_bytes(other.packed(), &said), 0) << "another game version only warns";
    EXPECT_NE(said.find("may go its own way"), std::string::npos) << said;
}

// Each record is whole, torn (the file ends within it: a recording cut
// short) or damaged (lengths or values no record can have), never read past.
TEST_F(ReplayTest, RecordsAreReadWholeOrNotAtAll)
{
    auto end = [] { return Bytes().u8('E').u32(1000).u32(5); };
    struct Case {
        Bytes records;
        int status;
        const char *what;
    } cases[] = {
        {end(), REPLAY_PLAYED, "the end alone"},
        {Bytes().u8('P').u32(20).u16(1).u8(REC_MOUSE | REC_KEYS).u16(5).u16(6).u8(1).u8(KEY_UP).raw(end().d),
         REPLAY_PLAYED, "a pass with the pointer and a key"},
        {Bytes().u8('D').u16(3).text("127.0.0.1:24785").raw("abc").raw(end().d), REPLAY_PLAYED, "a datagram"},
        {Bytes().u8('Q').u32(2).u8(2).u8(DIALOG_SELECTED).u8(DIALOG_TEXT).text("Gil").raw(end().d), REPLAY_PLAYED,
         "a dialog"},
        {Bytes().u8('P').u32(20).u16(1), REPLAY_CUT_SHORT, "a pass torn"},
        {Bytes().u8('W').u8(1), REPLAY_CUT_SHORT, "no end record"},
        {Bytes().u8('D').u16(3000).text("x").raw("abc"), REPLAY_CUT_SHORT, "a datagram longer than the file"},
        {Bytes().u8('D').u16(60000).text("x").raw(std::string(60000, 'z')).raw(end().d), REPLAY_REFUSED,
         "a datagram longer than any"},
        {Bytes().u8('Q').u32(2).u8(1).u8(DIALOG_TEXT).u16(65535).raw("Gil"), REPLAY_CUT_SHORT,
         "a dialog text longer than the file"},
        {Bytes().u8('P').u32(20).u16(1).u8(REC_KEYS).u8(1).u8(250).raw(end().d), REPLAY_REFUSED, "no such key"},
        {Bytes().u8('P').u32(20).u16(1).u8(0x80).raw(end().d), REPLAY_REFUSED, "no such change"},
        {Bytes().u8('W').u8(7).raw(end().d), REPLAY_REFUSED, "key_waiting answering 7"},
        {Bytes().u8('Z').raw(end().d), REPLAY_REFUSED, "no such record"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scan(c.records), c.status) << c.what;
}

namespace {

// The same small world each time: land, two trucks of two owners, the craft
// at rest, every clock at 0 and the random numbers from the same seed.
void small_world()
{
    fresh_world();
    settings_defaults();
    reset_clocks();
    srand(1);
    sim_seed(1);
    ASSERT_EQ(resize_map_grids(48, 48), 0);
    for (int i = 0; i < 48 * 48; i++) {
        map[i] = 26;
        terrain[i] = TERRAIN_LAND;
    }
    unit_create(0, 20, 20, 0, 1);
    unit_create(0, 30, 12, 64, 0);
    player.max_speed = 5 * 65536;
    player.tile_x = player.tile_y = 24;
    player.health = 100;
    player.fuel = 1000;
    ship_count = 4;
}

// Pass i of the scripted game: 20 ms, the up arrow and the fire key held for
// a while, a weapon key, Esc at the end: all of it through the seams.
void scripted_pass(int i)
{
    for (int k = 0; k < 20; k++)
        on_millisecond();
    key[KEY_UP] = i >= 5 && i < 120;
    key_shifts = i >= 40 && i < 90 ? KB_CTRL_FLAG : 0;
    if (i == 30)
        test_key_push(KEY_2 << 8 | '2');
    if (i == 330)
        test_key_push(KEY_ESC << 8 | 27);
}

// The recorded game: passes until Esc (or a stop signal arriving before pass
// stop_pass) has ended it; the game time it ended at.
uint32_t play_recorded(const char *name, int stop_pass = -1, int stop = SIGTERM)
{
    small_world();
    record_option(name);
    char arg0[] = "zarvel2";
    char *argv[] = {arg0};
    EXPECT_EQ(start_recording(1, argv), 0);
    for (int i = 0;; i++) {
        scripted_pass(i);
        if (i == stop_pass)
            stop_signal = stop;
        if (!game_pass())
            break;
    }
    stop_signal = 0;
    stop_recording();
    return game_time.load();
}

// The same, with its closing checksum.
uint32_t record_game(const char *name, int stop_pass = -1)
{
    play_recorded(name, stop_pass);
    uint32_t sum = 0;
    EXPECT_TRUE(recorded_checksum(&sum));
    return sum;
}

// The same game from the recording alone: no keys, no timer, no script.
int replay_game_here(const char *name, void (*spoil)())
{
    small_world();
    if (spoil)
        spoil();
    if (open_replay(name))
        return -1;
    replay_seams(true);
    while (game_pass()) {
    }
    return finish_replay();
}

// what the replay says on standard output, where a death test looks for it
void said_on_stderr() { dup2(STDERR_FILENO, STDOUT_FILENO); }

} // namespace

TEST_F(ReplayTest, AShortGameReplaysToTheSameWorld)
{
    testing::internal::CaptureStdout();
    uint32_t recorded = record_game("short.rec");
    EXPECT_EQ(replay_game_here("short.rec", nullptr), REPLAY_PLAYED);
    std::string said = testing::internal::GetCapturedStdout();
    uint32_t replayed = 0;
    ASSERT_TRUE(replayed_checksum(&replayed)) << said;
    EXPECT_EQ(replayed, recorded);
    EXPECT_NE(said.find("every check equal"), std::string::npos) << said;
    EXPECT_GT(game_time.load(), 6000u) << "a check at five seconds was passed";
}

// A world one unit of funds off: the check at five seconds sees it.
TEST_F(ReplayTest, AReplayOfAnotherWorldStopsWhereItGoesItsOwnWay)
{
    testing::internal::CaptureStdout();
    record_game("short.rec");
    testing::internal::GetCapturedStdout();
    EXPECT_EXIT((said_on_stderr(), replay_game_here("short.rec", [] { player.funds += 1; })), testing::ExitedWithCode(1),
                "The replay went its own way at 5 seconds.");
}

// Half the file: the replay plays what there is and says it was cut short.
TEST_F(ReplayTest, ARecordingCutShortReplaysToItsEnd)
{
    testing::internal::CaptureStdout();
    record_game("short.rec");
    testing::internal::GetCapturedStdout();
    std::ifstream in("short.rec", std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream("half.rec", std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_EXIT((said_on_stderr(), replay_game_here("half.rec", nullptr)), testing::ExitedWithCode(REPLAY_CUT_SHORT),
                "The recording ends at [0-9]+ seconds; it was cut short.");
}

// The seams answer from the records of their own kind, in order; sends go
// nowhere, names are not looked up, and the path budget runs out where the
// recording says.
TEST_F(ReplayTest, TheSeamsAnswerFromTheRecording)
{
    Bytes b = header();
    b.u8('W').u8(1).u8('K').u32(KEY_P << 8 | 'p').u8('N');
    b.u8('D').u16(3).text("127.0.0.1:24785").raw("abc");
    b.u8('T').u32(path_searches + 1).u32(7);
    b.u8('M').u32(1).u32(GFX_AUTODETECT_WINDOWED).u32(800).u32(600).u32(16);
    b.u8('J').u32(1);
    b.u8('A').u32(0).text("10.1.2.3:24785");
    b.u8('S').u8(4).raw("\x09\x08\x07\x06");
    std::string packed = b.packed();
    std::string said;
    ASSERT_EQ(open_bytes(packed, &said), 0) << said;
    replay_seams(true);
    EXPECT_EQ(platform.key_waiting(), 1);
    EXPECT_EQ(platform.key_read(), KEY_P << 8 | 'p');
    Channel *c = channel_open(24785);
    ASSERT_NE(c, nullptr) << "a channel that is no socket";
    datagram_send(c, "127.0.0.1:1", "x", 1);
    EXPECT_FALSE(datagram_waiting(c)) << "the 'N': nothing was waiting then";
    EXPECT_TRUE(datagram_waiting(c));
    char buf[2], from[ADDRESS_MAX];
    EXPECT_EXIT((said_on_stderr(), datagram_receive(c, buf, sizeof buf, from, sizeof from)), testing::ExitedWithCode(1),
                "damaged") << "three bytes do not go into two";
    char big[8];
    EXPECT_EQ(datagram_receive(c, big, sizeof big, from, sizeof from), 3);
    EXPECT_EQ(std::string(big, 3), "abc");
    EXPECT_STREQ(from, "127.0.0.1:24785");
    EXPECT_FALSE(search_time_up(0, 7)) << "another search's verdict";
    path_searches++;
    EXPECT_FALSE(search_time_up(0, 6));
    EXPECT_TRUE(search_time_up(0, 7));
    int card = 0, w = 0, h = 0, depth = 0;
    EXPECT_EQ(platform.select_mode(&card, &w, &h, &depth), 1);
    EXPECT_EQ(card, GFX_AUTODETECT_WINDOWED);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(depth, 16);
    EXPECT_EXIT((said_on_stderr(), platform.key_read()), testing::ExitedWithCode(1), "went its own way")
        << "the game asks for a key where the recorded game started the joystick";
    EXPECT_EQ(platform.start_joystick(), 1);
    char target[ADDRESS_MAX];
    EXPECT_EQ(resolve_address("far.away.example", 24785, target, sizeof target), 0);
    EXPECT_STREQ(target, "10.1.2.3:24785") << "the recorded answer; no name looked up";
    uint8_t secret[4];
    proof_random(secret, sizeof secret);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(secret), 4), "\x09\x08\x07\x06") << "the secret the server drew";
    EXPECT_EXIT((said_on_stderr(), platform.key_waiting()), testing::ExitedWithCode(REPLAY_CUT_SHORT), "cut short");
}

// A dialog gets back what the player left in it: the ticks and the text.
TEST_F(ReplayTest, ADialogIsGivenBackItsTicksAndTexts)
{
    char name[16] = "before";
    DIALOG d[] = {
        {d_check_proc, 0, 0, 10, 10, 0, 0, 0, D_SELECTED, 0, 0, nullptr, nullptr, nullptr},
        {d_check_proc, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
        {d_edit_proc, 0, 0, 10, 10, 0, 0, 0, 0, 15, 0, name, nullptr, nullptr},
        {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    };
    Bytes b = header();
    b.u8('Q').u32(2).u8(3).u8(0).u8(DIALOG_SELECTED).u8(DIALOG_TEXT).text("A name far too long for it");
    std::string packed = b.packed();
    std::string said;
    ASSERT_EQ(open_bytes(packed, &said), 0) << said;
    replay_seams(true);
    EXPECT_EQ(platform.run_dialog(d, 0), 2);
    EXPECT_FALSE(d[0].flags & D_SELECTED);
    EXPECT_TRUE(d[1].flags & D_SELECTED);
    EXPECT_STREQ(name, "A name far too ") << "cut to the box's 15 characters";
}

// The recorded command line sets the game up, less what a replay leaves out;
// the seed and zarvel2.cfg are the recorded game's.
TEST_F(ReplayTest, TheRecordedOptionsSetTheGameUp)
{
    Bytes b;
    b.raw(std::string("ZRV2REC\0", 8)).u16(RECORD_FORMAT).text(game_version).u32(4242);
    b.u8(9).text("zarvel2").text("-q").text("-units").text("7").text("-record").text("x.rec").text("-lossy")
        .text("50").text("-find");
    b.u8(1).text("Gil\nwindowed=1\n").u8(0);
    std::string packed = b.packed();
    std::string said;
    ASSERT_EQ(open_bytes(packed, &said), 0) << said;
    settings.headless = true;
    settings.sound = false;
    testing::internal::CaptureStdout();
    ASSERT_EQ(apply_recorded_options(), 0);
    said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(settings.quick_start);
    EXPECT_EQ(settings.num_units, 7);
    EXPECT_EQ(settings.seed, 4242u);
    EXPECT_TRUE(settings.seeded);
    EXPECT_TRUE(settings.headless) << "the watcher's own";
    EXPECT_FALSE(settings.sound) << "the watcher's -nosound";
    EXPECT_STREQ(record_name, "") << "a replay records nothing";
    EXPECT_FALSE(settings.find);
    EXPECT_EQ(said.find("Test transport"), std::string::npos) << said;
    char name[16];
    FILE *f = fopen(CONFIG_FILE, "w");
    fputs("Watcher\n", f);
    fclose(f);
    ASSERT_EQ(read_config(CONFIG_FILE, name, sizeof name), 0);
    EXPECT_STREQ(name, "Gil") << "the recorded zarvel2.cfg, not the watcher's";
    EXPECT_TRUE(settings.windowed);
    EXPECT_EQ(write_config(CONFIG_FILE, "Other"), 0);
    ASSERT_EQ(config_kept != nullptr, true);
    config_kept = nullptr;
    ASSERT_EQ(read_config(CONFIG_FILE, name, sizeof name), 0);
    EXPECT_STREQ(name, "Watcher") << "the watcher's file is left as it was";
}

// A file the game reads during a replay is the recorded one, or the replay
// stops and says which differs.
TEST_F(ReplayTest, AFileReadDuringPlayMustBeTheRecordedOne)
{
    std::ofstream("some.pal", std::ios::binary) << "not really a palette";
    uint32_t size = 0, crc = 0;
    ASSERT_TRUE(file_signature("some.pal", &size, &crc));
    Bytes b = header();
    b.u8('F').text("some.pal").u32(size).u32(crc);
    b.u8('F').text("some.pal").u32(size).u32(crc ^ 1);
    std::string packed = b.packed();
    std::string said;
    ASSERT_EQ(open_bytes(packed, &said), 0) << said;
    replay_seams(true);
    record_file("some.pal");
    const Record *next;
    ASSERT_EQ(peek_record(&next), RECORD_WHOLE);
    EXPECT_EQ(next->tag, 'F') << "the first was the same file: taken, and the replay goes on";
    EXPECT_EXIT((said_on_stderr(), record_file("some.pal")), testing::ExitedWithCode(1),
                "some.pal here differs from the recorded one");
}

// A recording is a file from outside: the names in it stay in the game's
// folder, a device it names is never read for ever, and the keys it plays
// save nothing of the watcher's (only a map the recorded client received).
TEST_F(ReplayTest, AReplayReadsAndWritesOnlyInTheGamesFolder)
{
    uint32_t size = 0, crc = 0;
    EXPECT_FALSE(file_signature("/dev/zero", &size, &crc)) << "a device is no file to sign";
    EXPECT_EQ(size, static_cast<uint32_t>(MISSING_FILE));
    for (const char *name : {"/etc/hostname", "../islands.map", "maps/../../x.map"}) {
        SCOPED_TRACE(name);
        Bytes b = header();
        b.d.pop_back();
        b.u8(1).text(name).u32(0).u32(0);
        std::string said;
        ASSERT_EQ(open_bytes(b.packed(), &said), 0) << said;
        testing::internal::CaptureStdout();
        EXPECT_EQ(check_replay_files(), 1);
        said = testing::internal::GetCapturedStdout();
        EXPECT_NE(said.find("outside the game's folder: it is not replayed."), std::string::npos) << said;
    }
    Bytes opts;
    opts.raw(std::string("ZRV2REC\0", 8)).u16(RECORD_FORMAT).text(game_version).u32(1);
    opts.u8(3).text("zarvel2").text("-map").text("/etc/passwd").u8(0).u8(0);
    std::string said;
    ASSERT_EQ(open_bytes(opts.packed(), &said), 0) << said;
    testing::internal::CaptureStdout();
    EXPECT_EQ(apply_recorded_options(), 1);
    said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("names the file /etc/passwd, outside"), std::string::npos) << said;

    ASSERT_EQ(open_bytes(header().packed(), &said), 0) << said;
    replay_seams(true);
    ASSERT_EQ(mkdir("downloads", 0755), 0);
    EXPECT_EQ(save_whole("mine.map", "x", 1), 1);
    EXPECT_EQ(save_whole("downloads/../mine.map", "x", 1), 1);
    EXPECT_NE(access("mine.map", F_OK), 0) << "nothing of the watcher's is written";
    EXPECT_EQ(save_whole("downloads/got.map", "x", 1), 0) << "the received map is saved as the recorded game saved it";
    EXPECT_FALSE(save_allowed("bogus")) << "the client's note of its server is the watcher's own";
    close_replay();
    EXPECT_TRUE(save_allowed("bogus"));
    EXPECT_EQ(save_whole("mine.map", "x", 1), 0) << "after the replay, saves are the player's again";
}

namespace {

// A pass record of that time with nothing changed on the devices.
Bytes &pass_of(Bytes &b, uint32_t ms, uint32_t ticks)
{
    return b.u8('P').u32(ms).u16(ticks).u8(0);
}

// The last line of msg.log in the scratch folder.
std::string last_log_line()
{
    std::ifstream in("msg.log");
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

} // namespace

// A recording cannot make a replay run longer than the recorded game could
// have run: one pass moves the clocks at most the longest step a live pass
// takes, and between two passes the socket is asked at most GAP_ASKS_MAX
// times (a megabyte of "nothing waiting" is a damaged recording, not a
// minute of reading).
TEST_F(ReplayTest, AReplaysTimeIsBoundedByWhatALiveGameCouldHaveDone)
{
    small_world();
    Bytes b = header();
    pass_of(b, 0x7fffffffu, 65535).u8('W').u8(0);
    std::string said;
    ASSERT_EQ(open_bytes(b.packed(), &said), 0) << said;
    replay_seams(true);
    ASSERT_TRUE(game_pass());
    EXPECT_EQ(game_time.load(), static_cast<uint32_t>(PASS_MS_MAX)) << "the pass of 2^31 - 1 ms took the longest step";
    EXPECT_EQ(tick_count.load(), static_cast<uint32_t>(PASS_TICKS_MAX));
    close_replay();

    settings.net_driver = 1;
    settings.net_role = 1;          // a client's recording: it asks the socket between passes
    struct Case {
        int nothing;                // "nothing waiting" answers before the next pass
        bool damaged;
    } cases[] = {{1, false}, {GAP_ASKS_MAX - 1, false}, {100000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nothing);
        Bytes r = header();
        for (int i = 0; i < c.nothing; i++)
            r.u8('N');
        pass_of(r, 20, 0);
        ASSERT_EQ(open_bytes(r.packed(), &said), 0) << said;
        replay_seams(true);
        if (c.damaged) {
            EXPECT_EXIT((said_on_stderr(), replay_between_passes()), testing::ExitedWithCode(1),
                        "The recording is damaged at 0 seconds.");
            continue;
        }
        EXPECT_TRUE(replay_between_passes());
        const Record *next;
        ASSERT_EQ(peek_record(&next), RECORD_WHOLE);
        EXPECT_EQ(next->tag, 'P') << "every answer taken, the pass next";
    }
}

// A stop signal ends a replay wherever it is: between passes, and in any
// loop of the game that takes records from it (here a key wait), with the
// log closed.
TEST_F(ReplayTest, AStopSignalEndsAReplayWhereverItIs)
{
    Bytes b = header();
    b.u8('W').u8(0).u8('W').u8(0);
    std::string said;
    ASSERT_EQ(open_bytes(b.packed(), &said), 0) << said;
    replay_seams(true);
    log_enabled = true;
    EXPECT_EQ(platform.key_waiting(), 0);
    stop_signal = SIGTERM;
    EXPECT_FALSE(replay_between_passes());
    EXPECT_EXIT((said_on_stderr(), platform.key_waiting()), testing::ExitedWithCode(REPLAY_STOPPED),
                "The replay was ended by signal 15 at 0 seconds.");
    stop_signal = 0;
    log_enabled = false;
    EXPECT_EQ(last_log_line(), "---Message log closed---");
}

// A typed command's file is checked against the game's folder before
// anything opens it; the replay ends with status 1, the log closed. The
// files outside are there, full of junk: had the command read one, the log
// would say so.
TEST_F(ReplayTest, ACommandsFileOutsideTheFolderIsRefusedBeforeItIsOpened)
{
    for (const char *junk : {"outside", "a.pcx", "pic.pcx"})
        std::ofstream(junk, std::ios::binary) << "junk, neither a map nor a picture";
    ASSERT_EQ(mkdir("game", 0755), 0);
    ASSERT_EQ(chdir("game"), 0);
    const struct {
        const char *line, *file;
    } cases[] = {
        {"loadmap ../outside", "../outside"},     // a dot in the name: no ".map" added
        {"loadmap /etc/hostname", "/etc/hostname.map"},
        {"loadpic /etc/passwd", "/etc/passwd"},
        {"loadpal maps/../../a.pcx", "maps/../../a.pcx"},
        {"loadgfx /dev/zero", "/dev/zero"},
        {"lv ../pic.pcx 2", "../pic.pcx"},
        {"loadvista ../pic.pcx", "../pic.pcx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        remove("msg.log");
        Bytes b = header();
        b.u8('F').text(c.file).u32(MISSING_FILE).u32(0);
        std::string said;
        ASSERT_EQ(open_bytes(b.packed(), &said), 0) << said;
        replay_seams(true);
        log_enabled = messages_ready = true;   // what a command says is logged
        std::string want = std::string("The recording names the file ") + c.file + ", outside the game's folder";
        EXPECT_EXIT((said_on_stderr(), run_command(c.line)), testing::ExitedWithCode(1), want);
        log_enabled = messages_ready = false;
        clear_messages();
        std::ifstream in("msg.log");
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(log, "\n---Message log closed---\n") << "nothing was read, and the log is closed";
    }
    ASSERT_EQ(chdir(".."), 0);
}

// A game ended by a stop signal, in whichever pass it came, replays to the
// same end with every check equal: the pass that saw the signal ran no tick
// in either.
TEST_F(ReplayTest, AGameEndedByAStopSignalReplaysToTheSameEnd)
{
    for (int stop_pass : {0, 57, 200}) {
        SCOPED_TRACE(stop_pass);
        testing::internal::CaptureStdout();
        uint32_t recorded = record_game("stopped.rec", stop_pass);
        uint32_t ended_at = game_time.load();
        EXPECT_EQ(replay_game_here("stopped.rec", nullptr), REPLAY_PLAYED);
        std::string said = testing::internal::GetCapturedStdout();
        uint32_t replayed = 0;
        ASSERT_TRUE(replayed_checksum(&replayed)) << said;
        EXPECT_EQ(replayed, recorded);
        EXPECT_EQ(game_time.load(), ended_at) << "the replay ends in the pass the game ended in";
        EXPECT_NE(said.find("every check equal"), std::string::npos) << said;
        give_back_seams();
    }
}

// The watcher's own stop signal (or Esc) ends a replay before its end: it
// says so, and the status is not the one of every check equal.
TEST_F(ReplayTest, AReplayEndedByTheWatcherHasAStatusOfItsOwn)
{
    testing::internal::CaptureStdout();
    record_game("short.rec");
    small_world();
    ASSERT_EQ(open_replay("short.rec"), 0);
    replay_seams(true);
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(game_pass());
    stop_signal = SIGINT;
    EXPECT_FALSE(game_pass());
    int status = finish_replay();
    stop_signal = 0;
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, REPLAY_STOPPED);
    EXPECT_NE(said.find("The replay was ended by signal 2 at 2 seconds."), std::string::npos) << said;
    uint32_t sum = 0;
    EXPECT_FALSE(replayed_checksum(&sum)) << "no end reached, no checksum to tell";
}

// A recording that can no longer be written (here a file-size limit) is
// kept as far as its writes went, under its own name, with one message; the
// game goes on to its end unrecorded, and the kept part replays to where it
// stops as a recording cut short.
TEST_F(ReplayTest, ARecordingThatCannotBeWrittenIsKeptAsFarAsItWent)
{
    testing::internal::CaptureStdout();
    play_recorded("whole.rec");
    testing::internal::GetCapturedStdout();
    struct stat st;
    ASSERT_EQ(stat("whole.rec", &st), 0);
    rlim_t limit = static_cast<rlim_t>(st.st_size / 2);
    // the child's standard output goes into a pipe: every file it writes is limited
    auto limited_game = [limit] {
        int said[2];
        if (pipe(said) != 0 || dup2(said[1], STDOUT_FILENO) < 0)
            exit(5);
        ignore_file_size_signal();
        struct rlimit r = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        uint32_t ended = play_recorded("cut.rec");
        fflush(stdout);
        close(STDOUT_FILENO);
        close(said[1]);
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<size_t>(n));
        const std::string line = "Recording stopped: File too large; the game so far is kept in cut.rec.\n";
        size_t at = text.find(line);
        bool once = at != std::string::npos && text.find(line, at + 1) == std::string::npos;
        exit(!once ? 3 : ended <= 6000 || recording() ? 4 : 0);
    };
    EXPECT_EXIT(limited_game(), testing::ExitedWithCode(0), "") << "3: not one message; 4: the game did not go on";
    EXPECT_NE(access("cut.rec.part", F_OK), 0) << "renamed to its name";
    ASSERT_EQ(stat("cut.rec", &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_LE(static_cast<rlim_t>(st.st_size), limit);
    EXPECT_EXIT((said_on_stderr(), replay_game_here("cut.rec", nullptr)), testing::ExitedWithCode(REPLAY_CUT_SHORT),
                "The recording ends at [0-9]+ seconds; it was cut short.");
}

// Whether a mode was set is the recorded game's answer: a mode that failed
// there fails here, on a memory screen that could take it; one that worked
// is set. A recording of the oldest format has no answers, and the memory
// screen gives its own.
TEST_F(ReplayTest, AModeChangeHasTheRecordedOutcome)
{
    settings.headless = true;
    Bytes b = header();
    b.u8('G').u32(static_cast<uint32_t>(-1)).u8('G').u32(0);
    std::string said;
    ASSERT_EQ(open_bytes(b.packed(), &said), 0) << said;
    replay_seams(true);
    EXPECT_EQ(platform.set_mode(GFX_AUTODETECT_WINDOWED, 1024, 768, 0, 0), -1) << "failed when recorded";
    EXPECT_NE(platform.screen_width(), 1024);
    EXPECT_EQ(platform.set_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0);
    EXPECT_EQ(platform.screen_width(), 640);
    EXPECT_EQ(platform.screen_height(), 480);
    EXPECT_EXIT((said_on_stderr(), platform.set_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0)),
                testing::ExitedWithCode(REPLAY_CUT_SHORT), "cut short") << "no answer left";
    give_back_seams();

    ASSERT_EQ(open_bytes(header(RECORD_FORMAT_OLDEST).packed(), &said), 0) << said;
    replay_seams(true);
    EXPECT_EQ(platform.set_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0), 0);
    EXPECT_EQ(platform.screen_width(), 800);
}

// A map a client takes from its own copy is checked before it is read: a
// replay without it, or with another copy, stops there naming it.
TEST_F(ReplayTest, AFileMissingOrDifferentIsNamed)
{
    std::ofstream("ice.map", std::ios::binary) << "the server's map";
    uint32_t size = 0, crc = 0;
    ASSERT_TRUE(file_signature("ice.map", &size, &crc));
    struct Case {
        const char *what;
        void (*here)();
        const char *said;
    } cases[] = {
        {"missing", [] { remove("ice.map"); }, "The recording needs ice.map, which is not here."},
        {"another copy", [] { std::ofstream("ice.map", std::ios::binary) << "another map"; },
         "ice.map here differs from the recorded one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = header();
        b.u8('F').text("ice.map").u32(size).u32(crc);
        std::string said;
        ASSERT_EQ(open_bytes(b.packed(), &said), 0) << said;
        replay_seams(true);
        c.here();
        EXPECT_EXIT((said_on_stderr(), record_file("ice.map")), testing::ExitedWithCode(REPLAY_REFUSED), c.said);
        give_back_seams();
    }
}
