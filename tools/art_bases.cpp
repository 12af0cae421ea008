// art_bases.cpp -- frill.dat: the main-base (5 x 5 cells), the mini-base (3 x 3), the four
// corner lights of a main-base and the frames of the blinking beacon, with frill.ani.
// Each base is painted as one picture and cut into cells, so the pieces join exactly.
#include "datatable.h"
#include "gen.h"
#include <cstdio>

// floor() ties the speckle to the whole pixel: samples anywhere inside one pixel get the same
// value, so finer sampling cannot average the grain away. The result is centred on 0, and callers
// use it as 1 + k * grain to lighten and darken by the same amount.
static float grain(float u, float v, int seed)
{
    return hash01((int)std::floor(u), (int)std::floor(v), seed) - 0.5f;
}

static Col concrete(float u, float v)
{
    float n = fbm(u / 8, v / 8, 0, 3, 2700);
    Col c = scale(mix(rgb(138, 138, 132), rgb(170, 170, 162), n), 1 + 0.08f * grain(u, v, 2710));
    // Joints are 16 pixels apart and 0.6 wide. A cell is 32 pixels, so a joint starts on each cell
    // border and another runs halfway, and all cells show the same slab grid after the cut.
    if (std::fmod(u, 16) < 0.6f || std::fmod(v, 16) < 0.6f) c = scale(c, 0.82f);
    return c;
}

// Clamps the point into the rectangle shrunk by r, then tests its distance from that nearest
// point. Both sides must be at least 2 * r long, or std::clamp gets its bounds in the wrong order.
// For (2, 2) in the square 1..159 with r = 16 the nearest point is (17, 17), 21.2 away, so the
// corner is cut off.
static bool in_round_rect(float x0, float y0, float x1, float y1, float r, float u, float v)
{
    float cx = std::clamp(u, x0 + r, x1 - r), cy = std::clamp(v, y0 + r, y1 - r);
    return u >= x0 && u < x1 && v >= y0 && v < y1 && std::hypot(u - cx, v - cy) <= r;
}

// A layer of raised things: bevelled, with a shadow to the lower right, then laid on dst.
static void raise(Image &dst, Image layer, float depth, float strength)
{
    bevel(layer, depth, strength);
    Image shadow = make_image(layer.w, layer.h);
    // The shadow takes its shape from the layer itself: pixels at least half covered cast one,
    // fainter edge pixels do not.
    for (int y = 0; y < layer.h; y++)
        for (int x = 0; x < layer.w; x++)
            if (layer.at(x, y)[3] >= 0.5f) put(shadow, x, y, rgb(20, 24, 18), 0.55f);
    // The shadow goes down first, moved 3 pixels right and down, so the layer laid next hides all
    // but the lower right part of it. In the other order it would darken the raised things
    // themselves.
    over(dst, shadow, 3, 3);
    over(dst, layer);
}

// Just a flat speckled box: the look of height comes later, when raise() bevels the finished
// layer.
static void building(Canvas &c, float x0, float y0, float x1, float y1, Col roof)
{
    paint(c, x0, y0, x1, y1, [=](float u, float v) { return u >= x0 && u < x1 && v >= y0 && v < y1; },
          [=](float u, float v) { return scale(roof, 1 + 0.06f * grain(u, v, 2800)); });
}

static void hangar(Canvas &c, float x0, float y0, float x1, float y1)
{
    paint(c, x0, y0, x1, y1, [=](float u, float v) { return u >= x0 && u < x1 && v >= y0 && v < y1; },
          [=](float u, float v) {
              float t = (v - y0) / (y1 - y0);
              float arch = std::sin(t * 3.14159f);
              // The arch brightens the middle and the last term darkens the lower side: the factor
              // is 0.55 at the top edge, 1.025 halfway down and 0.30 at the bottom edge, so the
              // round roof seems lit from above.
              Col c2 = scale(rgb(150, 160, 170), 0.55f + 0.6f * arch - 0.25f * t);
              return std::fmod(u - x0, 5) < 0.7f ? scale(c2, 0.8f) : c2;
          });
}

