// fastdraw.cpp -- tiles and text drawn straight onto the lines of memory
// bitmaps of 8 bits, clipped as Allegro clips.
#include "view/fastdraw.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool plain_drawing = false;

namespace {

enum { TEXT_CACHE_MAX = 256 };

// A text as Allegro draws it, cut to the box of the pixels it sets.
struct TextMask {
    BITMAP *mask;       // 1 where the text sets a pixel; null for a text that sets none
    int x, y;           // where the box starts, from the text's position
};

// each text as Allegro draws it; kept for the whole run (never torn down
// before the bitmaps it holds)
std::unordered_map<std::string, TextMask> &text_masks = *new std::unordered_map<std::string, TextMask>;

bool plain_page(BITMAP *b)
{
    return b && is_memory_bitmap(b) && bitmap_color_depth(b) == 8;
}

// d = s wherever s is not 0 (the mask colour of 8-bit sprites)
void masked_row(uint8_t *d, const uint8_t *s, int n)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        __m128i keep = _mm_cmpeq_epi8(sv, zero);
        __m128i out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, sv));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), out);
    }
#endif
    for (; i < n; i++)
        if (s[i])
            d[i] = s[i];
}

// d = colour wherever m is not 0
void colour_row(uint8_t *d, const uint8_t *m, int n, uint8_t colour)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), c = _mm_set1_epi8(static_cast<char>(colour));
    for (; i + 16 <= n; i += 16) {
        __m128i mv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m + i));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        __m128i keep = _mm_cmpeq_epi8(mv, zero);
        __m128i out = _mm_or_si128(_mm_and_si128(keep, dv), _mm_andnot_si128(keep, c));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), out);
    }
#endif
    for (; i < n; i++)
        if (m[i])
            d[i] = colour;
}

// The rectangle of a w x h picture put at (x, y) that the clip rectangle
// leaves: the first source column and row, the destination, the size.
struct Clipped { int sx, sy, x, y, cols, rows; };

bool clip_to(BITMAP *dest, int x, int y, int w, int h, Clipped &c)
{
    c.sx = c.sy = 0;
    if (x < dest->cl) {
        c.sx = dest->cl - x;
        x = dest->cl;
    }
    if (y < dest->ct) {
        c.sy = dest->ct - y;
        y = dest->ct;
    }
    c.x = x;
    c.y = y;
    c.cols = w - c.sx;
    c.rows = h - c.sy;
    if (x + c.cols > dest->cr)
        c.cols = dest->cr - x;
    if (y + c.rows > dest->cb)
        c.rows = dest->cb - y;
    return c.cols > 0 && c.rows > 0;
}

// Renders the text once with Allegro onto a bitmap of its own.
bool render_mask(FONT *f, const char *s, TextMask &out)
{
    int w = text_length(f, s) + 16, h = text_height(f) + 8;
    if (w > 32000 || h > 32000)
        return false;
    BITMAP *full = create_bitmap_ex(8, w, h);
    if (!full)
        return false;
    clear_to_color(full, 0);
    textout_ex(full, f, s, 0, 0, 1, -1);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (full->line[y][x]) {
                x0 = x < x0 ? x : x0;
                x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0;
                y1 = y > y1 ? y : y1;
            }
    out = TextMask{nullptr, 0, 0};
    if (x1 >= 0) {
        out.mask = create_bitmap_ex(8, x1 - x0 + 1, y1 - y0 + 1);
        if (!out.mask) {
            destroy_bitmap(full);
            return false;
        }
        blit(full, out.mask, x0, y0, 0, 0, out.mask->w, out.mask->h);
        out.x = x0;
        out.y = y0;
    }
    destroy_bitmap(full);
    return true;
}

const TextMask *mask_of(FONT *f, const char *s)
{
    static std::string key;         // reused: a lookup makes no allocation
    key.assign(reinterpret_cast<const char *>(&f), sizeof f);
    key += s;
    auto it = text_masks.find(key);
    if (it != text_masks.end())
        return &it->second;
    if (text_masks.size() >= TEXT_CACHE_MAX)
        forget_text_runs();
    TextMask m;
    if (!render_mask(f, s, m))
        return nullptr;
    return &(text_masks[key] = m);
}

} // namespace

void copy_block(BITMAP *src, BITMAP *dest, int x, int y, int w, int h)
{
    if (plain_drawing || !plain_page(src) || !plain_page(dest) || !dest->clip || src == dest) {
        blit(src, dest, 0, 0, x, y, w, h);
        return;
    }
    if (w > src->w)
        w = src->w;
    if (h > src->h)
        h = src->h;
    Clipped c;
    if (!clip_to(dest, x, y, w, h, c))
        return;
    if (c.cols == 32 && c.sx == 0) {     // a whole tile row: a copy of known size
        for (int r = 0; r < c.rows; r++)
            memcpy(dest->line[c.y + r] + c.x, src->line[c.sy + r], 32);
        return;
    }
    for (int r = 0; r < c.rows; r++)
        memcpy(dest->line[c.y + r] + c.x, src->line[c.sy + r] + c.sx, static_cast<size_t>(c.cols));
}

