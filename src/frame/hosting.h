// hosting.h -- what a server makes sure of before it serves.
#pragma once

bool hosting();                 // this process is a server (dedicated or -listen); a player's own game is not
void require_server_map();      // on a server: the map it is to serve opens, else a message and status 1
void require_server_bases();    // on a server: the map took every main-base asked for, else a message and status 1
