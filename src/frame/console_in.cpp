// console_in.cpp -- the server's standard-input console.
//
// Lines are read without waiting; a line is run only when its end arrives,
// so a command typed slowly or a pipe that delivers in pieces runs once.
// A line longer than CONSOLE_LINE_MAX is dropped whole with a message,
// never run in part. A leading "/" is allowed, as on the screen's console.
#include "frame/console_in.h"
#include "frame/commands.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/serverconfig.h"
#include "frame/settings.h"
#include "net/bans.h"
#include "net/packets.h"
#include "net/service.h"
#include "net/standing.h"
#include "net/transport.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/match.h"
#include "sim/craft.h"
#include "sim/projectiles.h"
#include "sim/start.h"
#include "sim/units.h"
#include "frame/dedicated.h"
#include "frame/startup.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

int console_fd = 0;

static char pending[CONSOLE_LINE_MAX + 1];
static int pending_len = 0;
static bool overlong = false;      // the line being read passed the limit: dropped at its end

struct ConsoleCommand {
    const char *name;
    void (*run)(const char *arg);   // arg: the rest of the line, "" when none
    const char *help;
};

static void list_commands(const char *);

static void list_players(const char *)
{
    int n = 0;
    for (int i = 0; i < peers_used(); i++) {
        const Player &e = peer_table[i];
        if (e.active == 0)
            continue;
        if (e.local)
            msg_printf(MSG_INFO, "#%d %s, a computer player hosted here, %d kills, %d deaths", e.id, e.name,
                       e.kills, e.deaths);
        else
            msg_printf(MSG_INFO, "#%d %s at %s, %s, %d kills, %d deaths", e.id, e.name, e.address,
                       e.active == 1 ? "in the game" : "joining", e.kills, e.deaths);
        n++;
    }
    msg_printf(MSG_INFO, "%d player%s connected.", n, n == 1 ? "" : "s");
}

enum { NAMED_NONE = -1, NAMED_MANY = -2 };

// The entry in the game or joining with that name, or with that ID when
// the name is "#" and a number (a name may be empty); NAMED_NONE when none,
// NAMED_MANY when more than one player answers to the name.
static int entry_named(const char *name)
{
    int id = -1;
    if (name[0] == '#' && name[1] && strspn(name + 1, "0123456789") == strlen(name + 1) && strlen(name) < 5)
        id = atoi(name + 1);
    int found = NAMED_NONE;
    for (int i = 0; i < peers_used(); i++) {
        const Player &e = peer_table[i];
        if (e.active == 0 || (id >= 0 ? e.id != id : strcasecmp(e.name, name) != 0))
            continue;
        if (found >= 0)
            return NAMED_MANY;
        found = i;
    }
    return found;
}

// Ends that client's game: it hears why, then its KILLCL, as do the others
// when it was in the game (one still joining was never seen by them).
static void end_client_game(int entry, const char *why)
{
    Player &e = peer_table[entry];
    send_text_to(e.address, why);
    uint8_t k[KILLCL_LEN] = {KILLCL, e.id};
    send_packet(k, KILLCL_LEN, e.address);
    if (e.active == 1)
        relay_packet(k, KILLCL_LEN, entry);
    free_entry(entry);
}

static void kick_player(const char *name)
{
    if (!name[0]) {
        msg_printf(MSG_INFO, "kick needs the name of a player (players lists them).");
        return;
    }
    int e = entry_named(name);
    if (e == NAMED_MANY) {
        msg_printf(MSG_INFO, "More than one player is named %s: kick one by its ID (#N, as players lists them).",
                   name);
        return;
    }
    if (e < 0) {
        msg_printf(MSG_INFO, "No player named %s is connected.", name);
        return;
    }
    if (peer_table[e].local) {     // it has no game of its own to end
        msg_printf(MSG_INFO, "%s is a computer player hosted here and cannot be kicked.", peer_table[e].name);
        return;
    }
    char why[120];
    snprintf(why, sizeof why, "You were removed from the game by %s.", player.name);
    msg_printf(MSG_INFO, "Kicked %s (#%d).", peer_table[e].name, peer_table[e].id);
    end_client_game(e, why);
}

