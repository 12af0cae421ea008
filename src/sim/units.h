// units.h -- units: creation, orders, movement, fighting, carrying and summoning.
#pragma once
#include <cstdint>

struct PathNode;

enum { UNIT_IMAGE_SIZE = 92, MAX_UNITS_DESTROYED = 2000 };
enum { ORDER_GUARD = 0, ORDER_SEIZURE = 1, ORDER_TRAVEL = 2, ORDER_HUNT = 3, ORDER_WAIT = 4, ORDER_ATTACK_BASE = 5 };
enum { UNIT_TRUCK = 0, UNIT_PT_BOAT = 1, UNIT_TANK = 2, UNIT_GUNSHIP = 3 };

struct Unit {
    int32_t uid;            // running counter + owner * 1000
    uint32_t fire_time;     // game_time reference for the firing interval
    uint16_t fire_ms;       // ms between shots
    uint8_t owner;          // player id; 255 nobody
    int32_t speed;          // 16.16 px per 50 ms step (hunting)
    uint8_t type;           // unit type 0..3
    int32_t tile_x, tile_y; // cell
    int32_t pix_x, pix_y;   // pixel inside the cell; 15 the centre
    int32_t health;         // 0 or less: destroyed at the next step
    int32_t max_health;     // health at creation
    int32_t facing;         // binary angle the picture is drawn at
    int32_t want_facing;    // angle it turns toward
    uint8_t prev_order;     // order before the last change
    uint8_t order;          // ORDER_*
    uint8_t carrier;        // id of the carrying player; 255 on the ground
    uint32_t wait_start;    // game_time the waiting began
    Unit *target;           // enemy unit it shoots at, or null
    Unit *given_up;         // a target it gave up on while travelling: passed by until out of range
    uint32_t target_since;  // game_time it took its target, or last saw it hurt
    int32_t target_health;  // the target's health then
    PathNode *open_nodes;   // open list of the search that made its path
    PathNode *closed_nodes; // closed list of that search
    PathNode *path;         // current path node, or null
    int16_t dest_x, dest_y; // destination cell; -1 none
    Unit *next;             // next in units
};

extern Unit *units;                 // every unit, newest first
extern int unit_serial;             // the running counter of uids made here
extern const char *const order_names[6];    // "Guarding" .. "Attacking Base"

void encode_unit(const Unit &u, uint8_t out[UNIT_IMAGE_SIZE]);   // wire image; path sent as a non-zero flag
int  decode_unit(const uint8_t *in, int len, Unit &u, bool &has_path);  // 0 on success; pointers null
Unit *unit_create(int type, int x, int y, int dir, int owner);  // a new unit at the head of units
void units_step();                  // the 50 ms unit steps
void set_order(Unit *u, int order); // prev_order kept; guard clears the destination and path
void free_path(Unit *u);            // releases its node lists
int  plan_path(Unit *u, int x, int y);  // a path to (x, y); 0 when one was found
void pick_up_or_drop(struct Pilot &p);  // the space bar: drop, collect a purchase, or pick up
void summon_units(const struct Player &c);  // every guarding unit of c's travels to c
int  guard_count(int owner);        // units of that owner guarding on the map: the ones a recall calls
void unit_destroy(Unit *u);         // removes it; nothing keeps pointing at it
void destroy_all_units();           // destroys every unit (at most 2000 at a time)
Unit *find_unit_by_uid(int32_t uid);    // the unit with that uid, or null
int  unit_list_length();            // units in the list
