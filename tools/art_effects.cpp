// art_effects.cpp -- explosions, projectiles, mouse pointers and the small spare pictures.
#include "datatable.h"
#include "gen.h"
#include <cstdio>

// Fire colour by heat: 1 white-hot, 0.75 yellow, 0.5 orange, 0.3 red, 0 grey smoke.
static Col fire_colour(float t)
{
    // The two tables belong together: stops[i] is the colour at heat at[i], and at[] must keep
    // rising for the search below to work.
    static const Col stops[] = {{62, 58, 56}, {110, 40, 22}, {205, 52, 14}, {248, 140, 24}, {255, 226, 70}, {255, 252, 220}};
    static const float at[] = {0.0f, 0.18f, 0.35f, 0.55f, 0.78f, 1.0f};
    // fireball() adds noise to the heat, so t can leave 0..1 at both ends. Below 0 it is held at
    // smoke grey here, above 1 at white by the last return.
    if (t <= 0) return stops[0];
    // Finds the first stop at or above t and blends from the one before it. For t = 0.45 that is i
    // = 3, and (0.45 - 0.35) / 0.20 = 0.5 mixes red and orange half and half.
    for (int i = 1; i < 6; i++)
        if (t <= at[i]) return mix(stops[i - 1], stops[i], (t - at[i - 1]) / (at[i] - at[i - 1]));
    return stops[5];
}

// One frame of a fireball: radius r, heat at the core, smoke share (0..1), holes (0..1).
static Image fireball(int size, float r, float heat, float smoke, float holes, int seed)
{
    Image im = make_image(size, size);
    float c = size / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - c, dy = y + 0.5f - c;
            float n = fbm(x / 5.0f, y / 5.0f, 0, 3, seed);
            // Distance as a share of the radius, so 1 is the rim and r must not be 0. The noise
            // moves the rim in and out by up to 0.275 of the radius, which turns the disc into a
            // ragged ball.
            float d = std::sqrt(dx * dx + dy * dy) / r + (n - 0.5f) * 0.55f;
            if (d >= 1) continue;
            // The limit rises with d, so the ball breaks up from the rim inwards: with holes = 0.5
            // noise below 0.2 is cut at the centre, but below 0.7 at the rim.
            if (holes > 0 && fbm(x / 3.0f, y / 3.0f, 0, 2, seed + 7) < holes * (0.4f + d)) continue;
            // Heat falls with the square of the distance: a core of 1.0 has 0.75 left halfway out,
            // give or take 0.1 of noise.
            float t = heat * (1 - d * d) + (n - 0.5f) * 0.2f;
            Col col = mix(fire_colour(t), mix(rgb(70, 66, 62), rgb(120, 116, 110), n), smoke);
            put(im, x, y, col, 1);
        }
    return im;
}

static int make_explosions()
{
    // One column per frame: the ball grows fast, then cools, turns to smoke and falls apart. The
    // tables hold 9 entries, so BIG_EXPLOSION_FRAMES must not exceed 9. The seed stays at 11 for
    // all frames, which keeps the lumps in place while the ball changes.
    static const float big_r[9] = {5, 8, 11, 13, 14, 15, 15, 14.5f, 13};
    static const float big_heat[9] = {1.0f, 1.0f, 0.95f, 0.85f, 0.7f, 0.55f, 0.4f, 0.25f, 0.15f};
    static const float big_smoke[9] = {0, 0, 0, 0.1f, 0.25f, 0.45f, 0.65f, 0.8f, 0.9f};
    static const float big_holes[9] = {0, 0, 0, 0, 0.05f, 0.12f, 0.25f, 0.4f, 0.55f};
    char name[32];
    for (int f = 0; f < BIG_EXPLOSION_FRAMES; f++) {
        snprintf(name, sizeof name, "bigexp%d.pcx", f);
        if (save_image(name, fireball(32, big_r[f], big_heat[f], big_smoke[f], big_holes[f], 11), false)) return 1;
    }
    // The same course in 7 steps for a 16 pixel picture. SMALL_EXPLOSION_FRAMES must not exceed 7.
    static const float small_r[7] = {3, 5, 6.5f, 7, 7, 6.5f, 6};
    static const float small_heat[7] = {1.0f, 0.95f, 0.8f, 0.6f, 0.4f, 0.25f, 0.12f};
    static const float small_smoke[7] = {0, 0, 0.1f, 0.3f, 0.55f, 0.75f, 0.9f};
    static const float small_holes[7] = {0, 0, 0, 0.08f, 0.2f, 0.35f, 0.5f};
    for (int f = 0; f < SMALL_EXPLOSION_FRAMES; f++) {
        snprintf(name, sizeof name, "smallexp%d.pcx", f);
        if (save_image(name, fireball(16, small_r[f], small_heat[f], small_smoke[f], small_holes[f], 23), false)) return 1;
    }
    return 0;
}