// "a.b.c.d" or "a.b.c.d:port" as typed, or the host of the player with that
// name or #ID; false when it is neither.
static bool ban_target(const char *word, char *out, size_t cap)
{
    if (ban_address_ok(word)) {
        snprintf(out, cap, "%.*s", static_cast<int>(cap - 1), word);
        return true;
    }
    int e = entry_named(word);
    if (e < 0 || peer_table[e].local)
        return false;
    snprintf(out, cap, "%.*s", static_cast<int>(strcspn(peer_table[e].address, ":")), peer_table[e].address);
    return ban_address_ok(out);
}

static void save_bans()
{
    if (bans_save(ban_file))
        msg_printf(MSG_INFO, "Could not write the ban list to %s: the bans hold until the server stops.", ban_file);
}

// ban ADDRESS|NAME|#ID [MINUTES]: that address (or player's host) turned
// away for MINUTES, or for good; players from it lose their game now.
static void ban_address(const char *arg)
{
    char word[64], target[BAN_ADDRESS_MAX];
    int minutes = 0;
    char extra[8];
    int got = sscanf(arg, "%63s %d %7s", word, &minutes, extra);
    if (got < 1 || got > 2 || minutes < 0 || (got == 2 && minutes == 0) || minutes > 5256000) {
        msg_printf(MSG_INFO, "ban needs an address (a.b.c.d or a.b.c.d:port) or a player, then minutes or nothing for good.");
        return;
    }
    if (!ban_target(word, target, sizeof target)) {
        msg_printf(MSG_INFO, "%s is neither an address (a.b.c.d or a.b.c.d:port) nor a connected player.", word);
        return;
    }
    int64_t now = ban_now();
    if (ban_add(target, minutes ? now + 60LL * minutes : 0)) {
        msg_printf(MSG_INFO, "The ban list is full (%d bans): unban one first.", BANS_MAX);
        return;
    }
    save_bans();
    if (minutes)
        msg_printf(MSG_INFO, "Banned %s for %d minute%s.", target, minutes, minutes == 1 ? "" : "s");
    else
        msg_printf(MSG_INFO, "Banned %s for good.", target);
    char why[120];
    snprintf(why, sizeof why, "You were banned from the game by %s.", player.name);
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active != 0 && !peer_table[i].local && address_banned(peer_table[i].address, now)) {
            msg_printf(MSG_INFO, "Kicked %s (#%d).", peer_table[i].name, peer_table[i].id);
            end_client_game(i, why);
        }
}

static void unban_address(const char *arg)
{
    if (ban_remove(arg)) {
        msg_printf(MSG_INFO, "%s is not banned (bans lists the bans).", arg);
        return;
    }
    save_bans();
    msg_printf(MSG_INFO, "Lifted the ban on %s.", arg);
}

static void list_bans(const char *)
{
    int64_t now = ban_now();
    for (int i = 0; const Ban *b = ban_at(i); i++)
        if (b->until == 0)
            msg_printf(MSG_INFO, "%s for good", b->address);
        else
            msg_printf(MSG_INFO, "%s for %lld more minute%s", b->address,
                       static_cast<long long>((b->until - now + 59) / 60), b->until - now > 60 ? "s" : "");
    int n = ban_count(now);
    msg_printf(MSG_INFO, "%d address%s banned.", n, n == 1 ? "" : "es");
}

static void say_text(const char *text)
{
    if (!text[0] || text[0] == '/') {
        msg_printf(MSG_INFO, "say needs a line of text that does not start with /.");
        return;
    }
    snprintf(typed_line, sizeof typed_line, "%s", text);
    typed_len = static_cast<int>(strlen(typed_line));
    submit_console_line();
}

// The world of a fresh game on the map now named in settings.
void end_every_client_game(const char *why)
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active != 0 && !peer_table[i].local)
            end_client_game(i, why);
}

