// test_frame_savefile.cpp -- saved files are whole or not there: a full disk,
// a file-size limit, a folder that refuses writes, a device and a kill half
// way all leave the old file as it was, and the player is told why.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include "sim/craft.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string file_bytes(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

static void put_file(const std::string &name, const std::string &bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// the names in the folder, so a test sees any temporary left behind
static std::vector<std::string> folder_names(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    for (dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs body in a child process (limits, users and kills stay there) and
// gives its exit status, or 1000 + the signal that ended it.
static int in_child(const std::function<int()> &body)
{
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : WEXITSTATUS(status);
}

// the child's stdout into a file, to be read by the parent
static void child_output_to(const char *file)
{
    FILE *f = freopen(file, "w", stdout);
    if (f)
        setvbuf(f, nullptr, _IONBF, 0);
}

static void limit_file_size(rlim_t bytes)
{
    ignore_file_size_signal();
    struct rlimit r = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &r);
}

class SaveFile : public GameTest {
protected:
    ScratchDir *dir = nullptr;
    const std::string old_bytes = std::string("the old file, which must survive\n") + std::string(5000, 'o');
    std::string big;
    void SetUp() override
    {
        GameTest::SetUp();
        dir = new ScratchDir;
        for (int i = 0; i < 300000; i++)
            big.push_back((char)(i * 7 % 251));
    }
    void TearDown() override { delete dir; }
    std::string said() { return file_bytes("said.txt"); }
};

TEST_F(SaveFile, NewFileReplacesTheOldOneWholeWithItsModeAndNoLeftovers)
{
    put_file("keep.cfg", old_bytes);
    chmod("keep.cfg", 0640);
    ASSERT_EQ(save_whole("keep.cfg", big.data(), big.size()), 0);
    EXPECT_EQ(file_bytes("keep.cfg"), big);
    struct stat st;
    ASSERT_EQ(stat("keep.cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"keep.cfg"});
}

TEST_F(SaveFile, PackedFileIsByteForByteWhatTheLibraryWrites)
{
    // lengths around the packer's 4096-byte chunks, where the last chunk is packed differently
    for (size_t len : {0ul, 1ul, 4095ul, 4096ul, 4097ul, 8192ul, 300000ul}) {
        std::string data = big.substr(0, len);
        PACKFILE *f = pack_fopen("library.map", "wp");
        ASSERT_NE(f, nullptr);
        pack_fwrite(data.data(), (long)len, f);
        pack_fclose(f);
        f = save_open("ours.map", true);
        ASSERT_NE(f, nullptr);
        // in pieces of odd sizes, and a byte at a time, as the map and picture writers do
        size_t at = 0;
        for (size_t piece = 1; at < len; piece = piece * 3 + 1) {
            size_t n = std::min(piece, len - at);
            if (n == 1)
                pack_putc((unsigned char)data[at], f);
            else
                pack_fwrite(data.data() + at, (long)n, f);
            at += n;
        }
        ASSERT_EQ(save_close(f), 0);
        EXPECT_EQ(file_bytes("ours.map"), file_bytes("library.map")) << len;
    }
}

TEST_F(SaveFile, FailedSavesKeepTheOldFileAndSayWhy)
{
    struct Case {
        const char *what;
        const char *file;
        std::function<void()> before;   // run in the child, before the save
        const char *reason;
    } cases[] = {
        {"a file-size limit part way", "limited.map", [] { limit_file_size(65536); }, "File too large"},
        {"a folder that refuses writes", "locked/inside.map", [] {
             chmod("locked", 0555);
             if (setgid(65534) || setuid(65534))     // root may write anywhere: become nobody
                 _exit(50);
         }, "Permission denied"},
        {"a link onto a full device", "full.map", nullptr, "No space left on device"},
        {"the full device itself", "/dev/full", nullptr, "No space left on device"},
    };
    chmod(".", 0755);   // nobody may pass through the scratch folder to the locked one
    mkdir("locked", 0755);
    put_file("locked/inside.map", old_bytes);
    put_file("limited.map", old_bytes);
    ASSERT_EQ(symlink("/dev/full", "full.map"), 0);
    for (auto &c : cases) {
        int status = in_child([&] {
            child_output_to("said.txt");
            if (c.before)
                c.before();
            return save_whole(c.file, big.data(), big.size());
        });
        EXPECT_EQ(status, 1) << c.what;
        EXPECT_EQ(said(), std::string("Could not save ") + c.file + ": " + c.reason + "\n") << c.what;
        if (strncmp(c.file, "/dev/", 5) && strcmp(c.file, "full.map")) {
            EXPECT_EQ(file_bytes(c.file), old_bytes) << c.what;
        }
    }
    chmod("locked", 0755);
    EXPECT_EQ(folder_names("locked"), std::vector<std::string>{"inside.map"});
    struct stat st;
    ASSERT_EQ(lstat("full.map", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a link is written through, not replaced";
    EXPECT_EQ(folder_names("."), (std::vector<std::string>{"full.map", "limited.map", "locked", "said.txt"}));
}

TEST_F(SaveFile, KillHalfWayLeavesTheOldFile)
{
    put_file("world.map", old_bytes);
    int status = in_child([&] {
        PACKFILE *f = save_open("world.map", true);
        if (!f)
            return 2;
        pack_fwrite(big.data(), (long)big.size() / 2, f);
        raise(SIGKILL);
        return 3;
    });
    EXPECT_EQ(status, 1000 + SIGKILL);
    EXPECT_EQ(file_bytes("world.map"), old_bytes);
}

// A save killed half way leaves its temporary ("NAME.saving-" and six
// characters); the next start removes those in the game's folder and its
// subfolders, but not one a save still under way holds, nor anything else.
TEST_F(SaveFile, TemporariesOfKilledSavesGoAtTheNextStartALiveOneStays)
{
    put_file("world.map", old_bytes);
    mkdir("downloads", 0755);
    for (const char *name : {"world.map", "downloads/far.map"}) {
        int status = in_child([&] {
            PACKFILE *f = save_open(name, true);
            if (!f)
                return 2;
            pack_fwrite(big.data(), (long)big.size() / 2, f);
            save_flush(f);
            raise(SIGKILL);
            return 3;
        });
        EXPECT_EQ(status, 1000 + SIGKILL) << name;
    }
    auto left = folder_names(".");
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1], "world.map");
    EXPECT_EQ(left[2].substr(0, 17), "world.map.saving-") << left[2];
    ASSERT_EQ(folder_names("downloads").size(), 1u);
    PACKFILE *live = save_open("live.map", false);
    ASSERT_NE(live, nullptr);
    pack_fwrite("being written", 13, live);
    // names that only look like a temporary, or are no regular file
    for (const char *keep : {"notes.saving-abc12", "game.rec.part", ".saving-abcdef", "notes.saving-abc12!"})
        put_file(keep, "kept");
    mkdir("dir.saving-ABC123", 0755);
    ASSERT_EQ(symlink("world.map", "link.saving-ABC123"), 0);
    EXPECT_EQ(remove_save_leftovers("."), 2);
    std::vector<std::string> now = folder_names(".");
    EXPECT_EQ(std::count_if(now.begin(), now.end(), [](const std::string &n) { return n.find("world.map.saving-") == 0; }), 0);
    EXPECT_EQ(folder_names("downloads"), std::vector<std::string>{});
    for (const char *keep : {"notes.saving-abc12", "game.rec.part", ".saving-abcdef", "notes.saving-abc12!",
                             "dir.saving-ABC123", "link.saving-ABC123", "world.map"})
        EXPECT_NE(std::find(now.begin(), now.end(), keep), now.end()) << keep;
    EXPECT_EQ(std::count_if(now.begin(), now.end(), [](const std::string &n) { return n.find("live.map.saving-") == 0; }), 1);
    EXPECT_EQ(save_close(live), 0);
    EXPECT_EQ(file_bytes("live.map"), "being written");
    EXPECT_EQ(file_bytes("world.map"), old_bytes);
}

// A link to a regular file: the file it names is replaced whole, its
// temporary beside it, and the link stays a link; a save that fails leaves
// that file as it was. A link to nothing is written through.
TEST_F(SaveFile, ALinkedFileIsReplacedWholeAndTheLinkStays)
{
    mkdir("real", 0755);
    put_file("real/target.map", old_bytes);
    ASSERT_EQ(symlink("real/target.map", "link.map"), 0);
    ASSERT_EQ(symlink("real/fresh.map", "fresh.map"), 0);
    int status = in_child([&] {
        child_output_to("said.txt");
        limit_file_size(65536);
        return save_whole("link.map", big.data(), big.size());
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(said(), "Could not save link.map: File too large\n");
    EXPECT_EQ(file_bytes("real/target.map"), old_bytes) << "a failed save through a link keeps the file it names";
    EXPECT_EQ(folder_names("real"), std::vector<std::string>{"target.map"});
    chmod("real/target.map", 0604);
    ASSERT_EQ(save_whole("link.map", big.data(), big.size()), 0);
    ASSERT_EQ(save_whole("fresh.map", "new", 3), 0);
    EXPECT_EQ(file_bytes("real/target.map"), big);
    EXPECT_EQ(file_bytes("real/fresh.map"), "new");
    struct stat st;
    ASSERT_EQ(stat("real/target.map", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    for (const char *link : {"link.map", "fresh.map"}) {
        ASSERT_EQ(lstat(link, &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_EQ(folder_names("real"), (std::vector<std::string>{"fresh.map", "target.map"}));
    EXPECT_EQ(folder_names("."), (std::vector<std::string>{"fresh.map", "link.map", "real", "said.txt"}));
}

TEST_F(SaveFile, AbandonedFileLeavesNothingBehind)
{
    put_file("half.pcx", old_bytes);
    PACKFILE *f = save_open("half.pcx", false);
    ASSERT_NE(f, nullptr);
    pack_fwrite(big.data(), 1000, f);
    save_abandon(f);
    EXPECT_EQ(file_bytes("half.pcx"), old_bytes);
    EXPECT_EQ(folder_names("."), std::vector<std::string>{"half.pcx"});
}

// The game's own savers: the failure line replaces the success line.
TEST_F(SaveFile, MapOntoAFullDeviceIsNotReportedSaved)
{
    make_world(200, 200);
    snprintf(player.name, sizeof player.name, "Tester");
    ASSERT_EQ(symlink("/dev/full", "full.map"), 0);
    char name[MAP_NAME_CAP] = "full.map";
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_map(name), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not save full.map: No space left on device"), std::string::npos) << out;
    EXPECT_EQ(out.find("map saved from"), std::string::npos) << out;
    free_map_grids();
}

TEST_F(SaveFile, RenderUnderAFileSizeLimitStopsAtTheFirstFailedWrite)
{
    TestTiles tiles(3);
    make_world(60, 60);
    for (int i = 0; i < 3600; i++)
        map[i] = (uint16_t)(i * 13 % 3);
    put_file("world.pcx", old_bytes);
    int status = in_child([&] {
        child_output_to("said.txt");
        limit_file_size(100000);    // the picture packs to well over this
        long before = save_write_calls;
        render_world();
        long writes = save_write_calls - before;
        // 64 KB buffers: one full write, one cut short at the limit, one refused
        return writes <= 3 ? 0 : (int)(10 + writes);
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(said().find("Could not save world.pcx: File too large"), std::string::npos) << said();
    EXPECT_EQ(said().find("Saved the world"), std::string::npos) << said();
    EXPECT_EQ(file_bytes("world.pcx"), old_bytes);
    free_map_grids();
}

TEST_F(SaveFile, ScreenshotIsTakenOnlyWhenWrittenWhole)
{
    settings.screen_w = 320;
    settings.screen_h = 240;
    shown_page = create_bitmap(384, 304);
    clear_to_color(shown_page, 9);
    ASSERT_EQ(symlink("/dev/full", "dump.pcx"), 0);
    testing::internal::CaptureStdout();
    take_screenshot();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not save dump.pcx: No space left on device"), std::string::npos) << out;
    EXPECT_EQ(out.find("Screen shot taken."), std::string::npos) << out;
    unlink("dump.pcx");
    testing::internal::CaptureStdout();
    take_screenshot();
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Screen shot taken."), std::string::npos) << out;
    PALETTE pal;
    BITMAP *b = load_bitmap("dump.pcx", pal);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->w, 320);
    EXPECT_EQ(getpixel(b, 5, 5), 9);
    destroy_bitmap(b);
    destroy_bitmap(shown_page);
    shown_page = nullptr;
}

// A file written as it goes is always a new part: one already there is left
// as it is, and nothing is said (the caller picks another name). Under a
// file-size limit it is kept as far as its writes went, under its name,
// with the first error.
TEST_F(SaveFile, APartIsNewAndIsKeptAsFarAsItsWritesWent)
{
    put_file("game.rec.part", old_bytes);
    bool taken = false;
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_open_part("game.rec", &taken), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(taken);
    EXPECT_EQ(file_bytes("game.rec.part"), old_bytes);
    unlink("game.rec.part");

    int status = in_child([&] {
        child_output_to("said.txt");
        limit_file_size(100000);
        bool clash = true;
        PACKFILE *f = save_open_part("game.rec", &clash);
        if (!f || clash)
            return 2;
        pack_fwrite(big.data(), 90000, f);
        save_flush(f);
        if (save_error(f) != 0)
            return 3;   // within the limit: written
        pack_fwrite(big.data() + 90000, 90000, f);
        save_flush(f);
        if (save_error(f) != EFBIG)
            return 4;
        char kept[300];
        return save_keep(f, kept, sizeof kept) == EFBIG && !strcmp(kept, "game.rec") ? 0 : 5;
    });
    EXPECT_EQ(status, 0) << "2: not opened, 3: failed early, 4: no EFBIG, 5: not kept as game.rec";
    EXPECT_EQ(file_bytes("game.rec"), big.substr(0, 100000)) << "every byte up to the limit";
    EXPECT_EQ(folder_names("."), (std::vector<std::string>{"game.rec", "said.txt"}));
    EXPECT_EQ(said(), "") << "saying why is the caller's";
}
