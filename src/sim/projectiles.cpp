// projectiles.cpp -- projectiles and hits.
#include "sim/projectiles.h"

Projectile projectiles[PROJECTILE_SLOTS];
int projectile_count = 0;
int projectile_free = 0;
int weapon_on[WEAPON_SLOTS] = {1, 0, 0, 0, 0, 0};
int weapon_interval[WEAPON_SLOTS] = {3, 4, 2, 8, 5, 2};
uint32_t weapon_last[WEAPON_SLOTS];

void clear_projectiles()
{
    for (auto &p : projectiles)
        p.kind = KIND_FREE;
    projectile_count = 0;
}
int fire_projectile(float, int, int, Player *, Unit *, int, int, int, int, int) { return -1; }
void fire_burst(float, int, int, int, int, int, int) {}
void fire_weapons() {}
void projectiles_step() {}
void forget_projectile_target(const Unit *u)
{
    for (auto &p : projectiles)
        if (p.target_unit == u)
            p.target_unit = nullptr;
}
fixed tile_distance(int, int, int, int) { return 0; }
int direction_to(int, int, int, int, int, int, int, int, int &result) { return result = 0; }
void play_sound_at(SAMPLE *, int, int, int, int, int) {}
