// art_tiles.cpp -- the tile set: water, shore pieces, land, roads, woods, buildings.
// Every texture repeats every 32 pixels, so equal tiles side by side join without a seam,
// and shore pieces share the water of tile 0 and the grass of tile 26 at their edges.
#include "datatable.h"
#include "gen.h"
#include <cstdio>
#include <functional>

// A colour for a point of the tile, in pixels from 0 to 32. std::function lets base() take plain
// functions such as grass as well as lambdas that capture a seed or a kind.
typedef std::function<Col(float, float)> Shader;

static const float TAU = 6.2831853f;

static float grain(float u, float v, int seed)   // per-pixel speckle, -0.5..0.5
{
    return hash01((int)std::floor(u), (int)std::floor(v), seed) - 0.5f;
}

// The noise repeats after 4 steps of 8 pixels and the waves make whole turns in 32, so the sea has
// no seam. Keep both true when changing the numbers. The phase shifts the waves and a quarter of
// the noise; the other three quarters are common to both water tiles, so the sea shimmers without
// jumping.
static Col water(float u, float v, int phase)
{
    float n = 0.75f * fbm(u / 8, v / 8, 4, 3, 100) + 0.25f * fbm(u / 8, v / 8, 4, 2, 140 + phase * 9);
    float a = std::sin(TAU * (u + 2 * v) / 32 + phase * 2.2f + n * 6);
    float b = std::sin(TAU * (2 * u - v) / 32 - phase * 1.7f + n * 5);
    float glint = a * b;
    Col c = mix(rgb(16, 42, 108), rgb(36, 84, 158), n);
    // The product of the two waves comes near 1 where crests or troughs meet, which gives small
    // scattered glints. At 1 the blend is 0.38 * 2.2, about 0.84.
    if (glint > 0.62f) c = mix(c, rgb(96, 150, 210), (glint - 0.62f) * 2.2f);
    if (glint < -0.75f) c = scale(c, 0.9f);
    return c;
}

static Col shallow(float u, float v)
{
    float n = fbm(u / 8, v / 8, 4, 3, 300);
    // Moved into 0..1. Values above 0.85 become light streaks, at most 0.15 * 4 = 0.6 of the light
    // colour.
    float wave = std::sin(TAU * (2 * u - v) / 32 + n * 4) * 0.5f + 0.5f;
    Col c = mix(rgb(36, 112, 146), rgb(70, 158, 168), n);
    if (wave > 0.85f) c = mix(c, rgb(150, 210, 210), (wave - 0.85f) * 4);
    return c;
}

static Col grass(float u, float v)
{
    float n = fbm(u / 8, v / 8, 4, 3, 200);
    // A finer noise, 8 steps of 4 pixels, for dark tufts. Above 0.66 they fade in: 0.8 gives 0.42
    // of the dark green, so they have no hard edge.
    float t = fbm(u / 4, v / 4, 8, 2, 210);
    Col c = mix(rgb(44, 104, 30), rgb(76, 142, 42), n);
    if (t > 0.66f) c = mix(c, rgb(34, 80, 24), (t - 0.66f) * 3);
    return scale(c, 1 + 0.14f * grain(u, v, 220));
}

static Col sand(float u, float v)
{
    float n = fbm(u / 8, v / 8, 4, 3, 400);
    return scale(mix(rgb(192, 164, 104), rgb(228, 206, 148), n), 1 + 0.12f * grain(u, v, 410));
}

static Col dirt(float u, float v)
{
    float n = fbm(u / 8, v / 8, 4, 3, 500);
    return scale(mix(rgb(100, 72, 44), rgb(142, 108, 72), n), 1 + 0.16f * grain(u, v, 510));
}

static Col rock(float u, float v, int seed)
{
    float n = fbm(u / 6.4f, v / 6.4f, 5, 3, seed);
    // The distance of the noise from its middle value. It is near 0 along thin winding lines, and
    // those are darkened below as cracks. Both noises still repeat every 32 pixels: 5 * 6.4 and 8
    // * 4.
    float cr = std::fabs(fbm(u / 4, v / 4, 8, 2, seed + 5) - 0.5f);
    Col c = mix(rgb(92, 88, 82), rgb(152, 146, 136), n);
    if (cr < 0.035f) c = scale(c, 0.7f);
    return scale(c, 1 + 0.1f * grain(u, v, seed + 9));
}

static Col concrete(float u, float v)
{
    float n = fbm(u / 8, v / 8, 4, 2, 700);
    return scale(mix(rgb(150, 150, 146), rgb(178, 178, 172), n), 1 + 0.1f * grain(u, v, 710));
}

// ---- shore pieces --------------------------------------------------------------

static float coast_wobble(float t, int axis)     // distance of the water line from the edge
{
    return 10 + 1.6f * std::sin(TAU * t / 32 + axis * 1.3f) + 0.8f * std::sin(TAU * 2 * t / 32 + 0.7f + axis);
}

