// download.h -- the server's map file, sent to a client that lacks it or holds another.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    MAP_FILE_MAX = 8 << 20,     // no sane map file passes 8 MB (a 1000 x 1000 map, unpacked, is 3 MB)
    DOWNLOADS_AT_ONCE = 3,      // clients a server sends map parts to at the same time
    PART_WINDOW = 16,           // parts a client has asked for and not yet received
    PART_RESEND_MS = 400,       // a part asked for and not received by then is asked for again
    SUM_WAIT_MS = 3000,         // a server that does not answer the checksum request by then has no downloads
    SUM_ASKS = 3,               // checksum requests sent in that time, evenly spaced
    DOWNLOAD_STALL_MS = 10000,  // a download no part of which arrives for this long is given up
    DOWNLOAD_MAX_MS = 120000,   // ... and any download that takes longer than this
    DOWNLOAD_MIN_RATE = 8192,   // bytes a second a download must average ...
    DOWNLOAD_SLOW_MS = 30000,   // ... once it has run this long
    WHOLE_RETRIES = 3,          // times a file that arrived damaged is asked for again
    NET_MAP_SIDE = 128,         // cells a side of the largest map a network game plays (positions travel as bytes)
    PARTS_PER_MS_X4 = 1,        // a server's sending budget: one part every 4 ms of game time
    PART_BURST = 48,            // the budget saved up at most
};

enum { PART_NONE = 0, PART_ASKED = 1, PART_HAVE = 2 };  // where each part of a download stands

struct MapDownload {
    bool waiting_sum;           // the checksum request is out, its answer not in
    uint32_t sum_asked;         // game_time it first went out
    int sum_asks;               // times it went out
    uint32_t last_part;         // game_time a part last arrived (or the download began)
    char name[84];              // the server's map name, as its MAPINFO gave it
    char save_name[128];        // "downloads/" and the name's last part: where the file goes
    uint32_t size, crc;         // the announced file
    uint8_t *data;              // the file as it arrives (size bytes); null while none is under way
    uint32_t *asked;            // per part: game_time it was last asked for
    uint8_t *got;               // per part: PART_NONE, PART_ASKED or PART_HAVE
    uint32_t parts, received;   // parts in the file, parts arrived
    uint32_t started;           // game_time the parts began to be asked for
    uint32_t bytes;             // bytes arrived in good parts, every try counted
    int retries;                // times the whole file was asked for again
};

extern MapDownload download;    // the client's download, if any
extern void (*map_file_read)(const char *name);  // the program's note of a map file of its own a client is about to read or check against the server's (a recording writes it down); may be null
extern void (*map_file_used)();                  // and once that map is the world's: the files it brought (its tile set); may be null

uint32_t crc32_of(const uint8_t *p, size_t n);          // the CRC-32 (IEEE) of the bytes
uint32_t net_map_file_max();                            // the largest file a map of NET_MAP_SIDE cells a side can be, packed or not
bool download_name_safe(const char *name, char *save, size_t cap);  // a name from the network and its "downloads/" file; false for a hostile one
void map_info_received(const char *name);   // a client: the server named its map; asks for its checksum
void download_step();                       // a client, once a pass while the map is awaited: asks, resends, gives up
void download_reset();                      // releases the client's download
void on_mapsumreq(int s);                   // a server: the size and checksum of its map file
void on_mapsum(const uint8_t *p, int len);  // a client: uses its own copy, or starts the download
void on_mappartreq(const uint8_t *p, int len, int s);   // a server: one part, within its budget and download slots
void on_mappart(const uint8_t *p, int len); // a client: a checked part; the whole file saved and used when complete
