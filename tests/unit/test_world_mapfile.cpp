// test_world_mapfile.cpp -- saving and loading ".map" files.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/reader.h"
#include "sim/craft.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

// Works in a scratch folder on an empty 100 x 100 world with known global names. The tests write
// files with save_map or byte by byte with stream() and write_stream(), load them through load(),
// and compare the globals and the printed message. For a refused file the point is what stays
// unchanged, so markers are set before the load.
class WorldMapFile : public GameTest {
protected:
    ScratchDir *dir = nullptr;
    void SetUp() override
    {
        GameTest::SetUp();
        dir = new ScratchDir;
        make_world(100, 100);
        // An empty tile set name makes save_map write a map that names none, unless a test sets
        // one.
        tileset_name[0] = 0;
        snprintf(player.name, sizeof player.name, "Tester");
        // A recognisable path: same_world_as_before() looks for it to see that a refused load left
        // the name alone.
        snprintf(map_path, sizeof map_path, "before.map");
    }
    void TearDown() override
    {
        // The tile set and grids are released before the scratch folder goes.
        unload_tile_datafile();
        free_map_grids();
        delete dir;
    }
    // runs a load and returns what it told the player
    std::string load(const char *name, int *result = nullptr)
    {
        // load_map may add ".map" to the name it is given, so it gets a writable copy with the
        // full capacity.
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
    // Mode "wp" writes a packed file and "w!" an unpacked one; both begin with Allegro's
    // signature.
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
    // The header size and the block sizes are independent, so a caller can make a header that
    // promises more than follows.
    std::vector<uint8_t> bytes(MAP_HEADER_SIZE);
    encode_map_header(hd, bytes.data());
    // Runs through the four terrain codes 0 to 3.
    for (long i = 0; i < terrain_bytes; i++)
        bytes.push_back((uint8_t)(i % 4));
    // Two bytes a cell, low byte first. Bytes 10 and 11 are 5 and 1, which makes cell 5 the tile
    // 256 + 5 = 261.
    for (long i = 0; i < tile_bytes; i++)
        bytes.push_back((uint8_t)(i & 1 ? 1 : i / 2 % 256));    // cell k holds 256 + k % 256
    return bytes;
}

static std::vector<uint8_t> first_bytes(std::vector<uint8_t> v, size_t n)
{
    // v is a copy, so the caller's whole stream survives and can be cut again.
    v.resize(n);
    return v;
}

static bool same_world_as_before(uint16_t *old_map)
{
    // Compares the size, the grid pointer and the path, not the cells; tests that care about cells
    // check them on their own.
    return map_width == 100 && map_height == 100 && map == old_map && !strcmp(map_path, "before.map");
}

TEST_F(WorldMapFile, HeaderFieldsSitAtTheirOffsets)
{
    MapHeader h;
    // Fills the struct with a non-zero byte, so leftovers behind the short texts would show up in
    // the encoded header.
    memset(&h, 0x55, sizeof h);
    h.magic = MAP_MAGIC;
    // Four different bytes show the order: low byte 4 at offset 4, high byte 1 at offset 7. The
    // height -2 is fe ff ff ff.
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
    // The texts follow three 4-byte numbers, which puts the first at 12. Description and author
    // take 80 bytes each, giving 92 and 172.
    EXPECT_STREQ((char *)b + 12, "desc");
    EXPECT_STREQ((char *)b + 92, "me");
    EXPECT_STREQ((char *)b + 172, "t.dat");
    // "desc" and its terminator fill five bytes, so the zeros start at 17.
    for (int i = 12 + 5; i < 92; i++)
        ASSERT_EQ(b[i], 0) << i;                // zero-filled after the text
    for (int i = 172 + 6; i < MAP_HEADER_SIZE; i++)
        ASSERT_EQ(b[i], 0) << i;
    MapHeader back;
    ASSERT_EQ(decode_map_header(b, MAP_HEADER_SIZE, back), 0);
    EXPECT_EQ(back.width, 0x01020304);
    EXPECT_EQ(back.height, -2);
    EXPECT_STREQ(back.tileset, "t.dat");
    // One byte less than a full header must be refused.
    EXPECT_EQ(decode_map_header(b, MAP_HEADER_SIZE - 1, back), 1);
}

TEST_F(WorldMapFile, DecodedTextsAreAlwaysTerminated)
{
    uint8_t b[MAP_HEADER_SIZE];
    // No field holds a terminator, so the decoder has to end each text itself, at 79, 79 and 39
    // characters.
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
        // Uses both bytes of a tile and wraps past 16 bits: cell 599 is 58103 + 43776 = 101879,
        // stored as 36343. A lost or swapped byte would be noticed.
        map[i] = (uint16_t)(i * 97 + 0xab00);
    }
    char name[MAP_NAME_CAP] = "round.map";
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_map(name), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("30x20 map saved from Zarvel2"), std::string::npos);
    // Overwrites size, cells and tile set name, so the values below can only have come from the
    // file.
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
    // The datafile also holds a palette behind its four tiles, which is not counted.
    EXPECT_EQ(tile_count, 4);
    EXPECT_STREQ(map_header.description, "30x20 map saved from Zarvel2");
    EXPECT_STREQ(map_header.author, "Tester");
    EXPECT_STREQ(map_header.tileset, "tiles.dat");
    EXPECT_STREQ(map_path, "round.map");
    EXPECT_EQ(map_dirty, 1);
}

