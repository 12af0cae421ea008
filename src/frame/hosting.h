// hosting.h -- what a server makes sure of before it serves.
#pragma once
#include <cstdint>

bool hosting();                 // this process is a server (dedicated or -listen); a player's own game is not
void require_server_map();      // on a server: the map it is to serve opens, else a message and status 1
void require_server_bases();    // on a server: the map took every main-base asked for, else a message and status 1
bool too_few_bases_for_players(char *why, int cap);    // a game with computer players on a map with no base for each player: true, and why
void require_player_bases();    // a player's game with computer players: a base for every player, else a message and status 1
void register_with_list_services(uint64_t now);  // a dedicated server: its master= list services hear of it every minute (the first few times sooner)
void restart_registrations();   // the next call registers at once, as at the start
