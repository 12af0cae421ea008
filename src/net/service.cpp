// service.cpp -- the network service.
#include "net/service.h"

uint32_t last_rx_time = 0;
bool first_service = true;
uint8_t last_craft[20];
uint32_t peer_timeout_ms = 60000;

void net_service() {}
void relay_packet(const uint8_t *, int, int) {}
int remote_steer(int) { return 0; }
