// datacheck.h -- datafiles and pictures from outside, checked before the library loads them.
#pragma once
#include <allegro.h>
#include <cstddef>
#include <cstdint>

enum { DATAFILE_LIMIT = 64 << 20 };     // bytes of unpacked stream a checked datafile may hold

int check_datafile_bytes(const uint8_t *p, size_t len, char *why, size_t cap);  // an unpacked datafile stream; 0 when consistent, else 1 and the reason
int check_datafile(const char *name, char *why, size_t cap);   // the file through "rp"; 0 when the library may load it, else 1 and the reason
int check_picture(const char *name, int max_side, char *why, size_t cap);  // a PCX, BMP or TGA header (and a packed TGA's rows) against the file's bytes; other kinds refused; 0 when it may be loaded
BITMAP *load_checked_picture(const char *name, RGB *pal, int max_side);  // check_picture, then load_bitmap; null (a refusal said) when either fails
