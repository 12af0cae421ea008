// test_world_datacheck.cpp -- hostile datafiles and pictures are refused before
// the library's loaders see them; the game's own files and dat's pass.
#include "fixture.h"
#include "test_world_helpers.h"
#include "world/datacheck.h"
#include "world/grid.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <cstring>
#include <string>
#include <vector>

// a datafile stream built by hand, big-endian as the library reads it
struct Stream {
    // The bytes written so far. The writers below append here and return the same Stream, so a
    // chain of calls reads in file order.
    std::vector<uint8_t> b;
    Stream &l(uint32_t v)
    {
        // The shift runs 24, 16, 8, 0, so the high byte goes first: 0x7ffffff0 is stored as 7f ff
        // ff f0. A negative size cast to uint32_t goes out as its two's complement bits.
        for (int s = 24; s >= 0; s -= 8)
            b.push_back((uint8_t)(v >> s));
        return *this;
    }
    Stream &w(uint16_t v)
    {
        b.push_back((uint8_t)(v >> 8));
        b.push_back((uint8_t)v);
        return *this;
    }
    // Reads id[0] to id[3], so an id needs four characters; that is why "BMP " and "PAL " end in a
    // space.
    Stream &t(const char *id) { return l(DAT_ID(id[0], id[1], id[2], id[3])); }
    Stream &bytes(size_t n, uint8_t v = 0)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    Stream &add(const Stream &s)
    {
        b.insert(b.end(), s.b.begin(), s.b.end());
        return *this;
    }
};

// one object of the type with the content as a plain chunk
static Stream object(const char *type, const Stream &content)
{
    Stream s;
    // Writes the size twice, first as stored and then as unpacked. Equal numbers mark a plain
    // object, and a negative second number would mark a packed one.
    s.t(type).l((uint32_t)content.b.size()).l((uint32_t)content.b.size()).add(content);
    return s;
}

static Stream bitmap(int bits, int w, int h, size_t pixel_bytes)
{
    Stream c;
    // The header is depth, width and height in 16 bits each, then pixels of value 5. pixel_bytes
    // is not derived from w and h, so a case can claim 65535 x 65535 over 100 bytes.
    c.w((uint16_t)bits).w((uint16_t)w).w((uint16_t)h).bytes(pixel_bytes, 5);
    return object("BMP ", c);
}

static Stream datafile(std::initializer_list<Stream> objects)
{
    Stream s;
    // The count is taken from the list and therefore agrees with the objects; a case with a false
    // count writes its stream by hand.
    s.t("ALL.").l((uint32_t)objects.size());
    for (const Stream &o : objects)
        s.add(o);
    return s;
}

static int check(const Stream &s, std::string *reason = nullptr)
{
    char why[96] = "";
    int r = check_datafile_bytes(s.b.data(), s.b.size(), why, sizeof why);
    if (reason)
        *reason = why;
    return r;
}

TEST(DataCheck, ConsistentStreamsPass)
{
    Stream palette;
    // 256 entries of four bytes. The short palette that is refused further down has 768 bytes,
    // three for each entry.
    palette.bytes(1024);
    Stream nested;
    // The content of a FILE object starts at its object count, without the "ALL." magic that
    // datafile() writes at the outer level.
    nested.l(1).add(bitmap(8, 4, 4, 16));
    Stream named;
    // A property stands before its object: "prop", the property's id, the length 5 and five bytes
    // of text. The 16-bit picture of 2 x 3 pixels needs 2 * 3 * 2 = 12 bytes.
    named.t("prop").t("NAME").l(5).bytes(5, 'A').add(bitmap(16, 2, 3, 12));
    EXPECT_EQ(check(datafile({})), 0);
    EXPECT_EQ(check(datafile({bitmap(8, 32, 32, 1024), object("PAL ", palette)})), 0);
    EXPECT_EQ(check(datafile({object("FILE", nested), named})), 0);
    EXPECT_EQ(check(datafile({bitmap(32, 3, 3, 36), object("DATA", palette)})), 0);
}

