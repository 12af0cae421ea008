// transport.cpp -- UDP sockets.
#include "net/transport.h"

Transport transport;

void transport_udp() {}
int transport_start() { return transport.start ? transport.start() : 1; }
bool transport_select_udp() { return transport.select_udp && transport.select_udp(); }
void transport_stop() { if (transport.stop) transport.stop(); }
Channel *channel_open(int port) { return transport.open ? transport.open(port) : nullptr; }
bool datagram_waiting(Channel *c) { return transport.waiting && transport.waiting(c); }
int datagram_receive(Channel *c, void *buf, int cap, char *from, int from_cap)
{
    return transport.receive ? transport.receive(c, buf, cap, from, from_cap) : -1;
}
void datagram_send(Channel *c, const char *address, const void *bytes, int len)
{
    if (transport.send)
        transport.send(c, address, bytes, len);
}
int resolve_address(const char *, int, char *, int) { return 1; }
