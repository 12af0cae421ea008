// mapfile.h -- saving and loading ".map" files.
#pragma once
#include <cstddef>
#include <cstdint>

enum { MAP_MAGIC = 314159, MAP_HEADER_SIZE = 212 };

struct MapHeader {
    int32_t magic;          // 314159
    int32_t width, height;  // size in cells
    char description[80];   // "%dx%d map saved from Zarvel2"
    char author[80];        // the player who saved it
    char tileset[40];       // the tile datafile in use
};

extern MapHeader map_header;    // the header of the last map loaded
extern const char *save_author;   // the name a saved map gives as its author: the player's (set at start-up)
extern char map_path[256];      // the file name of the last map loaded, as opened

void encode_map_header(const MapHeader &h, uint8_t out[MAP_HEADER_SIZE]);      // the 212-byte image
int  decode_map_header(const uint8_t *in, int len, MapHeader &h);              // 0 on success, 1 when short
enum { MAP_NAME_CAP = 256 };    // the name buffer a caller hands in holds this many bytes unless it says otherwise

int  apply_map_name_rule(char *name, size_t cap);  // ".map" appended in place when the name has no dot; 1 when empty or no room
int  save_map(char *name, size_t cap = MAP_NAME_CAP);  // the name rule, then the map; 0 on success
struct MapFile {
    MapHeader header;       // checked: the magic and a size a map may have
    uint8_t *terrain;       // every cell's terrain code
    uint16_t *tiles;        // every cell's tile index
    char name[256];         // the file name as opened
};

int  read_map(char *name, size_t cap, MapFile &m);     // the name rule, then the whole file into m; 0 on success, else 1 with the message and nothing changed
int  use_map(MapFile &m);                              // m becomes the world's map (and its tile set loads); m is released either way; 0 on success
void drop_map(MapFile &m);                             // releases m unused
int  load_map(char *name, size_t cap = MAP_NAME_CAP);  // read_map, then use_map; 0 on success, 1 on failure with the old world kept
bool map_name_safe(const char *name);                  // a relative name without "..": a name from a file or the network stays in the game's folder
