// canvas.h -- a small painter for the generated art: supersampled RGBA shapes,
// periodic noise, bevel lighting, and the step down to an 8-bit palette picture.
#pragma once
#include <allegro.h>
#include <algorithm>
#include <cmath>
#include <vector>

struct Col { float r, g, b; };   // a colour, 0..255 per channel

struct Image {                   // RGBA pixels: colour 0..255, coverage 0..1
    int w = 0, h = 0;
    std::vector<float> px;       // 4 floats a pixel
    float *at(int x, int y) { return &px[(size_t)(y * w + x) * 4]; }
    const float *at(int x, int y) const { return &px[(size_t)(y * w + x) * 4]; }
};

struct Canvas {                  // an Image at ss times the output resolution
    Image im;
    int ss = 4;
    int w = 0, h = 0;            // output size
};

struct Pt { float x, y; };

Image  make_image(int w, int h);                 // all transparent
Canvas make_canvas(int w, int h, int ss = 4);    // all transparent
Image  resolve(const Canvas &c);                 // box filter down to the output size
void   put(Image &im, int x, int y, Col c, float a = 1);   // blends one pixel over what is there
Col    mix(Col a, Col b, float t);               // a..b at t (0..1)
Col    scale(Col c, float k);                    // brighter or darker, clamped
Col    rgb(int r, int g, int b);                 // from 0..255 values
Col    from_pal(const PALETTE pal, int i);       // a palette entry as a colour

// Paints every subpixel of the box (x0,y0)-(x1,y1) (output units) where inside(x, y)
// holds, with shade(x, y), blended at alpha.
template <class Inside, class Shade>
void paint(Canvas &c, float x0, float y0, float x1, float y1, Inside inside, Shade shade, float alpha = 1)
{
    int s = c.ss;
    int sx0 = (int)std::floor(x0 * s), sy0 = (int)std::floor(y0 * s);
    int sx1 = (int)std::ceil(x1 * s), sy1 = (int)std::ceil(y1 * s);
    if (sx0 < 0) sx0 = 0;
    if (sy0 < 0) sy0 = 0;
    if (sx1 > c.im.w) sx1 = c.im.w;
    if (sy1 > c.im.h) sy1 = c.im.h;
    for (int sy = sy0; sy < sy1; sy++)
        for (int sx = sx0; sx < sx1; sx++) {
            float fx = (sx + 0.5f) / s, fy = (sy + 0.5f) / s;
            if (!inside(fx, fy)) continue;
            put(c.im, sx, sy, shade(fx, fy), alpha);
        }
}

// Shape tests for paint.
bool in_poly(const std::vector<Pt> &p, float x, float y);
inline bool in_ellipse(float cx, float cy, float rx, float ry, float x, float y)
{
    float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}
float seg_dist(float x, float y, float x0, float y0, float x1, float y1);  // distance to a segment

// Flat-colour shapes.
void fill_rect(Canvas &c, float x0, float y0, float x1, float y1, Col col, float a = 1);
void fill_ellipse(Canvas &c, float cx, float cy, float rx, float ry, Col col, float a = 1);
void fill_circle(Canvas &c, float cx, float cy, float r, Col col, float a = 1);
void fill_poly(Canvas &c, const std::vector<Pt> &p, Col col, float a = 1);
void fill_line(Canvas &c, float x0, float y0, float x1, float y1, float r, Col col, float a = 1);
void fill_ring(Canvas &c, float cx, float cy, float r0, float r1, Col col, float a = 1);
std::vector<Pt> rotated(const std::vector<Pt> &p, float cx, float cy, float angle);  // radians

// Noise: hash-based value noise, periodic with the given lattice period (0: none).
float hash01(int x, int y, int seed);                       // 0..1
float vnoise(float x, float y, int period, int seed);       // smooth 0..1
float fbm(float x, float y, int period, int octaves, int seed);  // 0..1, period doubles per octave

// Whole-image effects at the output resolution.
std::vector<float> inside_distance(const Image &im);        // pixels to the nearest transparent pixel
void bevel(Image &im, float depth, float strength);         // lights the edges from the top left
void outline(Image &im, Col col);                           // a one-pixel rim round the opaque area
void drop_shadow(Image &im, int dx, int dy, Col col, float a);  // a shadow under the opaque area

// 8-bit output: coverage below one half becomes colour 0 (transparent); other pixels
// take the nearest palette entry 1..254, with a light ordered dither when asked.
BITMAP *to_bitmap(const Image &im, const PALETTE pal, bool dither);
Image   from_bitmap(BITMAP *bmp, const PALETTE pal);  // colour 0 transparent

void   over(Image &dst, const Image &src, int dx = 0, int dy = 0);  // src composited onto dst at (dx, dy)
Image  crop(const Image &im, int x, int y, int w, int h);           // a piece of im
