// reader.cpp -- bounded little-endian reading and writing of byte images.
#include "frame/reader.h"
#include <cstring>

// Turns byte images into numbers and text and back, putting integers together byte by byte so that
// the host's byte order does not matter. The fixed-size calls first ask can_read or can_write for
// their whole length, so a failing one sets the flag and leaves the position where it was, and
// later ones fail too. read_text is looser: it stops at the end of the data without setting the
// flag. put_fields and read_fields drive the same calls from a table, seeking to each field's
// offset first.
Reader make_reader(const void *p, size_t len)
{
    return Reader{static_cast<const uint8_t *>(p), len, 0, false};
}

Writer make_writer(void *p, size_t cap)
{
    return Writer{static_cast<uint8_t *>(p), cap, 0, false};
}

static bool can_read(Reader &r, size_t n)
{
    // The room left is compared, not pos + n, which could wrap round for a huge n; testing pos
    // against len first keeps the subtraction from wrapping. With len 10 and pos 8, asking for 4
    // finds 2 left and fails.
    if (r.bad || r.pos > r.len || r.len - r.pos < n) {
        r.bad = true;
        return false;
    }
    return true;
}

uint8_t read_u8(Reader &r)
{
    if (!can_read(r, 1))
        return 0;
    return r.p[r.pos++];
}

int8_t read_i8(Reader &r) { return static_cast<int8_t>(read_u8(r)); }

uint16_t read_u16(Reader &r)
{
    if (!can_read(r, 2))
        return 0;
    uint16_t v = static_cast<uint16_t>(r.p[r.pos] | (r.p[r.pos + 1] << 8));
    r.pos += 2;
    return v;
}

int16_t read_i16(Reader &r) { return static_cast<int16_t>(read_u16(r)); }

uint32_t read_u32(Reader &r)
{
    if (!can_read(r, 4))
        return 0;
    const uint8_t *b = r.p + r.pos;
    // The top byte is widened before its shift, since shifting it by 24 as an int could run into
    // the sign bit.
    uint32_t v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    r.pos += 4;
    return v;
}

int32_t read_i32(Reader &r) { return static_cast<int32_t>(read_u32(r)); }

float read_f32(Reader &r)
{
    uint32_t bits = read_u32(r);
    float f;
    // The bits are copied, not converted as a number: 0x3f800000 becomes 1.0. Any pattern passes,
    // NaN included, so range checks are the caller's.
    memcpy(&f, &bits, 4);
    return f;
}

void read_bytes(Reader &r, void *out, size_t n)
{
    if (!can_read(r, n)) {
        memset(out, 0, n);
        return;
    }
    memcpy(out, r.p + r.pos, n);
    r.pos += n;
}

void read_text(Reader &r, char *out, size_t cap)
{
    size_t n = 0;
    // Text too long for out is still consumed to its zero, so the next read starts in the right
    // place. With cap 4, "hello" gives "hel" and the position moves on by 6.
    while (r.pos < r.len && r.p[r.pos] != 0) {
        if (n + 1 < cap)
            out[n++] = static_cast<char>(r.p[r.pos]);
        r.pos++;
    }
    if (r.pos < r.len)
        r.pos++;            // the terminating zero
    if (cap > 0)
        out[n] = 0;
}

void read_field(Reader &r, char *out, size_t field, size_t cap)
{
    if (cap == 0)
        return;
    // Emptied before the bounds check, so a failed read leaves an empty string.
    out[0] = 0;
    if (!can_read(r, field))
        return;
    size_t n = 0;
    while (n < field && n + 1 < cap && r.p[r.pos + n] != 0) {
        out[n] = static_cast<char>(r.p[r.pos + n]);
        n++;
    }
    out[n] = 0;
    // The whole field is passed however short its text: "abc" in a field of 16 moves the position
    // by 16.
    r.pos += field;
}

void skip_bytes(Reader &r, size_t n)
{
    if (can_read(r, n))
        r.pos += n;
}

// A position moved within a limit; a move past it sets the bad flag instead.
static void seek_within(size_t &at, bool &bad, size_t limit, size_t pos)
{
    // A position equal to the limit is allowed; it means the end, where the next read or write of
    // a byte fails.
    if (pos > limit) {
        bad = true;
        return;
    }
    at = pos;
}

void seek_to(Reader &r, size_t pos) { seek_within(r.pos, r.bad, r.len, pos); }

size_t bytes_left(const Reader &r) { return r.pos < r.len ? r.len - r.pos : 0; }

static bool can_write(Writer &w, size_t n)
{
    if (w.bad || w.pos > w.cap || w.cap - w.pos < n) {
        w.bad = true;
        return false;
    }
    return true;
}

