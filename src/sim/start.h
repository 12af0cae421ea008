// start.h -- how a game starts: room for the computer players, a fresh
// world, the random units, and a craft parked outside the match.
//
// The game, the dedicated server, the match benchmark and the tests start a
// match the same way: clear_game, then start_game.
#pragma once

extern void (*world_files_read)();  // the program's note of the files a world was just built from (a recording writes them down); may be null

void make_room_for_bots();          // -bots: at least a main-base for every player (ignored on a client)
void park_server_craft();           // the local craft dead for good at a fixed cell, its hurts ignored; its owner stands outside the match
void place_random_units();          // the random units of a fresh game (with computer players a fair share for each contestant)
void clear_game();                  // no computer players, units, shots or bases; the local craft as before its first spawn
void start_game();                  // from the map on: its bases, the files noted, the local craft, the computer players, units, the match
void restart_game();                // clear_game, then start_game: the same map and options from the start
void new_game();                    // restart_game, and the player is told
