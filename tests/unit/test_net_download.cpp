// test_net_download.cpp -- the map file download: the client's checks and
// resends, the server's answers and limits.
#include "test_net_fake.h"
#include "test_world_helpers.h"
#include "frame/reader.h"
#include "net/download.h"
#include "world/mapfile.h"
#include <cstdio>
#include <string>

using Bytes = std::vector<uint8_t>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The client fixture uses this one string both for the seat in slot 0 and for server_target, and
// the client tests look up sent packets by it, so all of them must stay the same address.
static const char *SERVER = "127.0.0.1:24785";

// The i / 251 term keeps the 256-byte cycle of i * 31 from lining up with the parts. Without it
// every 1024-byte part would hold the same bytes; with it byte 0 is 0 and byte 1024 is 4, so a
// part stored at the wrong offset shows up in the comparison.
static Bytes file_bytes(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = static_cast<uint8_t>(i * 31 + i / 251);
    return b;
}

// Builds the announcement both as input for the client's on_mapsum and as the expected answer of
// the server's on_mapsumreq, so the two sides are held to one layout. The buffer starts zeroed and
// is always MAPSUM_LEN long, whatever the length of the name.
static Bytes sum_packet(uint32_t size, uint32_t crc, const char *name)
{
    Bytes p(MAPSUM_LEN, 0);
    Writer w = make_writer(p.data(), p.size());
    put_u8(w, MAPSUM);
    put_u32(w, size);
    put_u32(w, crc);
    put_field(w, name, 83);
    return p;
}

// The offset must not lie past the end of file, since the subtraction is unsigned and would wrap.
// The last part is short: for 2348 bytes, offset 2048 gives n = 300. The CRC covers the payload
// but not the offset or length fields, so a test can alter those and still have a fitting CRC.
static Bytes part_packet(const Bytes &file, uint32_t offset)
{
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(MAP_PART_BYTES, file.size() - offset));
    Bytes p(MAPPART_HEAD + n);
    Writer w = make_writer(p.data(), p.size());
    put_u8(w, MAPPART);
    put_u32(w, offset);
    put_u16(w, static_cast<uint16_t>(n));
    put_u32(w, crc32_of(file.data() + offset, n));
    put_bytes(w, file.data() + offset, n);
    return p;
}

