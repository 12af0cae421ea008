// session.cpp -- session start: the transport, the server's channel, the
// client's handshake and its initial transfer.
//
// A client knows its server by the text the transport gives for it: the
// server's address is resolved once to "a.b.c.d:port" and kept in
// server_target and entry 0, so replies compare equal whatever name the
// player typed. The handshake takes an ACCEPT only from that address.
#include "net/session.h"
#include "frame/platform.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "net/password.h"
#include "net/dispatch.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/reader.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include "frame/signals.h"
#include "net/bans.h"
#include "net/download.h"
#include "net/gaps.h"
#include "net/packets.h"
#include "net/proof.h"
#include "net/transport.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "world/grid.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

char server_target[96] = "";
int8_t init_state = 0;
int units_received = 0;
bool game_ended_by_server = false;
void (*show_first_frame)() = nullptr;

// The console keyboard check while a client knocks: only a terminal counts,
// so a game started with no input (or /dev/null) never gives up by itself.
static bool real_console_key()
{
    if (!isatty(0))
        return false;
    pollfd p = {0, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

static void real_console_flush()
{
    if (isatty(0))
        tcflush(0, TCIFLUSH);
}

bool (*console_key_waiting)() = real_console_key;
void (*console_flush)() = real_console_flush;

void network_start()
{
    if (transport_start() != 0) {
        allegro_exit();
        printf("Unable to initialize Libnet!\n");
        exit(1);
    }
    if (!transport_select_udp()) {
        allegro_exit();
        transport_stop();
        printf("Unable to initialize the Winsock driver!\n");
        exit(1);
    }
}

int make_server_target(const char *address, int port, char *out, int cap)
{
    char raw[160];
    if (strchr(address, ':'))
        snprintf(raw, sizeof raw, "%s", address);
    else
        snprintf(raw, sizeof raw, "%s:%d", address, port);
    return resolve_address(raw, port, out, cap);
}

static void give_up()
{
    printf("Getting impatient?\n");
    console_flush();
    transport_stop();
    exit(1);
}

// A server that turns the knock away says why; each new reason is shown once.
static void show_refusal(const uint8_t *p, int len)
{
    static char last[200];
    char text[200];
    text_of_packet(p, len, text, sizeof text);
    if (!strcmp(text, last))
        return;
    snprintf(last, sizeof last, "%s", text);
    printf("\n%s\n", text);
    fflush(stdout);
}

// Knocks at server_target until its ACCEPT arrives; fills `accept` (zeros
// after a plain one) and says whether it carried a session secret. The
// knock is marked as this game's own and padded, so that the answer with
// the secret is no larger than three times what asked for it.
static bool knock(uint8_t *accept, uint8_t secret[SECRET_LEN], uint64_t give_up_at = 0, bool *late = nullptr)
{
    static uint8_t buf[DATAGRAM_MAX];
    char from[ADDRESS_MAX];
    uint8_t connect[KNOCK_LEN];
    make_knock(connect);
    printf("Sending connection request...");
    fflush(stdout);
    send_packet(connect, KNOCK_LEN, server_target);
    for (;;) {
        if (console_key_waiting())
            give_up();
        if (stop_requested()) {
            printf("\nStopped by a signal while knocking.\n");
            transport_stop();
            exit(0);
        }
        if (datagram_waiting(net_channel)) {
            int n = datagram_receive(net_channel, buf, sizeof buf, from, sizeof from);
            if (n >= ACCEPT_LEN + 4 && buf[0] == ACCEPT && strcmp(from, server_target) == 0) {
                memset(accept, 0, ACCEPT_EXT_LEN);
                memcpy(accept, buf, ACCEPT_LEN);
                printf("\n");
                return accept_secret(buf, n - 4, secret);
            }
            if (n > 5 && buf[0] == TEXT && strcmp(from, server_target) == 0)
                show_refusal(buf, n - 4);
            continue;
        }
        if (give_up_at && monotonic_ms() >= give_up_at) {
            printf("\n");
            *late = true;
            return false;
        }
        printf(".");
        fflush(stdout);
        send_packet(connect, KNOCK_LEN, server_target);
        platform.rest_ms(10);   // a knock every 10 ms rather than a flood
    }
}

static void take_accept(const uint8_t *accept, bool proven, const uint8_t *secret);

// "bogus": the client's note of the server it joined, saved whole; a replay
// of the game leaves the watcher's note as it is.
static void note_server(const char *name)
{
    if (!save_allowed("bogus"))
        return;
    char note[200];
    int n = snprintf(note, sizeof note, "Server is %s: %s", name, server_target);
    save_whole("bogus", note, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof note - 1));
}

static void connect_client()
{
    printf("Initiating UDP/IP connection to %s...\n", settings.server_address);
    net_channel = channel_open(0);
    if (!net_channel) {
        printf("Unable to open communications channel!\n");
        transport_stop();
        exit(1);
    }
    if (make_server_target(settings.server_address, settings.port, server_target, sizeof server_target)) {
        printf("Unable to find the server %s!\n", settings.server_address);
        transport_stop();
        exit(1);
    }
    uint8_t accept[ACCEPT_EXT_LEN];
    uint8_t secret[SECRET_LEN];
    bool proven = knock(accept, secret);
    if (!proven && settings.secure) {
        printf("The server at %s does not prove who it is, and -secure joins only one that does.\n", server_target);
        transport_stop();
        exit(1);
    }
    take_accept(accept, proven, secret);
}

// The server's ACCEPT taken: its entry, our ID and the session's secret, an
// empty world, and the initial transfer to come.
static void take_accept(const uint8_t *accept, bool proven, const uint8_t *secret)
{
    Reader r = make_reader(accept, ACCEPT_EXT_LEN);
    seek_to(r, 1);
    Player &server = peer_table[0];
    memset(&server, 0, sizeof server);
    read_field(r, server.name, 30, sizeof server.name);
    server.active = 1;
    snprintf(server.address, sizeof server.address, "%.81s", server_target);
    server.last_heard = game_time;
    peer_count = 1;

    note_server(server.name);
    player.id = accept[31];
    player.kills = player.deaths = 0;
    player.seq_out = player.recv_count = player.seq_in = 0;
    restart_sequence(0);
    if (proven)
        proof_set(0, secret);
    else
        proof_clear(0);
    transfer_reset();
    clear_world_for_client();
    game_state = STATE_CONNECT;
    init_state = 0;
}

static void connect_server()
{
    printf("Open communications channel...\n");
    net_channel = channel_open(settings.port);
    if (!net_channel) {
        printf("Port %d is taken or cannot be opened.\n", settings.port);
        printf("Unable to open communications channel!  Try changing ports\n");
        printf("in the network configuration file (libnet.cfg), or rebooting.\n");
        printf("This game reads no libnet.cfg: its port is set with -port N (now %d).\n", settings.port);
        transport_stop();
        exit(1);
    }
    printf("Channel successfully opened.\n");
    if (bans_load(ban_file))
        printf("The ban list %s cannot be read: no address is banned.\n", ban_file);
    else if (ban_count(ban_now()) > 0)
        printf("%d address%s banned (%s).\n", ban_count(ban_now()), ban_count(ban_now()) == 1 ? "" : "es", ban_file);
    printf("Listening on port %d.\n", settings.port);
    player.active = 1;
    snprintf(player.address, sizeof player.address, "%s", "127.0.0.1");
}

void network_connect()
{
    if (settings.net_role == 1)
        connect_client();
    else if (settings.net_role == 2)
        connect_server();
}

// A server that started again lost our session: the old game's players,
// units and shots go, and we knock again, for REJOIN_KNOCK_MS at most (a
// forged notice from a server that is gone costs that wait, then the watch
// on the server goes on).
void rejoin_server()
{
    static uint64_t last = 0;
    uint64_t now = monotonic_ms();
    if (!is_client() || game_state == STATE_QUIT || game_ended_by_server || (last && now - last < REJOIN_GAP_MS))
        return;     // a game that was ended (a KILLCL came first) stays ended
    last = now;
    msg_printf(MSG_INFO, "%s started again: joining it again...", peer_table[0].name[0] ? peer_table[0].name : "The server");
    uint8_t accept[ACCEPT_EXT_LEN];
    uint8_t secret[SECRET_LEN];
    bool late = false;
    bool proven = knock(accept, secret, now + REJOIN_KNOCK_MS, &late);
    if (late) {
        msg_printf(MSG_INFO, "The server did not take us back.");
        return;
    }
    player.carried = nullptr;
    reset_peer_table();
    destroy_all_units();
    clear_projectiles();
    take_accept(accept, proven, secret);
}

void clear_world_for_client()
{
    if (map && terrain && map_width > 0 && map_height > 0) {
        size_t cells = static_cast<size_t>(map_width) * static_cast<size_t>(map_height);
        memset(map, 0, cells * sizeof map[0]);
        memset(terrain, 0, cells);
        terrain_changes++;
        map_dirty = 1;
    }
    free_all_bases();
    player.home_base = nullptr;
    units_received = 0;
}

static void send_request(int code)
{
    uint8_t p = static_cast<uint8_t>(code);
    send_packet(&p, 1, server_target);
    transfer_asked();
}

static void enter_game()
{
    init_state = 0;
    game_state = STATE_PLAY;
    platform.play(main_sample(OBJ_SND_RESPAWN), 255, 128, 1000, 0);
    send_code(RESPAWN);
    DATAFILE *pal = main_object(OBJ_GAME_PALETTE);
    bool fade = screen && pal && pal->type == DAT_PALETTE;
    if (fade)
        fade_from(static_cast<RGB *>(pal->dat), white_palette, 16);
    player_reset();
    player.speed = 0;
    if (show_first_frame)
        show_first_frame();
    if (fade)
        fade_from(white_palette, static_cast<RGB *>(pal->dat), 16);
}

// What each even state asks the server for; the odd state after it waits
// for that run of records to end.
struct RunRequest { int state; int code; const char *text; };
static const RunRequest run_requests[] = {
    {2, MAPREQ, "Requesting map info..."},
    {4, BASESREQ, "Requesting base information..."},
    {6, MBASESREQ, "Requesting main base information..."},
    {8, UNITSREQ, "Requesting unit information..."},
    {10, PLAYERSREQ, "Requesting information about other players..."},
};

static void ask_for_run(int state)
{
    for (const RunRequest &r : run_requests) {
        if (r.state != state)
            continue;
        msg_printf(MSG_INFO, "%s", r.text);
        send_request(r.code);
        init_state = state + 1;
        return;
    }
}

void client_init_step()
{
    if (peers_used() == 0)
        return;
    // A step whose answer does not come (its request or the answer lost) is
    // asked for again soon; a run of records that goes on is an answer.
    if (init_state % 2 == 1 && init_state < 12 && game_time - transfer_heard > TRANSFER_RETRY_MS)
        init_state--;
    switch (init_state) {
    case 0: {
        // The start-up placed bases of its own after the wipe; the world
        // shown must be the server's alone.
        free_all_bases();
        player.home_base = nullptr;
        uint8_t p[INITREQ_LEN];
        Writer w = make_writer(p, sizeof p);
        put_u8(w, INITREQ);
        put_field(w, player.name, 31);
        send_packet(p, INITREQ_LEN, server_target);
        send_join_password();   // sealed; a server that asks for none lets it pass
        transfer_asked();
        msg_printf(MSG_INFO, "Initialization request sent to %s", server_target);
        init_state = 1;
        break;
    }
    case 2: case 4: case 6: case 8: case 10:
        ask_for_run(init_state);
        break;
    case 3:
        download_step();
        break;
    case 1: case 5: case 7: case 9: case 11:
        break;
    case 12:
        enter_game();
        break;
    default:
        msg_printf(MSG_INFO, "Dangerous error: Unknown initialization state %d!  Attempting to go right into game play..\n",
                   init_state);
        init_state = 12;
        break;
    }
}
