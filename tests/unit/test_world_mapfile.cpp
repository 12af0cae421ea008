// test_world_mapfile.cpp -- saving and loading ".map" files.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/reader.h"
#include "sim/craft.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include <cstring>
#include <sys/stat.h>

class WorldMapFile : public GameTest {
protected:
    ScratchDir *dir = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        dir = new ScratchDir;
        make_world(100, 100);
        tileset_name[0] = 0;
        snprintf(player.name, sizeof player.name, "Tester");
        snprintf(map_path, sizeof map_path, "before.map");
    }
    void TearDown() override
    {
        unload_tile_datafile();
        free_map_grids();
        delete dir;
    }
    // runs a load and returns what it told the player
    std::string load(const char *name, int *result = nullptr)
    {
        char buf[MAP_NAME_CAP];
        snprintf(buf, sizeof buf, "%s", name);
        testing::internal::CaptureStdout();
        int r = load_map(buf);
        if (result)
            *result = r;
        return testing::internal::GetCapturedStdout();
    }
};

static void write_stream(const char *file, const std::vector<uint8_t> &bytes, const char *mode = "wp")
{
    PACKFILE *f = pack_fopen(file, mode);
    ASSERT_NE(f, nullptr);
    pack_fwrite(bytes.data(), (long)bytes.size(), f);
    pack_fclose(f);
}

// a header image followed by `terrain_bytes` terrain and `tile_bytes` tile bytes
static std::vector<uint8_t> stream(int w, int h, long terrain_bytes, long tile_bytes, int magic = MAP_MAGIC)
{
    MapHeader hd;
    memset(&hd, 0, sizeof hd);
    hd.magic = magic;
    hd.width = w;
    hd.height = h;
    snprintf(hd.description, sizeof hd.description, "hand made");
    snprintf(hd.author, sizeof hd.author, "Maker");
    std::vector<uint8_t> bytes(MAP_HEADER_SIZE);
    encode_map_header(hd, bytes.data());
    for (long i = 0; i < terrain_bytes; i++)
        bytes.push_back((uint8_t)(i % 4));
    for (long i = 0; i < tile_bytes; i++)
        bytes.push_back((uint8_t)(i & 1 ? 1 : i / 2 % 256));    // cell k holds 256 + k % 256
    return bytes;
}

static std::vector<uint8_t> first_bytes(std::vector<uint8_t> v, size_t n)
{
    v.resize(n);
    return v;
}

static bool same_world_as_before(uint16_t *old_map)
{
    return map_width == 100 && map_height == 100 && map == old_map && !strcmp(map_path, "before.map");
}

TEST_F(WorldMapFile, HeaderFieldsSitAtTheirOffsets)
{
    MapHeader h;
    memset(&h, 0x55, sizeof h);
    h.magic = MAP_MAGIC;
    h.width = 0x01020304;
    h.height = -2;
    snprintf(h.description, sizeof h.description, "desc");
    snprintf(h.author, sizeof h.author, "me");
    snprintf(h.tileset, sizeof h.tileset, "t.dat");
    uint8_t b[MAP_HEADER_SIZE];
    encode_map_header(h, b);
    const uint8_t magic[4] = {0x2f, 0xcb, 0x04, 0x00};
    EXPECT_EQ(memcmp(b, magic, 4), 0);
    EXPECT_EQ(b[4], 4);
    EXPECT_EQ(b[7], 1);
    EXPECT_EQ(b[8], 0xfe);
    EXPECT_EQ(b[11], 0xff);
    EXPECT_STREQ((char *)b + 12, "desc");
    EXPECT_STREQ((char *)b + 92, "me");
    EXPECT_STREQ((char *)b + 172, "t.dat");
    for (int i = 12 + 5; i < 92; i++)
        ASSERT_EQ(b[i], 0) << i;                // zero-filled after the text
    for (int i = 172 + 6; i < MAP_HEADER_SIZE; i++)
        ASSERT_EQ(b[i], 0) << i;
    MapHeader back;
    ASSERT_EQ(decode_map_header(b, MAP_HEADER_SIZE, back), 0);
    EXPECT_EQ(back.width, 0x01020304);
    EXPECT_EQ(back.height, -2);
    EXPECT_STREQ(back.tileset, "t.dat");
    EXPECT_EQ(decode_map_header(b, MAP_HEADER_SIZE - 1, back), 1);
}

