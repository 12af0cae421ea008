// input.h -- what one pilot asks of its craft, its units and its base.
//
// The same record drives the local pilot (filled from the keyboard and the
// stick), a remote craft (filled from the INPUT_* bits of its packets, for
// dead reckoning) and whatever else may fly one.
#pragma once
#include <cstdint>

enum { WEAPON_KEY_ALL = 7 };    // the weapon key that turns every slot on
enum { MAKE_OWN_UNIT = 1, MAKE_ENEMY_UNIT = 2 };   // CraftInput::make_unit

struct CraftInput {
    // held: in force for every craft step of the pass
    bool forward, back;     // the up and down arrows (or the stick)
    bool left, right;       // the left and right arrows (or the stick)
    bool afterburner;       // Shift: twice the speed limit
    bool fire;              // Ctrl or the first button: the weapons that are on
    bool burst;             // Alt or the third button: the ring of shots
    // commands: one press each, done the moment they are given
    int8_t weapon;          // weapon key 1 .. 6, or WEAPON_KEY_ALL; 0 none
    int8_t speed_limit;     // -1 one lower, +1 one higher; 0 unchanged
    bool pick_up;           // the space bar went down: drop, collect a purchase or pick up
    int8_t order;           // ORDER_* for the carried unit; -1 none
    bool recall;            // every guarding unit of ours travels to the craft
    int8_t buy;             // a unit type to buy at the home base; -1 none
    // the editing and testing keys' commands: they change the world, one press each
    bool block_cell;        // the debug overlay's space bar, held: the craft's cell blocked
    bool next_picture;      // Tab: the craft's next picture
    bool overlay;           // D: the debug overlay on or off (the moving craft trails a frill while it is on)
    bool mark_cell;         // ;: the craft's cell becomes the path tool's mark
    bool lay_path;          // ': blocked tiles along a path from the mark to the craft, whose cell becomes the mark
    bool cheat;             // backquote: invulnerable in turn, and 100 funds in single player
    int8_t step_tile;       // keypad - or +: the tile under the craft one back or on; 0 none
    bool lay_blocks;        // F9: four blocked cells near the craft
    int8_t make_unit;       // F10 MAKE_OWN_UNIT, F11 MAKE_ENEMY_UNIT under the craft (single player); 0 none
};

CraftInput no_input();                  // nothing held, no command
CraftInput input_from_bits(uint8_t bits);   // what a craft's INPUT_* bits say its pilot holds
uint8_t input_bits_of(const CraftInput &in);    // the INPUT_* bits of the held steering
struct Pilot;
void pilot_commands(Pilot &p, const CraftInput &in);    // a pilot's commands, in the record's order
void apply_commands(const CraftInput &in);  // pilot_commands for the local pilot