// The offsets of the part requests sent to the server.
static std::vector<uint32_t> asked_offsets()
{
    std::vector<uint32_t> out;
    // Filtering by length and type lets callers leave other packets, such as the checksum request,
    // in the outbox. The offset is read low byte first: bytes 0, 4, 0, 0 give 1024. The top byte
    // is widened before its shift so that a value of 0x80 or more does not overflow int.
    for (const Bytes &p : sent_to(SERVER))
        if (p.size() == MAPPARTREQ_LEN && p[0] == MAPPARTREQ)
            out.push_back(p[1] | p[2] << 8 | p[3] << 16 | static_cast<uint32_t>(p[4]) << 24);
    return out;
}

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// non-empty content instead of stopping the test.
static std::string read_file(const std::string &name)
{
    FILE *f = fopen(name.c_str(), "rb");
    if (!f)
        return "";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// Puts the client in the middle of joining, with init_state at 3, the step that waits for the map.
// The tests read 4 as "the join went on" and 3 as "still waiting".
class Download : public NetTest {
protected:
    ScratchDir scratch;

    void SetUp() override
    {
        NetTest::SetUp();
        settings.net_role = 1;
        game_state = STATE_CONNECT;
        seat(0, 0, "Hostess", SERVER);
        snprintf(server_target, sizeof server_target, "%s", SERVER);
        init_state = 3;
    }

    void TearDown() override
    {
        // The download and init_state are globals that outlive the fixture, and some tests end
        // with a transfer still open, so both are put back before the next test starts.
        download_reset();
        init_state = 0;
        NetTest::TearDown();
    }

    // Returns what f printed. Captures cannot be nested, so f must not call during or a helper
    // built on it, such as start or send_all.
    std::string during(const std::function<void()> &f)
    {
        CaptureStdout();
        f();
        return GetCapturedStdout();
    }
};

TEST_F(Download, ALostAndACorruptPartAreAskedForAgainAndTheWholeFileIsSaved)
{
    // 2 * 1024 + 300 = 2348 bytes, so three parts, the last one short. One arrives, one is damaged
    // and one is lost.
    Bytes file = file_bytes(2 * MAP_PART_BYTES + 300);
    during([] { map_info_received("maps/lagoon.map"); });
    EXPECT_EQ(sent_to(SERVER), (std::vector<Bytes>{Bytes{MAPSUMREQ}}));
    std::string out = during([&] { on_mapsum(sum_packet(file.size(), crc32_of(file.data(), file.size()), "maps/lagoon.map").data(), MAPSUM_LEN); });
    EXPECT_TRUE(out.find("receiving it from the server (2348 bytes)") != std::string::npos) << out;
    EXPECT_EQ(asked_offsets(), (std::vector<uint32_t>{0, 1024, 2048}));

    fake_outbox().clear();
    Bytes first = part_packet(file, 0), corrupt = part_packet(file, 1024);
    // Flips one payload bit behind the header and leaves the CRC field as it was.
    corrupt[MAPPART_HEAD + 10] ^= 0x40;             // damaged on the way, its CRC no longer fits
    on_mappart(first.data(), static_cast<int>(first.size()));
    on_mappart(corrupt.data(), static_cast<int>(corrupt.size()));
    // the part at 2048 is lost
    EXPECT_EQ(download.received, 1u);
    download_step();
    EXPECT_TRUE(asked_offsets().empty()) << "nothing is asked again before its time";
    // One millisecond past the resend time. The part already received must not be among the
    // offsets asked for again.
    game_time += PART_RESEND_MS + 1;
    download_step();
    EXPECT_EQ(asked_offsets(), (std::vector<uint32_t>{1024, 2048}));

    // The missing parts come in reverse order, so completion has to depend on how many parts are
    // there and not on seeing the last offset. Since out is overwritten, it ends up holding what
    // the final part printed.
    for (uint32_t off : {2048u, 1024u}) {
        Bytes p = part_packet(file, off);
        out = during([&] { on_mappart(p.data(), static_cast<int>(p.size())); });
    }
    EXPECT_TRUE(out.find("Received the map maps/lagoon.map from the server as downloads/lagoon.map.") !=
                std::string::npos) << out;
    EXPECT_EQ(read_file("downloads/lagoon.map"), std::string(file.begin(), file.end()));
    EXPECT_EQ(init_state, 4) << "the transfer goes on";
    EXPECT_EQ(download.data, nullptr);
}

TEST_F(Download, PartsAtAnOffsetOrLengthTheAnnouncementDoesNotGiveAreIgnored)
{
    Bytes file = file_bytes(1500);
    during([] { map_info_received("lagoon.map"); });
    during([&] { on_mapsum(sum_packet(file.size(), crc32_of(file.data(), file.size()), "lagoon.map").data(), MAPSUM_LEN); });
    Bytes odd = part_packet(file, 0);
    // Byte 1 is the low byte of the offset, after the type byte. The payload CRC still fits, so it
    // is the offset alone that gets the part dropped.
    odd[1] = 7;                                     // offset 7: not a part's start
    on_mappart(odd.data(), static_cast<int>(odd.size()));
    Bytes cut = part_packet(file, 1024);
    // The length field still says 476 (1500 - 1024) while 475 payload bytes are left.
    cut.resize(cut.size() - 1);                     // shorter than its length field says
    on_mappart(cut.data(), static_cast<int>(cut.size()));
    // Cut from a longer file, so the packet agrees with itself in length and CRC; it is wrong just
    // against the 1500 bytes announced.
    Bytes past = part_packet(file_bytes(4000), 2048);   // past the end of the announced file
    on_mappart(past.data(), static_cast<int>(past.size()));
    EXPECT_EQ(download.received, 0u);
    EXPECT_EQ(init_state, 3);
}

TEST_F(Download, AnOversizedAnnouncementIsRefusedBeforeAnythingIsAllocated)
{
    during([] { map_info_received("huge.map"); });
    fake_outbox().clear();
    // One byte over the limit of 8388608. The CRC is arbitrary because the size is judged before
    // any data could be checked.
    std::string out = during([] { on_mapsum(sum_packet(MAP_FILE_MAX + 1, 1234, "huge.map").data(), MAPSUM_LEN); });
    EXPECT_TRUE(out.find("Refused the server's map huge.map: it announces 8388609 bytes") != std::string::npos) << out;
    EXPECT_EQ(download.data, nullptr);
    EXPECT_TRUE(asked_offsets().empty());
    EXPECT_EQ(init_state, 4) << "the game goes on with the client's own copy";
}

TEST_F(Download, AHostileNameIsRefusedAndNothingIsAsked)
{
    struct Case { const char *name; bool safe; const char *save; };
    // Leading directories are dropped from an acceptable name, but a bad path is not rescued that
    // way: "maps/../../x.map" and "/etc/cron.d/x.map" both end in a plain x.map and are still
    // refused.
    const Case cases[] = {
        {"lagoon.map", true, "downloads/lagoon.map"},
        {"maps/ice-2_b.map", true, "downloads/ice-2_b.map"},
        {"../../etc/passwd", false, ""},
        {"/etc/cron.d/x.map", false, ""},
        {"maps/../../x.map", false, ""},
        {".hidden.map", false, ""},
        {"maps/", false, ""},
        {"two words.map", false, ""},
        {"semi;colon.map", false, ""},
        {"", false, ""},
    };
    for (const Case &c : cases) {
        char save[128] = "";
        EXPECT_EQ(download_name_safe(c.name, save, sizeof save), c.safe) << c.name;
        if (c.safe) {
            EXPECT_STREQ(save, c.save);
        }
    }
    fake_outbox().clear();
    init_state = 3;
    std::string out = during([] { map_info_received("../../etc/passwd"); });
    EXPECT_TRUE(out.find("Refused the map name") != std::string::npos) << out;
    // Not even the checksum request goes out, so a refused name costs the server no traffic, and
    // the join still moves on.
    EXPECT_TRUE(fake_outbox().empty());
    EXPECT_EQ(init_state, 4);
}

TEST_F(Download, AServerThatNeverAnswersLeavesTheClientOnItsOwnCopyAsDoesOneThatStops)
{
    during([] { map_info_received("lagoon.map"); });
    download_step();
    during([] { map_info_received("lagoon.map"); });   // told again (the step was asked again): still waiting
    EXPECT_EQ(sent_to(SERVER).size(), 1u);
    // The waiting time is split evenly over SUM_ASKS requests, so one such share makes the second
    // request due without using up the whole wait.
    game_time += SUM_WAIT_MS / SUM_ASKS;
    download_step();
    EXPECT_EQ(sent_to(SERVER), (std::vector<Bytes>{Bytes{MAPSUMREQ}, Bytes{MAPSUMREQ}})) << "a lost request is sent again";
    EXPECT_EQ(init_state, 3);
    // Adds a full wait on top of the share already spent, which takes the total past the limit.
    game_time += SUM_WAIT_MS;
    std::string out = during([] { download_step(); });
    EXPECT_TRUE(out.find("The server sends no maps; using our own copy of lagoon.map.") != std::string::npos) << out;
    EXPECT_EQ(init_state, 4);

    // Back to the waiting step for the second half, where the server does announce a file and then
    // sends no part of it. The CRC 77 is therefore never compared.
    init_state = 3;
    during([] { map_info_received("other.map"); });
    during([] { on_mapsum(sum_packet(5000, 77, "other.map").data(), MAPSUM_LEN); });
    ASSERT_NE(download.data, nullptr);
    // One millisecond short of the stall limit; the 2 added below land one past it, so the pair
    // brackets the limit.
    game_time += DOWNLOAD_STALL_MS - 1;
    download_step();
    EXPECT_EQ(init_state, 3);
    game_time += 2;
    out = during([] { download_step(); });
    EXPECT_TRUE(out.find("The map other.map stopped arriving; using our own copy.") != std::string::npos) << out;
    EXPECT_EQ(init_state, 4);
    EXPECT_EQ(download.data, nullptr);
}

class DownloadServer : public NetTest {
protected:
    ScratchDir scratch;
    // 3 * 1024 + 10 = 3082 bytes: four parts, the last at offset 3072 with 10 bytes.
    Bytes file = file_bytes(3 * MAP_PART_BYTES + 10);

    void SetUp() override
    {
        NetTest::SetUp();
        FILE *f = fopen("served.map", "wb");
        ASSERT_TRUE(f);
        fwrite(file.data(), 1, file.size(), f);
        fclose(f);
        snprintf(map_path, sizeof map_path, "%s", "served.map");
        for (int i = 0; i < 5; i++) {
            char a[32];
            snprintf(a, sizeof a, "127.0.0.1:%d", 5001 + i);
            seat(i, i + 1, "C", a, 2);
        }
    }

    static Bytes part_request(uint32_t offset)
    {
        Bytes p(MAPPARTREQ_LEN);
        Writer w = make_writer(p.data(), p.size());
        put_u8(w, MAPPARTREQ);
        put_u32(w, offset);
        return p;
    }
};

TEST_F(DownloadServer, TheChecksumAndEachPartAnswerTheirRequestAlone)
{
    game_time = 10000;
    on_mapsumreq(0);
    auto sums = sent_to("127.0.0.1:5001");
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0], sum_packet(file.size(), crc32_of(file.data(), file.size()), "served.map"));
    fake_outbox().clear();
    // 3072 starts the short last part, 7 lies inside the first part and 99999 is beyond the 3082
    // bytes. The single reply must be the one for 3072.
    for (uint32_t off : {3072u, 7u, 99999u}) {
        Bytes r = part_request(off);
        on_mappartreq(r.data(), MAPPARTREQ_LEN, 0);
    }
    auto parts = sent_to("127.0.0.1:5001");
    ASSERT_EQ(parts.size(), 1u) << "an offset not at a part or past the file gets nothing";
    EXPECT_EQ(parts[0], part_packet(file, 3072));
}