static void tank_top(Canvas &c, float x, float y, float r)
{
    // Brightness falls along the diagonal. With r = 8 a point 4 left and 4 up of the centre gets
    // 1.05 + 0.32 = 1.37, the opposite point 0.73.
    paint(c, x - r, y - r, x + r, y + r, [=](float u, float v) { return std::hypot(u - x, v - y) <= r; },
          [=](float u, float v) { return scale(rgb(226, 224, 216), 1.05f - 0.04f * ((u - x) + (v - y))); });
    fill_ring(c, x, y, r * 0.5f, r * 0.62f, rgb(200, 60, 50));
}

// Later shapes cover earlier ones. The taxiway starts at y = 92 and the pad reaches down to 95.5,
// so the pad hides the taxiway's end and no gap shows. A pad radius of 15.5 stays inside the
// centre cell, which spans 64 to 96 both ways.
static Image main_ground()
{
    Canvas c = make_canvas(160, 160, 3);
    paint(c, 0, 0, 160, 160, [](float u, float v) { return in_round_rect(1, 1, 159, 159, 16, u, v); }, concrete);
    // taxiway from the gate to the pad, with a dashed centre line
    fill_rect(c, 70, 92, 90, 160, rgb(70, 70, 74));
    for (int y = 100; y < 156; y += 10) fill_rect(c, 79, (float)y, 81, y + 5.0f, rgb(236, 200, 60));
    // landing pad on the centre cell
    fill_circle(c, 80, 80, 15.5f, rgb(40, 40, 44));
    fill_ring(c, 80, 80, 12, 14.5f, rgb(236, 200, 60));
    for (int i = 0; i < 8; i++) {
        // Eight dots 45 degrees apart (0.7854 rad). Their radius of 13.25 is the middle of the
        // yellow ring, which runs from 12 to 14.5.
        float a = i * 0.7854f;
        fill_circle(c, 80 + 13.25f * std::cos(a), 80 + 13.25f * std::sin(a), 1.2f, rgb(30, 30, 30));
    }
    fill_rect(c, 74, 72, 76.5f, 88, rgb(240, 240, 240));
    fill_rect(c, 83.5f, 72, 86, 88, rgb(240, 240, 240));
    fill_rect(c, 76.5f, 78.8f, 83.5f, 81.2f, rgb(240, 240, 240));
    // lights along the apron
    for (int i = 0; i < 4; i++) {
        fill_circle(c, 62, 66 + i * 10.0f, 1.3f, rgb(80, 230, 255));
        fill_circle(c, 98, 66 + i * 10.0f, 1.3f, rgb(80, 230, 255));
    }
    return resolve(c);
}

// The wall is what lies in the outer rounded square but not in the inner one, 7 pixels thick on
// the straight sides, less the gate. The gate is centred on x = 80 like the taxiway in
// main_ground() and is wider, 66 to 94 against 70 to 90.
static Image main_walls()
{
    Canvas c = make_canvas(160, 160, 3);
    paint(c, 0, 0, 160, 160,
          [](float u, float v) {
              bool outer = in_round_rect(1, 1, 159, 159, 16, u, v), inner = in_round_rect(8, 8, 152, 152, 10, u, v);
              bool gate = v > 140 && u > 66 && u < 94;
              return outer && !inner && !gate;
          },
          [](float u, float v) { return scale(rgb(120, 116, 106), 1 + 0.1f * grain(u, v, 2900)); });
    // main_details() repeats these four centres for the tower tops, so a tower has to be moved in
    // both places.
    float towers[4][2] = {{12, 12}, {148, 12}, {12, 148}, {148, 148}};
    for (auto &t : towers) fill_circle(c, t[0], t[1], 9, rgb(132, 128, 118));
    fill_rect(c, 62, 140, 67, 159, rgb(140, 136, 124));   // gate posts
    fill_rect(c, 93, 140, 98, 159, rgb(140, 136, 124));
    return resolve(c);
}

