// projectiles.h -- the projectile table, the craft's weapons, hits, and shared geometry and sound.
#pragma once
#include <allegro.h>
#include <cstdint>

struct Unit;
struct Player;
struct Pilot;

enum { PROJECTILE_SLOTS = 100, KIND_FREE = 255, KIND_SHOT = 0, KIND_SHELL = 1, KIND_MISSILE = 3 };
enum { WEAPON_SLOTS = 6 };
enum { TARGET_NONE = -1, TARGET_LOCAL = 64 };  // a homing shot's craft besides the peer entries 0 .. PEER_MAX - 1
enum { CRAFT_DAMAGE = 5 };   // health one shot takes from a craft: a hurt from the network claims no more

struct Projectile {
    int32_t speed;          // 16.16 px per 20 ms step
    uint8_t kind;           // KIND_*; KIND_FREE marks a free slot
    uint8_t owner;          // the id of who fired it; 255 a unit
    int32_t dir;            // binary angle
    uint32_t expires;       // game_time when it burns out
    int32_t tile_x, tile_y, pix_x, pix_y;   // position
    Unit *target_unit;      // what a homing missile chases, or null
    int8_t target_craft;    // the craft a homing missile chases: a peer entry, TARGET_LOCAL or TARGET_NONE
};

extern Projectile projectiles[PROJECTILE_SLOTS];
extern int projectile_count;        // slots ever used (never lowered)
extern int projectile_free;         // free slots below projectile_count, recounted each step
extern uint32_t projectiles_taken;  // slots handed out so far: a change says a shot was fired
extern int weapon_interval[WEAPON_SLOTS];   // ticks between shots

void clear_projectiles();           // every slot free, high-water mark 0
int  fire_projectile(float speed, int kind, int owner, int target_craft, Unit *target_unit,
                     int tx, int ty, int px, int py, int dir);  // the slot used, or -1 when full
void fire_burst(float speed, int kind, int owner, int tx, int ty, int px, int py);  // a ring of 32 shots (a remote craft's, as the local screen shows it)
void pilot_burst(Pilot &p);         // the ring of 32 shots of a pilot's craft
void fire_weapons(Pilot &p);        // every weapon slot of a pilot's craft whose interval passed
Player *craft_target(const Projectile &p);  // the craft a homing shot chases, or null
void projectiles_step();            // moves shots, tests hits, burns them out
void hurt_craft_here(Player &e, int owner, int damage);  // a computer player's craft flown here takes a hit
void forget_projectile_target(const Unit *u);   // missiles chasing u vanish in a small explosion
fixed tile_distance(int ax, int ay, int bx, int by);    // 16.16 distance between cells
int  direction_to(int ax, int ay, int apx, int apy, int bx, int by, int bpx, int bpy, int &result);  // binary angle A to B
