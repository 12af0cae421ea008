// art_units.cpp -- the four unit pictures (main datafile 41..44) and the craft (ships.dat),
// all drawn facing east.
#include "datatable.h"
#include "gen.h"
#include <cstdio>

// Composes small sprites from flat and shaded shapes, where later shapes cover earlier ones, then
// bevels them and adds a dark rim. The units are drawn through a table of functions, padded to a
// common minimum width and saved under the names held in main_objects. The craft are drawn from a
// table of colours and shape numbers, saved as numbered files and then listed for packing. Both
// makers return 1 as soon as a picture fails to save.
static const Col RIM = {14, 14, 12};

// Bevel, then a dark rim so the picture reads on water and on grass.
static Image finish(const Canvas &c, float depth, float strength)
{
    Image im = resolve(c);
    bevel(im, depth, strength);
    // The rim comes after the bevel so that it keeps its flat colour. It needs a free pixel beside
    // the shape, so a shape touching the picture's edge gets no rim there.
    outline(im, RIM);
    return im;
}

static Image truck()
{
    Canvas c = make_canvas(20, 12);
    for (int i = 0; i < 3; i++) {                       // wheels standing out on both sides
        // The front axle sits at 15.5 and the rear pair at 6.7 and 9.9. Each wheel is 3.4 long, so
        // the rear two just overlap.
        float x = i == 0 ? 15.5f : 3.5f + i * 3.2f;
        fill_rect(c, x - 1.7f, 0.4f, x + 1.7f, 11.6f, rgb(26, 26, 26));
    }
    // The body covers y 2 to 10, leaving the wheels visible beyond it. A dark rib fills the first
    // 0.6 of each 2.4 units.
    paint(c, 1, 2, 13, 10, [](float x, float y) { return x >= 1 && x < 13 && y >= 2 && y < 10; },
          [](float x, float) { return std::fmod(x, 2.4f) < 0.6f ? rgb(120, 110, 64) : rgb(176, 160, 100); });   // ribbed canvas
    fill_rect(c, 13.6f, 2.2f, 19.2f, 9.8f, rgb(90, 110, 56));      // cab
    fill_rect(c, 17.4f, 2.8f, 18.6f, 9.2f, rgb(130, 200, 240));    // windscreen
    fill_rect(c, 14.2f, 3, 16.6f, 9, rgb(116, 138, 72));           // roof
    fill_rect(c, 19.2f, 3.4f, 19.8f, 4.4f, rgb(255, 240, 160));    // headlights
    fill_rect(c, 19.2f, 7.6f, 19.8f, 8.6f, rgb(255, 240, 160));
    return finish(c, 1.5f, 0.35f);
}

static Image pt_boat()
{
    Canvas c = make_canvas(22, 10);
    // The wake's half-width grows from 1.2 at x = 8 to 3.2 at x = 0. The hull is painted
    // afterwards and hides the part from x = 5 on.
    paint(c, 0, 1, 8, 9, [](float x, float y) { return std::fabs(y - 5) < 1.2f + (8 - x) * 0.25f && x < 8; },
          [](float x, float) { return mix(rgb(255, 255, 255), rgb(170, 215, 240), 1 - x / 8); });   // wake
    std::vector<Pt> hull = {{5, 3}, {14, 2.6f}, {18.5f, 3.4f}, {21.6f, 5}, {18.5f, 6.6f}, {14, 7.4f}, {5, 7}};
    paint(c, 5, 2.5f, 22, 7.5f, [&](float x, float y) { return in_poly(hull, x, y); },
          [](float, float y) { return mix(rgb(200, 206, 214), rgb(120, 126, 138), (y - 2.5f) / 5); });
    fill_rect(c, 9, 4, 13, 6, rgb(70, 80, 96));                     // cabin
    fill_rect(c, 12, 4.3f, 12.8f, 5.7f, rgb(140, 210, 240));
    // The barrel goes down before its mount, so the circle covers the inner end.
    fill_line(c, 14.5f, 5, 18, 5, 0.45f, rgb(40, 40, 44));          // bow gun
    fill_circle(c, 14.5f, 5, 0.9f, rgb(80, 84, 90));
    fill_circle(c, 7, 5, 0.9f, rgb(80, 84, 90));
    Image im = finish(c, 1.2f, 0.3f);
    return im;
}

