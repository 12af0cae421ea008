// serverconfig.cpp -- a server's configuration file.
//
// One key=value a line; blank lines and lines whose first character that is
// not a space is '#' are skipped; spaces around the key and the value are
// not part of them. Every key is in config_keys and has one reader that
// checks its value whole; the first unknown key, bad value or over-long line
// refuses the whole file with the file's name, the line's number and why,
// and nothing of it is taken. A key given twice takes the later value,
// except master=, of which every line counts (up to MASTERS_MAX).
//
// The command line says last: a key whose option was given (-port, -map,
// -bots, -skill, -secure) keeps the option's value, at the start and on every
// reload. The port, the address and the control socket are taken at the
// start only: a reload that changes them says they wait for a restart.
#include "frame/serverconfig.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "net/bans.h"
#include "net/password.h"
#include "net/service.h"
#include "net/transport.h"
#include "sim/craft.h"
#include "world/mapfile.h"
#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// The configuration in force. config_option fills it at the start, reload_server_config overwrites
// it in one assignment, and apply_server_config copies its values into the settings the rest of
// the game uses.
ServerConfig server_config;
// Empty until config_option stores a name; reload_server_config takes empty to mean that no file
// was given.
char server_config_path[CONFIG_PATH_MAX + 1];

// The position of a key here is the case number in take_value, so both must change together and a
// new key belongs at the end. The help text ends the sentence "it must be ..." in the refusal that
// take_line writes.
const ConfigKey config_keys[] = {
    {"name",       "the server's name, 1 to 15 characters"},
    {"motd",       "a message of the day sent to each player who enters, at most 200 characters"},
    {"port",       "the UDP port, from 1 to 65535"},
    {"bind",       "the IPv4 address to listen on, such as 127.0.0.1 (empty: every address)"},
    {"password",   "the join password, at most 32 characters (empty: none)"},
    {"maxplayers", "players at most, from 1 to 64"},
    {"maps",       "the map rotation: up to 16 map names separated by spaces; the first is the start map"},
    {"bots",       "computer players, from 0 to 7"},
    {"skill",      "the computer players' skill, 1, 2 or 3, or one each in turn such as 3,1,2"},
    {"timelimit",  "minutes a game lasts, from 0 (no limit) to 1440"},
    {"secure",     "1 refuses peers that cannot prove who they are, 0 lets them in"},
    {"banfile",    "the file the bans are kept in"},
    {"log",        "the message log's file, or - for standard output only"},
    {"master",     "a list service to register with, host[:port]; one line each, up to 4"},
    {"control",    "the control socket's file name, at most 100 characters"},
};
const int config_key_count = static_cast<int>(sizeof config_keys / sizeof config_keys[0]);

void clear_server_config(ServerConfig &c)
{
    memset(&c, 0, sizeof c);
    // -1 marks a number the file did not give, because 0 is a real value for bots, timelimit and
    // secure. Texts use the empty string for the same purpose.
    c.port = c.max_players = c.bots = c.time_limit = c.secure = -1;
    c.skill_count = 0;
}

// ---------------------------------------------------------------------------
// Values

static bool printable(const char *v)
{
    // Read as unsigned, so bytes from 128 up pass; as negative chars they would count as below 32
    // and be refused.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(v); *p; p++)
        if (*p < 32 || *p == 127)
            return false;
    return true;
}

// A text of at most cap - 1 printable characters; empty allowed unless told.
static bool take_text(const char *v, char *out, size_t cap, bool may_be_empty)
{
    // Too long a text is refused, not cut, and out stays untouched. The length is counted in
    // bytes.
    if (strlen(v) >= cap || !printable(v) || (!may_be_empty && !v[0]))
        return false;
    snprintf(out, cap, "%s", v);
    return true;
}

static bool take_number(const char *v, long lo, long hi, int *out)
{
    long n = 0;
    if (!whole_number(v, lo, hi, &n))
        return false;
    *out = static_cast<int>(n);
    return true;
}

static bool take_name(const char *v, ServerConfig &c)
{
    return v[strspn(v, " ")] != 0 && take_text(v, c.name, sizeof c.name, false);
}

