// palette.cpp -- the game palette: ramps for the art, fixed entries the game reads raw.
#include "palette.h"
#include <cstdlib>

// Builds the palette in steps and finds the entry closest to a given colour. This table is in
// 0..255 units, while palette entries are 0..63, so the two meet through v * 255 / 63.
// build_game_palette runs the section builders, which write fixed index ranges, and then
// make_unique, which has to see the finished entries.
const NamedColour game_colours[] = {
    {"message typed", 222, 222, 222},  {"message info", 206, 182, 198},
    {"message chat", 255, 206, 190},   {"message kill", 230, 206, 182},
    {"message status", 0, 0, 0},       {"text", 223, 207, 239},
    {"overlay water", 97, 97, 165},    {"overlay land", 125, 76, 64},
    {"overlay shore", 121, 101, 85},   {"overlay blocked", 85, 85, 85},
    {"frame white", 255, 255, 255},    {"frame light", 191, 191, 191},
    {"frame face", 223, 223, 223},     {"frame shadow", 127, 127, 127},
    {"title blue", 0, 0, 127},         {"bar red", 255, 0, 0},
    {"bar yellow", 255, 255, 0},       {"bar green", 72, 117, 60},
    {"bar enemy", 255, 127, 127},      {"unit window bar", 127, 0, 0},
    {"base bar", 72, 145, 222},        {"health bar", 190, 56, 64},
    {"fuel bar", 113, 141, 97},        {"peer bar", 174, 165, 72},
    {"overview shot", 109, 12, 24},
};
const int game_colour_count = sizeof game_colours / sizeof game_colours[0];

// One colour a ramp passes through, in palette units 0..63.
struct Anchor { int r, g, b; };

// Fills count entries from first with a piecewise linear ramp through n anchors.
static void ramp(PALETTE pal, int first, int count, const Anchor *a, int n)
{
    for (int i = 0; i < count; i++) {
        // Spreads the entries over the n - 1 gaps between anchors: t is the position, k the gap
        // and f the fraction within it. With 14 entries and 3 anchors, i = 13 gives t = 2.
        float t = count > 1 ? (float)i * (n - 1) / (count - 1) : 0;
        int k = (int)t;
        // The last entry lands exactly on the last anchor, where k + 1 would read past the array.
        // Stepping back one gap makes f 1, which gives that same anchor; n must be at least 2.
        if (k >= n - 1) k = n - 2;
        float f = t - k;
        pal[first + i].r = (unsigned char)(a[k].r + (a[k + 1].r - a[k].r) * f + 0.5f);
        pal[first + i].g = (unsigned char)(a[k].g + (a[k + 1].g - a[k].g) * f + 0.5f);
        pal[first + i].b = (unsigned char)(a[k].b + (a[k + 1].b - a[k].b) * f + 0.5f);
    }
}

// The casts don't clamp, so callers must pass values already within 0..63.
static void set(PALETTE pal, int i, int r, int g, int b)
{
    pal[i].r = (unsigned char)r;
    pal[i].g = (unsigned char)g;
    pal[i].b = (unsigned char)b;
}

static void build_greys(PALETTE pal)
{
    static const int neutral[18] = {3, 5, 7, 9, 11, 13, 15, 17, 19, 24, 28, 32, 36, 40, 44, 48, 52, 56};
    set(pal, 0, 0, 0, 0);
    set(pal, 1, 1, 1, 1);
    // Fills entries 2..19. The values jump from 19 to 24 between entries 10 and 11, and entry 20
    // supplies a 21 for that gap.
    for (int i = 0; i < 18; i++)
        set(pal, 2 + i, neutral[i], neutral[i], neutral[i]);
    set(pal, 20, 21, 21, 21);
    static const Anchor steel[] = {{4, 5, 8}, {22, 24, 28}, {50, 52, 56}};
    ramp(pal, 21, 14, steel, 3);
    set(pal, 35, 63, 63, 63);
}

static void build_warm(PALETTE pal)
{
    static const Anchor red[] = {{20, 2, 4}, {27, 3, 6}, {34, 6, 9}, {41, 10, 12},
                                 {48, 14, 16}, {54, 18, 20}, {60, 24, 24}, {63, 32, 32}};
    ramp(pal, 36, 8, red, 8);
    static const Anchor fire[] = {{63, 63, 48}, {63, 63, 0}, {63, 33, 0}, {58, 15, 0}};
    // The ramp covers 44..55 and would leave entry 47 at (63, 63, 9), so it is then set to pure
    // yellow. Entry 56, just past the ramp, becomes pure red.
    ramp(pal, 44, 12, fire, 4);
    set(pal, 47, 63, 63, 0);
    set(pal, 56, 63, 0, 0);
    static const Anchor ember[] = {{52, 10, 0}, {32, 0, 0}, {14, 2, 2}};
    ramp(pal, 57, 7, ember, 3);
    set(pal, 60, 32, 0, 0);
    static const Anchor gold[] = {{20, 12, 2}, {40, 28, 4}, {58, 48, 10}, {63, 58, 24}};
    ramp(pal, 80, 16, gold, 4);
    static const Anchor magenta[] = {{14, 0, 16}, {40, 8, 44}, {63, 44, 63}};
    ramp(pal, 96, 16, magenta, 3);
}

