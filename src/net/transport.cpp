// transport.cpp -- UDP sockets.
//
// A channel is one non-blocking IPv4 datagram socket. Senders are reported as
// "a.b.c.d:port", always in that form, so the same peer always gives the same
// text and that text, used as a destination, reaches it. Destinations may be
// host names; they are resolved with getaddrinfo at each send (numeric ones
// cost nothing).
#include "net/transport.h"
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

enum { BATCH = 64 };    // datagrams taken from the socket in one call

struct Channel {
    int fd;                             // the socket
    int queued, next;                   // datagrams taken and not yet handed out; the next one
    uint8_t bytes[BATCH][DATAGRAM_MAX]; // each datagram's bytes (cut to DATAGRAM_MAX)
    int len[BATCH];
    sockaddr_in from[BATCH];
};

static bool udp_started = false;

// "host[:port]" split into its parts; 0 on success.
static int split_address(const char *text, int default_port, char *host, int cap, int &port)
{
    if (!text || !*text)
        return 1;
    const char *colon = strrchr(text, ':');
    size_t n = colon ? static_cast<size_t>(colon - text) : strlen(text);
    if (n == 0 || n + 1 > static_cast<size_t>(cap))
        return 1;
    memcpy(host, text, n);
    host[n] = 0;
    port = default_port;
    if (colon) {
        char *end = nullptr;
        long v = strtol(colon + 1, &end, 10);
        if (end == colon + 1 || *end != 0 || v < 1 || v > 65535)
            return 1;
        port = static_cast<int>(v);
    }
    return 0;
}

// The IPv4 socket address of "host[:port]"; 0 on success.
static int lookup(const char *text, int default_port, sockaddr_in &out)
{
    char host[256];
    int port = 0;
    if (split_address(text, default_port, host, sizeof host, port))
        return 1;
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return 1;
    memcpy(&out, found->ai_addr, sizeof out);
    out.sin_port = htons(static_cast<uint16_t>(port));
    freeaddrinfo(found);
    return 0;
}

static void format_address(const sockaddr_in &a, char *out, int cap)
{
    char ip[INET_ADDRSTRLEN] = "0.0.0.0";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    snprintf(out, cap, "%s:%d", ip, ntohs(a.sin_port));
}

static int udp_start() { udp_started = true; return 0; }
static bool udp_select() { return udp_started; }
static void udp_stop() { udp_started = false; }

static Channel *udp_open(int port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return nullptr;
    // Frames are paced, and the loop drains the socket each millisecond while
    // it waits; a loaded machine may sleep longer, so the socket holds about a
    // megabyte (the system may grant less) rather than lose datagrams meanwhile.
    int room = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        close(fd);
        return nullptr;
    }
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0) {
        close(fd);
        return nullptr;
    }
    Channel *c = static_cast<Channel *>(calloc(1, sizeof(Channel)));
    if (!c) {
        close(fd);
        return nullptr;
    }
    c->fd = fd;
    return c;
}

static void udp_close(Channel *c)
{
    if (!c)
        return;
    close(c->fd);
    free(c);
}

// Datagrams are taken from the socket a batch at a time (one system call
// for up to BATCH of them, which is what lets a flood be read as fast as it
// comes) and handed out one by one.
static bool fill_batch(Channel *c)
{
    mmsghdr msgs[BATCH];
    iovec iov[BATCH];
    memset(msgs, 0, sizeof msgs);
    for (int i = 0; i < BATCH; i++) {
        iov[i].iov_base = c->bytes[i];
        iov[i].iov_len = DATAGRAM_MAX;
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
        msgs[i].msg_hdr.msg_name = &c->from[i];
        msgs[i].msg_hdr.msg_namelen = sizeof c->from[i];
    }
    int n = recvmmsg(c->fd, msgs, BATCH, MSG_DONTWAIT, nullptr);
    if (n <= 0)
        return false;
    for (int i = 0; i < n; i++)
        c->len[i] = static_cast<int>(msgs[i].msg_len);
    c->queued = n;
    c->next = 0;
    return true;
}

static bool udp_waiting(Channel *c)
{
    if (!c)
        return false;
    return c->next < c->queued || fill_batch(c);
}

static int udp_receive(Channel *c, void *buf, int cap, char *from, int from_cap)
{
    if (from && from_cap > 0)
        from[0] = 0;
    if (!c || cap <= 0 || !udp_waiting(c))
        return -1;
    int i = c->next++;
    int n = c->len[i] > cap ? cap : c->len[i];
    memcpy(buf, c->bytes[i], static_cast<size_t>(n));
    if (from && from_cap > 0)
        format_address(c->from[i], from, from_cap);
    return n;
}

static void udp_send(Channel *c, const char *address, const void *bytes, int len)
{
    sockaddr_in a;
    if (!c || len < 0 || lookup(address, SERVER_PORT, a))
        return;
    sendto(c->fd, bytes, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

// The limited broadcast address: every host of the local network, never
// routed further. A machine with no such network (a private loopback) just
// sends nothing.
static void udp_broadcast(Channel *c, int port, const void *bytes, int len)
{
    if (!c || len < 0 || port < 1 || port > 65535)
        return;
    int on = 1;
    setsockopt(c->fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    a.sin_port = htons(static_cast<uint16_t>(port));
    sendto(c->fd, bytes, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

static int udp_port(Channel *c)
{
    sockaddr_in a;
    socklen_t alen = sizeof a;
    memset(&a, 0, sizeof a);
    if (!c || getsockname(c->fd, reinterpret_cast<sockaddr *>(&a), &alen) != 0)
        return 0;
    return ntohs(a.sin_port);
}

Transport transport = {udp_start, udp_select, udp_stop, udp_open, udp_close,
                       udp_waiting, udp_receive, udp_send, udp_broadcast, udp_port};

void transport_udp()
{
    transport = Transport{udp_start, udp_select, udp_stop, udp_open, udp_close,
                          udp_waiting, udp_receive, udp_send, udp_broadcast, udp_port};
}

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

void datagram_broadcast(Channel *c, int port, const void *bytes, int len)
{
    if (transport.broadcast)
        transport.broadcast(c, port, bytes, len);
}

int channel_port(Channel *c) { return transport.port ? transport.port(c) : 0; }

int (*resolve_address)(const char *, int, char *, int) = resolve_by_name;

int resolve_by_name(const char *text, int default_port, char *out, int cap)
{
    sockaddr_in a;
    if (!out || cap <= 0 || lookup(text, default_port, a))
        return 1;
    format_address(a, out, cap);
    return 0;
}
