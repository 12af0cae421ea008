// test_frame_openfile.cpp -- what is not a plain file is refused, never waited
// on: a FIFO, a device (a link to /dev/zero) and a folder, where each reader
// of the game expects a file, give a message naming the file; a plain file
// and a link to one open as ever; line readers stop at their limit.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/openfile.h"
#include "frame/help.h"
#include "frame/replay.h"
#include "frame/savefile.h"
#include "frame/serverconfig.h"
#include "frame/settings.h"
#include "net/bans.h"
#include "world/animations.h"
#include "world/datacheck.h"
#include "world/mapfile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The scratch folder holds, for an extension, "plain", "link" (to plain),
// "fifo", "fifo_link", "zero" (a link to /dev/zero) and "folder". A reader
// that waits on any of them is cut short by the alarm, which fails the run.
class OpenFile : public GameTest {
protected:
    // A member, so every test gets a folder of its own: make_kinds creates bare names such as
    // "plain.map", and its links and FIFOs could not be made where those names already exist.
    ScratchDir dir;
    void SetUp() override
    {
        GameTest::SetUp();
        // Armed anew for each test, so the 60 seconds are the limit for one test and not for the
        // whole run.
        alarm(60);
    }
    // Takes back the pending alarm, which would otherwise go off in some later test that has
    // nothing to do with files.
    void TearDown() override { alarm(0); }
    // Call it once for each extension in a folder, since symlink, mkfifo and mkdir fail on a name
    // in use. A failed ASSERT here leaves only this helper, not the test that called it.
    static void make_kinds(const std::string &ext, const std::string &plain_text)
    {
        FILE *f = fopen(("plain" + ext).c_str(), "wb");
        fputs(plain_text.c_str(), f);
        fclose(f);
        // The target is a bare name, which the system looks up in the link's own folder.
        ASSERT_EQ(symlink(("plain" + ext).c_str(), ("link" + ext).c_str()), 0);
        ASSERT_EQ(mkfifo(("fifo" + ext).c_str(), 0644), 0);
        ASSERT_EQ(symlink(("fifo" + ext).c_str(), ("fifo_link" + ext).c_str()), 0);
        // /dev/zero never comes to an end, so a reader that took it would go on reading until the
        // alarm.
        ASSERT_EQ(symlink("/dev/zero", ("zero" + ext).c_str()), 0);
        ASSERT_EQ(mkdir(("folder" + ext).c_str(), 0755), 0);
    }
};

struct Kind {
    const char *name;
    bool opens;
    const char *reason;     // why it is not opened
};
// A link is judged by what it leads to, so "fifo_link" has the same reason as "fifo". "missing"
// differs from the other refusals: its reason is the system's own error text, not one about the
// kind of file.
static const Kind kinds[] = {
    {"plain", true, ""},
    {"link", true, ""},
    {"fifo", false, "it is a FIFO, not a plain file"},
    {"fifo_link", false, "it is a FIFO, not a plain file"},
    {"zero", false, "it is a device, not a plain file"},
    {"folder", false, "it is a folder, not a plain file"},
    {"missing", false, "No such file or directory"},
};

