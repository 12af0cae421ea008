// bases.cpp -- bases and unit production.
#include "sim/bases.h"

const UnitType unit_types[4] = {
    {"Truck",   1, 4000, 300},
    {"PT Boat", 0, 6000, 600},
    {"Tank",    1, 8000, 800},
    {"Gunship", 0, 7000, 700},
};
MainBase *mbases = nullptr;
MiniBase *bases = nullptr;
int pending_type = -1;
uint32_t order_start = 0;
uint8_t order_ready = 0;

void encode_mainbase(const MainBase &, uint8_t *) {}
int decode_mainbase(const uint8_t *, int, MainBase &) { return 1; }
void encode_minibase(const MiniBase &, uint8_t *) {}
int decode_minibase(const uint8_t *, int, MiniBase &) { return 1; }
MainBase *place_mainbase(int, int, int) { return nullptr; }
MiniBase *place_minibase(int, int, int) { return nullptr; }
void stamp_mainbase(const MainBase *) {}
void stamp_minibase(const MiniBase *) {}
void random_bases() {}
void check_dead_bases() {}
void remove_mainbase(MainBase *) {}
void free_all_bases() {}
void order_unit(int) {}
void production_tick() {}