TEST_F(DownloadServer, AFewClientsAtOnceFromABudgetThatKeepsTheFrameRate)
{
    game_time = 20000;
    Bytes r = part_request(0);
    // All five ask at the same game_time, so no slot can free up between the requests; the first
    // three take them.
    for (int c = 0; c < 5; c++)
        on_mappartreq(r.data(), MAPPARTREQ_LEN, c);
    EXPECT_EQ(sent_to("127.0.0.1:5004").size(), 0u) << "a fourth downloader waits for a slot";
    EXPECT_EQ(sent_to("127.0.0.1:5001").size(), 1u);
    fake_outbox().clear();
    // The clock stands still during these 200 requests, so no new budget builds up and PART_BURST
    // caps the replies.
    for (int i = 0; i < 200; i++)
        on_mappartreq(r.data(), MAPPARTREQ_LEN, 0);
    EXPECT_LE(static_cast<int>(fake_outbox().size()), PART_BURST) << "at most the saved-up budget in one moment";
    fake_outbox().clear();
    game_time += 2500;      // the others fell silent: their slots free up
    on_mappartreq(r.data(), MAPPARTREQ_LEN, 4);
    EXPECT_EQ(sent_to("127.0.0.1:5005").size(), 1u);
}

// Every download ends, with its reason, and the client on its own copy.
class DownloadEnds : public Download {
protected:
    Bytes file = file_bytes(5 * MAP_PART_BYTES + 17);

