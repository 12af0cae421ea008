// bots.h -- computer players: their peer entries, their turns at the controls.
//
// A computer player is a peer entry marked local. On its turn its record and
// every per-pilot global (steering, weapons, order, clocks) take the local
// craft's place, the same craft and order code runs with the input its mind
// chose, and everything is put back; so it flies, pays and fights by exactly
// the rules of a human pilot.
#pragma once
#include "sim/botmind.h"
#include <cstdint>

enum { BOT_NAME_MAX = 15 };

extern int bot_count;               // computer players in the game
extern bool bot_at_controls;         // a computer player's turn is running (the other craft are not dead-reckoned again)
extern int bot_skill;               // 1 .. 3: the skill last given to add_bots

int  add_bots(int n, int skill);    // n more computer players of that skill, on the main-bases their ids own; the number added
void remove_bots();                 // their entries freed (a new game or shutdown)
void bots_tick();                   // every computer player's turn for this pass
int  bot_entry(int k);              // the peer entry of computer player k (0 ..), or -1
BotMind *bot_mind(int k);           // its mind, or null
void set_bot_skill(int k, int skill);   // computer player k plays at skill 1 .. 3 from now on
int  bot_skill_of(int k);           // its skill, or 0
void run_bot_seat(int entry, void (*turn)(int entry));  // turn(entry) with computer player `entry` at the controls