TEST_F(WorldMapFile, DecodedTextsAreAlwaysTerminated)
{
    uint8_t b[MAP_HEADER_SIZE];
    memset(b, 'A', sizeof b);
    MapHeader h;
    ASSERT_EQ(decode_map_header(b, MAP_HEADER_SIZE, h), 0);
    EXPECT_EQ(strlen(h.description), 79u);
    EXPECT_EQ(strlen(h.author), 79u);
    EXPECT_EQ(strlen(h.tileset), 39u);
}

TEST_F(WorldMapFile, SavedMapReadsBackTheSame)
{
    ASSERT_EQ(make_tile_datafile("tiles.dat", 4, true), 0);
    load_tile_datafile("tiles.dat");
    ASSERT_STREQ(tileset_name, "tiles.dat");
    make_world(30, 20);
    for (int i = 0; i < 600; i++) {
        terrain[i] = (uint8_t)(i % 4);
        map[i] = (uint16_t)(i * 97 + 0xab00);
    }
    char name[MAP_NAME_CAP] = "round.map";
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_map(name), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("30x20 map saved from Zarvel2"), std::string::npos);
    make_world(100, 100, 1, 1);
    tileset_name[0] = 0;
    int r;
    load("round.map", &r);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(map_width, 30);
    ASSERT_EQ(map_height, 20);
    for (int i = 0; i < 600; i++) {
        ASSERT_EQ(terrain[i], i % 4) << i;
        ASSERT_EQ(map[i], (uint16_t)(i * 97 + 0xab00)) << i;
    }
    EXPECT_STREQ(tileset_name, "tiles.dat");
    EXPECT_EQ(tile_count, 4);
    EXPECT_STREQ(map_header.description, "30x20 map saved from Zarvel2");
    EXPECT_STREQ(map_header.author, "Tester");
    EXPECT_STREQ(map_header.tileset, "tiles.dat");
    EXPECT_STREQ(map_path, "round.map");
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(WorldMapFile, MapWithoutTilesetKeepsTheTilesInUse)
{
    TestTiles tiles(3);
    char name[MAP_NAME_CAP] = "plain.map";
    ASSERT_EQ(save_map(name), 0);
    int r;
    std::string out = load("plain.map", &r);
    EXPECT_EQ(r, 0);
    EXPECT_NE(out.find("Loaded 100x100 map saved from Zarvel2 by Tester (using internal tileset)"), std::string::npos) << out;
    EXPECT_EQ(tile_datafile, tiles.objects);
}

TEST_F(WorldMapFile, NameWithoutADotGetsTheExtension)
{
    char name[MAP_NAME_CAP] = "island";
    ASSERT_EQ(save_map(name), 0);
    EXPECT_STREQ(name, "island.map");
    struct stat st;
    EXPECT_EQ(stat("island.map", &st), 0);
    char again[MAP_NAME_CAP] = "island";
    EXPECT_EQ(load_map(again), 0);
    EXPECT_STREQ(again, "island.map");
    // a dot anywhere, a folder's too, means no extension
    ASSERT_EQ(mkdir("maps.d", 0755), 0);
    char inside[MAP_NAME_CAP] = "maps.d/noext";
    ASSERT_EQ(save_map(inside), 0);
    EXPECT_STREQ(inside, "maps.d/noext");
    EXPECT_EQ(stat("maps.d/noext", &st), 0);
    // no room left for the extension: refused, not overrun
    char tight[8] = "abcdefg";
    EXPECT_EQ(save_map(tight, sizeof tight), 1);
    EXPECT_STREQ(tight, "abcdefg");
}