    // Takes the CRC from the caller so that a test can announce a wrong one. A failed ASSERT here
    // leaves just this helper, not the test that called it.
    void start(uint32_t crc)
    {
        during([] { map_info_received("lagoon.map"); });
        during([&] { on_mapsum(sum_packet(file.size(), crc, "lagoon.map").data(), MAPSUM_LEN); });
        ASSERT_NE(download.data, nullptr);
    }
    // every part once, as the server sends it
    std::string send_all()
    {
        return during([&] {
            for (uint32_t off = 0; off < file.size(); off += MAP_PART_BYTES) {
                Bytes p = part_packet(file, off);
                on_mappart(p.data(), static_cast<int>(p.size()));
            }
        });
    }
    void expect_ended(const std::string &out, const char *why)
    {
        EXPECT_NE(out.find(why), std::string::npos) << out;
        EXPECT_EQ(download.data, nullptr);
        EXPECT_EQ(init_state, 4) << "the transfer goes on with our own copy";
    }
};

TEST_F(DownloadEnds, AFileWhoseChecksumNeverFitsIsAskedForThreeTimesMore)
{
    // Flipping one bit of the announced CRC leaves the CRC of each part correct, so all six parts
    // are accepted and the mismatch appears when the whole file is checked.
    start(crc32_of(file.data(), file.size()) ^ 1);
    std::string out;
    // The first attempt plus three repeats. No new announcement is sent between rounds: the client
    // must keep the transfer open and start over by itself, which the ASSERT on download.data
    // checks.
    for (int round = 0; round < 4; round++) {
        ASSERT_NE(download.data, nullptr) << round;
        out = send_all();
        if (round < 3) {
            EXPECT_NE(out.find("arrived damaged; receiving it again (" + std::to_string(round + 1) + " of 3)"),
                      std::string::npos) << out;
        }
    }
    expect_ended(out, "The map lagoon.map arrived damaged 4 times; using our own copy.");
}

