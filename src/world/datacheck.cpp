// datacheck.cpp -- datafiles and pictures from outside, checked before the library loads them.
//
// The library's loaders believe what a file says: an object count of two
// thousand million is allocated (and overflows), a bitmap of 65535 x 65535
// pixels is made from a few bytes. So a datafile is first read whole through
// "rp" (which unpacks "slh!" files: such a file may rightly declare more than
// it holds on disk) and walked, big-endian, as the library would walk it:
//   stream   "ALL." count(32) object*count
//   object   ("prop" type(32) size(32) bytes)* type(32) chunk
//   chunk    stored(32) length(32) bytes*stored; a negative length is an
//            LZSS-packed chunk of -length bytes, unpacked here to be checked
//   "FILE"   count(32) object*count, nested at most DEPTH_LIMIT deep
//   "BMP " and the compiled sprites: bits(16) w(16) h(16) pixels
//   "PAL "   256 colours of 4 bytes (their components are clamped on use)
//   "FONT"   height(16) = 0, ranges(16), then per range mono(8: 1, or 0 for
//            colour) first(32)
//            last(32) and per glyph w(16) h(16) pixels (mono: a bit each,
//            rows rounded to bytes; else a byte each)
//   "SAMP"   bits(16, negative for stereo) frequency(16) length(32) samples
// Every count and size must fit in what follows it. Pictures and palettes
// are what a tile set holds; the game's own datafiles hold fonts and samples
// too. Other types with loaders of their own (music, animations, run-length
// sprites, and fonts and samples in a tile set) are refused; the rest are
// kept by the library as plain bytes of their checked size. A datafile the
// game addresses by object number is then held against the layout it needs.
#include "world/datacheck.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "frame/reader.h"
#include <allegro.h>
#include <allegro/lzss.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

enum { DEPTH_LIMIT = 8, OBJECT_MIN = 12, LZSS_MAX_RATIO = 9 };

static uint32_t read_be32(Reader &r)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++)
        v = v << 8 | read_u8(r);
    return v;
}

static uint16_t read_be16(Reader &r)
{
    uint16_t hi = read_u8(r);
    return (uint16_t)(hi << 8 | read_u8(r));
}

static int refuse(char *why, size_t cap, const char *text)
{
    snprintf(why, cap, "%s", text);
    return 1;
}

// ---- unpacking a packed chunk from memory ----

struct MemoryIn { const uint8_t *p; size_t len, pos; };

static int mem_getc(void *u)
{
    MemoryIn *m = static_cast<MemoryIn *>(u);
    return m->pos < m->len ? m->p[m->pos++] : EOF;
}
static long mem_fread(void *out, long n, void *u)
{
    MemoryIn *m = static_cast<MemoryIn *>(u);
    long take = n < (long)(m->len - m->pos) ? n : (long)(m->len - m->pos);
    memcpy(out, m->p + m->pos, take > 0 ? take : 0);
    m->pos += take > 0 ? take : 0;
    return take > 0 ? take : 0;
}
static int mem_close(void *) { return 0; }
static int mem_ungetc(int, void *) { return EOF; }
static int mem_putc(int, void *) { return EOF; }
static long mem_fwrite(const void *, long, void *) { return 0; }
static int mem_seek(void *, int) { return -1; }
static int mem_eof(void *u) { MemoryIn *m = static_cast<MemoryIn *>(u); return m->pos >= m->len; }
static int mem_error(void *) { return 0; }
static PACKFILE_VTABLE memory_vtable = {mem_close, mem_getc, mem_ungetc, mem_fread, mem_putc,
                                        mem_fwrite, mem_seek, mem_eof, mem_error};

// the chunk's `length` bytes unpacked from its stored ones: 0, or 1 when they do
// not come out, 2 when stored bytes are left over (the library reads the next
// object from where its unpacking stopped, inside this one)
static int unpack_chunk(const uint8_t *stored, size_t n, size_t length, std::vector<uint8_t> &out)
{
    out.assign(length, 0);
    MemoryIn in = {stored, n, 0};
    PACKFILE *f = pack_fopen_vtable(&memory_vtable, &in);
    LZSS_UNPACK_DATA *d = create_lzss_unpack_data();
    long got = f && d && length ? lzss_read(f, d, (int)length, out.data()) : 0;
    if (d)
        free_lzss_unpack_data(d);
    if (f)
        pack_fclose(f);
    if (got != (long)length)
        return 1;
    return in.pos == n ? 0 : 2;
}

