// test_world_datacheck.cpp -- hostile datafiles and pictures are refused before
// the library's loaders see them; the game's own files and dat's pass.
#include "fixture.h"
#include "test_world_helpers.h"
#include "frame/startup.h"
#include "world/datacheck.h"
#include "world/grid.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// a datafile stream built by hand, big-endian as the library reads it
struct Stream {
    // Grows only at its end: every builder below appends and returns the stream itself, so calls
    // chain in the order the fields lie in the file. Nothing checks what is appended, which lets a
    // case write a size or a count that its bytes do not bear out.
    std::vector<uint8_t> b;
    Stream &l(uint32_t v)
    {
        // The highest byte goes first: 0x7ffffff0 becomes 7f ff ff f0. A negative number is cast
        // by the caller, so (uint32_t)-10 becomes ff ff ff f6.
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
    // Takes exactly four characters, so a type of three letters must be given with its trailing
    // space, as "BMP " and "PAL " are.
    Stream &t(const char *id) { return l(DAT_ID(id[0], id[1], id[2], id[3])); }
    Stream &bytes(size_t n, uint8_t v = 0)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    // Copies the other stream's bytes, so that one can be used again afterwards. It must not be
    // this same stream: a vector's range insert may not read from the vector it grows.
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
    // The content's length goes in twice: equal sizes mark a plain chunk, while a negative second
    // size marks a packed one. An 8-bit bitmap of 4 x 4 has 6 + 16 = 22 bytes of content, and 34
    // with its type and sizes.
    s.t(type).l((uint32_t)content.b.size()).l((uint32_t)content.b.size()).add(content);
    return s;
}

// The byte count is given apart from the sides so that the two can disagree. 16 bits at 2 x 3 need
// 2 * 3 * 2 = 12 bytes and pass with them; 32 bits at 32 x 32 need 4096 and are refused with 1024.
static Stream bitmap(int bits, int w, int h, size_t pixel_bytes)
{
    Stream c;
    c.w((uint16_t)bits).w((uint16_t)w).w((uint16_t)h).bytes(pixel_bytes, 5);
    return object("BMP ", c);
}

// The count is taken from the list, so it agrees with the objects; a case that needs a wrong count
// writes "ALL." and the number itself. The stream starts at "ALL.", without the four-byte mark
// that write_file() puts before it in a file.
static Stream datafile(std::initializer_list<Stream> objects)
{
    Stream s;
    s.t("ALL.").l((uint32_t)objects.size());
    for (const Stream &o : objects)
        s.add(o);
    return s;
}

static int check(const Stream &s, std::string *reason = nullptr)
{
    // Starts empty, so a stream that passes without a message hands back an empty reason.
    char why[96] = "";
    int r = check_datafile_bytes(s.b.data(), s.b.size(), why, sizeof why);
    if (reason)
        *reason = why;
    return r;
}

TEST(DataCheck, ConsistentStreamsPass)
{
    // 256 colours of four bytes each. The same 1024 bytes also serve as plain "DATA", a type whose
    // content has no form to keep.
    Stream palette;
    palette.bytes(1024);
    // A datafile inside a datafile starts straight at its object count; only the outermost one has
    // "ALL." before it.
    Stream nested;
    nested.l(1).add(bitmap(8, 4, 4, 16));
    // A property comes before the object it belongs to: "prop", its name, its length and then that
    // many bytes, here five.
    Stream named;
    named.t("prop").t("NAME").l(5).bytes(5, 'A').add(bitmap(16, 2, 3, 12));
    EXPECT_EQ(check(datafile({})), 0);
    EXPECT_EQ(check(datafile({bitmap(8, 32, 32, 1024), object("PAL ", palette)})), 0);
    EXPECT_EQ(check(datafile({object("FILE", nested), named})), 0);
    EXPECT_EQ(check(datafile({bitmap(32, 3, 3, 36), object("DATA", palette)})), 0);
}

TEST(DataCheck, InconsistentStreamsAreRefused)
{
    // Each turn wraps the last result as the single object of a new inner datafile, so the bitmap
    // ends ten levels down inside the outer file. One level passes in the test above, so it is the
    // depth that is refused here, not the nesting.
    Stream deep = bitmap(8, 1, 1, 1);
    for (int i = 0; i < 10; i++) {
        Stream c;
        c.l(1).add(deep);
        deep = object("FILE", c);
    }
    // The property claims 2147483647 bytes while only the 19 bytes of a 1 x 1 bitmap follow. A
    // length this near the top of a signed 32-bit number also shows up a bounds test that adds to
    // it and wraps round.
    Stream huge_prop;
    huge_prop.t("prop").t("NAME").l(0x7fffffff).add(bitmap(8, 1, 1, 1));
    Stream too_long;
    too_long.t("DATA").l(1000).l(1000).bytes(10);
    // All ten bytes of the first size are there, so the object does not run past the end and only
    // the second size can be what refuses it.
    Stream disagree;
    disagree.t("DATA").l(10).l(20).bytes(10);
    // The negative second size says packed, with the unpacked length as its magnitude: four stored
    // bytes claim to become 100000.
    Stream claims;
    claims.t("DATA").l(4).l((uint32_t)-100000).bytes(4);
    Stream cut_packed;
    // A flag byte of 0xff announces eight literal bytes, but just one follows: the data gives one
    // byte of the ten it claims.
    cut_packed.t("DATA").l(2).l((uint32_t)-10).bytes(2, 0xff);
    Stream long_packed;    // one byte unpacked from eight stored: the library read the next object from the rest
    // The flag byte and one literal already give the one byte claimed, so six of the eight stored
    // bytes are left over. The case puts a sound object after this one, which a reader that stops
    // early would look for in those six.
    long_packed.t("DATA").l(8).l((uint32_t)-1).bytes(8, 0xff);
    struct Case {
        const char *what;
        Stream s;
        // The whole message, compared exactly: a stream refused for some other cause fails its
        // case. A changed wording in the check must be changed here too.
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
        EXPECT_EQ(check(c.s, &why), 1) << c.what;
        EXPECT_EQ(why, c.reason) << c.what;
    }
}

// Tests that need real files: they write small ones under relative names and pass those names to
// the checks and the loaders. TearDown() unloads the tile set after each test, also after one that
// loaded none, so no test starts with another's tiles.
class DataCheckFiles : public GameTest {
protected:
    ScratchDir dir;
    void TearDown() override { unload_tile_datafile(); }
    // The mark goes in front of the bytes without its ending zero. "slh." is the library's mark
    // for a file not packed as a whole; a picture has no such mark and is written with an empty
    // one.
    static void write_file(const char *name, const std::vector<uint8_t> &bytes, const char *sig)
    {
        FILE *f = fopen(name, "wb");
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
        std::string path = std::string(ZARVEL_DATA_DIR) + "/" + own;
        EXPECT_EQ(check_datafile(path.c_str(), why, sizeof why), 0) << own << ": " << why;
    }
    // Three alike to start with; the last two are then packed in place by dat.
    ASSERT_EQ(make_tile_datafile("plain.dat", 5, true), 0);
    ASSERT_EQ(make_tile_datafile("each.dat", 5, true), 0);
    ASSERT_EQ(make_tile_datafile("whole.dat", 5, true), 0);
    // -c1 packs each object by itself and -c2 the file as a whole, so the two take different ways
    // through the check. The dat tool must be on the path: either command failing fails the test
    // here, before an unpacked file could pass for a packed one.
    ASSERT_EQ(system("dat -c1 -s1 each.dat >/dev/null && dat -c2 -s1 whole.dat >/dev/null"), 0);
    for (const char *f : {"plain.dat", "each.dat", "whole.dat"})
        EXPECT_EQ(check_datafile(f, why, sizeof why), 0) << f << ": " << why;
}

// The crash that a 76-byte file caused through "/loadgfx" and a map's tile set.
TEST_F(DataCheckFiles, HostileTileAndFrillDatafilesAreRefusedWithAMessage)
{
    Stream s;
    // 4 bytes of magic, 4 of count and 64 of filler make 72; the "slh." written before them makes
    // the 76.
    s.t("ALL.").l(0x7ffffff0).bytes(64, 0x41);
    write_file("evil.dat", s.b, "slh.");
    // Both loaders run inside one capture, since the refusal is told on standard output. It is
    // taken back before the first expectation, so that a failure's own text is not swallowed.
    testing::internal::CaptureStdout();
    load_tile_datafile("evil.dat");
    load_frill_gfx("evil.dat");
    std::string out = testing::internal::GetCapturedStdout();
    // A refused file leaves nothing half loaded: both pointers stay null, which is what the rest
    // of the game can test for.
    EXPECT_EQ(tile_datafile, nullptr);
    EXPECT_EQ(frill_gfx, nullptr);
    EXPECT_NE(out.find("Error: Unable to load tile datafile evil.dat: its object count does not fit in the file."),
              std::string::npos) << out;
    EXPECT_NE(out.find("Error: Unable to load frill gfx datafile evil.dat: its object count does not fit in the file."),
              std::string::npos) << out;
}

// Each file written, refused by the check with its reason, and by the import
// with the message naming it.
struct RefusedPicture {
    // The extension counts: it decides which kind of picture the bytes are held to be.
    const char *file;
    std::vector<uint8_t> bytes;
    // Without a full stop: the check gives it so, and the import's message adds one.
    const char *reason;
};

static void expect_refused(const std::vector<RefusedPicture> &cases)
{
    for (const RefusedPicture &c : cases) {
        FILE *f = fopen(c.file, "wb");
        fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        fclose(f);
        // Fresh for each case, so a check that gave no reason cannot pass on the one left by the
        // case before.
        char why[96] = "";
        EXPECT_EQ(check_picture(c.file, MAP_MAX_SIDE, why, sizeof why), 1) << c.file;
        EXPECT_STREQ(why, c.reason) << c.file;
        // Capturing starts after the direct check, so the text found below can only come from the
        // import.
        testing::internal::CaptureStdout();
        EXPECT_EQ(import_picture(c.file, 1, 0), 1) << c.file;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("Refused the picture ") + c.file + ": " + c.reason + "."), std::string::npos) << out;
    }
}

