// finder.cpp -- -find.
//
// The list is shown on the terminal the game was started from, before any
// screen is up, so the pick decides what the start-up connects to. Keys come
// from standard input: on a terminal it is put in raw mode for the pick and
// restored after; a pipe works the same way (a script can pick), and an
// input that ends picks nothing.
#include "frame/finder.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "net/discovery.h"
#include "net/session.h"
#include "net/transport.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int finder_input = 0;

static FoundServer found[FOUND_MAX];

static void show_list(int count, int chosen)
{
    printf("\n%-3s %-22s %-15s %-20s %s\n", "", "address", "name", "map", "players");
    for (int i = 0; i < count; i++)
        printf("%-3s %-22s %-15s %-20s %d (room for %d)\n", i == chosen ? ">" : "", found[i].address, found[i].name,
               found[i].map, found[i].players, found[i].room);
    printf("Up and Down choose, Enter joins, Esc or q gives up.\n");
    fflush(stdout);
}

// One key: 'U' up, 'D' down, '\n' Enter, 'x' give up, 0 nothing yet.
static int next_key()
{
    pollfd p = {finder_input, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0)
        return 0;
    char c = 0;
    if (read(finder_input, &c, 1) != 1)
        return 'x';
    if (c == '\r' || c == '\n')
        return '\n';
    if (c == 'q')
        return 'x';
    if (c != 27)
        return 0;
    char seq[2] = {0, 0};
    pollfd more = {finder_input, POLLIN, 0};
    if (poll(&more, 1, 50) <= 0 || read(finder_input, &seq[0], 1) != 1)
        return 'x';     // Esc alone
    if (seq[0] != '[' || read(finder_input, &seq[1], 1) != 1)
        return 0;
    return seq[1] == 'A' ? 'U' : seq[1] == 'B' ? 'D' : 0;
}

int pick_server(int count, int first)
{
    termios saved;
    bool tty = isatty(finder_input) && tcgetattr(finder_input, &saved) == 0;
    if (tty) {
        termios raw = saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        tcsetattr(finder_input, TCSANOW, &raw);
    }
    int chosen = first, picked = -1;
    for (;;) {
        int k = next_key();
        if (k == 'x')
            break;
        if (k == '\n') {
            picked = chosen;
            break;
        }
        if (k == 'U' || k == 'D') {
            chosen = (chosen + (k == 'D' ? 1 : count - 1)) % count;
            show_list(count, chosen);
        }
    }
    if (tty)
        tcsetattr(finder_input, TCSANOW, &saved);
    return picked;
}

// The replies that come within FIND_WAIT_MS; their count.
static int gather(Channel *c, uint32_t nonce)
{
    int count = 0;
    uint64_t until = monotonic_ms() + FIND_WAIT_MS;
    static uint8_t buf[DATAGRAM_MAX];
    char from[ADDRESS_MAX];
    while (monotonic_ms() < until) {
        while (datagram_waiting(c)) {
            int n = datagram_receive(c, buf, sizeof buf, from, sizeof from);
            FoundServer f;
            if (n >= 4 && decode_find_reply(buf, n - 4, from, nonce, f) == 0)
                count = add_found(found, count, f);
        }
        system_rest(5);
    }
    return count;
}

int find_servers()
{
    network_start();
    Channel *c = channel_open(0);
    if (!c) {
        printf("Unable to open communications channel!\n");
        return 1;
    }
    printf("Looking for servers on the local network and on ports %d to %d here...\n", FIND_FIRST_PORT,
           FIND_FIRST_PORT + FIND_PORTS - 1);
    uint32_t nonce = find_nonce();
    send_find_queries(c, nonce);
    int count = gather(c, nonce);
    transport.close(c);
    std::sort(found, found + count,
              [](const FoundServer &a, const FoundServer &b) { return strcmp(a.address, b.address) < 0; });
    if (count == 0) {
        printf("No server answered.\n");
        return 1;
    }
    printf("%d server%s answered:\n", count, count == 1 ? "" : "s");
    show_list(count, 0);
    int picked = pick_server(count, 0);
    if (picked < 0) {
        printf("No server picked.\n");
        return 1;
    }
    printf("Joining %s at %s.\n", found[picked].name, found[picked].address);
    snprintf(settings.server_address, sizeof settings.server_address, "%s", found[picked].address);
    settings.net_driver = 1;
    settings.net_role = 1;
    return 0;
}