// ---- the walk ----

struct TopObject { uint32_t type; long width, height; };   // an outermost object; its size when a picture

struct Walk {
    char *why;
    size_t cap;
    size_t total;                   // unpacked chunk bytes so far
    bool game_kinds;                // fonts and samples allowed
    std::vector<TopObject> *top;    // the outermost objects, when asked
    long width, height;             // of the picture checked last
};

static int check_objects(Reader &r, int depth, Walk &w);

static int check_picture_object(Reader c, Walk &w)
{
    uint16_t bits = read_be16(c);
    long width = read_be16(c), height = read_be16(c);
    int bytes = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 || bits == 0xffe0 ? 4 : 0;
    if (c.bad || bytes == 0)
        return refuse(w.why, w.cap, "a picture has no colour depth the library knows");
    if ((unsigned long)width * height * bytes > bytes_left(c))
        return refuse(w.why, w.cap, "a picture is larger than its object");
    w.width = width;
    w.height = height;
    return 0;
}

// a font in the form the grabber writes (the older forms are refused)
static int check_font_object(Reader c, Walk &w)
{
    uint16_t height = read_be16(c), ranges = read_be16(c);
    if (c.bad || height != 0 || ranges == 0)
        return refuse(w.why, w.cap, "a font is not in a form the game reads");
    int kind = -1;
    for (int i = 0; i < ranges; i++) {
        // 1 mono, 0 colour, the same in every range: the library frees a font
        // of another kind twice, and one of mixed ranges is drawn through a
        // wrong pointer
        uint8_t mono = read_u8(c);
        uint32_t first = read_be32(c), last = read_be32(c);
        if (mono > 1 || (kind >= 0 && mono != kind))
            return refuse(w.why, w.cap, "a font is not in a form the game reads");
        kind = mono;
        if (c.bad || last < first || last - first >= bytes_left(c) / 4)
            return refuse(w.why, w.cap, "a font's characters do not fit in its object");
        for (uint32_t g = first; g <= last; g++) {
            unsigned long width = read_be16(c), high = read_be16(c);
            unsigned long bytes = mono ? (width + 7) / 8 * high : width * high;
            if (c.bad || bytes > bytes_left(c))
                return refuse(w.why, w.cap, "a font's character is larger than its object");
            skip_bytes(c, bytes);
        }
    }
    return 0;
}

static int check_sample_object(Reader c, Walk &w)
{
    int16_t bits = (int16_t)read_be16(c);
    read_be16(c);
    unsigned long length = read_be32(c);
    int channels = bits < 0 ? 2 : 1;
    int size = bits == 8 || bits == -8 ? 1 : bits == 16 || bits == -16 ? 2 : 0;
    if (c.bad || size == 0 || length == 0)
        return refuse(w.why, w.cap, "a sound is not in a form the game reads");
    if (length > bytes_left(c) / (size * channels))
        return refuse(w.why, w.cap, "a sound is longer than its object");
    return 0;
}

static int check_content(uint32_t type, Reader c, int depth, Walk &w)
{
    if (w.game_kinds && type == DAT_FONT)
        return check_font_object(c, w);
    if (w.game_kinds && type == DAT_SAMPLE)
        return check_sample_object(c, w);
    if (type == (uint32_t)DAT_END)   // the library's empty type slots carry it, with no loader
        return refuse(w.why, w.cap, "an object has the type that ends a datafile");
    if (type == DAT_FILE)
        return check_objects(c, depth + 1, w);
    if (type == DAT_BITMAP || type == DAT_C_SPRITE || type == DAT_XC_SPRITE)
        return check_picture_object(c, w);
    if (type == DAT_PALETTE && bytes_left(c) < PAL_SIZE * sizeof(RGB))
        return refuse(w.why, w.cap, "a palette is cut short");     // kept as the bytes it has, read as 256 colours
    const uint32_t refused[] = {DAT_FONT, DAT_SAMPLE, DAT_MIDI, DAT_PATCH, DAT_FLI, DAT_RLE_SPRITE};
    for (uint32_t t : refused)
        if (type == t)
            return refuse(w.why, w.cap, w.game_kinds ? "it holds an object of a kind the game does not read"
                                                      : "it holds an object that is not a picture or a palette");
    return 0;
}