// A minimum with a rounded corner. Where a and b are far apart it is almost the smaller one; where
// they are equal it lies k * 0.69 below, so k = 4 rounds by about 2.8 pixels.
static float smin(float a, float b, float k) { return -k * std::log(std::exp(-a / k) + std::exp(-b / k)); }
// The mirror of smin(): at equal inputs it lies k * 0.69 above them.
static float smax(float a, float b, float k) { return k * std::log(std::exp(a / k) + std::exp(b / k)); }

// Bits for the sides with water, to be added up. NOTCH goes with one side of each axis and keeps
// the water to the corner between them instead of along both sides.
enum { W_N = 1, W_S = 2, W_E = 4, W_W = 8, NOTCH = 16 };

// Signed distance into the land from the water line of a shore piece.
static float coast_distance(int water, float u, float v)
{
    // Without W_N the distance is measured from the south side, and likewise from the east below.
    // The value for an axis that has no water is worked out too, but not used. At least one side
    // bit must be set, or the last line would treat the piece as having water in the east.
    float dy = water & W_N ? v - coast_wobble(u, 0) : (32 - v) - coast_wobble(u, 0);
    float dx = water & W_W ? u - coast_wobble(v, 1) : (32 - u) - coast_wobble(v, 1);
    bool has_y = water & (W_N | W_S), has_x = water & (W_E | W_W);
    // The larger distance is below 0 only where both are, so water fills just the corner. The
    // smaller one, used for two sides without a notch, is below 0 along either side and leaves
    // land in the opposite corner.
    if (water & NOTCH) return smax(dx, dy, 3);
    if (has_x && has_y) return smin(dx, dy, 4);
    return has_y ? dy : dx;
}

// Water, foam, wet sand, dry sand, then grass, by the distance from the water line.
static Col coast_colour(float d, float u, float v)
{
    if (d < 0) {
        float t = -d;
        // The pale shoal colour turns into the water of tile 0 within 6 pixels. On a straight
        // shore the edge is at least 7.6 from the water line, so the colours there already match
        // the open sea.
        Col c = mix(rgb(58, 138, 164), water(u, v, 0), std::min(t / 6, 1.0f));
        // Foam: 85 percent at the water line, gone 1.4 pixels out.
        if (t < 1.4f) c = mix(c, rgb(226, 240, 244), (1.4f - t) / 1.4f * 0.85f);
        return c;
    }
    // Where dry sand ends, 5.5 to 8.5 pixels inland, varied by noise so that the beach has no even
    // width. Pure grass starts at 11 at the latest, well before the far edge of a straight shore,
    // which is over 19 away.
    float sw = 5.5f + 3 * fbm(u / 8, v / 8, 4, 2, 600);
    // Wet sand starts at 0.78 brightness and reaches about 1.0 at d = 1.6, so it runs into the dry
    // sand without a step.
    if (d < 1.6f) return scale(sand(u, v), 0.78f + 0.14f * d);
    if (d < sw) return sand(u, v);
    if (d < sw + 2.5f) return mix(sand(u, v), grass(u, v), (d - sw) / 2.5f);
    return grass(u, v);
}

// ---- building blocks -------------------------------------------------------------

static Canvas base(const Shader &s)
{
    Canvas c = make_canvas(TILE_SIZE, TILE_SIZE, 3);
    // Covers the whole tile, so callers can draw on top without leaving gaps. The 32 here and in
    // the shapes is fixed, so TILE_SIZE has to stay 32.
    paint(c, 0, 0, 32, 32, [](float, float) { return true; }, s);
    return c;
}

// A round tree: shadow to the lower right, canopy lit from the upper left.
static void tree(Canvas &c, float x, float y, float r, int seed)
{
    fill_ellipse(c, x + r * 0.45f, y + r * 0.5f, r, r * 0.9f, rgb(20, 44, 16), 0.7f);
    paint(c, x - r - 1, y - r - 1, x + r + 1, y + r + 1,
          [=](float u, float v) {
              float a = std::atan2(v - y, u - x);
              // The radius varies with the angle, from 0.88 to 1.06 of r, for a leafy outline. The
              // one pixel margin of the painted box holds the bulges for trees up to about r = 16.
              float rr = r * (0.88f + 0.18f * vnoise(a * 2 + seed, 0.5f, 0, seed));
              return std::hypot(u - x, v - y) <= rr;
          },
          [=](float u, float v) {
              // 0.5 at the centre, more towards the upper left, less towards the lower right. With
              // noise added it can leave 0..1, hence the clamp.
              float l = ((x - u) + (y - v)) / (2 * r) + 0.5f;
              float n = fbm(u / 2.5f, v / 2.5f, 0, 2, seed);
              return mix(rgb(22, 70, 22), rgb(92, 160, 52), std::clamp(l * 0.8f + n * 0.4f - 0.1f, 0.0f, 1.0f));
          });
}