// A new world for a server nobody sits at; its computer players start afresh
// in it, the clients are gone (they join again).
static void restart_world()
{
    remove_bots();
    reset_peer_table();
    restart_game();
}

void end_match_for_clients()
{
    char line[64], why[120];
    result_line(line, sizeof line);
    snprintf(why, sizeof why, "%s The game is over: join again for the next one.", line);
    send_standing();    // the result screen first: a client that watched sees who won
    end_every_client_game(why);
}

void next_match()
{
    end_match_for_clients();
    restart_world();
    msg_printf(MSG_INFO, "A new game begins on the same map; clients may join again.");
}

static void change_map(const char *arg)
{
    char name[sizeof settings.map_name];
    snprintf(name, sizeof name, "%s", arg);
    if (!name[0] || strlen(arg) >= sizeof settings.map_name) {
        msg_printf(MSG_INFO, "map needs a map name of at most %d characters.", (int)sizeof settings.map_name - 1);
        return;
    }
    MapFile m;
    if (read_map(name, sizeof name, m))
        return;     // read_map said why; the game goes on as it was
    drop_map(m);
    char why[160];
    snprintf(why, sizeof why, "%s is changing to the map %s: join again.", player.name, name);
    end_every_client_game(why);
    memcpy(settings.map_name, name, sizeof settings.map_name);
    restart_world();
    msg_printf(MSG_INFO, "Restarted on the map %s; clients may join again.", name);
}

static void stop_server(const char *) { quit_game(); }

// Bytes a second in and out over the last whole second, sampled each pass.
struct TrafficSample { uint64_t at, in, out; };
static TrafficSample traffic_last = {0, 0, 0};
static uint64_t rate_in = 0, rate_out = 0;

void sample_traffic(uint64_t now)
{
    if (traffic_last.at == 0) {
        traffic_last = {now, bytes_received, bytes_sent};
        return;
    }
    uint64_t span = now - traffic_last.at;
    if (span < 1000)
        return;
    rate_in = (bytes_received - traffic_last.in) * 1000 / span;
    rate_out = (bytes_sent - traffic_last.out) * 1000 / span;
    traffic_last = {now, bytes_received, bytes_sent};
}

static void show_status(const char *)
{
    int humans = 0;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active != 0 && !peer_table[i].local)
            humans++;
    int limit = players_max > 0 ? players_max : PEER_MAX - 1 - bot_count;
    int room = limit - humans;
    uint64_t up = (monotonic_ms() - dedicated_started) / 1000;
    msg_printf(MSG_INFO, "Up %llu:%02llu:%02llu on the map %s; %d human%s, %d computer player%s, room for %d more; "
               "%llu bytes/s in, %llu bytes/s out.", (unsigned long long)(up / 3600),
               (unsigned long long)(up / 60 % 60), (unsigned long long)(up % 60),
               settings.map_name[0] ? settings.map_name : "islands.map", humans, humans == 1 ? "" : "s", bot_count,
               bot_count == 1 ? "" : "s", room > 0 ? room : 0, (unsigned long long)rate_in,
               (unsigned long long)rate_out);
}

static void next_map(const char *)
{
    const char *next = next_rotation_map(settings.map_name[0] ? settings.map_name : "islands.map");
    if (!next) {
        msg_printf(MSG_INFO, "There is no map rotation (maps= in the configuration file names one).");
        return;
    }
    change_map(next);
}

// bots N, skill N: the computer players of the next game (after map, next or a win); 0 when taken.
static int for_next_game(const char *what, const char *arg, long lo, long hi, long *v)
{
    if (!whole_number(arg, lo, hi, v)) {
        msg_printf(MSG_INFO, "%s needs a whole number from %ld to %ld.", what, lo, hi);
        return 1;
    }
    msg_printf(MSG_INFO, "The next game has %s %ld (map or next starts it now).", what, *v);
    return 0;
}

static void set_bots(const char *arg)
{
    long v = 0;
    if (for_next_game("bots", arg, 0, BOTS_MAX, &v) == 0)
        settings.bots = static_cast<int>(v);
}

