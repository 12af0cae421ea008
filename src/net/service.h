// service.h -- the per-frame network service: receiving, admission, sending, time-outs, relay.
#pragma once
#include <cstdint>

extern bool first_service;          // the first call drains what queued up during start-up
extern uint8_t last_craft[20];      // the CRAFT payload sent last
extern uint32_t peer_timeout_ms;    // silence after which a peer is dropped (60000)

void net_service();                 // one frame of network work
void net_receive();                 // takes in and handles every waiting datagram (also while a frame waits)
void relay_packet(const uint8_t *payload, int len, int source);  // a server forwards to the other peers
void build_craft_payload(uint8_t out[20]);  // the CRAFT payload of the local craft
void send_accept(int entry);        // the ACCEPT for a joining entry, with its ID