// a small file's bytes
static std::vector<uint8_t> bytes_of(const char *name)
{
    FILE *f = fopen(name, "rb");
    // Reads no more than 4096 bytes and drops the rest without a word, so it suits only files like
    // these: the 3 x 2 BMP has 54 bytes of headers, 1024 of palette and 8 of rows, 1086 in all. A
    // file that does not open gives an empty vector.
    uint8_t b[4096];
    size_t n = f ? fread(b, 1, sizeof b, f) : 0;
    if (f)
        fclose(f);
    return std::vector<uint8_t>(b, b + n);
}

TEST_F(DataCheckFiles, PicturesWhoseHeadersLieAreRefused)
{
    write_picture("good.pcx", {{1, 2, 3}, {4, 5, 6}});
    char why[96];
    // The unchanged picture has to pass first; only then does a refusal further down prove
    // something about the field that was changed.
    EXPECT_EQ(check_picture("good.pcx", MAP_MAX_SIDE, why, sizeof why), 0) << why;
    std::vector<uint8_t> pcx = bytes_of("good.pcx");
    // the good picture with 16-bit header fields changed: offset, value pairs
    auto with = [&](std::initializer_list<std::pair<int, uint16_t>> fields) {
        // Works on a copy, so each case differs from the good picture in its own fields and no
        // others.
        std::vector<uint8_t> p = pcx;
        for (auto [offset, v] : fields) {
            // PCX fields have their low byte first, the other way round from Stream: 9000 is
            // 0x2328, so offset 8 gets 0x28 and offset 9 gets 0x23.
            p[offset] = (uint8_t)v;
            p[offset + 1] = (uint8_t)(v >> 8);
        }
        return p;
    };
    // BMPs the library cannot load, or loads past its palette or picture:
    // rows stored top down (a negative height), an info header of no size it
    // knows, a depth of no kind, run-length packing, more than 256 colours
    {
        // The depth is asked for by number, since the screen's current depth could give a BMP
        // without a palette, and the offsets changed below would then mean a different file.
        BITMAP *b = create_bitmap_ex(8, 3, 2);
        clear_to_color(b, 5);
        PALETTE pal;
        get_palette(pal);
        ASSERT_EQ(save_bmp("good.bmp", b, pal), 0);
        destroy_bitmap(b);
    }
    EXPECT_EQ(check_picture("good.bmp", MAP_MAX_SIDE, why, sizeof why), 0) << why;
    std::vector<uint8_t> bmp = bytes_of("good.bmp");
    // Five copies with one header field changed in each, so every refusal has one cause.
    std::vector<uint8_t> top_down = bmp, odd_info = bmp, odd_depth = bmp, run_length = bmp, colours = bmp;
    // The height is a signed 32-bit number at offset 22, low byte first; -2 keeps the two rows and
    // changes only their order.
    top_down[22] = 0xfe, top_down[23] = top_down[24] = top_down[25] = 0xff;    // -2
    // The info header's own size, normally 40; the other three bytes of the field are zero
    // already.
    odd_info[14] = 64;
    odd_depth[28] = 0xbf, odd_depth[29] = 1;     // 447 bits a pixel
    run_length[30] = 1;                          // run-length packed, 8 bits
    colours[46] = 0x01, colours[47] = 0x10;      // a table of 4097 colours
    // run-length TGAs (colour-mapped, 8 bits, 6 x 4): the library's loader
    // writes a packet that crosses the end of a row past the picture
    auto tga = [](int type, int bits, std::vector<uint8_t> packets) {
        // The 18 header bytes. The second says whether a palette follows, the pair 0, 1 is its
        // length of 256 low byte first, 24 its bits a colour, and 6, 0, 4, 0 the width and height.
        std::vector<uint8_t> t = {0, (uint8_t)(type == 9), (uint8_t)type, 0, 0, 0, 1, 24, 0, 0, 0, 0, 6, 0, 4, 0,
                                  (uint8_t)bits, 0};
        // 256 colours of three bytes. Only the colour-mapped type has them; in the others the
        // packets follow the header at once.
        if (type == 9)
            t.insert(t.end(), 768, 7);
        t.insert(t.end(), packets.begin(), packets.end());
        return t;
    };
    std::vector<uint8_t> rows_of_runs, across, raw_across;
    // A packet's high bit means a run and its low seven bits hold the count less one, so 0x82 is
    // three pixels. Eight packets fill 4 rows of 6 exactly, with each row ending where a packet
    // ends.
    for (int i = 0; i < 8; i++)
        rows_of_runs.insert(rows_of_runs.end(), {0x82, 5});    // three pixels, two a row
    // Six packets of four also make 24 pixels, so the total is right and only the rows are wrong:
    // the second packet covers pixels 5 to 8 of rows six wide. 0x03 is the same length as plain
    // pixels instead of a run.
    for (int i = 0; i < 6; i++) {
        across.insert(across.end(), {0x83, 5});                 // four pixels: the second crosses the row's end
        raw_across.insert(raw_across.end(), {0x03, 1, 2, 3, 4});
    }
    write_file("runs.tga", tga(9, 8, rows_of_runs), "");
    EXPECT_EQ(check_picture("runs.tga", MAP_MAX_SIDE, why, sizeof why), 0) << why;
    PALETTE pal;
    // What passes the check must also load: 6 x 4 pixels, in a bitmap that the caller destroys.
    BITMAP *runs = load_checked_picture("runs.tga", pal, MAP_MAX_SIDE);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs->w * runs->h, 24);
    destroy_bitmap(runs);
    // Without the last packet there are 21 pixels of 24. The other list gets 40 bytes to spare, so
    // that the files with a wrong depth or type are refused for their header and not for want of
    // bytes.
    std::vector<uint8_t> short_rows(rows_of_runs.begin(), rows_of_runs.end() - 2), wide_packets = rows_of_runs;
    wide_packets.insert(wide_packets.end(), 40, 0);
    // The bytes per line at offset 66 are changed along with x max where the width alone is to be
    // at fault: 9000 makes a line of 9001 pixels, and 9002 is the next even number. In lines.pcx
    // it is the other way round, 60000 bytes for three pixels. The stub has 20 bytes of a 128-byte
    // header.
    expect_refused({
        {"across.tga", tga(9, 8, across), "its pixels do not fit its rows"},
        {"raw.tga", tga(9, 8, raw_across), "its pixels do not fit its rows"},
        {"short.tga", tga(9, 8, short_rows), "its pixels do not fit its rows"},
        {"true.tga", tga(10, 24, std::vector<uint8_t>(32, 0xff)), "its pixels do not fit its rows"},   // 128 pixels a packet
        {"depth.tga", tga(9, 12, wide_packets), "its header is not one of a picture"},
        {"kind.tga", tga(33, 8, wide_packets), "its header is not one of a picture"},
        {"topdown.bmp", top_down, "its header is not one of a picture"},
        {"info.bmp", odd_info, "its header is not one of a picture"},
        {"depth.bmp", odd_depth, "its header is not one of a picture"},
        {"packed.bmp", run_length, "its header is not one of a picture"},
        {"colours.bmp", colours, "its header is not one of a picture"},
        {"wide.pcx", with({{8, 9000}, {66, 9002}}), "its size is not one the game can use"},     // x max
        {"backwards.pcx", with({{4, 50}}), "its size is not one the game can use"},  // x min past x max
        {"big.pcx", with({{8, 3999}, {10, 3999}, {66, 4000}}), "it is cut short"},  // 4000 x 4000 from a few bytes
        {"lines.pcx", with({{66, 60000}}), "its header is not one of a picture"},     // bytes per line
        {"stub.pcx", std::vector<uint8_t>(pcx.begin(), pcx.begin() + 20), "its header is not one of a picture"},
        {"bitmap.bmp", std::vector<uint8_t>(60, 0), "its header is not one of a picture"},
    });
}