TEST_F(WorldMapFile, BrokenFilesAreRefusedAndTheWorldStays)
{
    struct Case {
        const char *file;
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"magic.map", stream(10, 10, 100, 200, 314158), "Error: magic.map is not a valid Zarvel2 map file."},
        {"short.map", first_bytes(stream(10, 10, 100, 200), 100),
         "Opened short.map for reading, but reading failed!"},
        {"empty.map", {}, "Opened empty.map for reading, but reading failed!"},
        {"narrow.map", stream(4, 100, 400, 800), "Error: narrow.map has an unusable map size of 4x100."},
        {"negative.map", stream(-10, 10, 0, 0), "Error: negative.map has an unusable map size of -10x10."},
        {"huge.map", stream(100000, 100000, 0, 0), "Error: huge.map has an unusable map size of 100000x100000."},
    };
    uint16_t *old_map = map;
    terrain[77] = 3;
    for (auto &c : cases) {
        write_stream(c.file, c.bytes);
        int r;
        std::string out = load(c.file, &r);
        EXPECT_EQ(r, 1) << c.file;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.file << ": " << out;
        EXPECT_TRUE(same_world_as_before(old_map)) << c.file;
        EXPECT_EQ(terrain[77], 3) << c.file;
    }
}

TEST_F(WorldMapFile, MissingOrForeignFilesAreNotOpened)
{
    FILE *f = fopen("text.map", "w");
    fputs("this is no packfile at all, just a line of text that is long enough\n", f);
    fclose(f);
    uint16_t *old_map = map;
    for (const char *name : {"nothere.map", "text.map"}) {
        int r;
        std::string out = load(name, &r);
        EXPECT_EQ(r, 1);
        EXPECT_NE(out.find(std::string("Unable to open ") + name + " for reading!"), std::string::npos) << out;
        EXPECT_TRUE(same_world_as_before(old_map));
    }
}

TEST_F(WorldMapFile, UnpackedFileWithThePlainSignatureLoads)
{
    write_stream("plainsig.map", stream(8, 6, 48, 96), "w!");
    int r;
    load("plainsig.map", &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(map_width, 8);
    EXPECT_EQ(map[5], 256 + 5);
}

TEST_F(WorldMapFile, FileCutInTheTileBlockKeepsWhatArrived)
{
    write_stream("cut.map", stream(10, 10, 100, 51));
    int r;
    std::string out = load("cut.map", &r);
    EXPECT_EQ(r, 1);
    EXPECT_NE(out.find("Opened cut.map for reading, failed while reading tile index data!"), std::string::npos) << out;
    ASSERT_EQ(map_width, 10);
    ASSERT_EQ(map_height, 10);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(terrain[i], i % 4) << i;
    for (int i = 0; i < 25; i++)
        ASSERT_EQ(map[i], 256 + i) << i;
    for (int i = 25; i < 100; i++)
        ASSERT_EQ(map[i], 0) << i;              // the half cell at 25 and all after it
    EXPECT_STREQ(map_path, "before.map");
}

TEST_F(WorldMapFile, FileCutInTheTerrainBlockKeepsTheNewSize)
{
    write_stream("cutter.map", stream(10, 10, 40, 0));
    int r;
    std::string out = load("cutter.map", &r);
    EXPECT_EQ(r, 1);
    EXPECT_NE(out.find("Opened cutter.map for reading, failed while reading terrain data!"), std::string::npos) << out;
    ASSERT_EQ(map_width, 10);
    EXPECT_EQ(terrain[39], 39 % 4);
    EXPECT_EQ(terrain[40], 0);
    EXPECT_EQ(map[0], 0);
}

TEST_F(WorldMapFile, OverlongTilesetNameIsNotCutIntoTheFile)
{
    snprintf(tileset_name, sizeof tileset_name, "a/folder/with/a/rather/long/name/for/tiles.dat");
    char name[MAP_NAME_CAP] = "long.map";
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_map(name), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("longer than a map file can hold"), std::string::npos) << out;
    struct stat st;
    EXPECT_NE(stat("long.map", &st), 0);
    // 39 characters still fit
    snprintf(tileset_name, sizeof tileset_name, "%s", std::string(35, 'x').append(".dat").c_str());
    EXPECT_EQ(save_map(name), 0);
}

TEST_F(WorldMapFile, UnwritableFileIsReported)
{
    char name[MAP_NAME_CAP] = "no/such/folder/x.map";
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_map(name), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not save no/such/folder/x.map: No such file or directory"), std::string::npos);
}