TEST_F(WorldMapFile, MapWithoutTilesetKeepsTheTilesInUse)
{
    // Installs tiles but leaves tileset_name empty, so the saved map names no tile set and the
    // load has nothing to replace these with.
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
    // save_map changes the caller's buffer, so the caller learns the name really used.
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
    // Seven letters and the terminator fill the eight bytes, so ".map" cannot be added. The name
    // must come back untouched.
    EXPECT_EQ(save_map(tight, sizeof tight), 1);
    EXPECT_STREQ(tight, "abcdefg");
}

TEST_F(WorldMapFile, BrokenFilesAreRefusedAndTheWorldStays)
{
    // Where the header is meant to be the one fault, the blocks match it: 10 x 10 cells need 100
    // terrain and 200 tile bytes. 314158 is one less than the real magic. The cut at 100 bytes
    // falls inside the header. 100000 x 100000 cells would overflow a 32-bit product.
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
    // A marker in the old world, to show that the refused loads did not touch its cells.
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
    // Plain fopen, so the file has no packfile signature. The player is told the same as for a
    // file that does not exist.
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
    // 8 x 6 cells: 48 terrain bytes and 96 tile bytes, stored unpacked behind the signature.
    write_stream("plainsig.map", stream(8, 6, 48, 96), "w!");
    int r;
    load("plainsig.map", &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(map_width, 8);
    EXPECT_EQ(map[5], 256 + 5);
}

TEST_F(WorldMapFile, FileCutInItsBlocksKeepsTheOldWorld)
{
    struct Case {
        // A 10 x 10 map wants 100 and 200 bytes. cut.map has all its terrain and ends in the
        // middle of a tile, after 51 bytes; cutter.map ends inside the terrain. The message names
        // the block that failed.
        const char *file;
        long terrain_bytes, tile_bytes;
        const char *message;
    } cases[] = {
        {"cut.map", 100, 51, "Opened cut.map for reading, failed while reading tile index data!"},
        {"cutter.map", 40, 0, "Opened cutter.map for reading, failed while reading terrain data!"},
    };
    uint16_t *old_map = map;
    terrain[77] = 3;
    map[5] = 9;
    for (auto &c : cases) {
        write_stream(c.file, stream(10, 10, c.terrain_bytes, c.tile_bytes));
        int r;
        std::string out = load(c.file, &r);
        EXPECT_EQ(r, 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_TRUE(same_world_as_before(old_map)) << c.file;
        EXPECT_EQ(terrain[77], 3) << c.file;
        EXPECT_EQ(map[5], 9) << c.file;
    }
}

// Cut at every offset, packed and plain: each load is refused and the world
// (its grids, the header, the tile set and the name) is as before, byte for byte.
TEST_F(WorldMapFile, MapCutAtEveryOffsetKeepsTheOldWorld)
{
    TestTiles tiles(3);
    snprintf(tileset_name, sizeof tileset_name, "before.dat");
    // A small map of 6 x 5 cells keeps the number of cuts low, as it is loaded twice for each
    // offset.
    std::vector<uint8_t> whole = stream(6, 5, 30, 60);
    // Fills all 100 x 100 cells with a pattern, so a write anywhere in the old grids would be
    // seen.
    for (int i = 0; i < 10000; i++) {
        terrain[i] = (uint8_t)(i % 3);
        map[i] = (uint16_t)(i * 7);
    }
    // Copies of the contents, because an unchanged pointer alone says nothing about the cells
    // behind it.
    std::vector<uint8_t> old_terrain(terrain, terrain + 10000);
    std::vector<uint16_t> old_tiles(map, map + 10000);
    MapHeader old_header = map_header;
    uint16_t *old_map = map;
    for (const char *mode : {"wp", "w!"})
        for (size_t cut = 0; cut < whole.size(); cut++) {
            write_stream("cut.map", first_bytes(whole, cut), mode);
            int r;
            load("cut.map", &r);
            ASSERT_EQ(r, 1) << mode << " " << cut;
            ASSERT_TRUE(same_world_as_before(old_map)) << mode << " " << cut;
            ASSERT_TRUE(std::equal(old_terrain.begin(), old_terrain.end(), terrain)) << cut;
            ASSERT_TRUE(std::equal(old_tiles.begin(), old_tiles.end(), map)) << cut;
            ASSERT_EQ(memcmp(&old_header, &map_header, sizeof old_header), 0) << cut;
            ASSERT_EQ(tile_datafile, tiles.objects);
            ASSERT_STREQ(tileset_name, "before.dat");
        }
    // The counterpart: the uncut stream loads, so it was the cutting that caused the refusals.
    write_stream("cut.map", whole);
    int r;
    load("cut.map", &r);
    EXPECT_EQ(r, 0) << "the whole file loads";
    EXPECT_EQ(map_width, 6);
}

// A tile-set name from a map file may not leave the game's folder: the map
// loads, the tiles in use stay, and the player is told.
TEST_F(WorldMapFile, HostileTilesetNamesAreRefused)
{
    mkdir("x", 0755);
    ASSERT_EQ(make_tile_datafile("x/tiles.dat", 4, true), 0);
    // The absolute path of a datafile that exists and can be loaded, so its refusal cannot be due
    // to a missing file. With 36 characters it still fits the 39 the header holds.
    std::string here = dir->path("x/tiles.dat");
    // On the heap, so these tiles can be removed before the second half of the test.
    TestTiles *tiles = new TestTiles(3);
    snprintf(tileset_name, sizeof tileset_name, "mine.dat");
    for (const char *name : {"../x/tiles.dat", "x/../../x/tiles.dat", "/etc/passwd", here.c_str(),
                             "c:tiles.dat", "..\\x\\tiles.dat", ".."}) {
        std::vector<uint8_t> bytes = stream(8, 6, 48, 96);
        // Offset 172 is where the header keeps the tile set name, in a field of 40 bytes with the
        // terminator.
        snprintf((char *)bytes.data() + 172, 40, "%s", name);
        write_stream("far.map", bytes);
        int r;
        std::string out = load("far.map", &r);
        // A refused tile set does not fail the map: the load reports success and the new size is
        // in place, while tiles and name stay.
        EXPECT_EQ(r, 0) << name;
        EXPECT_NE(out.find(std::string("Refused the tile set \"") + name + "\" named by far.map"), std::string::npos)
            << out;
        EXPECT_EQ(out.find("Loaded tile datafile"), std::string::npos) << out;
        EXPECT_EQ(tile_datafile, tiles->objects) << name;
        EXPECT_STREQ(tileset_name, "mine.dat") << name;
        EXPECT_EQ(map_width, 8);
    }
    delete tiles;
    tile_datafile = nullptr;
    tile_count = 0;
    // the same tile set by a name inside the folder loads
    std::vector<uint8_t> bytes = stream(8, 6, 48, 96);
    // The same file as before, now by a relative name that stays inside the folder; its four tiles
    // are loaded.
    snprintf((char *)bytes.data() + 172, 40, "x/tiles.dat");
    write_stream("near.map", bytes);
    std::string out = load("near.map");
    EXPECT_NE(out.find("Loaded tile datafile x/tiles.dat"), std::string::npos) << out;
    EXPECT_EQ(tile_count, 4);
}

// A tile set that fails to load leaves the map's name, so a save still names it.
TEST_F(WorldMapFile, FailedTilesetLoadKeepsTheNameForTheNextSave)
{
    std::vector<uint8_t> bytes = stream(8, 6, 48, 96);
    snprintf((char *)bytes.data() + 172, 40, "gone.dat");
    write_stream("gone.map", bytes);
    std::string out = load("gone.map");
    EXPECT_NE(out.find("Unable to open tile datafile gone.dat"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    // A second failed load, this time by hand, must not put its own name over the one from the
    // map.
    load_tile_datafile("alsogone.dat");
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(tileset_name, "gone.dat");
    char name[MAP_NAME_CAP] = "again.map";
    testing::internal::CaptureStdout();
    ASSERT_EQ(save_map(name), 0);
    testing::internal::GetCapturedStdout();
    // Loads the saved copy, so the name checked is the one that save_map wrote.
    load("again.map");
    EXPECT_STREQ(map_header.tileset, "gone.dat");
}

TEST_F(WorldMapFile, OverlongTilesetNameIsNotCutIntoTheFile)
{
    // 46 characters, against the 39 that fit beside the terminator. A shortened name would point
    // to another file, so the save fails as a whole.
    snprintf(tileset_name, sizeof tileset_name, "a/folder/with/a/rather/long/name/for/tiles.dat");
    char name[MAP_NAME_CAP] = "long.map";
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_map(name), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("longer than a map file can hold"), std::string::npos) << out;
    struct stat st;
    // The refusal must not leave a file behind.
    EXPECT_NE(stat("long.map", &st), 0);
    // 39 characters still fit
    snprintf(tileset_name, sizeof tileset_name, "%s", std::string(35, 'x').append(".dat").c_str());
    EXPECT_EQ(save_map(name), 0);
}

TEST_F(WorldMapFile, UnwritableFileIsReported)
{
    // The folder does not exist, so opening fails, and the message must carry the system's own
    // reason.
    char name[MAP_NAME_CAP] = "no/such/folder/x.map";
    testing::internal::CaptureStdout();
    EXPECT_EQ(save_map(name), 1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not save no/such/folder/x.map: No such file or directory"), std::string::npos);
}