// An LBM (an IFF "ILBM") as a paint program writes one: "FORM", the header
// chunk, a grey palette and the rows, plane by plane, each padded to 16 bits;
// `body` bytes, when given, stand for the rows.
static Stream lbm(int w, int h, const std::vector<uint8_t> &pixels, const Stream *body = nullptr)
{
    Stream header;
    header.w((uint16_t)w).w((uint16_t)h).w(0).w(0);
    // Compression is set only when a body is given: rows built here are stored plain, and a given
    // body is taken as run-length packed.
    header.b.insert(header.b.end(), {8, 0, (uint8_t)(body != nullptr), 0});     // planes, masking, compression, pad
    header.w(0).bytes(2, 1).w((uint16_t)w).w((uint16_t)h);          // transparent, aspect, page
    Stream cmap;
    for (int i = 0; i < 256; i++)
        cmap.bytes(3, (uint8_t)i);
    Stream rows;
    // Rounds up to whole 16-bit words: 3 pixels take 2 bytes and 17 take 4.
    int row_bytes = (w + 15) / 16 * 2;
    // The pixels are not looked at when a body is given, so that caller may pass an empty list.
    for (int y = 0; y < h && !body; y++)
        for (int p = 0; p < 8; p++) {
            std::vector<uint8_t> line(row_bytes, 0);
            // Plane p collects bit p of each pixel, the leftmost pixel in the highest bit. The row
            // 1, 2, 3 has bits 1, 0, 1 in plane 0, which gives 0xa0 and a zero byte of padding.
            for (int x = 0; x < w; x++)
                if (pixels[y * w + x] >> p & 1)
                    line[x / 8] |= (uint8_t)(0x80 >> x % 8);
            rows.b.insert(rows.b.end(), line.begin(), line.end());
        }
    const Stream &b = body ? *body : rows;
    Stream inner;
    // Each chunk's length comes from its own bytes. They are all even (20 for the header, 768 for
    // the colours), so no chunk needs the padding byte that IFF asks for after an odd one.
    inner.t("ILBM").t("BMHD").l((uint32_t)header.b.size()).add(header);
    inner.t("CMAP").l((uint32_t)cmap.b.size()).add(cmap).t("BODY").l((uint32_t)b.b.size()).add(b);
    Stream s;
    s.t("FORM").l((uint32_t)inner.b.size()).add(inner);
    return s;
}