// Trees on a jittered grid, each drawn also one tile over so the pattern wraps.
static void woods(Canvas &c, float spacing, float r, float keep, int seed)
{
    // Grid cells per side, rounded down: a spacing of 8 gives 4, so up to 16 trees.
    int n = (int)(32 / spacing);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            // keep is the share of cells that get a tree; 1 fills them all.
            if (hash01(i, j, seed) > keep) continue;
            // The tree lands between 0.2 and 0.8 of its cell, so the grid does not show but trees
            // still spread evenly.
            float x = (i + 0.2f + 0.6f * hash01(i, j, seed + 1)) * spacing;
            float y = (j + 0.2f + 0.6f * hash01(i, j, seed + 2)) * spacing;
            float rr = r * (0.8f + 0.4f * hash01(i, j, seed + 3));
            // Nine copies, one tile apart. A canopy that leaves on the right comes in again on the
            // left, and as the copies share radius and seed, the two parts of its outline fit.
            for (int oy = -32; oy <= 32; oy += 32)
                for (int ox = -32; ox <= 32; ox += 32)
                    tree(c, x + ox, y + oy, rr, seed + i * 7 + j * 13);
        }
}

static void boulder(Canvas &c, float x, float y, float r, int seed)
{
    fill_ellipse(c, x + r * 0.4f, y + r * 0.45f, r, r * 0.8f, rgb(30, 40, 24), 0.6f);
    paint(c, x - r, y - r, x + r, y + r, [=](float u, float v) { return in_ellipse(x, y, r, r * 0.85f, u, v); },
          [=](float u, float v) {
              float l = ((x - u) + (y - v)) / (2 * r) + 0.5f;
              // The centre keeps the plain rock colour (0.7 + 0.6 * 0.5 = 1); the upper left is
              // lighter and the lower right darker.
              return scale(rock(u, v, seed), 0.7f + 0.6f * l);
          });
}

// A house seen from above: a gabled roof lit from the north-west, with a chimney.
static void house(Canvas &c, float x0, float y0, float x1, float y1, Col roof)
{
    fill_rect(c, x0 + 2, y0 + 2, x1 + 2, y1 + 2, rgb(20, 36, 16), 0.6f);
    float mid = (y0 + y1) / 2;
    fill_rect(c, x0, y0, x1, mid, scale(roof, 1.15f));
    fill_rect(c, x0, mid, x1, y1, scale(roof, 0.8f));
    for (float y = y0 + 1.5f; y < y1; y += 2.5f)
        fill_rect(c, x0, y, x1, y + 0.5f, scale(roof, 0.65f), 0.5f);
    fill_rect(c, x0, mid - 0.5f, x1, mid + 0.5f, scale(roof, 1.35f));
    fill_rect(c, x1 - 5, y0 + 1.5f, x1 - 3, y0 + 3.5f, rgb(90, 80, 76));
}

// Distance from the centre line of the road. The bends are arcs of radius 16 around a tile corner,
// so they leave through the middle of two sides, where the straight roads run: kind 3, around (32,
// 32), passes (32, 16) and (16, 32).
static float road_dist(int kind, float u, float v)
{
    switch (kind) {
    case 0: return std::fabs(v - 16);
    case 1: return std::fabs(u - 16);
    case 2: return std::min(std::fabs(v - 16), std::fabs(u - 16));
    case 3: return std::fabs(std::hypot(u - 32, v - 32) - 16);   // east to south
    case 4: return std::fabs(std::hypot(u, v - 32) - 16);        // west to south
    case 5: return std::fabs(std::hypot(u - 32, v) - 16);        // east to north
    case 6: return std::fabs(std::hypot(u, v) - 16);             // west to north
    default: return std::min(std::fabs(v - 16), u >= 16 ? std::fabs(u - 16) : 99.0f);  // T towards the south
    }
}

static Canvas road(int kind)
{
    return base([=](float u, float v) {
        float d = road_dist(kind, u, v);
        // From outside in: grass beyond 7, a verge blending over 1 pixel, a light kerb from 5.2 to
        // 6, then asphalt. The grass is that of tile 26, so roads join open land.
        if (d > 7) return grass(u, v);
        if (d > 6) return mix(rgb(120, 112, 96), grass(u, v), d - 6);
        float n = fbm(u / 4, v / 4, 8, 2, 800);
        Col c = scale(mix(rgb(66, 66, 70), rgb(90, 90, 94), n), 1 + 0.12f * grain(u, v, 810));
        if (d > 5.2f) c = rgb(170, 168, 160);
        // Straight roads alone get a centre line. Dashes of 8 pixels with gaps of 8 fit twice into
        // 32, so the pattern runs on across tiles.
        bool dash = (kind == 0 && d < 0.6f && std::fmod(u, 16) < 8) || (kind == 1 && d < 0.6f && std::fmod(v, 16) < 8);
        return dash ? rgb(230, 200, 70) : c;
    });
}

