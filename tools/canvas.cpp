// canvas.cpp -- shapes, noise, lighting and palette reduction for the art generators.
#include "canvas.h"
#include "palette.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

// Supplies the drawing toolkit: images hold four floats per pixel, colour from 0 to 255 and alpha
// from 0 to 1, and start out transparent. Shapes are painted on a canvas enlarged ss times, with
// coordinates in final pixels, and resolve averages that down to smooth edges. The bevel, outline
// and shadow passes then work on the resolved image, and to_bitmap reduces it to palette indices.
// These later passes share one rule: a pixel is solid when its alpha is at least 0.5.
Image make_image(int w, int h)
{
    Image im;
    im.w = w;
    im.h = h;
    im.px.assign((size_t)w * h * 4, 0.0f);
    return im;
}

Canvas make_canvas(int w, int h, int ss)
{
    Canvas c;
    c.ss = ss;
    c.w = w;
    c.h = h;
    // The stored w and h stay in final pixels while the buffer is larger: 20 by 12 at ss 3 holds
    // 60 by 36 samples.
    c.im = make_image(w * ss, h * ss);
    return c;
}

// Colour is weighted by alpha so that empty samples, which are black, do not darken the edges. One
// white opaque sample among four gives white at alpha 0.25. A pixel without coverage stays zero,
// which avoids dividing by zero.
Image resolve(const Canvas &c)
{
    Image out = make_image(c.w, c.h);
    int s = c.ss;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < s; j++)
                for (int i = 0; i < s; i++) {
                    const float *p = c.im.at(x * s + i, y * s + j);
                    r += p[0] * p[3];
                    g += p[1] * p[3];
                    b += p[2] * p[3];
                    a += p[3];
                }
            float *o = out.at(x, y);
            if (a > 0) {
                o[0] = r / a;
                o[1] = g / a;
                o[2] = b / a;
            }
            o[3] = a / (s * s);
        }
    return out;
}

// Blends the new colour over the old one with unmultiplied colour, hence the division by the
// combined alpha. Laying 0.5 over 0.5 gives 0.75, with the new colour weighing two thirds. Points
// outside the image are ignored, so callers need not clip.
void put(Image &im, int x, int y, Col c, float a)
{
    if (x < 0 || y < 0 || x >= im.w || y >= im.h || a <= 0) return;
    float *p = im.at(x, y);
    float na = a + p[3] * (1 - a);
    if (na <= 0) return;
    p[0] = (c.r * a + p[0] * p[3] * (1 - a)) / na;
    p[1] = (c.g * a + p[1] * p[3] * (1 - a)) / na;
    p[2] = (c.b * a + p[2] * p[3] * (1 - a)) / na;
    p[3] = na;
}

Col mix(Col a, Col b, float t)
{
    // Clamping lets callers pass a ramp that overshoots, which then holds its end colour.
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Col scale(Col c, float k)
{
    return {std::clamp(c.r * k, 0.0f, 255.0f), std::clamp(c.g * k, 0.0f, 255.0f), std::clamp(c.b * k, 0.0f, 255.0f)};
}

Col rgb(int r, int g, int b)
{
    return {(float)r, (float)g, (float)b};
}

Col from_pal(const PALETTE pal, int i)
{
    // Palette channels are 6-bit, so 63 becomes 255.
    return {pal[i].r * 255.0f / 63, pal[i].g * 255.0f / 63, pal[i].b * 255.0f / 63};
}

// Even-odd test: each edge crossed to the right of the point flips the answer. Comparing with > at
// both ends counts a shared vertex once and skips horizontal edges, so the division never meets
// zero. An empty polygon contains nothing.
bool in_poly(const std::vector<Pt> &p, float x, float y)
{
    bool in = false;
    size_t n = p.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((p[i].y > y) != (p[j].y > y) &&
            x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    }
    return in;
}

float seg_dist(float x, float y, float x0, float y0, float x1, float y1)
{
    float dx = x1 - x0, dy = y1 - y0;
    float l = dx * dx + dy * dy;
    // Projects the point on the segment. A zero-length segment falls back to the distance from its
    // start.
    float t = l > 0 ? ((x - x0) * dx + (y - y0) * dy) / l : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
    return std::sqrt(ex * ex + ey * ey);
}

void fill_rect(Canvas &c, float x0, float y0, float x1, float y1, Col col, float a)
{
    // Left and top edges are included, right and bottom are not, so touching rectangles do not
    // both claim their common border.
    paint(c, x0, y0, x1, y1, [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; },
          [&](float, float) { return col; }, a);
}

void fill_ellipse(Canvas &c, float cx, float cy, float rx, float ry, Col col, float a)
{
    paint(c, cx - rx, cy - ry, cx + rx, cy + ry,
          [&](float x, float y) { return in_ellipse(cx, cy, rx, ry, x, y); }, [&](float, float) { return col; }, a);
}

void fill_circle(Canvas &c, float cx, float cy, float r, Col col, float a)
{
    fill_ellipse(c, cx, cy, r, r, col, a);
}

void fill_poly(Canvas &c, const std::vector<Pt> &p, Col col, float a)
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Pt &q : p) {
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    paint(c, x0, y0, x1, y1, [&](float x, float y) { return in_poly(p, x, y); }, [&](float, float) { return col; }, a);
}