// The library's LBM loader writes each row's padding bits into the picture
// (past its end on the last row) and more a hostile file can lead it to: the
// game reads no LBM, the 888 bytes that claim 46000 x 46000 pixels (2 GB once
// loaded) nor a plain one. Kinds the library has no loader for are refused
// by name.
TEST_F(DataCheckFiles, LbmAndUnknownKindsOfPictureAreRefused)
{
    std::vector<uint8_t> pixels = {1, 2, 3, 200, 5, 6};
    Stream huge_body;
    // The body is still empty while its length is worked out: everything else takes 824 bytes,
    // which leaves 64 to fill.
    huge_body.bytes(888 - lbm(1, 1, {}, &huge_body).b.size(), 0x81);   // runs of 128 bytes
    std::vector<uint8_t> huge = lbm(46000, 46000, {}, &huge_body).b;
    ASSERT_EQ(huge.size(), 888u);
    // The same good bytes under four names: .lbm in either case gets the LBM reason, and .gif or
    // no extension the general one, so the name and not the content picks the answer.
    expect_refused({
        {"huge.lbm", huge, "the game reads no LBM pictures"},
        {"plain.lbm", lbm(3, 2, pixels).b, "the game reads no LBM pictures"},
        {"PLAIN.LBM", lbm(3, 2, pixels).b, "the game reads no LBM pictures"},
        {"plain.gif", lbm(3, 2, pixels).b, "it is no PCX, BMP or TGA picture"},
        {"plain", lbm(3, 2, pixels).b, "it is no PCX, BMP or TGA picture"},
    });
}