static Col hazard(float u, float v)               // the blocked marker: a concrete block with hazard stripes
{
    float edge = std::min(std::min(u, 32 - u), std::min(v, 32 - v));
    if (edge < 5) {
        // Slanted stripes 4 wide. 32 is a multiple of their period of 8, so they run on into a
        // neighbouring block; adding 64, also a multiple, does not move them.
        bool stripe = std::fmod(u + v + 64, 8) < 4;
        Col c = stripe ? rgb(236, 196, 30) : rgb(28, 26, 24);
        if (edge < 1) c = scale(c, 0.6f);
        return c;
    }
    Col c = concrete(u, v);
    if (edge < 6.5f) c = scale(c, 0.7f);
    float cx = u - 16, cy = v - 16;
    // Near the diagonals the offsets across and down are almost equal in size, which gives both
    // arms of the cross in one test. The second condition ends them 8 pixels from the centre.
    if (std::fabs(std::fabs(cx) - std::fabs(cy)) < 1.6f && std::fabs(cx) < 8) c = rgb(200, 40, 30);   // a red cross
    return c;
}

static Col invert(Col c)
{
    return {255 - c.r, 255 - c.g, 255 - c.b};
}

// ---- the tiles -------------------------------------------------------------------

static Canvas water_lights(int seed, float count, Col col)
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    for (int i = 0; i < count; i++) {
        // Centres stay within 3 to 29 and the lights reach at most 2.2 pixels sideways, so none is
        // cut at the edge. The seed sets the layout, so tiles made with other seeds differ.
        float x = 3 + 26 * hash01(i, 0, seed), y = 3 + 26 * hash01(i, 1, seed);
        fill_ellipse(c, x, y, 1.2f + hash01(i, 2, seed), 0.8f, col, 0.8f);
    }
    return c;
}

static Canvas rocks_in_water()
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    float pos[3][3] = {{9, 10, 4.5f}, {22, 19, 5.5f}, {11, 24, 3}};
    for (auto &p : pos) {
        // Foam is drawn first and is wider than the rock, so a pale rim stays visible around the
        // boulder laid on it.
        fill_ellipse(c, p[0], p[1], p[2] + 1.5f, p[2] + 1.2f, rgb(200, 226, 236), 0.8f);
        boulder(c, p[0], p[1], p[2], 900 + (int)p[0]);
    }
    return c;
}

static Canvas buoy_tile()
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    fill_ellipse(c, 16, 17, 6, 4.5f, rgb(150, 200, 226), 0.6f);
    fill_circle(c, 16, 16, 4, rgb(230, 60, 40));
    fill_ring(c, 16, 16, 1.5f, 2.6f, rgb(250, 250, 250));
    fill_circle(c, 15, 15, 1, rgb(255, 230, 120));
    return c;
}

static Canvas kelp()
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    for (int i = 0; i < 7; i++) {
        float x = 4 + 24 * hash01(i, 3, 31), y = 4 + 24 * hash01(i, 4, 31), a = hash01(i, 5, 31) * TAU;
        // Strands start at a random point and run 6 pixels in a random direction; the blob drawn
        // next covers the start.
        fill_line(c, x, y, x + 6 * std::cos(a), y + 6 * std::sin(a), 0.9f, rgb(30, 80, 50), 0.8f);
        fill_circle(c, x, y, 1.8f, rgb(60, 120, 50), 0.9f);
    }
    return c;
}

static Canvas reef()
{
    Canvas c = base(shallow);
    for (int i = 0; i < 9; i++) {
        float x = 4 + 24 * hash01(i, 0, 41), y = 4 + 24 * hash01(i, 1, 41);
        Col coral = i % 3 == 0 ? rgb(232, 120, 110) : i % 3 == 1 ? rgb(240, 170, 80) : rgb(200, 110, 170);
        fill_circle(c, x, y, 1.6f + 1.8f * hash01(i, 2, 41), coral, 0.9f);
    }
    return c;
}

static Canvas lagoon()
{
    return base([](float u, float v) {
        float n = fbm(u / 8, v / 8, 4, 3, 320);
        // The sandbank share starts at 0 where the noise passes 0.6 and would be full at 1.0, so
        // the banks have soft edges.
        return n > 0.6f ? mix(shallow(u, v), sand(u, v), (n - 0.6f) * 2.5f) : shallow(u, v);
    });
}

static Canvas sand_dunes()
{
    return base([](float u, float v) {
        // Two waves across and four down per tile, so the ripples join. The noise bends them by up
        // to 2 radians; without it they would be straight stripes.
        float r = std::sin(TAU * (u + 2 * v) / 16 + 2 * fbm(u / 8, v / 8, 4, 2, 420));
        return scale(sand(u, v), 0.92f + 0.08f * r);
    });
}

static Canvas rocky_ground()
{
    Canvas c = base([](float u, float v) {
        float n = fbm(u / 8, v / 8, 4, 3, 530);
        return n > 0.55f ? rock(u, v, 540) : dirt(u, v);
    });
    boulder(c, 10, 11, 3.5f, 550);
    boulder(c, 22, 22, 2.5f, 560);
    return c;
}

static Canvas scrub()
{
    // Grass pulled almost halfway to straw yellow, with six tiny trees on top.
    Canvas c = base([](float u, float v) { return mix(grass(u, v), rgb(150, 140, 70), 0.45f); });
    for (int i = 0; i < 6; i++)
        tree(c, 4 + 24 * hash01(i, 0, 61), 4 + 24 * hash01(i, 1, 61), 1.8f, 62 + i);
    return c;
}

