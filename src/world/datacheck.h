// datacheck.h -- datafiles and pictures from outside, checked before the library loads them.
#pragma once
#include <allegro.h>
#include <cstddef>
#include <cstdint>

enum { DATAFILE_LIMIT = 64 << 20 };     // bytes of unpacked stream a checked datafile may hold

// objects FIRST to LAST of a datafile the game addresses by number hold this
// type (DAT_BITMAP, ...); pictures there are 1 to SIDE pixels a side (0: any)
struct DataRun { int first, last; uint32_t type; int side; };

int check_datafile_bytes(const uint8_t *p, size_t len, char *why, size_t cap);  // an unpacked datafile stream; 0 when consistent, else 1 and the reason
int check_datafile(const char *name, char *why, size_t cap);   // the file through "rp"; 0 when the library may load it, else 1 and the reason
int check_game_datafile_bytes(const uint8_t *p, size_t len, const DataRun *runs, int n, char *why, size_t cap);  // fonts and samples allowed, and the outermost objects laid out as RUNS say
int check_game_datafile(const char *name, const DataRun *runs, int n, char *why, size_t cap);  // the same for a file through "rp"
int check_picture(const char *name, int max_side, char *why, size_t cap);  // a PCX, BMP or TGA header (and a packed TGA's rows) against the file's bytes; other kinds refused; 0 when it may be loaded
BITMAP *load_checked_picture(const char *name, RGB *pal, int max_side);  // check_picture, then load_bitmap; null (a refusal said) when either fails