// This whole layer goes through raise(). Things that should lie flat, such as markings and parked
// trucks, belong in main_details().
static Image main_buildings()
{
    Canvas c = make_canvas(160, 160, 3);
    hangar(c, 18, 18, 60, 52);
    building(c, 104, 20, 138, 50, rgb(170, 150, 120));           // control block
    fill_circle(c, 121, 35, 9, rgb(90, 200, 230));                // glass tower top
    fill_circle(c, 121, 35, 5, rgb(60, 120, 150));
    building(c, 100, 102, 140, 114, rgb(110, 130, 80));           // barracks
    building(c, 100, 122, 140, 134, rgb(110, 130, 80));
    tank_top(c, 30, 106, 8);                                      // fuel depot
    tank_top(c, 48, 116, 6.5f);
    tank_top(c, 28, 128, 6);
    building(c, 20, 64, 42, 86, rgb(150, 96, 70));                // workshop
    fill_rect(c, 118, 62, 138, 80, rgb(96, 100, 110));            // radar hut
    return resolve(c);
}

// Laid on last with a plain over(), so nothing here gets a bevel or a shadow. The positions follow
// the other layers: the dish at (128, 71) is the middle of the hut at 118..138 by 62..80 in
// main_buildings().
static Image main_details()
{
    Canvas c = make_canvas(160, 160, 3);
    for (int i = 0; i < 6; i++) fill_rect(c, 104, 103.5f + (i % 2) * 20, 140, 104.5f + (i % 2) * 20, rgb(70, 84, 50));
    fill_circle(c, 128, 71, 6.5f, rgb(230, 232, 236));            // dish on the radar hut
    fill_circle(c, 128, 71, 2, rgb(90, 94, 100));
    float towers[4][2] = {{12, 12}, {148, 12}, {12, 148}, {148, 148}};
    for (auto &t : towers) {
        fill_circle(c, t[0], t[1], 4.5f, rgb(70, 68, 64));
        // The line points away from the base: 7 * 0.7 = 4.9 pixels along both axes, with the sign
        // taken from the half of the picture the tower stands in.
        fill_line(c, t[0], t[1], t[0] + (t[0] < 80 ? -7 : 7) * 0.7f, t[1] + (t[1] < 80 ? -7 : 7) * 0.7f, 1, rgb(40, 40, 40));
    }
    for (int i = 0; i < 3; i++) fill_rect(c, 24 + i * 6.0f, 90, 28 + i * 6.0f, 94, rgb(200, 180, 120));  // crates
    for (int i = 0; i < 3; i++) {                                 // parking bays with two parked trucks
        fill_rect(c, 68 + i * 10.0f, 20, 69 + i * 10.0f, 40, rgb(236, 200, 60));
    }
    for (int i = 0; i < 2; i++) {
        // The bay lines start at 68, 78 and 88 and are 1 pixel wide, so trucks 7 wide at 70.5 and
        // 80.5 stand between them.
        float x = 70.5f + i * 10;
        fill_rect(c, x, 24, x + 7, 38, rgb(96, 110, 60));
        fill_rect(c, x + 0.8f, 25, x + 6.2f, 29, rgb(120, 190, 230));
        fill_rect(c, x + 0.8f, 30, x + 6.2f, 37.5f, rgb(150, 140, 90));
    }
    for (int i = 0; i < 12; i++) {                                // ring of pad lights
        float a = i * 0.5236f;
        fill_circle(c, 80 + 18.5f * std::cos(a), 80 + 18.5f * std::sin(a), 1.1f, rgb(120, 240, 255));
    }
    return resolve(c);
}

static Image main_base()
{
    Image im = main_ground();
    raise(im, main_walls(), 3, 0.35f);
    raise(im, main_buildings(), 3, 0.4f);
    over(im, main_details());
    return im;
}

// The sum test cuts the corners off a square. As 1.42 is close to the square root of 2, the
// diagonal reach nearly equals the straight one: for r = 46 it is 46.2, which makes the octagon
// almost regular.
static bool in_octagon(float cx, float cy, float r, float u, float v)
{
    float dx = std::fabs(u - cx), dy = std::fabs(v - cy);
    return dx <= r && dy <= r && dx + dy <= r * 1.42f;
}

