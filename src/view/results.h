// results.h -- the result screen over the view once a game is won, or once
// the local player is out of it; and watching the rest of a match.
#pragma once
#include <allegro.h>

struct Player;

enum { OUT_NONE, OUT_RESULT, OUT_WATCHING };    // the local player in the game; out, its result screen up; out, watching
extern int out_view;                // what the local player sees of a match it is out of
extern bool new_game_waits;         // a server's player, out, pressed Enter: its new game (everyone's) once the match is over

void follow_out();                  // once a pass: the local player just went out (its result screen comes up), or is in again (a new game)
const Player *watched();            // the craft the view follows while watching: a player still in; null when none is
void draw_result_screen(BITMAP *b); // every player's tallies and what the keys do; nothing while the local player is in and no one has won
void draw_watching(BITMAP *b);      // "Watching NAME" at the top of the view while watching