TEST(DataCheck, InconsistentStreamsAreRefused)
{
    Stream deep = bitmap(8, 1, 1, 1);
    // Wraps the picture in ten FILE objects. Each round needs a fresh Stream, because the count
    // must stand in front of the bytes built so far and the writers can only append.
    for (int i = 0; i < 10; i++) {
        Stream c;
        c.l(1).add(deep);
        deep = object("FILE", c);
    }
    Stream huge_prop;
    // The largest positive signed 32-bit length; adding it to a position in 32-bit signed
    // arithmetic would overflow. The valid picture behind it leaves the length as the one false
    // value.
    huge_prop.t("prop").t("NAME").l(0x7fffffff).add(bitmap(8, 1, 1, 1));
    Stream too_long;
    // The two sizes agree, so the refusal has to come from comparing 1000 with the 10 bytes that
    // are there.
    too_long.t("DATA").l(1000).l(1000).bytes(10);
    Stream disagree;
    // Both sizes are positive, so this is no packed object, and the 10 bytes promised by the first
    // size are present.
    disagree.t("DATA").l(10).l(20).bytes(10);
    Stream claims;
    // Claims 100000 bytes from four stored ones. Allegro's LZSS gets at most 18 bytes out of a
    // two-byte reference, so no content could fill the claim.
    claims.t("DATA").l(4).l((uint32_t)-100000).bytes(4);
    Stream cut_packed;
    // In LZSS the first 0xff is a flag byte announcing eight literals and the second is one
    // literal, so one byte of the claimed ten can be unpacked.
    cut_packed.t("DATA").l(2).l((uint32_t)-10).bytes(2, 0xff);
    Stream long_packed;    // one byte unpacked from eight stored: the library read the next object from the rest
    // The flag byte and one literal already give the claimed byte, which leaves six of the eight
    // stored bytes over.
    long_packed.t("DATA").l(8).l((uint32_t)-1).bytes(8, 0xff);
    // The reason is compared as exact text, so a stream refused under another rule fails the test
    // too. The first case is 4 + 4 + 64 = 72 bytes here; the four-byte signature of a file on disk
    // makes it 76.
    struct Case {
        const char *what;
        Stream s;
        const char *reason;
    } cases[] = {
        {"the 76-byte file", Stream().t("ALL.").l(0x7ffffff0).bytes(64, 0x41), "its object count does not fit in the file"},
        {"a count one too many", Stream().t("ALL.").l(2).add(bitmap(8, 4, 4, 16)), "an object runs past the end of the file"},
        {"no magic", Stream().t("ALX.").l(0), "it is not a datafile"},
        {"empty", Stream(), "it is not a datafile"},
        {"a property past the end", datafile({huge_prop}), "an object runs past the end of the file"},
        {"a chunk past the end", datafile({too_long}), "an object runs past the end of the file"},
        {"two sizes", datafile({disagree}), "an object's two sizes disagree"},
        {"a packed claim", datafile({claims}), "a packed object claims more than it can hold"},
        {"a packed cut", datafile({cut_packed}), "a packed object is cut short"},
        {"a packed object with more", datafile({long_packed, object("DATA", Stream().bytes(4))}),
         "a packed object holds bytes past its end"},
        {"a bitmap bigger than its bytes", datafile({bitmap(8, 65535, 65535, 100)}), "a picture is larger than its object"},
        {"a 32-bit bitmap with 8-bit bytes", datafile({bitmap(32, 32, 32, 1024)}), "a picture is larger than its object"},
        {"a depth of 7", datafile({bitmap(7, 1, 1, 1)}), "a picture has no colour depth the library knows"},
        {"no picture header", datafile({object("BMP ", Stream().w(8))}), "a picture has no colour depth the library knows"},
        {"a short palette", datafile({object("PAL ", Stream().bytes(768))}), "a palette is cut short"},
        {"the end type", datafile({Stream().l((uint32_t)DAT_END).l(4).l(4).bytes(4)}),
         "an object has the type that ends a datafile"},
        {"a font", datafile({object("FONT", Stream().bytes(100))}), "it holds an object that is not a picture or a palette"},
        {"a sample", datafile({object("SAMP", Stream().bytes(100))}), "it holds an object that is not a picture or a palette"},
        {"nested too deep", datafile({deep}), "its datafiles are nested too deep"},
    };
    for (auto &c : cases) {
        std::string why;
        // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it; the label
        // tells which it was.
        EXPECT_EQ(check(c.s, &why), 1) << c.what;
        EXPECT_EQ(why, c.reason) << c.what;
    }
}