static Image mini_base()
{
    Canvas g = make_canvas(96, 96, 3);
    paint(g, 0, 0, 96, 96, [](float u, float v) { return in_octagon(48, 48, 46, u, v); },
          [](float u, float v) { return scale(mix(rgb(120, 96, 66), rgb(150, 124, 88), fbm(u / 6, v / 6, 0, 3, 3000)), 1 + 0.1f * grain(u, v, 3010)); });
    // The path runs on to the picture's edge at 96, past the octagon, which ends at 94. Its x
    // range, 42 to 54, is that of the gap left in the sandbag ring below.
    fill_rect(g, 42, 80, 54, 96, rgb(110, 90, 62));
    Image im = resolve(g);

    Canvas w = make_canvas(96, 96, 3);
    paint(w, 0, 0, 96, 96,
          [](float u, float v) { return in_octagon(48, 48, 45, u, v) && !in_octagon(48, 48, 38, u, v) && !(v > 80 && u > 42 && u < 54); },
          [](float u, float v) {
              // Both sines change sign about every 2 pixels (3.14 / 1.6), so their product is a
              // checker of light and dark lumps that reads as stacked bags.
              float bag = std::sin(u * 1.6f) * std::sin(v * 1.6f);
              return scale(rgb(176, 160, 112), 0.95f + 0.1f * bag + 0.08f * grain(u, v, 3020));
          });
    float nests[4][2] = {{48, 6}, {90, 48}, {6, 48}, {22, 22}};
    for (auto &n : nests) fill_circle(w, n[0], n[1], 6, rgb(150, 146, 136));
    raise(im, resolve(w), 2.5f, 0.4f);

    Canvas b = make_canvas(96, 96, 3);
    paint(b, 30, 30, 66, 66, [](float u, float v) { return std::hypot(u - 48, v - 48) <= 15; },
          [](float u, float v) { return scale(rgb(150, 150, 144), 1.1f - 0.02f * ((u - 48) + (v - 48)) + 0.05f * grain(u, v, 3030)); });
    building(b, 64, 24, 78, 36, rgb(90, 110, 70));
    Image bunker = resolve(b);
    // The bunker is a layer of its own because it is raised by 6, while the sandbags get 2.5.
    // Drawn into the wall layer it would look just as low.
    raise(im, bunker, 6, 0.5f);

    Canvas d = make_canvas(96, 96, 3);
    fill_circle(d, 48, 48, 6, rgb(84, 90, 70));
    fill_line(d, 48, 48, 66, 40, 1.6f, rgb(50, 54, 44));
    fill_rect(d, 40, 42, 56, 44, rgb(30, 30, 30), 0.8f);
    for (auto &n : nests) fill_circle(d, n[0], n[1], 2.5f, rgb(60, 58, 52));
    fill_rect(d, 20, 66, 21, 80, rgb(200, 200, 200));            // flag
    fill_rect(d, 21, 66, 29, 71, rgb(220, 50, 40));
    over(im, resolve(d));
    return im;
}

// A corner light: a small pylon towards the base's corner (dx, dy point at the base) with
// a lamp; level 0 dark .. 1 bright with a glow.
static Image corner_light(int dx, int dy, Col lamp, float level)
{
    Canvas c = make_canvas(32, 32, 3);
    // The pylon sits 6 pixels off the middle, towards the base. With dx = 1 it covers 15 to 29 and
    // its shadow ends at 32, exactly the edge of the cell.
    float x = 16 + dx * 6, y = 16 + dy * 6;
    fill_rect(c, x - 3, y - 3, x + 10, y + 10, rgb(20, 30, 16), 0.45f);
    fill_rect(c, x - 7, y - 7, x + 7, y + 7, rgb(96, 94, 88));
    fill_rect(c, x - 6, y - 6, x + 6, y + 6, rgb(150, 146, 136));
    fill_line(c, x - 5, y - 5, x + 5, y + 5, 0.6f, rgb(110, 108, 100));
    fill_line(c, x - 5, y + 5, x + 5, y - 5, 0.6f, rgb(110, 108, 100));
    if (level > 0.5f) fill_circle(c, x, y, 9, lamp, 0.3f * level);
    // The lamp keeps 30 percent of its colour when dark: level 0.1 gives 0.37 of it, 0.6 gives
    // 0.72 and 1 gives all. The glow and the highlight are drawn above level 0.5, so the two dim
    // beacon frames have neither.
    fill_circle(c, x, y, 4, mix(scale(lamp, 0.3f), lamp, level));
    if (level > 0.5f) fill_circle(c, x - 1, y - 1, 1.5f, rgb(255, 255, 240));
    return resolve(c);
}