static int make_projectiles()
{
    Canvas c = make_canvas(5, 5);
    // Three discs from orange to white. The smallest sits slightly up and left, as a highlight.
    fill_circle(c, 2.5f, 2.5f, 2.5f, rgb(255, 170, 40));
    fill_circle(c, 2.5f, 2.5f, 1.6f, rgb(255, 250, 160));
    fill_circle(c, 2.3f, 2.3f, 0.8f, rgb(255, 255, 255));
    if (save_image("shot.pcx", resolve(c), false)) return 1;

    c = make_canvas(6, 4);
    fill_ellipse(c, 3.2f, 2, 2.8f, 1.9f, rgb(190, 120, 60));
    fill_ellipse(c, 3.6f, 1.5f, 1.6f, 0.9f, rgb(250, 210, 130));
    if (save_image("shell.pcx", resolve(c), false)) return 1;

    c = make_canvas(5, 5);
    fill_line(c, 0.5f, 2.5f, 4.5f, 2.5f, 0.6f, rgb(170, 240, 255));
    fill_line(c, 2.5f, 0.5f, 2.5f, 4.5f, 0.6f, rgb(170, 240, 255));
    fill_circle(c, 2.5f, 2.5f, 1, rgb(255, 255, 255));
    if (save_image("spark.pcx", resolve(c), false)) return 1;

    // Homing missile, pointing east: flame at the tail, fins, grey body, red nose.
    c = make_canvas(14, 7);
    fill_poly(c, {{0, 3.5f}, {3.5f, 2}, {3.5f, 5}}, rgb(255, 160, 30));
    fill_poly(c, {{1.5f, 3.5f}, {3.5f, 2.7f}, {3.5f, 4.3f}}, rgb(255, 250, 180));
    // The fins mirror each other about y = 3.5, the axis of the body. The lower one is darker, and
    // the body has a light strip along its top, so the light comes from above.
    fill_poly(c, {{3.5f, 0.3f}, {6.5f, 2.6f}, {3.5f, 2.6f}}, rgb(120, 124, 136));
    fill_poly(c, {{3.5f, 6.7f}, {6.5f, 4.4f}, {3.5f, 4.4f}}, rgb(90, 94, 104));
    fill_rect(c, 3.5f, 2.3f, 11, 4.7f, rgb(200, 204, 214));
    fill_rect(c, 3.5f, 2.3f, 11, 3.1f, rgb(240, 242, 248));
    fill_poly(c, {{11, 2.3f}, {13.8f, 3.5f}, {11, 4.7f}}, rgb(220, 40, 30));
    return save_image("missile.pcx", resolve(c), false);
}

static int make_pointers()
{
    // Arrow with its tip on (0, 0): white with a black rim.
    std::vector<Pt> arrow = {{0.2f, 0.2f}, {0.2f, 13.5f}, {3.6f, 10.4f}, {6.2f, 15.6f}, {8.4f, 14.6f}, {5.9f, 9.6f}, {10.4f, 9.6f}};
    Canvas c = make_canvas(12, 17);
    fill_poly(c, arrow, rgb(255, 255, 255));
    Image im = resolve(c);
    outline(im, rgb(4, 4, 4));
    // The arrow's left side lies in column 0, where there is no column further left to hold a rim.
    // These three pixels blacken the tip by hand.
    for (int y = 0; y < 3; y++) put(im, 0, y, rgb(4, 4, 4));
    if (save_image("pointer.pcx", im, false)) return 1;

    // Diagonal two-headed arrow, 9 x 9, centred on pixel (4, 4): it is drawn 4 pixels up
    // and left of the mouse. Drawn pixel by pixel: a white shaft and heads in a black rim.
    static const char *const resize[9] = {
        ".........", ".####....", ".##......", ".#.#.....", "....#....",
        ".....#.#.", "......##.", "....####.", ".........",
    };
    // The outermost rows and columns of the pattern are empty, which leaves one pixel all round
    // for the rim that outline() adds.
    im = make_image(9, 9);
    for (int y = 0; y < 9; y++)
        for (int x = 0; x < 9; x++)
            if (resize[y][x] == '#') put(im, x, y, rgb(255, 255, 255));
    outline(im, rgb(4, 4, 4));
    return save_image("resize.pcx", im, false);
}