// ---- the game's own datafiles: fonts and sounds, and the layout the game addresses

static Stream mono_font(uint32_t first, uint32_t last, int w, int h, size_t glyph_bytes)
{
    Stream c;
    // A zero where the old form has its glyph height tells the newer form; then comes the number
    // of ranges, one, and a byte of 1 for mono.
    c.w(0).w(1);
    c.b.push_back(1);
    c.l(first).l(last);
    // Both ends are included, so 32 to 126 is 95 glyphs. A mono row takes whole bytes: a glyph 9
    // wide and 2 high needs 2 * 2 = 4, and is refused with 3.
    for (uint32_t g = first; g <= last; g++)
        c.w((uint16_t)w).w((uint16_t)h).bytes(glyph_bytes, 0x81);
    return object("FONT", c);
}

static Stream colour_font(int w, int h, size_t glyph_bytes)
{
    Stream c;
    c.w(0).w(1);
    // A zero byte marks the range as colour, at one byte a pixel: two glyphs of 3 x 2 need 6 bytes
    // each, and 5 is too few.
    c.b.push_back(0);
    c.l('A').l('B');
    for (int g = 0; g < 2; g++)
        c.w((uint16_t)w).w((uint16_t)h).bytes(glyph_bytes, 3);
    return object("FONT", c);
}