static bool take_bind(const char *v, ServerConfig &c)
{
    in_addr a;
    // The parsed address is only a check; the text itself is what gets stored. A host name fails
    // here, while an empty value passes.
    if (v[0] && inet_pton(AF_INET, v, &a) != 1)
        return false;
    return take_text(v, c.bind, sizeof c.bind, true);
}

static bool take_maps(const char *v, ServerConfig &c)
{
    // The names gather in a copy, so a bad name half way leaves c's list as it was. Counting from
    // 0 makes a second maps= line replace the first instead of adding to it.
    ServerConfig t = c;
    t.map_count = 0;
    // strtok_r writes into the string it splits, hence a copy. It also skips runs of spaces, so
    // two spaces in a row make no empty name.
    char work[CONFIG_LINE_MAX + 1];
    snprintf(work, sizeof work, "%s", v);
    for (char *save = nullptr, *w = strtok_r(work, " ", &save); w; w = strtok_r(nullptr, " ", &save)) {
        // The count is tested first, which keeps the index into t.maps in range when one name too
        // many is given. The 80 allows 79 characters, the same length apply_server_config copies
        // into the settings.
        if (t.map_count == ROTATION_MAX || !map_name_safe(w) || !take_text(w, t.maps[t.map_count], 80, false))
            return false;
        t.map_count++;
    }
    if (t.map_count == 0)
        return false;
    memcpy(c.maps, t.maps, sizeof c.maps);
    c.map_count = t.map_count;
    return true;
}