void fill_line(Canvas &c, float x0, float y0, float x1, float y1, float r, Col col, float a)
{
    // The box grows by r because the ends are round: the tank's barrel ends at 21.2 with r 0.8 and
    // so reaches x = 22.
    paint(c, std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r,
          [&](float x, float y) { return seg_dist(x, y, x0, y0, x1, y1) <= r; }, [&](float, float) { return col; }, a);
}

void fill_ring(Canvas &c, float cx, float cy, float r0, float r1, Col col, float a)
{
    paint(c, cx - r1, cy - r1, cx + r1, cy + r1,
          [&](float x, float y) {
              float d = std::hypot(x - cx, y - cy);
              return d >= r0 && d <= r1;
          },
          [&](float, float) { return col; }, a);
}

std::vector<Pt> rotated(const std::vector<Pt> &p, float cx, float cy, float angle)
{
    std::vector<Pt> out;
    // As y points down, a positive angle turns clockwise on screen.
    float s = std::sin(angle), c = std::cos(angle);
    for (const Pt &q : p)
        out.push_back({cx + (q.x - cx) * c - (q.y - cy) * s, cy + (q.x - cx) * s + (q.y - cy) * c});
    return out;
}

float hash01(int x, int y, int seed)
{
    // Unsigned arithmetic wraps by definition, so the same inputs give the same value on each run.
    // The low 24 bits fit a float exactly and yield 0 to 1 inclusive.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFF) / (float)0xFFFFFF;
}

static int wrap(int v, int period)
{
    if (period <= 0) return v;
    // The remainder keeps the sign in C++, so -1 with period 8 gives -1 and is lifted to 7.
    v %= period;
    return v < 0 ? v + period : v;
}

float vnoise(float x, float y, int period, int seed)
{
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    float fx = x - ix, fy = y - iy;
    // Easing flattens the slope at the lattice points, which hides the cell borders.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    // Wrapping the corners makes the last cell blend back into column 0, so the noise tiles.
    int x0 = wrap(ix, period), x1 = wrap(ix + 1, period);
    int y0 = wrap(iy, period), y1 = wrap(iy + 1, period);
    float a = hash01(x0, y0, seed), b = hash01(x1, y0, seed);
    float c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float fbm(float x, float y, int period, int octaves, int seed)
{
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; o++) {
        sum += amp * vnoise(x, y, period, seed + o * 101);
        norm += amp;
        amp *= 0.5f;
        x *= 2;
        y *= 2;
        // The period doubles along with the frequency, so each octave repeats over the same
        // stretch and the sum still tiles. Dividing by norm keeps the result within 0 to 1;
        // octaves must be at least 1.
        if (period > 0) period *= 2;
    }
    return sum / norm;
}

// Approximates each solid pixel's distance to the nearest clear one in two sweeps, with steps of 1
// and 1.4142. The first carries distances from the left and above, the second from the right and
// below. Both update in place and rely on neighbours already visited, so the scan directions
// matter. Everything beyond the image counts as clear, so a solid pixel on the border gets 1.
std::vector<float> inside_distance(const Image &im)
{
    const float big = 1e6f;
    std::vector<float> d((size_t)im.w * im.h);
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++)
            d[(size_t)y * im.w + x] = im.at(x, y)[3] >= 0.5f ? big : 0;
    auto get = [&](int x, int y) { return (x < 0 || y < 0 || x >= im.w || y >= im.h) ? 0.0f : d[(size_t)y * im.w + x]; };
    const float s2 = 1.4142f;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            float &v = d[(size_t)y * im.w + x];
            v = std::min({v, get(x - 1, y) + 1, get(x, y - 1) + 1, get(x - 1, y - 1) + s2, get(x + 1, y - 1) + s2});
        }
    for (int y = im.h - 1; y >= 0; y--)
        for (int x = im.w - 1; x >= 0; x--) {
            float &v = d[(size_t)y * im.w + x];
            v = std::min({v, get(x + 1, y) + 1, get(x, y + 1) + 1, get(x + 1, y + 1) + s2, get(x - 1, y + 1) + s2});
        }
    return d;
}

void bevel(Image &im, float depth, float strength)
{
    std::vector<float> d = inside_distance(im);
    auto hgt = [&](int x, int y) {
        x = std::clamp(x, 0, im.w - 1);
        y = std::clamp(y, 0, im.h - 1);
        // Height climbs from 0 to 1 over depth pixels and then stays level, so the inside of a
        // wide shape keeps its colour. The depth must be above zero.
        return std::min(d[(size_t)y * im.w + x], depth) / depth;
    };
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            float *p = im.at(x, y);
            if (p[3] < 0.5f) continue;
            float gx = hgt(x + 1, y) - hgt(x - 1, y), gy = hgt(x, y + 1) - hgt(x, y - 1);
            float light = (gx + gy) * 0.7071f;     // rising towards the bottom right faces the top-left light
            // On a straight left edge with depth 4, the first column sees heights 0 and 0.5, so
            // light is about 0.35 and strength 0.55 brightens it by 19 percent. The right edge
            // darkens by as much.
            float k = 1 + strength * light;
            p[0] = std::clamp(p[0] * k, 0.0f, 255.0f);
            p[1] = std::clamp(p[1] * k, 0.0f, 255.0f);
            p[2] = std::clamp(p[2] * k, 0.0f, 255.0f);
        }
}