static Stream sample(int bits, uint32_t length, size_t bytes)
{
    Stream c;
    // Negative bits mean stereo, and the length counts sample moments, not bytes: -16 bits with
    // length 3 needs 3 * 2 channels * 2 bytes = 12.
    c.w((uint16_t)(int16_t)bits).w(22050).l(length).bytes(bytes, 128);
    return object("SAMP", c);
}

static int check_game(const Stream &s, const std::vector<DataRun> &runs, std::string *reason = nullptr)
{
    char why[128] = "";
    // An empty list of runs asks nothing of the layout, so only the form of the objects is
    // checked.
    int r = check_game_datafile_bytes(s.b.data(), s.b.size(), runs.data(), (int)runs.size(), why, sizeof why);
    if (reason)
        *reason = why;
    return r;
}

TEST(DataCheck, GameDatafilesHoldFontsAndSoundsOnlyWhenTheyFit)
{
    // The first word is the height itself, not zero, and 95 glyphs of 8 bytes follow. The sizes
    // fit: the old form alone is the reason for refusing it.
    Stream old_font;
    old_font.w(8).bytes(95 * 8);
    Stream no_ranges;
    no_ranges.w(0).w(0);
    Stream neither;     // the library frees its font twice on this one
    neither.w(0).w(1).bytes(1, 9).l(32).l(32).w(8).w(1).bytes(1);
    Stream mixed;       // a mono range, then a colour one: the library's loader crashes on it
    mixed.w(0).w(2).bytes(1, 1).l(32).l(32).w(8).w(1).bytes(1).bytes(1, 0).l(65).l(65).w(1).w(1).bytes(1);
    Stream backwards;
    backwards.w(0).w(1).bytes(1, 1).l(100).l(32);
    // Every character needs at least its four bytes of width and height, so 40 bytes can hold ten
    // of them at the very most.
    Stream endless;     // sixteen million characters claimed in a few bytes
    endless.w(0).w(1).bytes(1, 1).l(0).l(0xffffff).bytes(40);
    struct Case {
        const char *what;
        Stream s;
        const char *reason;     // null: it passes
    } cases[] = {
        {"a mono font", datafile({mono_font(32, 126, 8, 2, 2)}), nullptr},
        {"a mono font of wide glyphs", datafile({mono_font(32, 33, 9, 2, 4)}), nullptr},
        {"a colour font", datafile({colour_font(3, 2, 6)}), nullptr},
        {"8-bit and stereo 16-bit sounds", datafile({sample(8, 4, 4), sample(-16, 3, 12)}), nullptr},
        {"a font in the old form", datafile({object("FONT", old_font)}), "a font is not in a form the game reads"},
        {"a font of no ranges", datafile({object("FONT", no_ranges)}), "a font is not in a form the game reads"},
        {"a range neither mono nor colour", datafile({object("FONT", neither)}), "a font is not in a form the game reads"},
        {"mono and colour ranges", datafile({object("FONT", mixed)}), "a font is not in a form the game reads"},
        {"a range backwards", datafile({object("FONT", backwards)}), "a font's characters do not fit in its object"},
        {"a range past the object", datafile({object("FONT", endless)}), "a font's characters do not fit in its object"},
        {"a mono glyph cut short", datafile({mono_font(32, 33, 9, 2, 3)}), "a font's character is larger than its object"},
        {"a colour glyph cut short", datafile({colour_font(3, 2, 5)}), "a font's character is larger than its object"},
        {"a glyph of 65535 x 65535", datafile({mono_font(32, 32, 65535, 65535, 8)}),
         "a font's character is larger than its object"},
        {"a sound of 12 bits", datafile({sample(12, 4, 8)}), "a sound is not in a form the game reads"},
        {"a sound of no samples", datafile({sample(8, 0, 0)}), "a sound is not in a form the game reads"},
        {"a sound longer than its bytes", datafile({sample(16, 4, 7)}), "a sound is longer than its object"},
        {"a stereo sound of mono bytes", datafile({sample(-8, 4, 4)}), "a sound is longer than its object"},
        {"a sound of 2^30 samples", datafile({sample(8, 0x40000000, 16)}), "a sound is longer than its object"},
        {"music", datafile({object("MIDI", Stream().bytes(100))}), "it holds an object of a kind the game does not read"},
    };
    for (auto &c : cases) {
        std::string why;
        EXPECT_EQ(check_game(c.s, {}, &why), c.reason ? 1 : 0) << c.what << ": " << why;
        // A pass must also leave the reason empty, so no message is given for a file that is
        // accepted.
        EXPECT_EQ(why, c.reason ? c.reason : "") << c.what;
    }
}