// host[:port], the host one word of letters, digits, dots and dashes
static bool take_master(const char *v, ServerConfig &c)
{
    if (c.master_count == MASTERS_MAX || !v[0] || strlen(v) >= sizeof c.masters[0])
        return false;
    // The length of the host part, which is also the index of what follows it. For "lists-1:8080"
    // it is 7, v[7] is the colon and the port is read from "8080". The port is only checked; the
    // whole text is stored.
    size_t host = strspn(v, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
    int port = 0;
    if (host == 0 || (v[host] && (v[host] != ':' || !take_number(v + host + 1, 1, 65535, &port))))
        return false;
    // Appends, unlike the other readers, so each master= line adds an entry.
    snprintf(c.masters[c.master_count++], sizeof c.masters[0], "%s", v);
    return true;
}

static bool take_path(const char *v, char *out, size_t cap)
{
    // The text is copied before the search for a space, so out may be filled even when the value
    // is refused. That has no effect, as parse_server_config drops its working copy on any
    // refusal.
    return take_text(v, out, cap, false) && !strchr(v, ' ');
}

// One key's value into c; false when the value is bad.
static bool take_value(int key, const char *v, ServerConfig &c)
{
    switch (key) {
    case 0:  return take_name(v, c);
    case 1:  return take_text(v, c.motd, sizeof c.motd, true);
    case 2:  return take_number(v, 1, 65535, &c.port);
    case 3:  return take_bind(v, c);
    case 4:  return take_text(v, c.password, sizeof c.password, true);
    case 5:  return take_number(v, 1, HOST_PLAYERS_MAX, &c.max_players);
    case 6:  return take_maps(v, c);
    case 7:  return take_number(v, 0, BOTS_MAX, &c.bots);
    // The count is stored even when it means refusal; more than 0 is what makes the value good.
    case 8:  return (c.skill_count = parse_skills(v, c.skills, BOTS_MAX)) > 0;
    case 9:  return take_number(v, 0, TIME_LIMIT_MAX, &c.time_limit);
    case 10: return take_number(v, 0, 1, &c.secure);
    case 11: return take_path(v, c.ban_file, sizeof c.ban_file);
    case 12: return take_path(v, c.log_file, sizeof c.log_file);
    case 13: return take_master(v, c);
    case 14: return take_path(v, c.control, sizeof c.control);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Lines

static char *trim(char *s)
{
    while (*s == ' ' || *s == '\t')
        s++;
    size_t n = strlen(s);
    // Dropping '\r' lets a file with CRLF line ends read the same as one with plain line feeds.
    // The trimming cuts the caller's buffer in place and returns a pointer into it.
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r'))
        s[--n] = 0;
    return s;
}

static int key_index(const char *key)
{
    // The match is exact, including case: "Port" is an unknown key.
    for (int k = 0; k < config_key_count; k++)
        if (!strcmp(key, config_keys[k].key))
            return k;
    return -1;
}

// One line (no line end) into c; false with why filled in.
static bool take_line(char *line, const char *where, ServerConfig &c, char *why, size_t cap)
{
    char *s = trim(line);
    if (!*s || *s == '#')
        return true;
    // The first '=' splits the line, so a value may hold more of them: "password=a=b" gives the
    // value "a=b". A '#' after the start of the line is likewise part of the value.
    char *eq = strchr(s, '=');
    if (!eq) {
        snprintf(why, cap, "%s: this line is no key=value pair.", where);
        return false;
    }
    *eq = 0;
    char *key = trim(s), *value = trim(eq + 1);
    int k = key_index(key);
    if (k < 0) {
        snprintf(why, cap, "%s: unknown key \"%.40s\".", where, key);
        return false;
    }
    if (!take_value(k, value, c)) {
        snprintf(why, cap, "%s: bad value for %s: it must be %s.", where, key, config_keys[k].help);
        return false;
    }
    return true;
}

// Returns 0 when all was taken, else the number of the line that was refused. read_server_config
// adds -1 for a file it cannot read, so callers need only test for nonzero.
int parse_server_config(const char *text, size_t len, const char *file, ServerConfig &c, char *why, size_t cap)
{
    // Everything is read into t, and c is assigned only after the last line passed. Starting from
    // a cleared t also means that a key missing from the text counts as not given, whatever c held
    // before.
    ServerConfig t;
    clear_server_config(t);
    size_t at = 0;
    for (int number = 1; at < len; number++) {
        size_t end = at;
        while (end < len && text[end] != '\n')
            end++;
        char where[CONFIG_PATH_MAX + 32];
        snprintf(where, sizeof where, "%.*s, line %d", CONFIG_PATH_MAX, file, number);
        char line[CONFIG_LINE_MAX + 1];
        // This has to come before the memcpy, since line holds just CONFIG_LINE_MAX characters and
        // the terminator. A zero byte is refused because the string functions after this would
        // stop there and ignore the rest of the line.
        if (end - at > CONFIG_LINE_MAX || memchr(text + at, 0, end - at)) {
            snprintf(why, cap, "%s: the line is longer than %d characters or holds a zero byte.", where,
                     CONFIG_LINE_MAX);
            return number;
        }
        memcpy(line, text + at, end - at);
        line[end - at] = 0;
        if (!take_line(line, where, t, why, cap))
            return number;
        // Steps over the line feed. In "port=5\nbots=1" (13 bytes) the first line ends at 6 and
        // the next starts at 7; that one ends at 13 without a line feed, so at becomes 14 and the
        // loop stops.
        at = end + 1;
    }
    c = t;
    return 0;
}

int read_server_config(const char *path, ServerConfig &c, char *why, size_t cap)
{
    char cause[80];
    FILE *f = open_regular(path, "rb", cause, sizeof cause);
    if (!f) {
        // errno still comes from open_regular here, so no call that could change it may be put in
        // between.
        if (refused_as_not_regular(errno))
            snprintf(why, cap, "The configuration file %s cannot be read: %s.", path, cause);
        else
            snprintf(why, cap, "The configuration file %s cannot be read.", path);
        return -1;
    }
    // One byte more than the limit, so a full read shows that the file is too large without asking
    // for its size. No terminator is added, because the parser goes by len.
    static char text[CONFIG_FILE_MAX + 1];
    size_t len = fread(text, 1, sizeof text, f);
    fclose(f);
    if (len > CONFIG_FILE_MAX) {
        snprintf(why, cap, "The configuration file %s is larger than %d bytes.", path, CONFIG_FILE_MAX);
        return -1;
    }
    return parse_server_config(text, len, path, c, why, cap);
}

// ---------------------------------------------------------------------------
// Taking it

void config_option(const char *path)
{
    char why[512];
    // Checked before the copy, because a shortened name would make a later reload read another
    // file.
    if (strlen(path) >= sizeof server_config_path) {
        printf("The file name after -config is too long (at most %d characters).\n", CONFIG_PATH_MAX);
        exit(CONFIG_ERROR_STATUS);
    }
    snprintf(server_config_path, sizeof server_config_path, "%s", path);
    // At the start a bad file ends the program, whereas reload_server_config keeps the old
    // configuration and goes on.
    if (read_server_config(path, server_config, why, sizeof why)) {
        printf("%s\n", why);
        fflush(stdout);
        exit(CONFIG_ERROR_STATUS);
    }
}

void apply_server_config(bool starting)
{
    // On a reload, a key taken out of the file does not always bring back a default. Bots, skill,
    // secure, timelimit and name keep their last setting, while the password, ban file, player
    // limit, entry message and log setting are set anew each time.
    const ServerConfig &c = server_config;
    if (starting && c.port > 0 && !option_given("-port"))
        settings.port = c.port;
    if (starting && c.map_count > 0 && !option_given("-map"))
        snprintf(settings.map_name, sizeof settings.map_name, "%.79s", c.maps[0]);
    if (starting)
        snprintf(listen_address, sizeof listen_address, "%.15s", c.bind);
    if (c.bots >= 0 && !option_given("-bots"))
        settings.bots = c.bots;
    if (c.skill_count > 0 && !option_given("-skill"))
        set_skills(c.skills, c.skill_count);
    // No test for empty: without a password= line the join password is cleared, unless -password
    // was given.
    if (!option_given("-password"))
        snprintf(join_password, sizeof join_password, "%.32s", c.password);
    if (c.secure >= 0 && !option_given("-secure"))
        settings.secure = c.secure == 1;
    ban_file = c.ban_file[0] ? c.ban_file : "bans.txt";
    if (c.time_limit >= 0 && !option_given("-timelimit"))
        settings.time_limit = c.time_limit;
    if (c.name[0] && settings.dedicated)
        snprintf(player.name, sizeof player.name, "%.15s", c.name);
    players_max = c.max_players > 0 ? c.max_players : 0;
    snprintf(entry_message, sizeof entry_message, "%.200s", c.motd);
    take_log_setting();
}

void take_log_setting()
{
    const char *file = server_config.log_file;
    // An empty name means the key was absent, since take_path refuses empty values. Otherwise
    // log_path points into server_config itself, not at a copy, so a reload changes the text under
    // it and this must run again afterwards.
    log_path = !strcmp(file, "-") ? nullptr : file[0] ? file : "msg.log";
}

// What only a restart takes: said, not done.
static void note_restart_keys(const ServerConfig &old, const ServerConfig &now)
{
    if (old.port != now.port || strcmp(old.bind, now.bind) || strcmp(old.control, now.control))
        msg_printf(MSG_INFO, "The port, the address and the control socket change when the server starts again.");
}

int reload_server_config()
{
    if (!server_config_path[0]) {
        msg_printf(MSG_INFO, "There is no configuration file to read again (-config FILE names one).");
        return 1;
    }
    static ServerConfig fresh;
    char why[512];
    if (read_server_config(server_config_path, fresh, why, sizeof why)) {
        msg_printf(MSG_INFO, "%s The configuration in force stays.", why);
        return 1;
    }
    // Must come before the assignment below, which overwrites the old values it compares. They are
    // those of the last file read, so a change is announced once and not at each later reload.
    note_restart_keys(server_config, fresh);
    server_config = fresh;
    apply_server_config(false);
    msg_printf(MSG_INFO, "Read the configuration %s again.", server_config_path);
    return 0;
}

// The map after current, wrapping round, or null without a rotation. With three maps, the one at
// index 1 leads to (1 + 1) % 3 = 2, and the one at 2 to 3 % 3 = 0. Case is ignored and the first
// match decides the place.
const char *next_rotation_map(const char *current)
{
    const ServerConfig &c = server_config;
    if (c.map_count == 0)
        return nullptr;
    for (int i = 0; i < c.map_count; i++)
        if (!strcasecmp(c.maps[i], current))
            return c.maps[(i + 1) % c.map_count];
    // The current map is not in the list, for instance after a reload changed it, so the rotation
    // begins at its first map.
    return c.maps[0];
}