void outline(Image &im, Col col)
{
    // Neighbours are read from a copy; otherwise fresh rim pixels would count as solid and the rim
    // would spread.
    Image src = im;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            if (src.at(x, y)[3] >= 0.5f) continue;
            bool near = false;
            for (int k = 0; k < 4 && !near; k++) {
                // Tries right, left, down and up. Diagonals do not count, which keeps the rim thin
                // at corners.
                int nx = x + (k == 0) - (k == 1), ny = y + (k == 2) - (k == 3);
                near = nx >= 0 && ny >= 0 && nx < im.w && ny < im.h && src.at(nx, ny)[3] >= 0.5f;
            }
            if (near) {
                float *p = im.at(x, y);
                p[0] = col.r;
                p[1] = col.g;
                p[2] = col.b;
                p[3] = 1;
            }
        }
}

void drop_shadow(Image &im, int dx, int dy, Col col, float a)
{
    Image src = im;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            int sx = x - dx, sy = y - dy;
            if (sx < 0 || sy < 0 || sx >= im.w || sy >= im.h) continue;
            // Shadow falls only where the shifted shape is solid and the shape itself is not. It
            // replaces faint edge pixels instead of blending with them.
            if (src.at(sx, sy)[3] < 0.5f || src.at(x, y)[3] >= 0.5f) continue;
            float *p = im.at(x, y);
            p[0] = col.r;
            p[1] = col.g;
            p[2] = col.b;
            p[3] = a;
        }
}

// nearest_colour over 6-bit steps (the palette's own precision), remembered per palette.
static int cached_nearest(const PALETTE pal, int r, int g, int b)
{
    static std::vector<int16_t> cache;
    static RGB seen[256];
    // The table serves one palette at a time: a different one resets all entries to -1, meaning
    // not yet looked up. Alternating between palettes would keep discarding it.
    if (cache.empty() || memcmp(seen, pal, sizeof seen) != 0) {
        cache.assign(64 * 64 * 64, -1);
        memcpy(seen, pal, sizeof seen);
    }
    int key = ((r >> 2) << 12) | ((g >> 2) << 6) | (b >> 2);
    // Each step of four values is looked up by one representative, so 200 to 203 all ask for 202
    // and the answer does not depend on which came first.
    if (cache[key] < 0)
        cache[key] = (int16_t)nearest_colour(pal, (r & ~3) | 2, (g & ~3) | 2, (b & ~3) | 2);
    return cache[key];
}

// Solid pixels become the nearest palette entry and the rest index 0, which from_bitmap reads back
// as clear. The caller owns the returned bitmap.
BITMAP *to_bitmap(const Image &im, const PALETTE pal, bool dither)
{
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    BITMAP *b = create_bitmap_ex(8, im.w, im.h);
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            const float *p = im.at(x, y);
            if (p[3] < 0.5f) {
                putpixel(b, x, y, 0);
                continue;
            }
            // Offsets run from -6 to +6 and are equal for all three channels, so dithering shifts
            // brightness, not hue. They can push a value out of range, hence the clamps.
            float j = dither ? (bayer[y & 3][x & 3] - 7.5f) * 0.8f : 0;
            int r = std::clamp((int)(p[0] + j + 0.5f), 0, 255);
            int g = std::clamp((int)(p[1] + j + 0.5f), 0, 255);
            int bl = std::clamp((int)(p[2] + j + 0.5f), 0, 255);
            putpixel(b, x, y, cached_nearest(pal, r, g, bl));
        }
    return b;
}

Image from_bitmap(BITMAP *bmp, const PALETTE pal)
{
    Image im = make_image(bmp->w, bmp->h);
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++) {
            int c = getpixel(bmp, x, y);
            if (c == 0) continue;
            put(im, x, y, from_pal(pal, c), 1);
        }
    return im;
}

void over(Image &dst, const Image &src, int dx, int dy)
{
    for (int y = 0; y < src.h; y++)
        for (int x = 0; x < src.w; x++) {
            const float *p = src.at(x, y);
            // put clips, so dx and dy may be negative or run past the edge.
            if (p[3] > 0) put(dst, x + dx, y + dy, {p[0], p[1], p[2]}, p[3]);
        }
}

Image crop(const Image &im, int x, int y, int w, int h)
{
    Image out = make_image(w, h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            // The requested area may reach outside the source; those pixels stay transparent.
            if (x + i < 0 || y + j < 0 || x + i >= im.w || y + j >= im.h) continue;
            const float *p = im.at(x + i, y + j);
            float *o = out.at(i, j);
            for (int k = 0; k < 4; k++) o[k] = p[k];
        }
    return out;
}