void put_sprite(BITMAP *dest, BITMAP *sprite, int x, int y)
{
    if (plain_drawing || !plain_page(sprite) || !plain_page(dest) || !dest->clip || sprite == dest) {
        draw_sprite(dest, sprite, x, y);
        return;
    }
    Clipped c;
    if (!clip_to(dest, x, y, sprite->w, sprite->h, c))
        return;
    for (int r = 0; r < c.rows; r++)
        masked_row(dest->line[c.y + r] + c.x, sprite->line[c.sy + r] + c.sx, c.cols);
}

void text_out(BITMAP *bmp, FONT *f, const char *s, int x, int y, int colour)
{
    const TextMask *m = nullptr;
    if (!plain_drawing && plain_page(bmp) && bmp->clip && f && s && colour >= 0 && is_mono_font(f))
        m = mask_of(f, s);
    if (!m) {
        textout_ex(bmp, f, s, x, y, colour, -1);
        return;
    }
    Clipped c;
    if (!m->mask || !clip_to(bmp, x + m->x, y + m->y, m->mask->w, m->mask->h, c))
        return;
    for (int r = 0; r < c.rows; r++)
        colour_row(bmp->line[c.y + r] + c.x, m->mask->line[c.sy + r] + c.sx, c.cols, static_cast<uint8_t>(colour));
}

void forget_text_runs()
{
    for (auto &entry : text_masks)
        if (entry.second.mask)
            destroy_bitmap(entry.second.mask);
    text_masks.clear();
}

// ---- the page copied to the screen where it changed ----

namespace {

enum { GAP_ROWS = 8 };  // rows alike between two that differ still go in one copy: a copy has a cost of its own

// The first and last pixels where row dy of dest and row sy of page (from
// x sx) differ over w pixels of bpp bytes; false when they are alike.
bool row_differs(BITMAP *page, int sx, int sy, BITMAP *dest, int dy, int w, int bpp, int &left, int &right)
{
    const uint8_t *a = page->line[sy] + sx * bpp;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(bmp_read_line(dest, dy));
    size_t n = static_cast<size_t>(w) * bpp;
    bool differs = memcmp(a, b, n) != 0;
    if (differs) {
        size_t l = 0, r = n;
        while (l + 8 <= n && memcmp(a + l, b + l, 8) == 0)
            l += 8;
        while (a[l] == b[l])
            l++;
        while (r >= l + 8 && memcmp(a + r - 8, b + r - 8, 8) == 0)
            r -= 8;
        r--;
        while (a[r] == b[r])
            r--;
        left = static_cast<int>(l) / bpp;
        right = static_cast<int>(r) / bpp;
    }
    bmp_unwrite_line(dest);
    return differs;
}

}  // namespace

bool reads_back(BITMAP *b)
{
    if (!b || !is_linear_bitmap(b))
        return false;
    if (is_memory_bitmap(b))
        return true;
#ifdef GFX_XWINDOWS
    if (b == screen && gfx_driver && (gfx_driver->id == GFX_XWINDOWS || gfx_driver->id == GFX_XWINDOWS_FULLSCREEN))
        return true;    // the X11 driver's screen is a memory image it converts and sends on
#endif
    return false;
}

int copy_changes(BITMAP *page, int sx, int sy, BITMAP *dest, int w, int h)
{
    if (!page || !dest)
        return 0;
    if (bitmap_color_depth(dest) != bitmap_color_depth(page) || !is_memory_bitmap(page) || !reads_back(dest) ||
        sx < 0 || sy < 0) {
        blit(page, dest, sx, sy, 0, 0, w, h);
        return h;
    }
    // clipped as blit clips: to both bitmaps
    w = std::min(w, std::min(dest->w, page->w - sx));
    h = std::min(h, std::min(dest->h, page->h - sy));
    int bpp = (bitmap_color_depth(page) + 7) / 8;
    int copied = 0, y = 0;
    while (y < h) {
        int left = 0, right = 0;
        if (!row_differs(page, sx, sy + y, dest, y, w, bpp, left, right)) {
            y++;
            continue;
        }
        int top = y, bottom = y, alike = 0;
        for (y++; y < h && alike <= GAP_ROWS; y++) {
            int l = 0, r = 0;
            if (!row_differs(page, sx, sy + y, dest, y, w, bpp, l, r)) {
                alike++;
                continue;
            }
            alike = 0;
            bottom = y;
            left = l < left ? l : left;
            right = r > right ? r : right;
        }
        y = bottom + 1;
        blit(page, dest, sx + left, sy + top, left, top, right - left + 1, bottom - top + 1);
        copied += bottom - top + 1;
    }
    return copied;
}