TEST_F(DownloadEnds, ATrickleAStallOrAnEndlessDownloadIsGivenUp)
{
    struct Case { int part_every_s; bool fast_for_ever; uint32_t ends_by_s; const char *why; };
    // With part_every_s at 0 no part comes at all. The "+ 1" cases end on the first whole second
    // after their limit, the slow one on the second its limit is reached.
    const Case cases[] = {
        {9, false, DOWNLOAD_SLOW_MS / 1000, "came at"},        // a part every 9 s stays under the stall limit
        {0, false, DOWNLOAD_STALL_MS / 1000 + 1, "stopped arriving"},
        // a backstop, however fast the parts come: no download runs past 120 s
        {0, true, DOWNLOAD_MAX_MS / 1000 + 1, "took more than 120 s"},
    };
    for (const Case &c : cases) {
        download_reset();
        init_state = 3;
        start(crc32_of(file.data(), file.size()));
        uint32_t next = 0, seconds = 0;
        std::string out;
        // The 5 spare seconds stop the loop if a limit fails to act, so the test reports a wrong
        // time instead of hanging.
        while (download.data && seconds < c.ends_by_s + 5) {
            game_time += 1000;
            seconds++;
            out += during([&] {
                // The check for a nonzero part_every_s comes first because the remainder by 0 is
                // undefined. Stopping at five of the six parts keeps the file incomplete, so the
                // download can end only by a limit.
                if (c.part_every_s && seconds % c.part_every_s == 0 && next < 5) {
                    Bytes p = part_packet(file, next++ * MAP_PART_BYTES);
                    on_mappart(p.data(), static_cast<int>(p.size()));
                }
                if (c.fast_for_ever) {
                    // Writes the progress fields directly instead of sending parts: 64 KiB more
                    // each second keeps the rate high, and the fresh last_part prevents a stall.
                    // That leaves the overall time limit to end it, as no part is really stored.
                    download.bytes += 64 * 1024;
                    download.last_part = game_time;
                }
                download_step();
            });
        }
        expect_ended(out, c.why);
        // An exact match, so a limit that acts too early fails as well as one that acts too late.
        EXPECT_EQ(seconds, c.ends_by_s) << c.why;
    }
}