TEST_F(OpenFile, OnlyPlainFilesAndLinksToThemOpenForReading)
{
    make_kinds("", "plain text\n");
    for (const Kind &k : kinds)
        for (const char *mode : {"r", "rb", "a"}) {
            // Emptied for every call, so a reason left by the one before cannot pass for this
            // one's.
            char why[80] = "";
            // Cleared first, because errno is what refused_as_not_regular is asked about
            // afterwards.
            errno = 0;
            FILE *f = open_regular(k.name, mode, why, sizeof why);
            bool missing_for_append = !strcmp(k.name, "missing") && mode[0] == 'a';   // created, as fopen does
            EXPECT_EQ(f != nullptr, k.opens || missing_for_append) << k.name << " " << mode;
            if (!f) {
                EXPECT_STREQ(why, k.reason) << k.name << " " << mode;
                // Tells the two failures apart: true for a FIFO, a device or a folder, false for a
                // file that does not exist.
                EXPECT_EQ(refused_as_not_regular(errno), strcmp(k.name, "missing") != 0) << k.name << " " << mode;
                continue;
            }
            if (mode[0] == 'r') {
                char line[32] = "";
                EXPECT_NE(fgets(line, sizeof line, f), nullptr) << k.name;
                EXPECT_STREQ(line, "plain text\n") << k.name;
                // Opening a FIFO to read waits for a writer unless O_NONBLOCK is set. Whatever the
                // open itself used, the file handed over must not carry that flag.
                EXPECT_EQ(fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0) << k.name << ": handed over blocking";
            }
            fclose(f);
            // Mode "a" has just created "missing", which must be gone before check_regular below
            // expects not to find it.
            unlink("missing");
        }
    for (const Kind &k : kinds) {
        char why[80] = "";
        // The check alone gives 0 for what would open and 1 for the rest, a missing file included,
        // with the same reasons as open_regular.
        EXPECT_EQ(check_regular(k.name, why, sizeof why), k.opens ? 0 : 1) << k.name;
        EXPECT_STREQ(why, k.opens ? "" : k.reason) << k.name;
    }
    // Makes sure that refusing the FIFO did not remove it or put a plain file in its place.
    struct stat st;
    ASSERT_EQ(stat("fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO is left as it was";
}

TEST_F(OpenFile, WritingInPlaceTakesPlainFilesAndDevicesWhenAllowed)
{
    make_kinds("", "old\n");
    struct Case {
        const char *name;
        // Whether the caller allows devices. It changes the outcome for "zero" only: a FIFO or a
        // folder is refused even with it set.
        bool devices;
        bool opens;
        const char *reason;
    } cases[] = {
        {"plain", false, true, ""},
        {"link", false, true, ""},
        {"missing", false, true, ""},
        {"zero", true, true, ""},
        {"zero", false, false, "it is a device, not a plain file"},
        {"fifo", true, false, "it is a FIFO, not a plain file"},
        {"fifo_link", true, false, "it is a FIFO, not a plain file"},
        {"folder", true, false, "it is a folder, not a plain file"},
    };
    for (const Case &c : cases) {
        char why[80] = "";
        // Gives a descriptor that the caller must close, or a negative number with the reason in
        // why. A missing file is created, so it counts as opened.
        int fd = open_in_place(c.name, c.devices, why, sizeof why);
        EXPECT_EQ(fd >= 0, c.opens) << c.name;
        EXPECT_STREQ(why, c.reason) << c.name;
        if (fd >= 0)
            close(fd);
    }
    char why[80];
    FILE *f = open_regular("plain", "w", why, sizeof why);
    ASSERT_NE(f, nullptr);
    // "new" is one byte shorter than "old\n". Written over the old text without emptying the file,
    // it would leave the newline behind and fgets would give "new\n".
    fputs("new", f);
    fclose(f);
    f = open_regular("plain", "r", why, sizeof why);
    char text[16] = "";
    ASSERT_NE(f, nullptr);
    EXPECT_NE(fgets(text, sizeof text, f), nullptr);
    fclose(f);
    EXPECT_STREQ(text, "new") << "\"w\" empties a plain file before writing";
}

TEST(ReadTextLine, LinesStopAtTheirLimit)
{
    struct Case {
        const char *what;
        std::string text;
        // The size of the buffer with its terminator: 5 leaves room for "abcd". Reaching that
        // exactly is still a whole line; one character more makes it a cut one.
        size_t cap;
        // After LINE_CUT the rest of the line has been skipped and the next call starts on the
        // following line. LINE_RUNAWAY means that no line end came within LINE_LIMIT; its row
        // stops there, so nothing is asked about reading on. A carriage return before the newline
        // is taken off.
        std::vector<std::pair<LineRead, std::string>> lines;    // what each call gives, to the end
    } cases[] = {
        {"two lines", "ab\ncd\n", 8, {{LINE_WHOLE, "ab"}, {LINE_WHOLE, "cd"}, {LINE_END, ""}}},
        {"a last line without its end", "ab\ncd", 8, {{LINE_WHOLE, "ab"}, {LINE_WHOLE, "cd"}, {LINE_END, ""}}},
        {"carriage returns", "ab\r\n\r\n", 8, {{LINE_WHOLE, "ab"}, {LINE_WHOLE, ""}, {LINE_END, ""}}},
        {"exactly the limit", "abcd\nef\n", 5, {{LINE_WHOLE, "abcd"}, {LINE_WHOLE, "ef"}, {LINE_END, ""}}},
        {"exactly the limit at the end", "abcd", 5, {{LINE_WHOLE, "abcd"}, {LINE_END, ""}}},
        {"one past the limit", "abcde\nf\n", 5, {{LINE_CUT, "abcd"}, {LINE_WHOLE, "f"}, {LINE_END, ""}}},
        {"far past the limit", std::string(5000, 'x') + "\ny", 5, {{LINE_CUT, "xxxx"}, {LINE_WHOLE, "y"}, {LINE_END, ""}}},
        {"no end within the limit", std::string(LINE_LIMIT + 10, 'z') + "\nnext\n", 8, {{LINE_RUNAWAY, "zzzzzzz"}}},
        {"nothing", "", 8, {{LINE_END, ""}}},
    };
    for (auto &c : cases) {
        // The const_cast is harmless, as mode "r" does not write to the text. Some C libraries
        // refuse a buffer of size 0, so for the empty text alone a null result is accepted and
        // /dev/null is read instead.
        FILE *f = fmemopen(const_cast<char *>(c.text.data()), c.text.size(), "r");
        ASSERT_TRUE(f || c.text.empty()) << c.what;
        if (!f)
            f = fopen("/dev/null", "r");
        for (size_t i = 0; i < c.lines.size(); i++) {
            // Filled with '?' and not zeros, so a terminator the reader failed to write is not
            // there by luck. The size is exactly the limit the reader is told.
            std::vector<char> buf(c.cap, '?');
            LineRead got = read_text_line(f, buf.data(), c.cap);
            EXPECT_EQ(got, c.lines[i].first) << c.what << ", line " << i;
            // At the end of the file only the result is checked; what the buffer then holds is
            // left open.
            if (got != LINE_END) {
                EXPECT_EQ(std::string(buf.data()), c.lines[i].second) << c.what << ", line " << i;
            }
        }
        fclose(f);
    }
}

// Each reader of the game on each kind of file that is not a plain one: the
// reader fails (or goes on without it) and says why, naming the file.
TEST_F(OpenFile, EveryReaderRefusesWhatIsNotAPlainFileWithItsName)
{
    struct Reader {
        const char *what;
        const char *ext;
        // Wraps readers with different parameters and results into one form, so a single loop can
        // try them all. A reader that hands its reason back in a buffer has it printed here, which
        // puts it in the same captured output as the messages of the others.
        std::function<int(const std::string &)> read;     // its result for the file
        int refused;                                      // that result for a refused file
        const char *said;                                 // the message, %s the file and %w the reason; "" for none
    } readers[] = {
        {"the animation file", ".ani", [](const std::string &p) { return read_animations(p.c_str(), nullptr); }, 1,
         "Warning: No animation definitions for %s: %w\n"},
        {"zarvel2.cfg", ".cfg", [](const std::string &p) {
             char name[16];
             return read_config(p.c_str(), name, sizeof name);
         }, 1, "Left out the settings in %s: %w.\n"},
        {"a map", ".map", [](const std::string &p) {
             // read_map takes the name as a buffer with its capacity, so the constant string is
             // copied into one of the expected size.
             char name[MAP_NAME_CAP];
             snprintf(name, sizeof name, "%s", p.c_str());
             MapFile m;
             return read_map(name, sizeof name, m);
         }, 1, "Unable to open %s for reading: %w.\n"},
        {"a tile set", ".dat", [](const std::string &p) {
             char why[96];
             int r = check_datafile(p.c_str(), why, sizeof why);
             printf("%s\n", why);
             return r;
         }, 1, "%w\n"},
        {"a picture", ".pcx", [](const std::string &p) {
             RGB pal[256];
             // The picture is freed whether or not it loaded, since destroy_bitmap accepts null.
             // After that the pointer is only compared with null, never followed.
             BITMAP *b = load_checked_picture(p.c_str(), pal, 4096);
             destroy_bitmap(b);
             return b ? 0 : 1;
         }, 1, "Refused the picture %s: %w.\n"},
        {"a server's configuration", ".conf", [](const std::string &p) {
             ServerConfig c;
             char why[512];
             int r = read_server_config(p.c_str(), c, why, sizeof why);
             printf("%s\n", why);
             return r;
         }, -1, "The configuration file %s cannot be read: %w.\n"},
        {"a recording to replay", ".rec", [](const std::string &p) {
             // The result is kept before close_replay, which runs after every try so that no
             // recording stays open for the next one.
             int r = open_replay(p.c_str());
             close_replay();
             return r;
         }, 1, "Could not open %s: %w.\n"},
        {"the help text", ".txt", [](const std::string &p) { return read_help_text(p.c_str()); }, 1, ""},
        {"the bans", ".ban", [](const std::string &p) { return bans_load(p.c_str()); }, 1, ""},
    };
    for (auto &r : readers) {
        // Every reader has its own extension, so the names never clash within the one folder. The
        // plain file can be empty, because the loop below skips it.
        make_kinds(r.ext, "");
        for (const Kind &k : kinds) {
            // Leaves the five kinds that exist but are refused. A missing file is passed over,
            // since this test is about the kind of file.
            if (k.opens || !strcmp(k.name, "missing"))
                continue;
            std::string file = std::string(k.name) + r.ext;
            testing::internal::CaptureStdout();
            int got = r.read(file);
            std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(got, r.refused) << r.what << " as " << k.name;
            // Builds the exact output expected. For a map and "fifo" it becomes "Unable to open
            // fifo.map for reading: it is a FIFO, not a plain file." with its newline. Where the
            // message is "", the reader must print nothing at all.
            std::string want = r.said;
            for (size_t at; (at = want.find("%s")) != std::string::npos;)
                want.replace(at, 2, file);
            for (size_t at; (at = want.find("%w")) != std::string::npos;)
                want.replace(at, 2, k.reason);
            EXPECT_EQ(out, want) << r.what << " as " << k.name;
        }
    }
}

// Saves: a FIFO or folder in the target's place is refused with the reason;
// a recording (written as NAME.part) takes no device either.
TEST_F(OpenFile, SavesRefuseFifosAndFoldersAndRecordingsDevices)
{
    make_kinds(".map", "old");
    struct Case {
        const char *name;
        // Chooses save_open_part, the way recordings are written. "zero.map" stands in the table
        // once each way: a plain save may go to a device, a recording may not.
        bool part;
        const char *said;   // "" when it saves
    } cases[] = {
        {"fifo.map", false, "Could not save fifo.map: it is a FIFO, not a plain file\n"},
        {"fifo_link.map", false, "Could not save fifo_link.map: it is a FIFO, not a plain file\n"},
        {"folder.map", false, "Could not save folder.map: it is a folder, not a plain file\n"},
        {"zero.map", false, ""},
        {"link.map", false, ""},
        {"zero.map", true, "Could not save zero.map: it is a device, not a plain file\n"},
        {"fifo.map", true, "Could not save fifo.map: it is a FIFO, not a plain file\n"},
        {"link.map", true, ""},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        bool taken = false;
        PACKFILE *f = c.part ? save_open_part(c.name, &taken) : save_open(c.name, false);
        // The comma runs the write first and then gives the result of save_close, 0 on success.
        // When nothing was opened, that counts as failed and there is nothing to close.
        int failed = f ? (pack_fwrite("new", 3, f), save_close(f)) : 1;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(failed, c.said[0] ? 1 : 0) << c.name << (c.part ? " as a recording" : "");
        EXPECT_EQ(out, c.said) << c.name << (c.part ? " as a recording" : "");
    }
    // "left.map" itself does not exist; only the name of its part file is in use. That case is
    // reported through taken and without a message, so the caller can tell it from a refusal,
    // which prints its reason.
    ASSERT_EQ(mkfifo("left.map.part", 0644), 0);     // a FIFO where a recording's .part goes: a name in use
    testing::internal::CaptureStdout();
    bool taken = false;
    PACKFILE *f = save_open_part("left.map", &taken);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(taken);
    EXPECT_EQ(out, "");
    save_abandon(f);
}

// A line longer than the animation file's limit is cut with a word, and the
// definitions after it are still read.
TEST_F(OpenFile, AnOverLongAnimationLineIsCutAndTheNextOneRead)
{
    // The first line has 7 + 400 + 4 = 411 characters. Cutting it at 255 loses some of the spaces
    // and "tail", but the three numbers at the front survive, so it is still a definition.
    std::string text = "0 1 100" + std::string(400, ' ') + "tail\n0 2 100\n";
    FILE *f = fopen("long.ani", "w");
    fputs(text.c_str(), f);
    fclose(f);
    // Three bitmaps and the DAT_END entry that closes an Allegro datafile. They share one bitmap,
    // so it is destroyed once, by hand, and the array is not unloaded as a datafile.
    DATAFILE d[4] = {};
    BITMAP *b = create_bitmap(2, 2);
    for (int i = 0; i < 3; i++) {
        d[i].type = DAT_BITMAP;
        d[i].dat = b;
    }
    d[3].type = DAT_END;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_animations("long.ani", d), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: Line 1 of long.ani is longer than 255 characters: the rest is left out"),
              std::string::npos) << out;
    int taken = 0;
    // Only cycles that belong to this array are counted, so others left in the table do not
    // matter.
    for (const AnimCycle &a : anim_cycles)
        taken += a.in_use && a.datafile == d;
    EXPECT_EQ(taken, 2) << "the cut line and the one after it are both definitions";
    // The cycles point to the array on this function's stack, so they must be dropped before it
    // goes away, and before the bitmap is destroyed.
    drop_cycles_of(d);
    destroy_bitmap(b);
}

// The log is appended to a plain file or a device (a server may log onto
// /dev/stderr), never into a FIFO that could stop taking it, nor a folder.
TEST_F(OpenFile, TheLogAppendsToPlainFilesAndDevicesOnly)
{
    // The plain file starts with a line of its own, which shows at the end whether any of the
    // opens emptied it.
    make_kinds(".log", "first\n");
    struct Case {
        const char *name;
        const char *reason;     // "" when it opens
    } cases[] = {
        {"plain.log", ""},
        {"link.log", ""},
        {"zero.log", ""},
        {"new.log", ""},
        {"fifo.log", "it is a FIFO, not a plain file"},
        {"fifo_link.log", "it is a FIFO, not a plain file"},
        {"folder.log", "it is a folder, not a plain file"},
    };
    for (const Case &c : cases) {
        char why[80] = "";
        FILE *f = open_appending(c.name, why, sizeof why);
        EXPECT_EQ(f != nullptr, !c.reason[0]) << c.name;
        EXPECT_STREQ(why, c.reason) << c.name;
        if (f) {
            // Written once for each name that opens. "plain.log" and "link.log" lead to the same
            // file, which therefore gets the line twice; what is written to /dev/zero is
            // discarded.
            fputs("second\n", f);
            fclose(f);
        }
    }
    FILE *f = fopen("plain.log", "r");
    char text[32] = "";
    ASSERT_NE(f, nullptr);
    // The 20 bytes expected fit in the 31 asked for, with room to show extra text if there were
    // any.
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(text, n), "first\nsecond\nsecond\n") << "appended, through the link too";
}