static Canvas meadow_flowers()
{
    Canvas c = base(grass);
    for (int i = 0; i < 26; i++) {
        Col f = i % 3 == 0 ? rgb(250, 240, 120) : i % 3 == 1 ? rgb(250, 250, 250) : rgb(230, 120, 200);
        // Centres from 1 to 31 with a radius of 0.7 keep the flowers whole inside the tile.
        fill_circle(c, 1 + 30 * hash01(i, 0, 71), 1 + 30 * hash01(i, 1, 71), 0.7f, f);
    }
    return c;
}

static Canvas bushes()
{
    Canvas c = base(grass);
    for (int i = 0; i < 5; i++)
        tree(c, 5 + 22 * hash01(i, 0, 81), 5 + 22 * hash01(i, 1, 81), 2.6f, 82 + i);
    return c;
}

static Canvas boulders()
{
    Canvas c = base(grass);
    boulder(c, 9, 10, 5, 910);
    boulder(c, 22, 14, 3.5f, 920);
    boulder(c, 15, 24, 4, 930);
    return c;
}

// A rocky peak lit from the north-west: grass at the rim, ridged rock and, when high, snow.
static Canvas mountain(float height, bool snow, int seed)
{
    // Height of a rough cone: r reaches 1 at about 14 pixels, with noise of 0.125 either way. At
    // the tile's edge r is at least 16 / 14 - 0.125 = 1.02, so the height is 0 there and the edge
    // stays grass.
    auto h = [=](float u, float v) {
        float r = std::hypot(u - 16, v - 16) / 14 + 0.25f * (fbm(u / 6, v / 6, 0, 2, seed + 3) - 0.5f);
        // Highest, 1, where the noise is 0.5, falling to both sides, which folds smooth noise into
        // sharp ridges.
        float ridge = 1 - std::fabs(2 * fbm(u / 7, v / 7, 0, 3, seed) - 1);
        return std::max(0.0f, 1 - r) * height * (0.55f + 0.6f * ridge);
    };
    return base([=](float u, float v) {
        float hv = h(u, v);
        // Slope across one pixel. On the north-west side the ground rises to the right and
        // downwards, so both values are positive and the side becomes brighter; the south-east
        // side becomes darker.
        float gx = h(u + 0.5f, v) - h(u - 0.5f, v), gy = h(u, v + 0.5f) - h(u, v - 0.5f);
        float light = std::clamp(1 + (gx + gy) * 5.0f, 0.4f, 1.7f);
        // Returned before the light is applied, so the rim has exactly the grass of tile 26.
        if (hv < 0.04f) return grass(u, v);
        Col c = hv < 0.14f ? mix(grass(u, v), rock(u, v, seed + 1), (hv - 0.04f) / 0.1f) : rock(u, v, seed + 1);
        // Snow begins at height 0.7 and is full at about 0.87.
        if (snow && hv > 0.7f) c = mix(c, rgb(240, 244, 250), std::min((hv - 0.7f) * 6, 1.0f));
        return scale(c, light);
    });
}

static Canvas hill()
{
    auto h = [](float u, float v) { float r = std::hypot(u - 16, v - 16) / 15; return std::max(0.0f, 1 - r * r); };
    return base([=](float u, float v) {
        // Shading by slope as in mountain(), on a smooth dome 15 pixels in radius. At (8, 8) both
        // slopes are 0.071, which gives 1 + 0.142 * 2.4 = 1.34; at (24, 24) it is 0.66. Around the
        // tile's edge the height is 0, so the grass is unchanged.
        float gx = h(u + 0.5f, v) - h(u - 0.5f, v), gy = h(u, v + 0.5f) - h(u, v - 0.5f);
        return scale(grass(u, v), std::clamp(1 + (gx + gy) * 2.4f, 0.6f, 1.5f));
    });
}

static Canvas swamp()
{
    Canvas c = base([](float u, float v) {
        float n = fbm(u / 8, v / 8, 4, 3, 1100);
        if (n > 0.58f) return mix(rgb(46, 70, 50), rgb(30, 50, 44), (n - 0.58f) * 3);
        return mix(rgb(70, 90, 40), rgb(96, 100, 50), fbm(u / 4, v / 4, 8, 2, 1110));
    });
    for (int i = 0; i < 10; i++)
        fill_line(c, 2 + 28 * hash01(i, 0, 1120), 2 + 28 * hash01(i, 1, 1120), 2 + 28 * hash01(i, 0, 1120),
                  -1 + 28 * hash01(i, 1, 1120), 0.4f, rgb(120, 130, 60));
    return c;
}

static Canvas field(bool wheat)
{
    return base([=](float u, float v) {
        // Furrows 4 pixels high, 8 to a tile, so fields stacked on each other continue the rows.
        float row = std::sin(TAU * v / 4) * 0.5f + 0.5f;
        Col a = wheat ? rgb(222, 184, 84) : rgb(120, 82, 50);
        Col b = wheat ? rgb(180, 140, 56) : rgb(84, 56, 34);
        return scale(mix(a, b, row), 1 + 0.15f * grain(u, v, wheat ? 1200 : 1210));
    });
}