static Image icon_crate()
{
    Canvas c = make_canvas(12, 12);
    fill_rect(c, 0.5f, 0.5f, 11.5f, 11.5f, rgb(150, 100, 50));
    fill_rect(c, 1.5f, 1.5f, 10.5f, 10.5f, rgb(190, 135, 70));
    fill_line(c, 2, 2, 10, 10, 0.7f, rgb(140, 90, 40));
    fill_line(c, 10, 2, 2, 10, 0.7f, rgb(140, 90, 40));
    return resolve(c);
}

static Image icon_drum()
{
    Canvas c = make_canvas(10, 12);
    // The colour is brightest at x = 4, left of the middle, and darkens to both sides, fully at x
    // = 9. That makes the flat rectangle look like a lit cylinder.
    paint(c, 1, 1, 9, 11, [](float x, float y) { return x >= 1 && x < 9 && y >= 1 && y < 11; },
          [](float x, float) { return mix(rgb(230, 60, 40), rgb(110, 20, 15), std::fabs(x - 4) / 5); });
    fill_rect(c, 1, 4, 9, 4.8f, rgb(240, 210, 80));
    fill_rect(c, 1, 7.5f, 9, 8.3f, rgb(240, 210, 80));
    return resolve(c);
}

static Image icon_flag()
{
    Canvas c = make_canvas(12, 14);
    fill_rect(c, 1, 0.5f, 2, 13.5f, rgb(200, 200, 210));
    // The same sine shifts the upper and lower edge, so the cloth stays 6 pixels high while it
    // waves. It also picks the blue, so light and dark follow the folds.
    paint(c, 2, 1, 11.5f, 8, [](float x, float y) { return y > 1 + 0.6f * std::sin(x) && y < 7 + 0.6f * std::sin(x); },
          [](float x, float) { return mix(rgb(40, 90, 220), rgb(90, 150, 255), 0.5f + 0.5f * std::sin(x)); });
    return resolve(c);
}

static Image icon_medal()
{
    Canvas c = make_canvas(10, 14);
    // Drawn before the disc, whose top at y = 4.8 covers the ribbon's point at y = 6.
    fill_poly(c, {{2, 0}, {5, 6}, {8, 0}}, rgb(200, 40, 40));
    fill_circle(c, 5, 9, 4.2f, rgb(230, 180, 40));
    fill_circle(c, 5, 9, 2.6f, rgb(255, 230, 120));
    return resolve(c);
}

static Image icon_star()
{
    std::vector<Pt> p;
    for (int i = 0; i < 10; i++) {
        // Ten corners 36 degrees apart, starting straight up, with outer radius 5.8 and inner 2.4
        // in turn. The centre is at y = 6.3 because the star reaches further up (to 0.5) than down
        // (to about 11).
        float a = -1.5708f + i * 0.6283f, r = i % 2 ? 2.4f : 5.8f;
        p.push_back({6 + r * std::cos(a), 6.3f + r * std::sin(a)});
    }
    Canvas c = make_canvas(12, 12);
    fill_poly(c, p, rgb(255, 220, 60));
    Image im = resolve(c);
    bevel(im, 2, 0.5f);
    return im;
}

static Image icon_buoy()
{
    Canvas c = make_canvas(10, 10);
    fill_circle(c, 5, 5, 4.5f, rgb(240, 240, 240));
    // Diagonal stripes: x + y is cut into bands of 2.2, and the odd bands are red. A sum of 3
    // falls in band 1, red, and a sum of 5 in band 2, left white.
    paint(c, 0, 0, 10, 10, [](float x, float y) { return in_ellipse(5, 5, 4.5f, 4.5f, x, y) && ((int)((x + y) / 2.2f) % 2); },
          [](float, float) { return rgb(220, 50, 40); });
    fill_circle(c, 5, 5, 1.5f, rgb(60, 60, 60));
    return resolve(c);
}

static int make_spares()
{
    struct { const char *file; Image (*draw)(); } spares[] = {
        {"crate.pcx", icon_crate}, {"drum.pcx", icon_drum}, {"flag.pcx", icon_flag},
        {"medal.pcx", icon_medal}, {"star.pcx", icon_star}, {"buoy.pcx", icon_buoy},
    };
    for (auto &s : spares) {
        Image im = s.draw();
        // The rim is added here for all six, so the draw functions return their pictures without
        // one.
        outline(im, rgb(10, 10, 10));
        if (save_image(s.file, im, false)) return 1;
    }
    return 0;
}

int make_effects()
{
    // The || chain stops at the first step that returns non-zero, so later pictures are not made
    // after a failure. The result is 1 for failure and 0 when all went well.
    return make_explosions() || make_projectiles() || make_pointers() || make_spares();
}