static Image tank()
{
    Canvas c = make_canvas(22, 16);
    for (int side = 0; side < 2; side++) {              // tracks with treads
        // The two tracks mirror each other about y = 8, the line of the barrel and turret.
        float y0 = side ? 11.4f : 1, y1 = side ? 15 : 4.6f;
        fill_rect(c, 1, y0, 16, y1, rgb(46, 46, 42));
        for (int i = 0; i < 8; i++)
            fill_rect(c, 1.6f + i * 1.9f, y0 + 0.4f, 2.5f + i * 1.9f, y1 - 0.4f, rgb(88, 86, 78));
    }
    // The hull overlaps the inner track edges by 0.8. Period 0 means the noise does not repeat,
    // and the fixed seed gives the same mottling on each run.
    paint(c, 2, 3.8f, 16, 12.2f, [](float x, float y) { return x >= 2 && x < 16 && y >= 3.8f && y < 12.2f; },
          [](float x, float y) { return mix(rgb(100, 116, 56), rgb(78, 92, 44), fbm(x / 3, y / 3, 0, 2, 5)); });
    fill_line(c, 10, 8, 21.2f, 8, 0.8f, rgb(70, 78, 42));            // barrel
    fill_rect(c, 20, 7, 21.6f, 9, rgb(56, 60, 36));                  // muzzle brake
    fill_circle(c, 9, 8, 3.6f, rgb(120, 138, 66));                   // turret
    fill_circle(c, 8.2f, 7.2f, 1.1f, rgb(90, 104, 50));              // hatch
    return finish(c, 1.6f, 0.45f);
}

static Image gunship()
{
    Canvas c = make_canvas(24, 14);
    std::vector<Pt> hull = {{0.8f, 3}, {15, 1.2f}, {20.5f, 2.6f}, {23.4f, 7}, {20.5f, 11.4f}, {15, 12.8f}, {0.8f, 11}};
    // Darkens from the centre line towards both sides with a slight ripple along x. The sum can
    // leave 0 to 1, which mix clamps.
    paint(c, 0, 1, 24, 13, [&](float x, float y) { return in_poly(hull, x, y); },
          [](float x, float y) { return mix(rgb(96, 104, 120), rgb(60, 66, 80), std::fabs(y - 7) / 6 + 0.1f * std::sin(x)); });
    fill_rect(c, 4, 4.4f, 10, 9.6f, rgb(130, 138, 150));            // superstructure
    fill_rect(c, 8.6f, 5, 9.6f, 9, rgb(140, 210, 240));             // bridge windows
    fill_circle(c, 6, 7, 1.2f, rgb(90, 96, 108));                   // radar mast
    for (int g = 0; g < 2; g++) {                                    // turrets fore and aft
        float x = g ? 15.5f : 2.8f;
        // Only the fore turret has barrels, a pair reaching from 15.5 to 22; the aft one is a bare
        // disc.
        float len = g ? 6.5f : 0;
        if (g) {
            fill_line(c, x, 6.1f, x + len, 6.1f, 0.45f, rgb(36, 38, 44));
            fill_line(c, x, 7.9f, x + len, 7.9f, 0.45f, rgb(36, 38, 44));
        }
        fill_circle(c, x, 7, 2.2f, rgb(150, 156, 168));
    }
    fill_line(c, 12.2f, 3.4f, 13.6f, 2.2f, 0.4f, rgb(36, 38, 44));  // side guns
    fill_line(c, 12.2f, 10.6f, 13.6f, 11.8f, 0.4f, rgb(36, 38, 44));
    return finish(c, 1.8f, 0.4f);
}

// The order window sets the four pictures side by side with their prices
// ("$800") centred under them, so each is made at least as wide as a price,
// the unit itself centred in clear pixels.
static Image widen(const Image &im, int w)
{
    if (im.w >= w)
        return im;
    Image out = make_image(w, im.h);
    // A 20-pixel truck in a width of 32 gets 6 clear columns on each side; the new image starts
    // out fully transparent.
    int left = (w - im.w) / 2;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++)
            std::copy(im.at(x, y), im.at(x, y) + 4, out.at(x + left, y));
    return out;
}

int make_units()
{
    // The order decides which entry from FIRST_UNIT onwards each picture is saved as, so it must
    // follow main_objects.
    Image (*draw[4])() = {truck, pt_boat, tank, gunship};
    for (int i = 0; i < 4; i++)
        if (save_image(main_objects[FIRST_UNIT + i].file, widen(draw[i](), 32), false)) return 1;
    return 0;
}