static void set_skill(const char *arg)
{
    int skills[BOTS_MAX];
    int n = parse_skills(arg, skills, BOTS_MAX);
    if (n == 0) {
        msg_printf(MSG_INFO, "skill needs 1, 2 or 3, or one each in turn such as 3,1,2.");
        return;
    }
    set_skills(skills, n);
    msg_printf(MSG_INFO, "The next game has skill %s (map or next starts it now).", arg);
}
static void reload_config(const char *) { reload_server_config(); }

// Console commands of the screen's console that need no screen.
static const char *const passed_on[] = {
    "numunits", "killunits", "killemall", "baseregen", "savemap", "ping", "invert", "toss", "random",
};

static const ConsoleCommand console_commands[] = {
    {"help",    list_commands, "help: these commands"},
    {"players", list_players,  "players: who is connected"},
    {"kick",    kick_player,   "kick NAME (or #ID): ends that player's game"},
    {"ban",     ban_address,   "ban ADDRESS|NAME|#ID [MINUTES]: turns that address away, for good unless MINUTES"},
    {"unban",   unban_address, "unban ADDRESS: lifts its ban"},
    {"bans",    list_bans,     "bans: the addresses turned away"},
    {"say",     say_text,      "say TEXT: a chat line to every player"},
    {"map",     change_map,    "map NAME: ends every player's game and restarts on that map"},
    {"next",    next_map,      "next: the same for the next map of the rotation (maps=)"},
    {"status",  show_status,   "status: uptime, map, humans, computer players, room, bytes a second in and out"},
    {"bots",    set_bots,      "bots N: computer players from the next game on (0 to 7)"},
    {"skill",   set_skill,     "skill N[,N...]: their skill from the next game on (1 to 3, or one each in turn)"},
    {"reload",  reload_config, "reload: reads the configuration file again (as SIGHUP does)"},
    {"quit",    stop_server,   "quit: stops the server with its closing report"},
};

static void list_commands(const char *)
{
    for (const ConsoleCommand &c : console_commands)
        msg_printf(MSG_INFO, "%s", c.help);
    msg_printf(MSG_INFO, "Also: numunits, killunits, baseregen, savemap NAME, ping NAME, invert, toss N.");
}

void run_console_line(const char *line)
{
    while (*line == ' ' || *line == '/')
        line++;
    if (!*line)
        return;
    char word[32];
    size_t n = strcspn(line, " ");
    if (n >= sizeof word) {
        msg_printf(MSG_INFO, "Unknown command; help lists the commands.");
        return;
    }
    memcpy(word, line, n);
    word[n] = 0;
    const char *arg = line + n;
    while (*arg == ' ')
        arg++;
    for (const ConsoleCommand &c : console_commands)
        if (!strcasecmp(word, c.name)) {
            c.run(arg);
            return;
        }
    for (const char *p : passed_on)
        if (!strcasecmp(word, p)) {
            run_command(line);
            return;
        }
    msg_printf(MSG_INFO, "Unknown command %s; help lists the commands.", word);
}

// One byte of input: a line end runs the line, unless it was too long.
static void take_byte(char c)
{
    if (c == '\r')
        return;
    if (c != '\n') {
        if (pending_len < CONSOLE_LINE_MAX)
            pending[pending_len++] = c;
        else
            overlong = true;
        return;
    }
    pending[pending_len] = 0;
    if (overlong)
        msg_printf(MSG_INFO, "That line is too long (at most %d characters); it was not run.", CONSOLE_LINE_MAX);
    else
        run_console_line(pending);
    pending_len = 0;
    overlong = false;
}

void read_console_input()
{
    if (console_fd < 0)
        return;
    for (int lines = 0; lines < 16; lines++) {
        pollfd p = {console_fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return;
        char buf[256];
        ssize_t n = read(console_fd, buf, sizeof buf);
        if (n <= 0) {
            console_fd = -1;    // the input ended (or was never there): the server goes on without it
            return;
        }
        for (ssize_t i = 0; i < n; i++)
            take_byte(buf[i]);
    }
}
