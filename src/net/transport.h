// transport.h -- the UDP datagram transport on POSIX sockets.
#pragma once
#include <cstddef>

enum { SERVER_PORT = 24785, DATAGRAM_MAX = 4000, ADDRESS_MAX = 96 };

struct Channel;     // an open datagram socket

// What the transport does; a test replaces the table with an in-memory one.
struct Transport {
    int  (*start)();                        // 0 when the transport can be used
    bool (*select_udp)();                   // the UDP driver is ready
    void (*stop)();                         // releases the transport
    Channel *(*open)(int port);             // a channel bound to port (0: any); null on failure
    void (*close)(Channel *c);              // closes it
    bool (*waiting)(Channel *c);            // a datagram can be taken without waiting
    int  (*receive)(Channel *c, void *buf, int cap, char *from, int from_cap);  // its length (-1 none) and sender "a.b.c.d:port"
    void (*send)(Channel *c, const char *address, const void *bytes, int len);  // to "host:port"; loss tolerated
    void (*broadcast)(Channel *c, int port, const void *bytes, int len);        // to that port of every host on the local network; may reach none
    int  (*port)(Channel *c);               // the port it is bound to (the one the system chose for 0); 0 if unknown
};

extern Transport transport;         // the transport in force (UDP sockets by default)

void transport_udp();               // selects the socket transport
int  transport_start();
bool transport_select_udp();
void transport_stop();
Channel *channel_open(int port);
bool datagram_waiting(Channel *c);
int  datagram_receive(Channel *c, void *buf, int cap, char *from, int from_cap);
void datagram_send(Channel *c, const char *address, const void *bytes, int len);
void datagram_broadcast(Channel *c, int port, const void *bytes, int len);
int  channel_port(Channel *c);      // the port c is bound to; 0 if the transport cannot tell
int  resolve_by_name(const char *text, int default_port, char *out, int cap);  // "host[:port]" to "a.b.c.d:port"; 0 on success
extern int (*resolve_address)(const char *text, int default_port, char *out, int cap);  // resolve_by_name, unless a recording or a replay stands in