// Craft: a body outline pointing east with a cockpit near the nose and engine glow at the tail.
struct CraftStyle {
    Col body, trim;
    int shape;           // 0 delta, 1 swept jet, 2 twin boom, 3 saucer, 4 arrowhead, 5 heavy lifter
};

static std::vector<Pt> craft_outline(int shape)
{
    // Outlines are symmetrical about y = 12 and may be concave. Shape 3 has none here because
    // craft builds it from circles.
    switch (shape) {
    case 0: return {{22.5f, 12}, {4, 2}, {6.5f, 12}, {4, 22}};
    case 1: return {{23, 12}, {15, 9.5f}, {10, 2}, {7, 2}, {8.5f, 9.5f}, {2, 10}, {1, 7}, {0.5f, 12}, {1, 17}, {2, 14}, {8.5f, 14.5f}, {7, 22}, {10, 22}, {15, 14.5f}};
    case 2: return {{22, 12}, {17, 10}, {12, 10}, {12, 3}, {2, 4}, {2, 7}, {9, 7}, {9, 17}, {2, 17}, {2, 20}, {12, 21}, {12, 14}, {17, 14}};
    case 4: return {{23, 12}, {2, 3}, {9, 12}, {2, 21}};
    case 5: return {{21, 9}, {23, 12}, {21, 15}, {17, 18}, {6, 21}, {2, 19}, {4, 12}, {2, 5}, {6, 3}, {17, 6}};
    default: return {};
    }
}

static Image craft(const CraftStyle &s)
{
    Canvas c = make_canvas(SHIP_SIZE, SHIP_SIZE);
    // Painted first, so the hull covers it except where the tail is open, as in the notch of shape
    // 0, which reaches in to x = 6.5.
    fill_ellipse(c, 3, 12, 2.6f, 2.2f, rgb(255, 180, 60), 0.9f);                  // engine glow
    fill_ellipse(c, 2.6f, 12, 1.4f, 1.2f, rgb(255, 250, 200));
    if (s.shape == 3) {
        fill_circle(c, 11.5f, 12, 9.5f, s.body);
        fill_ring(c, 11.5f, 12, 7.2f, 8.4f, s.trim);
        // A round body shows no direction, so this wedge marks east.
        fill_poly(c, {{23.8f, 12}, {16, 7.5f}, {16, 16.5f}}, s.trim);             // nose
    } else {
        std::vector<Pt> p = craft_outline(s.shape);
        paint(c, 0, 0, SHIP_SIZE, SHIP_SIZE, [&](float x, float y) { return in_poly(p, x, y); },
              [&](float x, float) { return mix(scale(s.body, 0.75f), s.body, x / 20); });
        fill_line(c, 6, 12, 19, 12, 1.1f, s.trim);                               // spine stripe
    }
    fill_ellipse(c, 15.5f, 12, 2.8f, 1.6f, rgb(60, 170, 230));                   // cockpit near the nose
    fill_ellipse(c, 16.2f, 11.4f, 1.2f, 0.6f, rgb(220, 250, 255));
    // The same steps as finish, with one depth and strength for all shapes.
    Image im = resolve(c);
    bevel(im, 2.2f, 0.45f);
    outline(im, RIM);
    return im;
}

int make_ships()
{
    // The position in the table is the ship number and the last value picks the shape, so ship 0
    // is a swept jet. If SHIP_COUNT grows without a new row, the language zero-fills it into a
    // black delta.
    static const CraftStyle styles[SHIP_COUNT] = {
        {{200, 60, 50}, {250, 220, 90}, 1}, {{60, 110, 210}, {230, 230, 240}, 0},
        {{80, 160, 70}, {240, 220, 80}, 2}, {{220, 190, 60}, {90, 60, 30}, 4},
        {{170, 170, 185}, {220, 60, 50}, 3}, {{150, 90, 190}, {240, 200, 240}, 5},
    };
    std::vector<PackLine> lines;
    char name[32];
    for (int i = 0; i < SHIP_COUNT; i++) {
        snprintf(name, sizeof name, "ship%d.pcx", i);
        if (save_image(name, craft(styles[i]), false)) return 1;
        lines.push_back({"BMP", name, ""});
    }
    // Reached only when all pictures are saved, with the lines in ship order.
    return write_pack_list("ships.lst", lines);
}