// the properties in front of an object; its type, or 0 when they do not fit
static uint32_t skip_properties(Reader &r)
{
    uint32_t type = read_be32(r);
    while (!r.bad && type == DAT_PROPERTY) {
        read_be32(r);
        uint32_t size = read_be32(r);
        if (size > bytes_left(r))
            return 0;
        skip_bytes(r, size);
        type = read_be32(r);
    }
    return r.bad ? 0 : type;
}

static int check_object(Reader &r, int depth, Walk &w, uint32_t &type)
{
    type = skip_properties(r);
    uint32_t stored = read_be32(r);
    int32_t length = (int32_t)read_be32(r);
    if (r.bad || type == 0 || stored > bytes_left(r))
        return refuse(w.why, w.cap, "an object runs past the end of the file");
    const uint8_t *bytes = r.p + r.pos;
    skip_bytes(r, stored);
    if (length >= 0) {
        if ((uint32_t)length != stored)
            return refuse(w.why, w.cap, "an object's two sizes disagree");
        return check_content(type, make_reader(bytes, stored), depth, w);
    }
    size_t unpacked = (size_t)-(int64_t)length;
    w.total += unpacked;
    if (unpacked > (size_t)stored * LZSS_MAX_RATIO + 16 || w.total > DATAFILE_LIMIT)
        return refuse(w.why, w.cap, "a packed object claims more than it can hold");
    std::vector<uint8_t> content;
    int unpacked_ok = unpack_chunk(bytes, stored, unpacked, content);
    if (unpacked_ok == 1)
        return refuse(w.why, w.cap, "a packed object is cut short");
    if (unpacked_ok == 2)
        return refuse(w.why, w.cap, "a packed object holds bytes past its end");
    return check_content(type, make_reader(content.data(), content.size()), depth, w);
}

static int check_objects(Reader &r, int depth, Walk &w)
{
    if (depth > DEPTH_LIMIT)
        return refuse(w.why, w.cap, "its datafiles are nested too deep");
    uint32_t count = read_be32(r);
    if (r.bad || count > bytes_left(r) / OBJECT_MIN)
        return refuse(w.why, w.cap, "its object count does not fit in the file");
    for (uint32_t i = 0; i < count; i++) {
        uint32_t type;
        w.width = w.height = 0;
        if (check_object(r, depth, w, type))
            return 1;
        if (depth == 0 && w.top)
            w.top->push_back({type, w.width, w.height});
    }
    return 0;
}

static int walk_bytes(const uint8_t *p, size_t len, Walk &w)
{
    Reader r = make_reader(p, len);
    if (read_be32(r) != DAT_MAGIC || r.bad)
        return refuse(w.why, w.cap, "it is not a datafile");
    return check_objects(r, 0, w);
}

int check_datafile_bytes(const uint8_t *p, size_t len, char *why, size_t cap)
{
    Walk w = {why, cap, 0, false, nullptr, 0, 0};
    return walk_bytes(p, len, w);
}

static const char *type_text(uint32_t type)
{
    switch (type) {
    case DAT_BITMAP: return "a picture";
    case DAT_PALETTE: return "a palette";
    case DAT_FONT: return "a font";
    case DAT_SAMPLE: return "a sound";
    default: return "an object of another kind";
    }
}

