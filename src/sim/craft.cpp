// craft.cpp -- the player's craft.
#include "sim/craft.h"

Player player;
int heading = -1;
uint32_t death_tick = 0;
uint32_t death_frill_tick = 0;
int death_reported = 0;
uint32_t respawn_time = 0;
uint32_t last_nuke_time = 0;
uint32_t last_income_time = 0;
int slide_x = 0, slide_y = 0;
int afterburner = 0;
int steer_up = 0, steer_down = 0, steer_left = 0, steer_right = 0;
int spawn_first = 1;

void encode_player(const Player &, uint8_t *) {}
int decode_player(const uint8_t *, int, Player &) { return 1; }
void player_tick() {}
void player_reset() {}
void draw_player_craft(BITMAP *) {}
void remote_craft_step() {}
void steer_classic(int &) {}
void steer_rotate(int &) {}
void turn_toward(int &, int, int) {}
void fix_position(int32_t &tx, int32_t &ty, int32_t &px, int32_t &py)
{
    while (px < 0) { px += 32; tx--; }
    while (px > 31) { px -= 32; tx++; }
    while (py < 0) { py += 32; ty--; }
    while (py > 31) { py -= 32; ty++; }
}
int round_fix(int32_t v) { return (v >> 16) + ((v >> 15) & 1); }
