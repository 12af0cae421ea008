// reader.h -- bounded little-endian reading and writing of byte images.
//
// Everything that comes from outside (map files, packets) is read through a
// Reader: a read past the end returns 0 and sets `bad`, which stays set, so a
// caller checks the flag once at the end and drops the whole record if it is
// set. A Writer does the same for images we build: it never writes past its
// capacity and flags the attempt instead.
#pragma once
#include <cstddef>
#include <cstdint>

struct Reader {
    const uint8_t *p;   // the bytes
    size_t len;         // how many there are
    size_t pos;         // next byte to read
    bool bad;           // set by any read past the end; never cleared
};

struct Writer {
    uint8_t *p;         // destination buffer
    size_t cap;         // its size
    size_t pos;         // next byte to write
    bool bad;           // set by any write past the end; never cleared
};

Reader make_reader(const void *p, size_t len);      // a reader at position 0
Writer make_writer(void *p, size_t cap);            // a writer at position 0

uint8_t  read_u8(Reader &r);
int8_t   read_i8(Reader &r);
uint16_t read_u16(Reader &r);
int16_t  read_i16(Reader &r);
uint32_t read_u32(Reader &r);
int32_t  read_i32(Reader &r);
float    read_f32(Reader &r);                       // IEEE single, little-endian
void     read_bytes(Reader &r, void *out, size_t n);// n bytes, or zeros and bad
void     read_text(Reader &r, char *out, size_t cap);             // up to a zero or the end, always terminated
void     read_field(Reader &r, char *out, size_t field, size_t cap); // a fixed text field of `field` bytes, terminated within cap
void     skip_bytes(Reader &r, size_t n);
void     seek_to(Reader &r, size_t pos);            // absolute; past the end sets bad
size_t   bytes_left(const Reader &r);

void put_u8(Writer &w, uint8_t v);
void put_u16(Writer &w, uint16_t v);
void put_i16(Writer &w, int16_t v);
void put_u32(Writer &w, uint32_t v);
void put_i32(Writer &w, int32_t v);
void put_f32(Writer &w, float v);
void put_bytes(Writer &w, const void *src, size_t n);
void put_zeros(Writer &w, size_t n);
void put_field(Writer &w, const char *text, size_t field); // text cut to field-1, zero-padded to field bytes
void seek_writer(Writer &w, size_t pos);            // absolute; past the capacity sets bad

// A record's image as a table: each field's place in the image, its type and
// the member of the record it comes from, so that one table both writes and
// reads a record, field by field, and the two can never disagree.
enum { FIELD_U8, FIELD_I16, FIELD_U16, FIELD_I32, FIELD_U32, FIELD_F32, FIELD_TEXT, FIELD_BYTES };

struct WireField {
    uint16_t at;        // offset in the image
    uint8_t type;       // FIELD_*
    uint16_t member;    // offsetof the member in the record
    uint16_t size;      // FIELD_TEXT, FIELD_BYTES: the bytes it takes in the image
    uint16_t cap;       // FIELD_TEXT: the member's size
};

constexpr uint8_t wire_type(const uint8_t *) { return FIELD_U8; }
constexpr uint8_t wire_type(const int16_t *) { return FIELD_I16; }
constexpr uint8_t wire_type(const uint16_t *) { return FIELD_U16; }
constexpr uint8_t wire_type(const int32_t *) { return FIELD_I32; }
constexpr uint8_t wire_type(const uint32_t *) { return FIELD_U32; }
constexpr uint8_t wire_type(const float *) { return FIELD_F32; }

// a field of record type R at image offset AT, its type from the member's
#define WIRE(R, AT, M) WireField{AT, wire_type(static_cast<decltype(R::M) *>(nullptr)), offsetof(R, M), 0, 0}
// a fixed text field of N bytes
#define WIRE_TEXT(R, AT, M, N) WireField{AT, FIELD_TEXT, offsetof(R, M), N, sizeof(R::M)}
// a byte array, as it is
#define WIRE_BYTES(R, AT, M) WireField{AT, FIELD_BYTES, offsetof(R, M), sizeof(R::M), sizeof(R::M)}

void put_fields(Writer &w, const void *record, const WireField *fields, int n);  // each field at its place
void read_fields(Reader &r, void *record, const WireField *fields, int n);      // each field from its place (bad as ever)