static Canvas houses(Col roof, int seed)
{
    Canvas c = base(grass);
    // The lane runs from edge to edge, so it goes on into another house tile beside it. The houses
    // keep to y 3..11 and 21..29, clear of it.
    fill_rect(c, 0, 13, 32, 19, rgb(150, 130, 100));
    house(c, 3, 3, 15, 11, roof);
    house(c, 18, 21, 29, 29, scale(roof, 0.85f));
    tree(c, 24, 7, 3.5f, seed);
    tree(c, 7, 25, 3, seed + 1);
    return c;
}

static Canvas warehouse()
{
    Canvas c = base(concrete);
    fill_rect(c, 6, 6, 30, 30, rgb(40, 40, 40), 0.5f);
    // Light strips here and dark ones in the next loop, 2 pixels each, together fill the roof from
    // 4 to 28. The door is drawn last, over the lowest dark strip.
    for (int i = 0; i < 6; i++)
        fill_rect(c, 4, 4 + i * 4, 28, 6 + i * 4, rgb(150, 160, 172));
    for (int i = 0; i < 6; i++)
        fill_rect(c, 4, 6 + i * 4, 28, 8 + i * 4, rgb(110, 120, 132));
    fill_rect(c, 12, 26, 20, 28, rgb(70, 70, 74));
    return c;
}

static Canvas concrete_pad()
{
    return base([](float u, float v) {
        Col c = concrete(u, v);
        // The joints start at 0 and 16, so a tile draws one at its left and top edge and none at
        // the far edges. Pads side by side then share a single line.
        if (std::fmod(u, 16) < 0.7f || std::fmod(v, 16) < 0.7f) c = scale(c, 0.75f);
        return c;
    });
}

static Canvas helipad()
{
    Canvas c = concrete_pad();
    fill_ring(c, 16, 16, 11, 12.5f, rgb(240, 240, 240));
    // Two uprights and a crossbar make an H centred on (16, 16). Its corners are 8.6 from the
    // centre, inside the ring that starts at 11.
    fill_rect(c, 11, 9, 13.5f, 23, rgb(240, 200, 50));
    fill_rect(c, 18.5f, 9, 21, 23, rgb(240, 200, 50));
    fill_rect(c, 13.5f, 14.8f, 18.5f, 17.2f, rgb(240, 200, 50));
    return c;
}

static Canvas bridge(bool vertical)
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    float a0 = 9, a1 = 23;
    auto deck = [=](float u, float v) { float t = vertical ? u : v; return t >= a0 && t < a1; };
    paint(c, 0, 0, 32, 32, deck, [=](float u, float v) {
        // Swapping the axes lets one shader serve both directions. Plank gaps follow along, every
        // 4 pixels, so they go on over the next bridge tile; the dark rails follow across, at both
        // edges of the deck.
        float along = vertical ? v : u, across = vertical ? u : v;
        Col wood = mix(rgb(120, 84, 50), rgb(150, 108, 64), fbm(u / 3, v / 3, 0, 2, 1300));
        if (std::fmod(along, 4) < 0.7f) wood = scale(wood, 0.7f);
        if (across < a0 + 1.2f || across > a1 - 1.2f) wood = rgb(80, 70, 60);
        return wood;
    });
    return c;
}

static Canvas fuel_tanks()
{
    Canvas c = base(concrete);
    float pos[3][3] = {{10, 10, 7}, {23, 11, 5.5f}, {16, 24, 5.5f}};
    for (auto &p : pos) {
        // Shadow, body, then the red ring: the shadow has to come first or it would darken the
        // tank.
        fill_circle(c, p[0] + 2, p[1] + 2, p[2], rgb(40, 40, 40), 0.5f);
        paint(c, p[0] - p[2], p[1] - p[2], p[0] + p[2], p[1] + p[2],
              [=](float u, float v) { return std::hypot(u - p[0], v - p[1]) <= p[2]; },
              [=](float u, float v) { return scale(rgb(220, 220, 214), 1.05f - 0.035f * ((u - p[0]) + (v - p[1]))); });
        fill_ring(c, p[0], p[1], p[2] * 0.55f, p[2] * 0.62f, rgb(190, 60, 50));
    }
    return c;
}

static Canvas crater()
{
    return base([](float u, float v) {
        // Noise moves the rim by up to 1 pixel, so the crater ends at most 12 from its centre and
        // the tile's edges stay grass.
        float r = std::hypot(u - 16, v - 15) + 2 * (fbm(u / 4, v / 4, 8, 2, 1400) - 0.5f);
        if (r > 11) return grass(u, v);
        if (r > 9) return mix(dirt(u, v), grass(u, v), (r - 9) / 2);
        float l = ((u - 16) + (v - 15)) / 9;   // the far rim catches the light inside the bowl
        return scale(mix(rgb(60, 46, 32), dirt(u, v), r / 9), 0.8f + 0.3f * l);
    });
}

