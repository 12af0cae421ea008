// dispatch.h -- what each received packet does.
#pragma once
#include <cstdint>

extern int unknown_packets;         // packets with a code nobody handles
extern bool server_record_taken;    // a client stored the server's own record

void dispatch_packet(const uint8_t *payload, int len, int sender);  // sender: index into peer_table
void text_of_packet(const uint8_t *p, int len, char *out, int cap);  // a TEXT payload's text, "%%" as "%"