void put_u8(Writer &w, uint8_t v)
{
    if (can_write(w, 1))
        w.p[w.pos++] = v;
}

void put_u16(Writer &w, uint16_t v)
{
    if (!can_write(w, 2))
        return;
    w.p[w.pos++] = v & 0xff;
    w.p[w.pos++] = v >> 8;
}

void put_i16(Writer &w, int16_t v) { put_u16(w, static_cast<uint16_t>(v)); }

void put_u32(Writer &w, uint32_t v)
{
    if (!can_write(w, 4))
        return;
    for (int i = 0; i < 4; i++)
        w.p[w.pos++] = (v >> (8 * i)) & 0xff;
}

void put_i32(Writer &w, int32_t v) { put_u32(w, static_cast<uint32_t>(v)); }

void put_f32(Writer &w, float v)
{
    uint32_t bits;
    memcpy(&bits, &v, 4);
    put_u32(w, bits);
}

void put_bytes(Writer &w, const void *src, size_t n)
{
    if (!can_write(w, n))
        return;
    memcpy(w.p + w.pos, src, n);
    w.pos += n;
}

void put_zeros(Writer &w, size_t n)
{
    if (!can_write(w, n))
        return;
    memset(w.p + w.pos, 0, n);
    w.pos += n;
}

void put_field(Writer &w, const char *text, size_t field)
{
    if (!can_write(w, field) || field == 0)
        return;
    // Stopping at field - 1 leaves room for at least one zero: in a field of 8, ten letters are
    // cut to seven.
    size_t n = text ? strnlen(text, field - 1) : 0;
    memcpy(w.p + w.pos, text, n);
    memset(w.p + w.pos + n, 0, field - n);
    w.pos += field;
}

void seek_writer(Writer &w, size_t pos) { seek_within(w.pos, w.bad, w.cap, pos); }

// memcpy lets the member sit at any offset. T must be the member's own type, which WIRE ensures by
// deriving the field type from it.
template <class T> static T member_of(const void *record, const WireField &f)
{
    T v;
    memcpy(&v, static_cast<const uint8_t *>(record) + f.member, sizeof v);
    return v;
}

template <class T> static void set_member(void *record, const WireField &f, T v)
{
    memcpy(static_cast<uint8_t *>(record) + f.member, &v, sizeof v);
}

void put_fields(Writer &w, const void *record, const WireField *fields, int n)
{
    for (int i = 0; i < n; i++) {
        const WireField &f = fields[i];
        // Seeking by offset frees the table from any order. Bytes between fields are not written,
        // so the caller must have set them beforehand.
        seek_writer(w, f.at);
        switch (f.type) {
        case FIELD_U8: put_u8(w, member_of<uint8_t>(record, f)); break;
        case FIELD_I16: put_i16(w, member_of<int16_t>(record, f)); break;
        case FIELD_U16: put_u16(w, member_of<uint16_t>(record, f)); break;
        case FIELD_I32: put_i32(w, member_of<int32_t>(record, f)); break;
        case FIELD_U32: put_u32(w, member_of<uint32_t>(record, f)); break;
        case FIELD_F32: put_f32(w, member_of<float>(record, f)); break;
        case FIELD_TEXT:
            put_field(w, reinterpret_cast<const char *>(static_cast<const uint8_t *>(record) + f.member), f.size);
            break;
        case FIELD_BYTES: put_bytes(w, static_cast<const uint8_t *>(record) + f.member, f.size); break;
        }
    }
}

void read_fields(Reader &r, void *record, const WireField *fields, int n)
{
    for (int i = 0; i < n; i++) {
        const WireField &f = fields[i];
        // If this seek fails the flag is set, so the read below yields zeros or an empty text
        // instead of bytes from the wrong place.
        seek_to(r, f.at);
        switch (f.type) {
        case FIELD_U8: set_member(record, f, read_u8(r)); break;
        case FIELD_I16: set_member(record, f, read_i16(r)); break;
        case FIELD_U16: set_member(record, f, read_u16(r)); break;
        case FIELD_I32: set_member(record, f, read_i32(r)); break;
        case FIELD_U32: set_member(record, f, read_u32(r)); break;
        case FIELD_F32: set_member(record, f, read_f32(r)); break;
        case FIELD_TEXT:
            read_field(r, reinterpret_cast<char *>(static_cast<uint8_t *>(record) + f.member), f.size, f.cap);
            break;
        case FIELD_BYTES: read_bytes(r, static_cast<uint8_t *>(record) + f.member, f.size); break;
        }
    }
}