class DataCheckFiles : public GameTest {
protected:
    // Built before SetUp and destroyed after TearDown, so bare file names in these tests land in
    // the scratch folder and go away with it.
    ScratchDir dir;
    // The tile set is global, so it is unloaded here to keep it out of the next test.
    void TearDown() override { unload_tile_datafile(); }
    static void write_file(const char *name, const std::vector<uint8_t> &bytes, const char *sig)
    {
        FILE *f = fopen(name, "wb");
        // The signature is written raw ahead of the stream. "slh." is Allegro's mark for an
        // unpacked packfile, so the bytes behind it are read as they stand.
        fwrite(sig, 1, strlen(sig), f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

// the game's own tile set and frill graphics, and dat's packed forms of a tile set
TEST_F(DataCheckFiles, TheGamesOwnAndDatsDatafilesPass)
{
    char why[96];
    for (const char *own : {"tiles.dat", "frill.dat"}) {
        // The test is working in the scratch folder, so the game's files need the path of the data
        // folder.
        std::string path = std::string(ZARVEL_DATA_DIR) + "/" + own;
        EXPECT_EQ(check_datafile(path.c_str(), why, sizeof why), 0) << own << ": " << why;
    }
    ASSERT_EQ(make_tile_datafile("plain.dat", 5, true), 0);
    ASSERT_EQ(make_tile_datafile("each.dat", 5, true), 0);
    ASSERT_EQ(make_tile_datafile("whole.dat", 5, true), 0);
    // Starts from three equal datafiles: -c1 packs the objects one by one, -c2 packs the file as a
    // whole, and plain.dat stays as built. The && makes the result non-zero when either command
    // fails.
    ASSERT_EQ(system("dat -c1 -s1 each.dat >/dev/null && dat -c2 -s1 whole.dat >/dev/null"), 0);
    for (const char *f : {"plain.dat", "each.dat", "whole.dat"})
        EXPECT_EQ(check_datafile(f, why, sizeof why), 0) << f << ": " << why;
}

// The crash that a 76-byte file caused through "/loadgfx" and a map's tile set.
TEST_F(DataCheckFiles, HostileTileAndFrillDatafilesAreRefusedWithAMessage)
{
    Stream s;
    s.t("ALL.").l(0x7ffffff0).bytes(64, 0x41);
    write_file("evil.dat", s.b, "slh.");
    // One capture spans both loads, so both messages are looked up in the same text.
    testing::internal::CaptureStdout();
    load_tile_datafile("evil.dat");
    load_frill_gfx("evil.dat");
    std::string out = testing::internal::GetCapturedStdout();
    // Null pointers show that neither load installed anything from the refused file.
    EXPECT_EQ(tile_datafile, nullptr);
    EXPECT_EQ(frill_gfx, nullptr);
    EXPECT_NE(out.find("Error: Unable to load tile datafile evil.dat: its object count does not fit in the file."),
              std::string::npos) << out;
    EXPECT_NE(out.find("Error: Unable to load frill gfx datafile evil.dat: its object count does not fit in the file."),
              std::string::npos) << out;
}

TEST_F(DataCheckFiles, PicturesWhoseHeadersLieAreRefused)
{
    // A valid 3 x 2 picture is checked first, so the later refusals can be put down to the changed
    // bytes.
    write_picture("good.pcx", {{1, 2, 3}, {4, 5, 6}});
    char why[96];
    EXPECT_EQ(check_picture("good.pcx", MAP_MAX_SIDE, why, sizeof why), 0) << why;
    std::vector<uint8_t> pcx;
    {
        FILE *f = fopen("good.pcx", "rb");
        // Large enough for the whole file: a 128-byte header, two short rows and 769 bytes of
        // palette.
        uint8_t b[4096];
        size_t n = fread(b, 1, sizeof b, f);
        fclose(f);
        pcx.assign(b, b + n);
    }
    // the good picture with 16-bit header fields changed: offset, value pairs
    auto with = [&](std::initializer_list<std::pair<int, uint16_t>> fields) {
        // Works on a copy, so one case's changes do not reach the next.
        std::vector<uint8_t> p = pcx;
        for (auto [offset, v] : fields) {
            // PCX fields are low byte first: 9000 is 0x2328 and goes in as 28 23.
            p[offset] = (uint8_t)v;
            p[offset + 1] = (uint8_t)(v >> 8);
        }
        return p;
    };
    // Offsets 4, 8 and 10 are x min, x max and y max, and 66 is bytes per line. A side is max -
    // min + 1, so x max 3999 gives 4000 pixels. The wide and big cases raise bytes per line as
    // well, to keep that field in step with the width. The 20-byte stub ends inside the 128-byte
    // PCX header.
    struct Case {
        const char *file;
        std::vector<uint8_t> bytes;
        const char *reason;
    } cases[] = {
        {"wide.pcx", with({{8, 9000}, {66, 9002}}), "its size is not one the game can use"},     // x max
        {"backwards.pcx", with({{4, 50}}), "its size is not one the game can use"},  // x min past x max
        {"big.pcx", with({{8, 3999}, {10, 3999}, {66, 4000}}), "it is cut short"},  // 4000 x 4000 from a few bytes
        {"lines.pcx", with({{66, 60000}}), "its header is not one of a picture"},     // bytes per line
        {"stub.pcx", std::vector<uint8_t>(pcx.begin(), pcx.begin() + 20), "its header is not one of a picture"},
        {"bitmap.bmp", std::vector<uint8_t>(60, 0), "its header is not one of a picture"},
    };
    for (auto &c : cases) {
        FILE *f = fopen(c.file, "wb");
        fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        fclose(f);
        EXPECT_EQ(check_picture(c.file, MAP_MAX_SIDE, why, sizeof why), 1) << c.file;
        EXPECT_STREQ(why, c.reason) << c.file;
        // The same file then goes through import_picture, which must fail as well and print the
        // checker's reason followed by a full stop.
        testing::internal::CaptureStdout();
        EXPECT_EQ(import_picture(c.file, 1, 0), 1) << c.file;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Refused the picture ") + c.file + ": " + c.reason + "."), std::string::npos) << out;
    }
}
