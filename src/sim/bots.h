// bots.h -- computer players: their peer entries, their turns at the controls.
//
// A computer player is a peer entry marked local, with a pilot record of its
// own (pilots[entry]: steering, weapons, order, clocks). On its turn the same
// craft and order steps as the local pilot's run on that record with the
// input its mind chose; so it flies, pays and fights by exactly the rules of
// a human pilot.
#pragma once
#include "sim/botmind.h"
#include <cstdint>

enum { BOT_NAME_MAX = 15 };

extern int bot_count;               // computer players in the game
extern int bot_skill;               // 1 .. 3: the skill last given to add_bots

int  add_bots(int n, int skill);    // n more computer players of that skill, on the main-bases their ids own; the number added
void remove_bots();                 // their entries freed (a new game or shutdown)
void bots_tick();                   // every computer player's turn for this pass
int  bot_entry(int k);              // the peer entry of computer player k (0 ..), or -1
BotMind *bot_mind(int k);           // its mind, or null
void set_bot_skill(int k, int skill);   // computer player k plays at skill 1 .. 3 from now on
int  bot_skill_of(int k);           // its skill, or 0
struct Pilot;
void run_bot_seat(int entry, void (*turn)(Pilot &p));  // turn(its record) for computer player `entry`, its clocks brought on
