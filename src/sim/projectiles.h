// projectiles.h -- the projectile table, the craft's weapons, hits, and shared geometry and sound.
#pragma once
#include <allegro.h>
#include <cstdint>

struct Unit;
struct Player;

enum { PROJECTILE_SLOTS = 100, KIND_FREE = 255, KIND_SHOT = 0, KIND_SHELL = 1, KIND_MISSILE = 3 };
enum { WEAPON_SLOTS = 6 };
enum { CRAFT_DAMAGE = 5 };   // health one shot takes from a craft: a hurt from the network claims no more

struct Projectile {
    int32_t speed;          // 16.16 px per 20 ms step
    uint8_t kind;           // KIND_*; KIND_FREE marks a free slot
    uint8_t owner;          // the id of who fired it; 255 a unit
    int32_t dir;            // binary angle
    uint32_t expires;       // game_time when it burns out
    int32_t tile_x, tile_y, pix_x, pix_y;   // position
    Unit *target_unit;      // what a homing missile chases, or null
    Player *target_craft;   // the craft a homing missile chases, or null
};

extern Projectile projectiles[PROJECTILE_SLOTS];
extern int projectile_count;        // slots ever used (never lowered)
extern int projectile_free;         // free slots below projectile_count, recounted each step
extern uint32_t projectiles_taken;  // slots handed out so far: a change says a shot was fired
extern int weapon_on[WEAPON_SLOTS];         // 1 = the slot fires
extern int weapon_interval[WEAPON_SLOTS];   // ticks between shots
extern uint32_t weapon_last[WEAPON_SLOTS];  // tick_count of the last shot

void clear_projectiles();           // every slot free, high-water mark 0
int  fire_projectile(float speed, int kind, int owner, Player *target_craft, Unit *target_unit,
                     int tx, int ty, int px, int py, int dir);  // the slot used, or -1 when full
void fire_burst(float speed, int kind, int owner, int tx, int ty, int px, int py);  // a ring of 32 shots
void fire_weapons();                // every weapon slot of the local craft whose interval passed
void projectiles_step();            // moves shots, tests hits, burns them out
void hurt_craft_here(Player &e, int owner, int damage);  // a computer player's craft flown here takes a hit
void forget_projectile_target(const Unit *u);   // missiles chasing u vanish in a small explosion
fixed tile_distance(int ax, int ay, int bx, int by);    // 16.16 distance between cells
int  direction_to(int ax, int ay, int apx, int apy, int bx, int by, int bpx, int bpy, int &result);  // binary angle A to B
void play_sound_at(SAMPLE *s, int tx, int ty, int vol, int freq, int loop);  // volume and pan from the distance to the craft
