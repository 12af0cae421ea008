// pilot.h -- one record per pilot: the local player's and each computer player's.
//
// Everything that belongs to one pilot besides its Player record lives here,
// and every step of a craft, its weapons, its order and its commands is given
// the record it works on. A computer pilot's record is its own all the time:
// nothing is swapped in and out for its turn. What a pilot does that only its
// own player may see or hear (messages, sounds, the order window) is done for
// the local pilot alone.
#pragma once
#include "sim/craft.h"
#include "sim/projectiles.h"
#include <atomic>
#include <cstdint>

enum { DEDICATED_SCREEN_H = 480 };  // the screen height a dedicated server's pilots aim as if from

struct Pilot {
    Player *craft;          // its craft: `player` for the local pilot, its peer entry for a computer pilot
    int entry;              // its peer entry; -1 for the local pilot
    bool local;             // the player's own pilot; false for a computer pilot
    int screen_h;           // the height of the screen its host shows (480 on a dedicated server)
    int heading;            // direction of travel; lags dir in classic steering
    uint32_t death_tick;    // tick_count when the craft died; 0 while alive
    uint32_t death_frill_tick;  // tick_count of the dying craft's last explosion
    int death_reported;     // the death was told
    uint32_t respawn_time;  // game_time of the respawn; 0 when none is due
    uint32_t last_nuke_time;    // game_time of the last burst
    uint32_t last_income_time;  // game_time of the last income
    int slide_x, slide_y;   // the view's look-ahead in pixels
    int afterburner;        // the afterburner key is held
    int steer_up, steer_down, steer_left, steer_right;  // classic steering flags
    int spawn_first;        // 1 until the first spawn
    bool invulnerable;      // the craft takes no damage (the cheat key)
    bool overlay;           // the debug overlay is up: the moving craft trails a frill
    int mark_x, mark_y;     // the path tool's marked cell
    int weapon_on[WEAPON_SLOTS];        // 1 = the slot fires
    uint32_t weapon_last[WEAPON_SLOTS]; // tick_count of the last shot
    int pending_type;       // unit type ordered; -1 none
    uint32_t order_start;   // game_time the order was paid
    uint8_t order_ready;    // the ordered unit is ready
    std::atomic<uint32_t> *craft_clock;     // its 20 ms craft steps
    std::atomic<uint32_t> *speed_clock;     // its 40 ms speed steps
    std::atomic<uint32_t> *turn_clock;      // its turning; zeroed by the space bar
    std::atomic<uint32_t> *repair_clock;    // its 100 ms repair steps
    uint32_t clock_seen;    // a computer pilot's: game_time its clocks were last brought on
};

extern Pilot local_pilot;           // the player's own, flying `player` on the pass's step clocks
extern Pilot pilots[PEER_MAX];      // computer pilots, by peer entry

void restart_local_pilot();         // the local pilot as the program starts it (tests)
void reset_pilot(Pilot &p);         // the state before its first spawn (its craft and clocks kept)
Pilot &seat_computer_pilot(int entry);  // the record of a computer pilot flying peer entry `entry`, reset, on clocks of its own
void bring_clocks_on(Pilot &p);     // a computer pilot's clocks on by the game time since it last flew
Player &craft_seen(const Pilot &p, int entry);  // peer entry `entry` as p sees the table: its own holds the local craft
void pilots_see_screen(int h);      // every pilot's screen height: the host's screen (480 on a dedicated server)
void pilot_sound(const Pilot &p, int object, int vol, int pan, int freq);      // a sound of the pilot's craft, heard only from the local one
void pilot_sound_at(const Pilot &p, int object, int tx, int ty, int vol, int freq);  // likewise, placed at a cell