static int check_layout(const std::vector<TopObject> &top, const DataRun *runs, int n, char *why, size_t cap)
{
    for (int i = 0; i < n; i++)
        for (int k = runs[i].first; k <= runs[i].last; k++) {
            if (k >= (int)top.size()) {
                snprintf(why, cap, "it ends after %d objects, and object %d is to be %s", (int)top.size(), k,
                         type_text(runs[i].type));
                return 1;
            }
            const TopObject &o = top[k];
            if (o.type != runs[i].type) {
                snprintf(why, cap, "object %d is %s where the game needs %s", k, type_text(o.type),
                         type_text(runs[i].type));
                return 1;
            }
            int side = runs[i].side;
            if (o.type == DAT_BITMAP && side && (o.width < 1 || o.height < 1 || o.width > side || o.height > side)) {
                snprintf(why, cap, "object %d is a picture of %ld x %ld pixels, where the game draws 1 to %d a side",
                         k, o.width, o.height, side);
                return 1;
            }
        }
    return 0;
}

int check_game_datafile_bytes(const uint8_t *p, size_t len, const DataRun *runs, int n, char *why, size_t cap)
{
    std::vector<TopObject> top;
    Walk w = {why, cap, 0, true, &top, 0, 0};
    return walk_bytes(p, len, w) || check_layout(top, runs, n, why, cap);
}

// the file unpacked through "rp" into bytes; 0, or 1 with the reason
static int read_datafile(const char *name, std::vector<uint8_t> &bytes, char *why, size_t cap)
{
    char cause[80];
    if (check_regular(name, cause, sizeof cause)) {
        snprintf(why, cap, "%s", cause);
        return 1;
    }
    PACKFILE *f = pack_fopen(name, "rp");
    if (!f)
        return refuse(why, cap, "it cannot be opened as a packfile");
    uint8_t block[65536];
    long n;
    while ((n = pack_fread(block, sizeof block, f)) > 0 && bytes.size() <= DATAFILE_LIMIT)
        bytes.insert(bytes.end(), block, block + n);
    pack_fclose(f);
    if (bytes.size() > DATAFILE_LIMIT)
        return refuse(why, cap, "it is larger than a datafile the game uses");
    return 0;
}

int check_datafile(const char *name, char *why, size_t cap)
{
    std::vector<uint8_t> bytes;
    return read_datafile(name, bytes, why, cap) || check_datafile_bytes(bytes.data(), bytes.size(), why, cap);
}

int check_game_datafile(const char *name, const DataRun *runs, int n, char *why, size_t cap)
{
    std::vector<uint8_t> bytes;
    return read_datafile(name, bytes, why, cap) ||
           check_game_datafile_bytes(bytes.data(), bytes.size(), runs, n, why, cap);
}

// ---- pictures ----

static bool has_extension(const char *name, const char *ext)
{
    const char *dot = strrchr(name, '.');
    return dot && !strcasecmp(dot + 1, ext);
}

// the kinds of picture the game reads, by their extensions: those the
// library's load_bitmap reads but LBM, whose loader writes past the picture
// on bits and chunks a check cannot all foresee
static bool known_kind(const char *name)
{
    for (const char *ext : {"pcx", "bmp", "tga"})
        if (has_extension(name, ext))
            return true;
    return false;
}

// width, height and the most pixels the file's bytes may unpack to
struct PictureSize { long width, height, most_pixels; };

static int picture_size(const char *name, const uint8_t *h, long len, PictureSize &s)
{
    Reader r = make_reader(h, 128);
    if (has_extension(name, "pcx")) {
        seek_to(r, 4);
        long x0 = read_u16(r), y0 = read_u16(r), x1 = read_u16(r), y1 = read_u16(r);
        s = {x1 - x0 + 1, y1 - y0 + 1, (len - 128) * 32};      // a run of 63 pixels from 2 bytes
        seek_to(r, 66);
        long per_line = read_u16(r);
        return h[0] != 10 || per_line < s.width || per_line > s.width + 64;
    }
    if (has_extension(name, "bmp")) {
        // the info header's size says its kind: OS/2's has 16-bit sides,
        // Windows' (40 bytes, or 108 and 124 in its later forms) 32-bit ones;
        // rows stored top down (a negative height) the library cannot load
        seek_to(r, 14);
        uint32_t info = read_u32(r);
        bool os2 = info == 12;
        int32_t w = os2 ? read_u16(r) : read_i32(r), hh = os2 ? read_u16(r) : read_i32(r);
        s = {w, hh, (len - 54) * 128};   // a run of 255 from 2 bytes
        bool windows = info == 40 || info == 108 || info == 124;
        seek_to(r, os2 ? 24 : 28);
        int bits = read_u16(r);
        uint32_t packing = windows ? read_u32(r) : 0;      // plain or bit fields: run-lengths the library decodes blindly
        seek_to(r, 46);
        uint32_t colours = windows ? read_u32(r) : 0;      // the colour table, read into a palette of 256
        bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (windows && (bits == 16 || bits == 32));
        return h[0] != 'B' || h[1] != 'M' || (!os2 && !windows) || hh < 0 || colours > PAL_SIZE || !depth ||
               (packing != 0 && packing != 3);
    }
    if (has_extension(name, "tga")) {
        seek_to(r, 2);
        int type = read_u8(r);
        seek_to(r, 12);
        long w = read_u16(r), hh = read_u16(r);
        int bits = read_u8(r);
        s = {w, hh, (len - 18) * 128};                         // a run of 128 from 2 bytes at 8 bits
        bool known = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
        long first = h[3] | h[4] << 8, colours = h[5] | h[6] << 8;    // read into a palette of 256
        return !known || (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) ||
               (h[1] && first + colours > PAL_SIZE);
    }
    return 1;           // no kind the library reads: its loader would answer nothing
}