TEST_F(Download, AnnouncementsOfNoFileOrOfAMapTooBigForANetworkGameAreRefused)
{
    struct Case { uint32_t size; const char *said; };
    // 5931245 is below the general limit of 8388608 bytes, so that case is refused by the smaller
    // limit for network games. The last size is one byte over that smaller limit.
    const Case cases[] = {
        {0, "it announces an empty file, which holds no map"},
        {5931245, "it announces 5931245 bytes, more than the"},         // a 4096 x 4096 map, packed
        {net_map_file_max() + 1, "(128 x 128 cells)"},
    };
    for (const Case &c : cases) {
        download_reset();
        init_state = 3;
        during([] { map_info_received("big.map"); });
        fake_outbox().clear();
        std::string out = during([&] { on_mapsum(sum_packet(c.size, 1, "big.map").data(), MAPSUM_LEN); });
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(download.data, nullptr);
        EXPECT_TRUE(asked_offsets().empty());
        EXPECT_EQ(init_state, 4);
    }
    // the largest plain map file a network game plays fits
    EXPECT_GE(net_map_file_max(), 4u + MAP_HEADER_SIZE + 3u * NET_MAP_SIDE * NET_MAP_SIDE);
}

TEST_F(Download, ANameWithoutMapIsSavedAsAMapFileTheLoaderFinds)
{
    char save[128];
    ASSERT_TRUE(download_name_safe("maps/lagoon", save, sizeof save));
    EXPECT_STREQ(save, "downloads/lagoon.map");
    // A dot in the name is not enough; unless it ends in ".map" the ending is added, so
    // "lagoon.v2" becomes "lagoon.v2.map".
    ASSERT_TRUE(download_name_safe("lagoon.v2", save, sizeof save));
    EXPECT_STREQ(save, "downloads/lagoon.v2.map");
    // 700 bytes fit in one part, so the single on_mappart call completes and saves the file.
    Bytes file = file_bytes(700);
    during([] { map_info_received("lagoon"); });
    during([&] { on_mapsum(sum_packet(file.size(), crc32_of(file.data(), file.size()), "lagoon").data(), MAPSUM_LEN); });
    Bytes p = part_packet(file, 0);
    std::string out = during([&] { on_mappart(p.data(), static_cast<int>(p.size())); });
    EXPECT_NE(out.find("as downloads/lagoon.map."), std::string::npos) << out;
    EXPECT_EQ(read_file("downloads/lagoon.map"), std::string(file.begin(), file.end()));
}

// A map that arrived whole but cannot be saved (here "downloads" is a file)
// ends the join: the client's own copy is another map, which it must not
// play while the server plays its own. The server hears it leave.
TEST_F(Download, AMapThatCannotBeSavedEndsTheJoinInsteadOfPlayingOurOwnCopy)
{
    // A plain file with the directory's name makes any path below it fail with "Not a directory",
    // which is the reason the client must print.
    FILE *f = fopen("downloads", "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // A usable own copy is present on purpose: without it, not falling back would prove nothing.
    f = fopen("lagoon.map", "w");
    ASSERT_NE(f, nullptr);
    fputs("our own, other copy", f);
    fclose(f);
    // The id reappears as the second byte of the KILLCL packet expected at the end.
    player.id = 3;
    Bytes file = file_bytes(700);
    during([] { map_info_received("lagoon.map"); });
    during([&] { on_mapsum(sum_packet(file.size(), crc32_of(file.data(), file.size()), "lagoon.map").data(), MAPSUM_LEN); });
    // Drops the checksum and part requests so that the leave message must be the sole packet the
    // server gets from here on.
    fake_outbox().clear();
    Bytes p = part_packet(file, 0);
    std::string out = during([&] { on_mappart(p.data(), static_cast<int>(p.size())); });
    EXPECT_NE(out.find("Could not save downloads/lagoon.map: Not a directory"), std::string::npos) << out;
    EXPECT_NE(out.find("The server's map lagoon.map cannot be kept as downloads/lagoon.map: leaving the server, "
                       "whose map we cannot play."), std::string::npos) << out;
    EXPECT_EQ(out.find("Using map"), std::string::npos) << out;
    EXPECT_EQ(game_state, STATE_QUIT);
    EXPECT_EQ(init_state, 3) << "the join goes no further";
    EXPECT_EQ(sent_to(SERVER), (std::vector<Bytes>{Bytes{KILLCL, 3}}));
    EXPECT_EQ(download.data, nullptr);
}