int make_bases()
{
    std::vector<PackLine> lines;
    char name[32];
    // Names, lists and saves one picture, and hands back the save's result, where non-zero means
    // failure. List entries follow the order of the calls while the names come from the number, so
    // keep the calls in rising number order.
    auto add = [&](const Image &im, const char *fmt, int n) {
        snprintf(name, sizeof name, fmt, n);
        lines.push_back({"BMP", name, ""});
        return save_image(name, im, false);
    };
    Canvas blank = make_canvas(32, 32, 1);
    fill_rect(blank, 15, 15, 17, 17, rgb(255, 0, 255));
    if (add(resolve(blank), "frill%02d.pcx", 0)) return 1;
    Image mb = main_base();
    // Cells go left to right, then down: i = 7 is column 2 of row 1, cut at (64, 32), and i = 12
    // is the centre cell with the landing pad.
    for (int i = 0; i < 25; i++)
        if (add(crop(mb, (i % 5) * 32, (i / 5) * 32, 32, 32), "frill%02d.pcx", FRILL_MAIN_FIRST + i)) return 1;
    Image nb = mini_base();
    for (int i = 0; i < 9; i++)
        if (add(crop(nb, (i % 3) * 32, (i / 3) * 32, 32, 32), "frill%02d.pcx", FRILL_MINI_FIRST + i)) return 1;
    // The loop takes the first three directions. The fourth is the beacon's corner, whose frames
    // pass -1, -1 themselves.
    const int corner_dir[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};   // above-left, above-right, below-left, below-right
    for (int i = 0; i < 3; i++)
        if (add(corner_light(corner_dir[i][0], corner_dir[i][1], rgb(255, 190, 60), 1), "frill%02d.pcx", FRILL_CORNER_FIRST + i)) return 1;
    // four different lights: however far apart two looks are, they differ
    // unless they are a whole number of blinks apart
    static const float blink[FRILL_BEACON_FRAMES] = {1.0f, 0.6f, 0.1f, 0.3f};
    // The frames get consecutive numbers straight after the three steady lights, so frill.ani can
    // name them by a first number and a count.
    for (int f = 0; f < FRILL_BEACON_FRAMES; f++)
        if (add(corner_light(-1, -1, rgb(255, 60, 50), blink[f]), "frill%02d.pcx", FRILL_CORNER_FIRST + 3 + f)) return 1;
    if (save_palette_pcx("frillpal.pcx", game_pal)) return 1;
    lines.push_back({"PAL", "frillpal.pcx", PALETTE_OBJECT});
    // Reached after all pictures and the palette are saved: an earlier failure returns 1 and no
    // new list is written.
    if (write_pack_list("frill.lst", lines)) return 1;
    // 400 ms a frame: a blink lasts 1.6 s, so two looks 0.8 to 1.2 s apart
    // are two or three frames on and never catch the same light
    char ani[256];
    snprintf(ani, sizeof ani,
             "# frill.ani -- animation cycles of frill.dat: first object, count, delay in ms\n"
             "# the beacon on a main-base's lower right corner blinks\n"
             "%d %d 400\n", FRILL_CORNER_FIRST + 3, FRILL_BEACON_FRAMES);
    return write_text("frill.ani", ani);
}