static Canvas bunker()
{
    Canvas c = base(grass);
    fill_ring(c, 16, 16, 8, 12, rgb(30, 50, 20), 0.5f);
    // Eighteen bags, 20 degrees apart on a circle of radius 10. Their centres are about 3.5 apart
    // and they are 4.8 across, so they overlap into a closed ring.
    for (int i = 0; i < 18; i++) {
        float a = i * TAU / 18;
        paint(c, 16 + 10 * std::cos(a) - 3, 16 + 10 * std::sin(a) - 3, 16 + 10 * std::cos(a) + 3, 16 + 10 * std::sin(a) + 3,
              [=](float u, float v) { return in_ellipse(16 + 10 * std::cos(a), 16 + 10 * std::sin(a), 2.4f, 2.4f, u, v); },
              [=](float u, float v) { return scale(rgb(190, 170, 120), 1.1f - 0.08f * ((u - 16 - 10 * std::cos(a)) + (v - 16 - 10 * std::sin(a)))); });
    }
    // dirt() is asked for one point, so the floor is a single flat colour.
    fill_circle(c, 16, 16, 7, dirt(16, 16));
    fill_line(c, 16, 16, 24, 12, 1, rgb(50, 54, 40));
    return c;
}

static Canvas pier()
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    fill_rect(c, 0, 11, 25, 21, rgb(20, 40, 70), 0.5f);
    // The pier starts at the left edge and ends at x = 24, so it suits land or another pier on its
    // left. The shadow drawn before it sticks out by 1 pixel to the right and below.
    paint(c, 0, 10, 24, 20, [](float u, float v) { return u < 24 && v >= 10 && v < 20; }, [](float u, float v) {
        Col wood = mix(rgb(130, 92, 56), rgb(160, 120, 72), fbm(u / 3, v / 3, 0, 2, 1500));
        return std::fmod(u, 3) < 0.6f ? scale(wood, 0.7f) : wood;
    });
    for (int i = 0; i < 3; i++) {
        fill_circle(c, 4 + i * 9, 9.5f, 1.1f, rgb(90, 64, 40));
        fill_circle(c, 4 + i * 9, 20.5f, 1.1f, rgb(90, 64, 40));
    }
    return c;
}

static Canvas radar(int frame)
{
    Canvas c = base([](float u, float v) {
        float r = std::hypot(u - 16, v - 16);
        return r < 13 ? concrete(u, v) : grass(u, v);
    });
    fill_ring(c, 16, 16, 12.2f, 13, rgb(110, 110, 106));
    fill_circle(c, 17.5f, 17.5f, 9, rgb(40, 50, 40), 0.5f);
    // A quarter turn per frame, so four frames close the circle. The 0.4 tilts the dish away from
    // the straight axes.
    float a = frame * TAU / 4 + 0.4f;
    std::vector<Pt> dish;
    for (int i = 0; i <= 16; i++) {
        float t = -1.3f + 2.6f * i / 16;
        dish.push_back({16 + 9 * std::cos(a + t), 16 + 9 * std::sin(a + t)});
    }
    // The inner arc is walked backwards, so the outline goes out along one arc and back along the
    // other. In the forward direction its sides would cross and the shape would not be a crescent.
    for (int i = 16; i >= 0; i--) {
        float t = -1.3f + 2.6f * i / 16;
        dish.push_back({16 + 5 * std::cos(a + t * 0.9f), 16 + 5 * std::sin(a + t * 0.9f)});
    }
    fill_poly(c, dish, rgb(226, 230, 236));
    fill_line(c, 16, 16, 16 + 9.5f * std::cos(a), 16 + 9.5f * std::sin(a), 0.6f, rgb(80, 84, 90));
    fill_circle(c, 16, 16, 2.4f, rgb(70, 74, 80));
    fill_circle(c, 16 + 9.5f * std::cos(a), 16 + 9.5f * std::sin(a), 1, rgb(250, 70, 50));
    return c;
}

static Canvas lighthouse()
{
    Canvas c = base([](float u, float v) { return water(u, v, 0); });
    fill_circle(c, 16, 16, 12, rgb(200, 226, 236), 0.7f);
    // The rocky shore is 11 pixels in radius, up to 0.75 more or less with noise, so it stays
    // within the 12 of the foam beneath.
    paint(c, 4, 4, 28, 28, [](float u, float v) { return std::hypot(u - 16, v - 16) < 11 + 1.5f * (fbm(u / 4, v / 4, 8, 2, 1600) - 0.5f); },
          [](float u, float v) { return scale(rock(u, v, 1610), 1.15f - 0.03f * ((u - 16) + (v - 16))); });
    fill_circle(c, 17.5f, 17.5f, 6, rgb(40, 40, 40), 0.5f);
    fill_circle(c, 16, 16, 6, rgb(240, 240, 236));
    fill_ring(c, 16, 16, 3.4f, 4.8f, rgb(210, 40, 36));
    fill_circle(c, 16, 16, 2.6f, rgb(255, 236, 130));
    fill_circle(c, 15.4f, 15.4f, 1, rgb(255, 255, 255));
    return c;
}

