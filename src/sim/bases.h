// bases.h -- main-bases and mini-bases, the unit type table and unit production.
#pragma once
#include <cstdint>

enum { MAINBASE_IMAGE_SIZE = 20, MINIBASE_IMAGE_SIZE = 24, BASE_HEALTH = 10000 };

struct Pilot;

struct MainBase {
    int32_t tile_x, tile_y; // top-left cell of the 5 x 5 block
    uint8_t owner;          // player id; 255 nobody
    int32_t health;         // 10000 when placed; 0 or less destroyed
    MainBase *next;         // next in mbases
};

struct MiniBase {
    int32_t tile_x, tile_y; // top-left cell of the 3 x 3 block
    uint8_t owner;          // player id; 255 nobody
    uint8_t reserved[8];    // all 255 when placed; not read
    MiniBase *next;         // next in bases
};

struct UnitType {
    const char *name;       // "Truck", "PT Boat", "Tank", "Gunship"
    uint8_t terrain;        // the terrain it moves on
    int build_ms;           // build time
    int price;              // price in funds
};

extern const UnitType unit_types[4];
extern MainBase *mbases;            // main-bases, newest first
extern MiniBase *bases;             // mini-bases, newest first

void encode_mainbase(const MainBase &b, uint8_t out[MAINBASE_IMAGE_SIZE]);
int  decode_mainbase(const uint8_t *in, int len, MainBase &b);    // 0 on success; next null
void encode_minibase(const MiniBase &b, uint8_t out[MINIBASE_IMAGE_SIZE]);
int  decode_minibase(const uint8_t *in, int len, MiniBase &b);    // 0 on success; next null
MainBase *place_mainbase(int x, int y, int owner);  // a new main-base, stamped
MiniBase *place_minibase(int x, int y, int owner);  // a new mini-base, stamped
void stamp_mainbase(const MainBase *b);     // its pictures into overlay, terrain 3 under it
void stamp_minibase(const MiniBase *b);
void load_default_map();            // the start-up map, its bases and its border
void random_bases();                // the configured numbers of bases at random
void check_dead_bases();            // destroyed main-bases explode and go
void remove_mainbase(MainBase *b);  // unlinks and frees it; nothing keeps pointing at it
void free_all_bases();              // both lists emptied
void order_unit(Pilot &p, int type);    // a pilot buys a unit at its home base
void production_tick(Pilot &p);     // finishes the pilot's pending order
