// art_title.cpp -- the title picture: "ZARVEL 2" in bevelled gold on the title backdrop
// (palette entry 255 everywhere the letters and their glow do not reach).
#include "datatable.h"
#include "gen.h"
#include "palette.h"

// Builds the lettering as polygons, samples them on an enlarged canvas and reduces that to a
// coverage mask. The mask is then coloured row by row, bevelled and outlined. Distances measured
// from the outlined letters drive a glow, a shifted copy of their coverage gives a shadow, and the
// result is written as palette indices into an 8-bit bitmap. The steps must run in this order,
// because the glow and shadow read the alpha that the outline has already widened.
static const float H = 84, W = 64, S = 18;   // letter height, width, stroke

typedef std::vector<std::vector<Pt>> Glyph;   // a letter: a union of polygons

static std::vector<Pt> box(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

static std::vector<Pt> arc(float cx, float cy, float r0, float r1, float a0, float a1)
{
    // Walks the outer radius forward and the inner radius back, so the 50 points close into one
    // band.
    std::vector<Pt> p;
    for (int i = 0; i <= 24; i++) {
        float a = a0 + (a1 - a0) * i / 24;
        p.push_back({cx + r1 * std::cos(a), cy + r1 * std::sin(a)});
    }
    for (int i = 24; i >= 0; i--) {
        float a = a0 + (a1 - a0) * i / 24;
        p.push_back({cx + r0 * std::cos(a), cy + r0 * std::sin(a)});
    }
    return p;
}

static Glyph letter(char c)
{
    // Coordinates run from 0 to W and 0 to H with y downwards. Polygons of a letter may overlap,
    // since a point counts once it lies in one of them. An unknown character gives an empty glyph.
    const float PI = 3.14159265f;
    switch (c) {
    case 'Z': return {{{0, 0}, {W, 0}, {W, S}, {S * 1.3f, H - S}, {W, H - S}, {W, H}, {0, H}, {0, H - S}, {W - S * 1.3f, S}, {0, S}}};
    case 'A': return {{{W / 2 - S / 2, 0}, {W / 2 + S / 2, 0}, {S, H}, {0, H}},
                      {{W / 2 - S / 2, 0}, {W / 2 + S / 2, 0}, {W, H}, {W - S, H}},
                      box(W * 0.2f, H * 0.58f, W * 0.8f, H * 0.58f + S * 0.8f)};
    case 'R': {
        // With H = 84 the bowl is 47.04 high and its radius 23.52, so the half circle meets both
        // bars at W - r.
        float hb = H * 0.56f, r = hb / 2;
        return {box(0, 0, S, H), box(0, 0, W - r, S), box(0, hb - S, W - r, hb),
                arc(W - r, r, r - S, r, -PI / 2, PI / 2),
                {{W * 0.3f, hb - 2}, {W * 0.3f + S * 1.1f, hb - 2}, {W, H}, {W - S * 1.15f, H}}};
    }
    case 'V': return {{{0, 0}, {S, 0}, {W / 2 + S / 2, H}, {W / 2 - S / 2, H}},
                      {{W - S, 0}, {W, 0}, {W / 2 + S / 2, H}, {W / 2 - S / 2, H}}};
    case 'E': return {box(0, 0, S, H), box(0, 0, W, S), box(0, H / 2 - S * 0.45f, W * 0.82f, H / 2 + S * 0.45f), box(0, H - S, W, H)};
    case 'L': return {box(0, 0, S, H), box(0, H - S, W, H)};
    case '2': {
        float r = W / 2, cy = r;
        float a = 0.55f;
        // The diagonal starts at the arc's own end points, which leaves no seam, and runs one unit
        // into the base bar.
        Pt in = {W / 2 + (r - S) * std::cos(a), cy + (r - S) * std::sin(a)}, out = {W / 2 + r * std::cos(a), cy + r * std::sin(a)};
        return {arc(W / 2, cy, r - S, r, PI * 0.92f, 2 * PI + a), {in, out, {S * 1.5f, H - S + 1}, {0, H - S + 1}}, box(0, H - S, W, H)};
    }
    default: return {};
    }
}

// The letters' coverage, slanted a little forward.
static Image letters_mask()
{
    const char *text = "ZARVEL 2";
    const float gap = 12, space = 26, slant = 0.16f, top = 15;
    float width = 0;
    // Seven letters at 76 plus one space at 26 make 558; dropping the last gap leaves 546.
    for (const char *p = text; *p; p++) width += (*p == ' ' ? space : W + gap);
    width -= gap;
    float x = (TITLE_W - width) / 2 - H * slant / 2;
    Canvas c = make_canvas(TITLE_W, TITLE_H, 3);
    for (const char *p = text; *p; p++) {
        if (*p == ' ') {
            x += space;
            continue;
        }
        Glyph g = letter(*p);
        float ox = x;
        paint(c, ox - 2, top - 2, ox + W + H * slant + 2, top + H + 2,
              [&](float u, float v) {
                  // Undoes the slant before testing: the top row is shifted right by 13.44 and the
                  // foot not at all.
                  float ly = v - top, lx = u - ox - (H - ly) * slant;
                  for (const auto &poly : g)
                      if (in_poly(poly, lx, ly)) return true;
                  return false;
              },
              [](float, float) { return rgb(255, 255, 255); });
        x += W + gap;
    }
    return resolve(c);
}

// Gold with a dark horizon line, the old chrome-lettering look.
static Col face(float y)
{
    // The 15 must match top in letters_mask. The dark band then falls on rows 59 to 62.
    float t = (y - 15) / H;
    if (t < 0.52f) return mix(rgb(255, 246, 190), rgb(236, 166, 40), t / 0.52f);
    if (t < 0.56f) return rgb(120, 60, 14);
    return mix(rgb(200, 100, 20), rgb(255, 214, 110), (t - 0.56f) / 0.44f);
}

int make_title()
{
    Image mask = letters_mask();
    Image ink = mask;
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < ink.w; x++) {
            float *p = ink.at(x, y);
            Col c = face((float)y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    bevel(ink, 4, 0.55f);
    outline(ink, rgb(40, 16, 4));

    // distance from the letters, for the glow; a margin keeps the picture's edge from counting
    const int M = 24;
    Image outside = make_image(ink.w + 2 * M, ink.h + 2 * M);
    for (int y = 0; y < outside.h; y++)
        for (int x = 0; x < outside.w; x++) {
            int ix = x - M, iy = y - M;
            bool letter = ix >= 0 && iy >= 0 && ix < ink.w && iy < ink.h && ink.at(ix, iy)[3] >= 0.5f;
            // Inverted alpha makes inside_distance measure outwards from the letters.
            outside.at(x, y)[3] = letter ? 0.0f : 1.0f;
        }
    std::vector<float> dist = inside_distance(outside);

    BITMAP *b = create_bitmap_ex(8, TITLE_W, TITLE_H);
    clear_to_color(b, PAL_TITLE_BG);
    Col bg = from_pal(game_pal, PAL_TITLE_BG);
    for (int y = 0; y < TITLE_H; y++)
        for (int x = 0; x < TITLE_W; x++) {
            const float *p = ink.at(x, y);
            if (p[3] >= 0.5f) {
                putpixel(b, x, y, nearest_colour(game_pal, (int)p[0], (int)p[1], (int)p[2]));
                continue;
            }
            float d = dist[(size_t)(y + M) * outside.w + x + M];
            bool shadow = x >= 5 && y >= 5 && ink.at(x - 5, y - 5)[3] >= 0.5f;
            float glow = 0.75f * std::exp(-d / 4.5f);
            // The glow drops below 0.1 about 9 pixels out; skipped pixels keep the backdrop index
            // exactly.
            if (glow < 0.1f && !shadow) continue;
            Col c = mix(bg, rgb(60, 110, 230), glow);
            if (shadow) c = mix(c, rgb(0, 0, 0), 0.7f);
            putpixel(b, x, y, nearest_colour(game_pal, (int)c.r, (int)c.g, (int)c.b));
        }
    return save_picture("title.pcx", b);
}