static Canvas plain(const Shader &s) { return base(s); }

static Canvas shore_piece(int water_sides)
{
    // The distance alone decides between water, beach and grass, so all shore shapes share one set
    // of colours and differ just in their mask.
    return base([=](float u, float v) { return coast_colour(coast_distance(water_sides, u, v), u, v); });
}

static Canvas tile(int i)
{
    // The case number is the tile number used in the file name and in tiles.ani, so tiles must not
    // be reordered: 0 and 1 are the two water phases and 59 to 62 the radar frames in turn.
    switch (i) {
    case 0: return plain([](float u, float v) { return water(u, v, 0); });
    case 1: return plain([](float u, float v) { return water(u, v, 1); });
    case 2: return plain(hazard);
    case 3: return plain(shallow);
    case 4: return lagoon();
    case 5: return rocks_in_water();
    case 6: return buoy_tile();
    case 7: return kelp();
    case 8: return plain(sand);
    case 9: return sand_dunes();
    case 10: return plain(dirt);
    case 11: return rocky_ground();
    case 12: return shore_piece(W_W | W_S);
    case 13: return shore_piece(NOTCH | W_W | W_S);
    case 14: return shore_piece(W_W | W_N);
    case 15: return shore_piece(NOTCH | W_W | W_N);
    case 16: return shore_piece(W_E | W_S);
    case 17: return shore_piece(NOTCH | W_E | W_S);
    case 18: return shore_piece(NOTCH | W_E | W_N);
    case 19: return shore_piece(W_E | W_N);
    case 20: return plain([](float u, float v) { return invert(hazard(u, v)); });
    case 21: return scrub();
    case 22: return shore_piece(W_E);
    case 23: return shore_piece(W_W);
    case 24: return shore_piece(W_S);
    case 25: return shore_piece(W_N);
    case 26: return plain(grass);
    case 27: return road(0);
    case 28: return road(1);
    case 29: return road(2);
    case 30: return road(3);
    case 31: return road(4);
    case 32: return road(5);
    case 33: return road(6);
    // keep = 1 fills all 16 grid cells, and a radius of about 4.6 at a spacing of 8 makes the
    // crowns overlap into a dense wood.
    case 34: { Canvas c = base(grass); woods(c, 8, 4.6f, 1.0f, 3400); return c; }
    case 35: { Canvas c = base(grass); woods(c, 10.67f, 4, 0.6f, 3500); return c; }
    // A single large tree. Even its shadow ends near x = 28, so it needs no wrapped copies.
    case 36: { Canvas c = base(grass); tree(c, 15, 15, 9, 3600); return c; }
    case 37: return meadow_flowers();
    case 38: return bushes();
    case 39: return boulders();
    case 40: return hill();
    case 41: return plain([](float u, float v) { return mix(dirt(u, v), rgb(70, 56, 40), fbm(u / 8, v / 8, 4, 2, 4100) > 0.55f ? 0.5f : 0); });
    case 42: return mountain(1.0f, false, 4200);
    case 43: return mountain(1.3f, true, 4300);
    case 44: return swamp();
    case 45: return field(true);
    case 46: return field(false);
    case 47: return houses(rgb(190, 70, 50), 4700);
    case 48: return houses(rgb(70, 100, 170), 4800);
    case 49: return warehouse();
    case 50: return concrete_pad();
    case 51: return helipad();
    case 52: return bridge(false);
    case 53: return bridge(true);
    case 54: return fuel_tanks();
    case 55: return crater();
    case 56: return bunker();
    case 57: return pier();
    case 58: return reef();
    case 59: case 60: case 61: case 62: return radar(i - 59);
    case 63: return lighthouse();
    // Numbers without a case of their own become night-like lights on water, with the tile number
    // as seed so that their layouts differ.
    default: return water_lights(i, 4, rgb(200, 220, 240));
    }
}

int make_tiles()
{
    std::vector<PackLine> lines;
    char name[32];
    for (int i = 0; i < TILE_COUNT; i++) {
        snprintf(name, sizeof name, "tile%02d.pcx", i);
        // A failed save returns at once, before tiles.lst and tiles.ani are written.
        if (save_image(name, resolve(tile(i)), true)) return 1;
        lines.push_back({"BMP", name, ""});
    }
    if (save_palette_pcx("tilepal.pcx", game_pal)) return 1;
    lines.push_back({"PAL", "tilepal.pcx", PALETTE_OBJECT});
    if (write_pack_list("tiles.lst", lines)) return 1;
    // The object numbers in this text are fixed by hand: 0 and 1 for the water, 59 to 62 for the
    // radar. They have to follow any change in tile(). At 300 ms a frame the dish turns once in
    // 1.2 s.
    return write_text("tiles.ani",
                      "# tiles.ani -- animation cycles of tiles.dat: first object, count, delay in ms\n"
                      "# the two water tiles take turns, so the sea shimmers; at 350 ms a\n"
                      "# turn, two looks about a second apart mostly see different water\n"
                      "0 2 350\n"
                      "# the radar dish turns\n"
                      "59 4 300\n");
}