static void build_cool(PALETTE pal)
{
    static const Anchor navy[] = {{1, 2, 9}, {6, 12, 30}, {22, 36, 60}};
    ramp(pal, 64, 16, navy, 3);
    static const Anchor sea[] = {{3, 10, 26}, {10, 24, 44}, {30, 48, 58}, {52, 60, 63}};
    ramp(pal, 112, 16, sea, 4);
    static const Anchor teal[] = {{4, 18, 22}, {12, 34, 38}, {32, 54, 50}};
    // Entries 237..246 sit between two runs of single colours in build_specials, which must stay
    // out of this range.
    ramp(pal, 237, 10, teal, 3);
}

static void build_earth(PALETTE pal)
{
    static const Anchor sand[] = {{22, 17, 8}, {44, 36, 20}, {60, 55, 40}};
    ramp(pal, 128, 16, sand, 3);
    static const Anchor earth[] = {{6, 4, 2}, {24, 16, 9}, {40, 30, 20}, {50, 43, 33}};
    ramp(pal, 144, 16, earth, 4);
    static const Anchor forest[] = {{2, 6, 3}, {8, 20, 8}, {18, 34, 14}};
    ramp(pal, 160, 16, forest, 3);
    static const Anchor grass[] = {{8, 18, 4}, {18, 36, 8}, {34, 50, 16}, {46, 56, 24}};
    ramp(pal, 176, 16, grass, 4);
    static const Anchor meadow[] = {{6, 14, 4}, {16, 34, 10}, {38, 46, 14}, {54, 58, 30}};
    ramp(pal, 192, 16, meadow, 4);
    static const Anchor olive[] = {{8, 9, 4}, {22, 24, 11}, {40, 40, 22}, {52, 50, 34}};
    ramp(pal, 208, 16, olive, 4);
}

// Many of these are game_colours rows in palette units: base bar (72, 145, 222) is (18, 36, 55)
// here, since 18 * 255 / 63 truncates to 72, 36 to 145 and 55 to 222.
static void build_specials(PALETTE pal)
{
    set(pal, PAL_MINI_WATER, 10, 22, 46);
    set(pal, PAL_MINI_LAND, 16, 36, 10);
    set(pal, PAL_MINI_SHORE, 50, 43, 26);
    set(pal, 225, 51, 45, 49);    // message info
    set(pal, 226, 63, 51, 47);    // message chat
    set(pal, 227, 57, 51, 45);    // message kill
    set(pal, 228, 56, 52, 60);    // text
    set(pal, 229, 24, 24, 41);    // overlay water
    set(pal, 230, 31, 19, 16);    // overlay land
    set(pal, 231, 30, 25, 21);    // overlay shore
    set(pal, 232, 0, 0, 32);      // title blue
    set(pal, 233, 18, 36, 55);    // base bar
    set(pal, 234, 28, 35, 24);    // fuel bar
    set(pal, 235, 18, 29, 15);    // healthy unit
    set(pal, 236, 43, 41, 18);    // peer bar
    set(pal, 247, 40, 60, 63);    // light cyan lamp
    set(pal, 248, 20, 63, 24);    // green lamp
    set(pal, 249, 36, 20, 8);     // wood
    set(pal, 250, 46, 28, 12);    // light wood
    set(pal, 251, 24, 12, 4);     // dark wood
    set(pal, 252, 56, 40, 24);    // skin, canvas
    set(pal, 253, 30, 8, 30);     // dusk purple
    set(pal, 254, 63, 44, 8);     // amber lamp
    set(pal, PAL_TITLE_BG, 2, 3, 14);
}

static int same(const RGB &a, const RGB &b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A ramp may land on a colour used elsewhere: nudge the later entry until it is unique.
static void make_unique(PALETTE pal)
{
    // Each entry is compared only with those before it, which are already final. The lower index
    // keeps its colour, so a fixed entry with a high number would be the one to move if a ramp had
    // taken its colour. Entry 0 takes part too, which keeps the others off the transparent
    // colour's value.
    for (int i = 1; i < 256; i++) {
        for (int tries = 0; tries < 64; tries++) {
            int clash = 0;
            for (int j = 0; j < i && !clash; j++)
                clash = same(pal[i], pal[j]);
            if (!clash) break;
            // Only blue moves, one step of 63 at a time and down from the top value, so the change
            // is hard to see.
            pal[i].b = (unsigned char)(pal[i].b < 63 ? pal[i].b + 1 : pal[i].b - 1);
        }
    }
}

void build_game_palette(PALETTE pal)
{
    build_greys(pal);
    build_warm(pal);
    build_cool(pal);
    build_earth(pal);
    build_specials(pal);
    make_unique(pal);
}

void build_title_palette(PALETTE pal)
{
    // The title uses the game's colours. The build has no random part, so both palettes come out
    // equal.
    build_game_palette(pal);
}

int nearest_colour(const PALETTE pal, int r, int g, int b)
{
    int best = 1;
    long best_d = -1;
    // Skips entry 0, which is transparent, and entry 255, so neither is ever returned.
    for (int i = 1; i < 255; i++) {
        long dr = pal[i].r * 255 / 63 - r, dg = pal[i].g * 255 / 63 - g, db = pal[i].b * 255 / 63 - b;
        // Squared distance with green weighted most and blue least: differences of 3 in each
        // channel give 27 + 36 + 18 = 81. On a tie the strict comparison below keeps the lower
        // index.
        long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}
