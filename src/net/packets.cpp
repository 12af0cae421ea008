// packets.cpp -- the peer table and the send path.
#include "net/packets.h"

Player peer_table[PEER_MAX];
int peer_count = 0;
Channel *net_channel = nullptr;

int send_packet(const void *, int, const char *) { return 1; }
void send_code(int) {}
void send_to_peers(const void *, int) {}
void send_unit_state(const Unit *) {}
void send_unit_new(const Unit *) {}
void send_unit_kill(const Unit *) {}
void send_projectile(int) {}
void send_burst(float, int, int, int, int) {}
void send_hurt(const Player *, int) {}
void send_died(int) {}
void send_seen(bool) {}
void send_chat(const char *) {}
int find_peer_by_id(int) { return 0; }