TEST(DataCheck, GameDatafilesAreHeldAgainstTheLayoutTheGameAddresses)
{
    Stream pal;
    pal.bytes(1024);
    // Objects 0 to 5, one of each kind and then two pictures of awkward size, 65 x 1 and 0 x 0.
    // The runs below name them by these numbers, so a new object belongs at the end.
    Stream file = datafile({bitmap(8, 2, 2, 4), object("PAL ", pal), sample(8, 4, 4), mono_font(65, 65, 1, 1, 1),
                            bitmap(8, 65, 1, 65), bitmap(8, 0, 0, 0)});
    struct Case {
        const char *what;
        // A run is the first and last object, the type they must have and the longest side
        // allowed. A side left out is zero and asks nothing of the size, so even the 0 x 0 picture
        // passes then; with a limit, 65 passes at 65 and not at 64.
        std::vector<DataRun> runs;
        const char *reason;
    } cases[] = {
        {"nothing asked", {}, nullptr},
        {"each object as it is", {{0, 0, DAT_BITMAP}, {1, 1, DAT_PALETTE}, {2, 2, DAT_SAMPLE}, {3, 3, DAT_FONT}}, nullptr},
        {"a picture where a palette lies", {{0, 1, DAT_BITMAP}}, "object 1 is a palette where the game needs a picture"},
        {"a sound asked of a font", {{3, 3, DAT_SAMPLE}}, "object 3 is a font where the game needs a sound"},
        {"one object too many asked", {{6, 6, DAT_BITMAP}}, "it ends after 6 objects, and object 6 is to be a picture"},
        {"pictures within their sides", {{0, 0, DAT_BITMAP, 2}, {4, 4, DAT_BITMAP, 65}}, nullptr},
        {"a picture a side too wide", {{4, 4, DAT_BITMAP, 64}},
         "object 4 is a picture of 65 x 1 pixels, where the game draws 1 to 64 a side"},
        {"a picture of no pixels", {{5, 5, DAT_BITMAP, 64}},
         "object 5 is a picture of 0 x 0 pixels, where the game draws 1 to 64 a side"},
        {"any size when none is asked", {{4, 5, DAT_BITMAP}}, nullptr},
    };
    for (auto &c : cases) {
        std::string why;
        EXPECT_EQ(check_game(file, c.runs, &why), c.reason ? 1 : 0) << c.what << ": " << why;
        EXPECT_EQ(why, c.reason ? c.reason : "") << c.what;
    }
    std::string why;
    // The same bytes that pass as a game datafile fail the narrower check for tile sets.
    EXPECT_EQ(check(file, &why), 1) << "a tile set holds no sounds or fonts";
}

