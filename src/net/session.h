// session.h -- starting a network game and the client's initial transfer.
#pragma once
#include <cstdint>

extern char server_target[96];      // the server's address as the client sends to it
extern int8_t init_state;           // the client's place in the initial transfer, 0 .. 12
extern int units_received;
extern bool game_ended_by_server;   // a client: its server ended the game after the match (its result stays up); nothing is joined again
extern void (*show_first_frame)();  // draws and shows a whole frame between the fades of entering the game (set at start-up)          // units taken over during the initial transfer

void network_start();               // readies the transport; exits on failure
void network_connect();             // opens the channel; a client knocks until accepted
void client_init_step();            // one step of the initial transfer
void clear_world_for_client();      // the world wipe before the server's world arrives
int  make_server_target(const char *address, int port, char *out, int cap);  // ":port" added when none typed; resolved to "a.b.c.d:port"; 0 on success
extern bool (*console_key_waiting)();   // a key waits on the console (a terminal only); tests replace it
extern void (*console_flush)();         // drops the waiting console keys

enum { REJOIN_KNOCK_MS = 5000, REJOIN_GAP_MS = 5000 };  // how long a rejoin knocks at most; the least time between two
void rejoin_server();               // a client told its server started again: the old game dropped, joined afresh
