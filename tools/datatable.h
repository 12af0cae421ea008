// datatable.h -- what each generated datafile holds, object by object. The generators
// write the files named here and the unit tests check the built datafiles against it.
#pragma once

enum { OBJ_BITMAP, OBJ_PALETTE, OBJ_FONT, OBJ_SAMPLE };   // object types as packed

struct DataObject {
    int type;            // OBJ_*
    const char *file;    // source file in the work folder; the object is named after it
};

const int MAIN_OBJECT_COUNT = 45;        // zarvel2.dat: objects 0..44
extern const DataObject main_objects[MAIN_OBJECT_COUNT];

const int TITLE_W = 616, TITLE_H = 116;  // object 15
const int BIG_EXPLOSION_FRAMES = 9;      // objects 0..8
const int SMALL_EXPLOSION_FRAMES = 7;    // objects 24..30
const int FIRST_SAMPLE = 32, LAST_SAMPLE = 40;
const int FIRST_UNIT = 41;               // 41..44 Truck, PT Boat, Tank, Gunship

const int SHIP_COUNT = 6;                // ships.dat: craft pictures, all bitmaps
const int SHIP_SIZE = 24;

const int TILE_COUNT = 64;               // tiles.dat: tiles 0..63, then ZZZ_PALETTE
const int TILE_SIZE = 32;

const int FRILL_MAIN_FIRST = 1;          // frill.dat: 1..25 main-base pieces
const int FRILL_MINI_FIRST = 26;         // 26..34 mini-base pieces
const int FRILL_CORNER_FIRST = 35;       // 35..38 corner pieces
const int FRILL_BEACON_FRAMES = 4;       // 38..41: the blinking beacon cycle
const int FRILL_COUNT = 42;              // pictures 0..41, then ZZZ_PALETTE

const char *const PALETTE_OBJECT = "ZZZ_PALETTE";
