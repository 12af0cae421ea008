// The generated game data: the palette's rules, and every built datafile against the
// object table the generators pack from.
#include <gtest/gtest.h>
#include <allegro.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datatable.h"
#include "palette.h"

namespace {

// Allegro is installed once for the whole process, with no system driver, so datafiles and memory
// bitmaps work without a display. If the install fails, the ASSERT leaves this function before
// started is set, and the next test tries again.
void start_allegro()
{
    static bool started = false;
    if (started) return;
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    // Allegro converts bitmaps to the current colour depth as it loads them, so this must come
    // before any load for getpixel to return palette indices.
    set_color_depth(8);
    started = true;
}

// The string is returned by value. Callers use c_str() inside the same expression, so the
// temporary outlives the call that reads it.
std::string data_path(const char *file)
{
    return std::string(ZARVEL_DATA_DIR) + "/" + file;
}

// Opening the file is the whole test: an empty or damaged file still counts as present and has to
// be caught by the checks that follow.
bool data_exists(const char *file)
{
    FILE *f = fopen(data_path(file).c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
}

// This has to be a macro because GTEST_SKIP returns from the function it stands in; inside a
// helper it would end the helper and the test would run on. The do/while makes it one statement.
#define NEED_FILE(f)                                                                  \
    do {                                                                              \
        if (!data_exists(f)) GTEST_SKIP() << f << " not built in " << ZARVEL_DATA_DIR       \
                                     << " (build with ZARVEL_DATA on)";               \
    } while (0)

// Allegro ends a loaded datafile with a DAT_END entry, which stops the loop and is not counted.
int count_objects(DATAFILE *d)
{
    int n = 0;
    while (d[n].type != DAT_END) n++;
    return n;
}

// The weights add up to 1, so the result stays on the palette's 0 to 63 scale: white (63, 63, 63)
// gives 63, pure green about 37 and pure blue about 7.
float luminance(const RGB &c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Whatever is not a palette, font or sample counts as a picture, so a new kind of object in the
// table needs its own case here.
int expected_type(int obj_type)
{
    switch (obj_type) {
    case OBJ_PALETTE: return DAT_PALETTE;
    case OBJ_FONT: return DAT_FONT;
    case OBJ_SAMPLE: return DAT_SAMPLE;
    default: return DAT_BITMAP;
    }
}

// Nothing checks the type, so the caller must know that object i is a bitmap. The pointer belongs
// to the datafile and is dead after unload_datafile.
BITMAP *bmp(DATAFILE *d, int i)
{
    return (BITMAP *)d[i].dat;
}

// Index 0 is Allegro's mask colour in 8-bit bitmaps, the one that masked drawing leaves out. The
// scan ends at the first such pixel.
bool has_transparent(BITMAP *b)
{
    for (int y = 0; y < b->h; y++)
        for (int x = 0; x < b->w; x++)
            if (getpixel(b, x, y) == 0) return true;
    return false;
}

struct Mean { float r, g, b; };

// Mean colour of a rectangle of an 8-bit picture, through the game palette.
Mean mean_colour(BITMAP *b, int x0, int y0, int x1, int y1)
{
    PALETTE pal;
    build_game_palette(pal);
    Mean m = {0, 0, 0};
    int n = 0;
    // x1 and y1 are exclusive: (14, 0) to (18, 4) covers 16 pixels. The rectangle must hold at
    // least one pixel, since the sums are divided by n.
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++, n++) {
            // getpixel gives -1 outside the bitmap, which would index before the palette, so the
            // rectangle has to lie inside the picture.
            int c = getpixel(b, x, y);
            m.r += pal[c].r;
            m.g += pal[c].g;
            m.b += pal[c].b;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    return m;
}

// The margin over red keeps greys out. A mean of (10, 20, 30) passes, since 30 > 18 and 30 > 20;
// equal blue and green does not.
bool is_water(Mean m) { return m.b > m.r + 8 && m.b > m.g; }
bool is_grass(Mean m) { return m.g > m.r + 4 && m.g > m.b + 4; }

// The fields are compared one by one because RGB also has a filler byte, which memcmp would take
// for a difference.
bool same_palette(const RGB *a, const RGB *b)
{
    for (int i = 0; i < 256; i++)
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
    return true;
}

// Reads an animation file: every cycle must lie inside the first `limit` objects.
int check_cycles(const char *file, int limit, int &cycles)
{
    FILE *f = fopen(data_path(file).c_str(), "r");
    // A missing file counts as bad and returns before cycles is set, so the caller should give it
    // a starting value.
    if (!f) return 1;
    char line[256];
    int bad = 0;
    cycles = 0;
    while (fgets(line, sizeof line, f)) {
        // strlen counts the newline, so blank lines and lines of a single character are skipped
        // along with the comment lines.
        if (line[0] == '#' || line[0] == '/' || line[0] == ';' || strlen(line) < 3) continue;
        int first, count, delay;
        // A cycle is first object, count and delay. With a limit of 60, "56 4 10" passes because
        // it uses objects 56 to 59, while "57 4 10" reaches 60 and is bad. A bad line does not
        // stop the reading, so the file is still closed below.
        if (sscanf(line, "%d %d %d", &first, &count, &delay) != 3) bad = 1;
        else if (first < 0 || count < 2 || first + count > limit || delay <= 0) bad = 1;
        else cycles++;
    }
    fclose(f);
    return bad;
}

}  // namespace

TEST(GamePalette, NoTwoEntriesAlike)
{
    PALETTE pal;
    build_game_palette(pal);
    // j stays below i, so a pair is compared once and an entry is not compared with itself.
    for (int i = 0; i < 256; i++)
        for (int j = 0; j < i; j++)
            EXPECT_FALSE(pal[i].r == pal[j].r && pal[i].g == pal[j].g && pal[i].b == pal[j].b)
                << "entries " << j << " and " << i << " are the same colour";
    // The OR of three values is at most 63 exactly when none of them has a bit above the lowest
    // six, so one comparison covers all three components.
    for (int i = 0; i < 256; i++) EXPECT_LE(pal[i].r | pal[i].g | pal[i].b, 63) << "entry " << i;
}

TEST(GamePalette, HoldsEveryColourTheGameAsksFor)
{
    PALETTE pal;
    build_game_palette(pal);
    for (int k = 0; k < game_colour_count; k++) {
        const NamedColour &c = game_colours[k];
        // The table holds components from 0 to 255 and the palette 0 to 63, hence the division by
        // 4. A component of 200 becomes 50 and accepts 49 to 51.
        bool found = false;
        for (int i = 1; i < 256 && !found; i++)   // makecol never answers 0
            found = std::fabs(pal[i].r - c.r / 4.0f) <= 1 && std::fabs(pal[i].g - c.g / 4.0f) <= 1 &&
                    std::fabs(pal[i].b - c.b / 4.0f) <= 1;
        EXPECT_TRUE(found) << c.name << " (" << c.r << ", " << c.g << ", " << c.b << ")";
    }
}

TEST(GamePalette, RawIndicesFitTheirUse)
{
    PALETTE pal;
    build_game_palette(pal);
    // The components are unsigned, so a sum of zero means that all three are zero.
    EXPECT_EQ(pal[0].r + pal[0].g + pal[0].b, 0);
    EXPECT_GT(pal[PAL_MINI_WATER].b, pal[PAL_MINI_WATER].r + 10);
    EXPECT_GT(pal[PAL_MINI_LAND].g, pal[PAL_MINI_LAND].r + 10);
    EXPECT_GT(pal[PAL_MINI_SHORE].r, pal[PAL_MINI_SHORE].b + 10);
    EXPECT_EQ(pal[PAL_BLOCKED].r, pal[PAL_BLOCKED].b);
    EXPECT_GT(pal[PAL_SHOT].r, 40);
    EXPECT_GT(luminance(pal[PAL_UNIT_MARK]), 25);
}

TEST(GamePalette, BlinkingRampsPulseDarkToBright)
{
    PALETTE pal;
    build_game_palette(pal);
    // The ranges overlap: the stamp outline takes entries 96 to 111 and the other players 100 to
    // 107, so a change to those eight entries affects both ramps.
    struct { const char *what; int first, count; } ramps[] = {
        {"craft", 36, 8}, {"home base", 80, 16}, {"stamp outline", 96, 16}, {"other players", 100, 8},
    };
    for (auto &r : ramps) {
        for (int i = 1; i < r.count; i++)
            EXPECT_GT(luminance(pal[r.first + i]), luminance(pal[r.first + i - 1])) << r.what << " at " << r.first + i;
        // Steps that rise by a hair would pass the loop above; this asks for a visible difference
        // between the two ends.
        EXPECT_GT(luminance(pal[r.first + r.count - 1]) - luminance(pal[r.first]), 12) << r.what;
    }
}

TEST(GamePalette, NearestColourNeverAnswersTheMaskOrTheBackdrop)
{
    PALETTE pal;
    build_game_palette(pal);
    // Entry 0 is exactly black, so a plain nearest match would pick it, and anything drawn in that
    // colour would vanish under masked drawing.
    int black = nearest_colour(pal, 0, 0, 0);
    EXPECT_NE(black, 0);
    EXPECT_NE(nearest_colour(pal, 8, 12, 56), PAL_TITLE_BG);
    // These two requests differ by less than one palette step, so they must land on the same
    // entry.
    EXPECT_EQ(nearest_colour(pal, 255, 255, 0), nearest_colour(pal, 254, 254, 2));
}

TEST(MainDatafile, ObjectsInTableOrder)
{
    NEED_FILE("zarvel2.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("zarvel2.dat").c_str());
    ASSERT_NE(d, nullptr);
    // More objects may follow the table, but fewer would let the loop below read past the end
    // marker.
    ASSERT_GE(count_objects(d), MAIN_OBJECT_COUNT);
    for (int i = 0; i < MAIN_OBJECT_COUNT; i++) {
        EXPECT_EQ(d[i].type, expected_type(main_objects[i].type)) << "object " << i << " " << main_objects[i].file;
        // Other objects hold no BITMAP behind dat, so the depth is read for pictures alone.
        if (d[i].type == DAT_BITMAP) {
            EXPECT_EQ(bitmap_color_depth(bmp(d, i)), 8) << "object " << i;
        }
    }
    unload_datafile(d);
}

TEST(MainDatafile, TitleAndPalettes)
{
    NEED_FILE("zarvel2.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("zarvel2.dat").c_str());
    ASSERT_NE(d, nullptr);
    BITMAP *t = bmp(d, 15);
    ASSERT_EQ(t->w, TITLE_W);
    ASSERT_EQ(t->h, TITLE_H);
    int edge_bad = 0, ink = 0;
    // The comparisons add 0 or 1. Corners are counted twice, which does no harm because the
    // expected total is zero.
    for (int x = 0; x < t->w; x++) edge_bad += (getpixel(t, x, 0) != 255) + (getpixel(t, x, t->h - 1) != 255);
    for (int y = 0; y < t->h; y++) edge_bad += (getpixel(t, 0, y) != 255) + (getpixel(t, t->w - 1, y) != 255);
    for (int y = 0; y < t->h; y++)
        for (int x = 0; x < t->w; x++) ink += getpixel(t, x, y) != 255;
    EXPECT_EQ(edge_bad, 0) << "the title's edges must be the backdrop colour 255";
    EXPECT_GT(ink, t->w * t->h / 5) << "the title is mostly empty";
    PALETTE pal;
    build_game_palette(pal);
    EXPECT_TRUE(same_palette((RGB *)d[16].dat, pal));
    unload_datafile(d);
}

TEST(MainDatafile, PicturesFitTheirUse)
{
    NEED_FILE("zarvel2.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("zarvel2.dat").c_str());
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < BIG_EXPLOSION_FRAMES; i++) EXPECT_TRUE(has_transparent(bmp(d, i))) << "big explosion " << i;
    for (int i = 0; i < SMALL_EXPLOSION_FRAMES; i++) EXPECT_TRUE(has_transparent(bmp(d, 24 + i))) << "small explosion " << i;
    EXPECT_NE(getpixel(bmp(d, 9), 0, 0), 0) << "the arrow's tip is its top-left pixel";
    EXPECT_TRUE(has_transparent(bmp(d, 9)));
    EXPECT_NE(getpixel(bmp(d, 10), 4, 4), 0) << "the resize pointer's centre is (4, 4)";
    BITMAP *missile = bmp(d, 23);
    EXPECT_GT(missile->w, missile->h) << "the missile points east";
    for (int i = 0; i < 4; i++) {
        BITMAP *u = bmp(d, FIRST_UNIT + i);
        EXPECT_GE(u->w, 32) << "unit " << i << " as wide as its price in the order window";
        EXPECT_LE(u->w, 40) << "unit " << i;
        EXPECT_GE(u->w, u->h) << "unit " << i << " faces east";
        EXPECT_EQ(getpixel(u, 0, 0), 0) << "unit " << i << " corner transparent";
    }
    unload_datafile(d);
}

TEST(MainDatafile, FontAndSamples)
{
    NEED_FILE("zarvel2.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("zarvel2.dat").c_str());
    ASSERT_NE(d, nullptr);
    FONT *f = (FONT *)d[31].dat;
    EXPECT_EQ(text_height(f), 8);
    EXPECT_GT(text_length(f, "W"), 3);
    // Four characters must be exactly four times as wide as one, so the font may add no extra
    // space between them.
    EXPECT_EQ(text_length(f, "~~~~"), 4 * text_length(f, "~"));
    for (int i = FIRST_SAMPLE; i <= LAST_SAMPLE; i++) {
        SAMPLE *s = (SAMPLE *)d[i].dat;
        EXPECT_TRUE(s->freq == 11025 || s->freq == 22050) << "sample " << i;
        EXPECT_TRUE(s->bits == 8 || s->bits == 16) << "sample " << i;
        EXPECT_EQ(s->stereo, 0) << "sample " << i;
        // len counts sample frames, so the limits are a twentieth of a second and three seconds:
        // at 11025 Hz, more than 551 and fewer than 33075.
        EXPECT_GT(s->len, (unsigned long)s->freq / 20) << "sample " << i << " too short";
        EXPECT_LT(s->len, (unsigned long)s->freq * 3) << "sample " << i << " too long";
    }
    unload_datafile(d);
}

TEST(ShipDatafile, CraftPicturesFirst)
{
    NEED_FILE("ships.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("ships.dat").c_str());
    ASSERT_NE(d, nullptr);
    int n = 0;
    while (d[n].type == DAT_BITMAP) n++;
    EXPECT_GE(n, 4);
    EXPECT_EQ(n, SHIP_COUNT);
    for (int i = 0; i < n; i++) {
        EXPECT_EQ(bmp(d, i)->w, SHIP_SIZE);
        EXPECT_EQ(bmp(d, i)->h, SHIP_SIZE);
        EXPECT_EQ(getpixel(bmp(d, i), 0, 0), 0) << "craft " << i << " corner transparent";
        // The nose: the picture reaches further east of its centre than north or south.
        int east = 0;
        // The scan runs inwards from the right edge along the middle row and stops at the first
        // opaque pixel. If it finds none, east stays 0 and the check below fails.
        for (int x = SHIP_SIZE - 1; x > SHIP_SIZE / 2 && !east; x--)
            if (getpixel(bmp(d, i), x, SHIP_SIZE / 2) != 0) east = x;
        EXPECT_GE(east, SHIP_SIZE - 3) << "craft " << i;
    }
    unload_datafile(d);
}

TEST(TileDatafile, TilesThenPalette)
{
    NEED_FILE("tiles.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("tiles.dat").c_str());
    ASSERT_NE(d, nullptr);
    int n = 0;
    while (d[n].type != DAT_END && d[n].type != DAT_PALETTE) {
        EXPECT_EQ(d[n].type, DAT_BITMAP) << "tile " << n;
        EXPECT_EQ(bmp(d, n)->w, TILE_SIZE);
        EXPECT_EQ(bmp(d, n)->h, TILE_SIZE);
        n++;
    }
    EXPECT_GE(n, 60);
    EXPECT_EQ(n, TILE_COUNT);
    // This is an ASSERT because the lines below read the object as a palette.
    ASSERT_EQ(d[n].type, DAT_PALETTE);
    EXPECT_STREQ(get_datafile_property(&d[n], DAT_ID('N', 'A', 'M', 'E')), PALETTE_OBJECT);
    PALETTE pal;
    build_game_palette(pal);
    EXPECT_TRUE(same_palette((RGB *)d[n].dat, pal));
    // The palette must also be reachable by name. This load makes a separate object, which is
    // released on its own.
    DATAFILE *p = load_datafile_object(data_path("tiles.dat").c_str(), PALETTE_OBJECT);
    ASSERT_NE(p, nullptr);
    unload_datafile_object(p);
    unload_datafile(d);
}

TEST(TileDatafile, FixedTilesLookTheirPart)
{
    NEED_FILE("tiles.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("tiles.dat").c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(is_water(mean_colour(bmp(d, 0), 0, 0, 32, 32)));
    EXPECT_TRUE(is_water(mean_colour(bmp(d, 1), 0, 0, 32, 32)));
    int differ = 0;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) differ += getpixel(bmp(d, 0), x, y) != getpixel(bmp(d, 1), x, y);
    EXPECT_GT(differ, 50) << "the two water tiles take turns, so they must differ";
    EXPECT_TRUE(is_grass(mean_colour(bmp(d, 26), 0, 0, 32, 32)));
    EXPECT_FALSE(is_grass(mean_colour(bmp(d, 2), 0, 0, 32, 32)));
    unload_datafile(d);
}

// Shore pieces: water on the named sides, grass on the others.
TEST(TileDatafile, ShorePiecesFaceTheWater)
{
    NEED_FILE("tiles.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("tiles.dat").c_str());
    ASSERT_NE(d, nullptr);
    // Spots start at 0, 14 or 28, and 28 + 4 = 32 just stays inside the tile. Tile 25 has its
    // water at the middle of the top edge and its land at the middle of the bottom edge.
    struct { int tile; int wx, wy; int lx, ly; } cases[] = {   // a water spot and a land spot (4 x 4 blocks)
        {25, 14, 0, 14, 28}, {24, 14, 28, 14, 0}, {22, 28, 14, 0, 14}, {23, 0, 14, 28, 14},
        {14, 0, 0, 28, 28},  {19, 28, 0, 0, 28},  {16, 28, 28, 0, 0},  {12, 0, 28, 28, 0},
        {17, 28, 28, 0, 0},  {13, 0, 28, 28, 0},  {18, 28, 0, 0, 28},  {15, 0, 0, 28, 28},
    };
    for (auto &c : cases) {
        BITMAP *b = bmp(d, c.tile);
        EXPECT_TRUE(is_water(mean_colour(b, c.wx, c.wy, c.wx + 4, c.wy + 4))) << "tile " << c.tile;
        EXPECT_TRUE(is_grass(mean_colour(b, c.lx, c.ly, c.lx + 4, c.ly + 4))) << "tile " << c.tile;
    }
    unload_datafile(d);
}

TEST(TileDatafile, AnimationCyclesInRange)
{
    NEED_FILE("tiles.ani");
    int cycles = 0;
    EXPECT_EQ(check_cycles("tiles.ani", TILE_COUNT, cycles), 0);
    // A file with nothing but comments has no bad line, so the count is what catches it.
    EXPECT_GE(cycles, 1);
}

TEST(FrillDatafile, BasePiecesThenPalette)
{
    NEED_FILE("frill.dat");
    start_allegro();
    DATAFILE *d = load_datafile(data_path("frill.dat").c_str());
    ASSERT_NE(d, nullptr);
    // The count is exact here: the pieces and one palette, with nothing after them.
    ASSERT_EQ(count_objects(d), FRILL_COUNT + 1);
    for (int i = 0; i < FRILL_COUNT; i++) {
        ASSERT_EQ(d[i].type, DAT_BITMAP) << "frill " << i;
        EXPECT_EQ(bmp(d, i)->w, 32) << "frill " << i;
        EXPECT_EQ(bmp(d, i)->h, 32) << "frill " << i;
    }
    for (int i = FRILL_CORNER_FIRST; i < FRILL_COUNT; i++) EXPECT_TRUE(has_transparent(bmp(d, i))) << "corner " << i;
    EXPECT_EQ(getpixel(bmp(d, FRILL_MAIN_FIRST + 12), 16, 16) == 0, false) << "the landing pad is solid";
    ASSERT_EQ(d[FRILL_COUNT].type, DAT_PALETTE);
    EXPECT_STREQ(get_datafile_property(&d[FRILL_COUNT], DAT_ID('N', 'A', 'M', 'E')), PALETTE_OBJECT);
    PALETTE pal;
    build_game_palette(pal);
    EXPECT_TRUE(same_palette((RGB *)d[FRILL_COUNT].dat, pal));
    unload_datafile(d);
}

TEST(FrillDatafile, AnimationCyclesInRange)
{
    NEED_FILE("frill.ani");
    int cycles = 0;
    EXPECT_EQ(check_cycles("frill.ani", FRILL_COUNT, cycles), 0);
    EXPECT_GE(cycles, 1);
}

TEST(Music, IsAMidiFileAllegroReads)
{
    NEED_FILE("zarvel2.mid");
    start_allegro();
    MIDI *m = load_midi(data_path("zarvel2.mid").c_str());
    ASSERT_NE(m, nullptr);
    int tracks = 0;
    // MIDI_TRACKS is the fixed size of Allegro's track array; tracks the file does not use have
    // length 0.
    for (int i = 0; i < MIDI_TRACKS; i++) tracks += m->track[i].len > 0;
    EXPECT_GE(tracks, 3);
    destroy_midi(m);
}

TEST(HelpText, LinesFitTheScreen)
{
    NEED_FILE("zarvel2.txt");
    FILE *f = fopen(data_path("zarvel2.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512];
    int n = 0;
    std::string all;
    while (fgets(line, sizeof line, f)) {
        n++;
        // Cutting at either character keeps a carriage return out of the length when the file has
        // CR LF line ends.
        size_t len = strcspn(line, "\r\n");
        EXPECT_LE(len, 79u) << "line " << n;
        all += line;
    }
    fclose(f);
    EXPECT_GT(n, 40);
    // The search is case-sensitive, so the help must spell these words as they stand here.
    for (const char *word : {"F1", "Esc", "/loadmap", "-connect", "Space"})
        EXPECT_NE(all.find(word), std::string::npos) << word;
}