// The files the build makes pass the layout start-up holds them to, and a
// file of every kind the walk passes is one the library loads whole.
TEST_F(DataCheckFiles, TheGamesOwnDatafilesMeetTheirLayoutsAndWhatPassesLoads)
{
    char why[128] = "";
    std::string main = std::string(ZARVEL_DATA_DIR) + "/zarvel2.dat";
    std::string ships = std::string(ZARVEL_DATA_DIR) + "/ships.dat";
    EXPECT_EQ(check_game_datafile(main.c_str(), main_layout, main_layout_runs, why, sizeof why), 0) << why;
    EXPECT_EQ(check_game_datafile(ships.c_str(), ships_layout, ships_layout_runs, why, sizeof why), 0) << why;
    // One file held to the other's layout has to fail, or the two passes above would say nothing
    // about the layouts.
    EXPECT_EQ(check_game_datafile(ships.c_str(), main_layout, main_layout_runs, why, sizeof why), 1);
    Stream pal;
    pal.bytes(1024, 7);
    Stream every = datafile({bitmap(8, 2, 2, 4), object("PAL ", pal), sample(-16, 3, 12), mono_font(65, 66, 9, 2, 4),
                             colour_font(3, 2, 6)});
    write_file("every.dat", every.b, "slh.");
    // No layout and no runs: only the walk through the objects is tested, just before the library
    // loads the same file.
    ASSERT_EQ(check_game_datafile("every.dat", nullptr, 0, why, sizeof why), 0) << why;
    DATAFILE *d = load_datafile("every.dat");
    ASSERT_NE(d, nullptr);
    // Objects keep the file's order, so number 2 is the sound. The type is asserted before the
    // cast, because the content is an untyped pointer.
    ASSERT_EQ(d[2].type, (int)DAT_SAMPLE);
    EXPECT_EQ(static_cast<SAMPLE *>(d[2].dat)->len, 3u);
    EXPECT_NE(static_cast<SAMPLE *>(d[2].dat)->stereo, 0);
    ASSERT_EQ(d[3].type, (int)DAT_FONT);
    // Two glyphs, each 9 wide, so the mono font's 65 and 66 were both read whole; a missing one
    // would change the sum of 18.
    EXPECT_EQ(text_length(static_cast<FONT *>(d[3].dat), "AB"), 18);
    EXPECT_EQ(text_height(static_cast<FONT *>(d[4].dat)), 2);
    unload_datafile(d);
}
