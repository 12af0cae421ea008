// mapfile.cpp -- ".map" files.
#include "world/mapfile.h"

MapHeader map_header;
char map_path[256] = "";

void encode_map_header(const MapHeader &, uint8_t *) {}
int decode_map_header(const uint8_t *, int, MapHeader &) { return 1; }
int save_map(char *) { return 1; }
int load_map(char *) { return 1; }