// A run-length TGA's packets, row by row: the library's loader writes a
// packet that crosses the end of a row past the row it unpacks into, so none
// may; and every row is there.
static bool tga_packets_fit(FILE *f, long len, const uint8_t *h, const PictureSize &s)
{
    if (h[2] < 9)
        return true;    // not packed: its size against its bytes is enough
    long colours = h[1] ? (long)(h[5] | h[6] << 8) * ((h[7] + 7) / 8) : 0;
    long at = 18 + h[0] + colours, pixel = (h[16] + 7) / 8;
    std::vector<uint8_t> b(len > at ? (size_t)(len - at) : 0);
    if (fseek(f, at, SEEK_SET) != 0 || fread(b.data(), 1, b.size(), f) != b.size())
        return false;
    size_t pos = 0;
    for (long y = 0; y < s.height; y++)
        for (long left = s.width; left > 0;) {
            if (pos >= b.size())
                return false;
            uint8_t head = b[pos++];
            long count = (head & 0x7f) + 1, bytes = head & 0x80 ? pixel : count * pixel;
            if (count > left || (long)(b.size() - pos) < bytes)
                return false;
            pos += (size_t)bytes;
            left -= count;
        }
    return true;
}

// the size rules every kind follows: null, or the reason
static const char *size_fault(const PictureSize &s, int max_side)
{
    if (s.width < 1 || s.height < 1 || s.width > max_side || s.height > max_side)
        return "its size is not one the game can use";
    if (s.width * s.height > s.most_pixels)
        return "it is cut short";
    return nullptr;
}

int check_picture(const char *name, int max_side, char *why, size_t cap)
{
    if (has_extension(name, "lbm"))
        return refuse(why, cap, "the game reads no LBM pictures");
    if (!known_kind(name))
        return refuse(why, cap, "it is no PCX, BMP or TGA picture");
    char cause[80];
    FILE *f = open_regular(name, "rb", cause, sizeof cause);
    if (!f)
        return refuse(why, cap, refused_as_not_regular(errno) ? cause : "it cannot be opened");
    uint8_t head[128] = {0};
    size_t got = fread(head, 1, sizeof head, f);
    fseek(f, 0, SEEK_END);
    long len = ftell(f);
    PictureSize s;
    bool bad = got < 32 || picture_size(name, head, len, s);
    const char *fault = bad ? "its header is not one of a picture" : size_fault(s, max_side);
    if (!fault && has_extension(name, "tga") && !tga_packets_fit(f, len, head, s))
        fault = "its pixels do not fit its rows";
    fclose(f);
    return fault ? refuse(why, cap, fault) : 0;
}

BITMAP *load_checked_picture(const char *name, RGB *pal, int max_side)
{
    char why[96];
    if (check_picture(name, max_side, why, sizeof why)) {
        msg_printf(MSG_INFO, "Refused the picture %s: %s.", name, why);
        return nullptr;
    }
    return load_bitmap(name, pal);
}
