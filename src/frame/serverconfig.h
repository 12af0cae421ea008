// serverconfig.h -- a server's configuration file: key=value lines, # comments.
#pragma once
#include "frame/settings.h"
#include <cstddef>

enum { CONFIG_ERROR_STATUS = 78 };  // the exit status of a start refused for its configuration (EX_CONFIG)
enum {
    HOST_PLAYERS_MAX = 64,          // maxplayers= at most
    MASTERS_MAX = 4,                // master= lines kept
    ROTATION_MAX = 16,              // maps in maps=
    MOTD_MAX = 200,                 // characters of motd=
    PASSWORD_MAX = 32,              // characters of password=
    CONFIG_PATH_MAX = 200,          // characters of a file name (banfile=, log=)
    CONTROL_PATH_MAX = 100,         // characters of control= (a Unix socket's name is short)
    CONFIG_LINE_MAX = 400,          // characters of one line
    CONFIG_FILE_MAX = 65536,        // bytes of the whole file
    TIME_LIMIT_MAX = 1440,          // minutes of timelimit=
};

// What the file said; a key it did not name stays unset (-1 or empty).
struct ServerConfig {
    char name[16];                  // name=: the server's name in the game
    char motd[MOTD_MAX + 1];        // motd=: sent to each player who enters
    int  port;                      // port=: -1 unset
    char bind[16];                  // bind=: a dotted IPv4 address to listen on; empty: every address
    char password[PASSWORD_MAX + 1];// password=: empty for none
    int  max_players;               // maxplayers=: 1 .. 64, -1 unset
    char maps[ROTATION_MAX][80];    // maps=: the rotation, the first is the start map
    int  map_count;
    int  bots;                      // bots=: as in "zarvel2.cfg"; -1 unset
    int  skills[BOTS_MAX], skill_count; // skill=2 or skill=3,1,2: as in "zarvel2.cfg" and -skill; 0 unset
    int  time_limit;                // timelimit=: minutes a game lasts, 0 none, -1 unset
    int  secure;                    // secure=: 1 refuses peers that cannot prove who they are; -1 unset
    char ban_file[CONFIG_PATH_MAX + 1];   // banfile=: where the bans are kept
    char log_file[CONFIG_PATH_MAX + 1];   // log=: the message log's file, "-" for standard output only
    char masters[MASTERS_MAX][96];  // master=: list services to register with, host[:port]
    int  master_count;
    char control[CONTROL_PATH_MAX + 1];   // control=: the control socket's name
};

struct ConfigKey {
    const char *key;
    const char *help;               // what the value is, for the man page and the errors
};
extern const ConfigKey config_keys[];   // every key, in the man page's order
extern const int config_key_count;

extern ServerConfig server_config;  // what the -config file said (all unset without one)
extern char server_config_path[CONFIG_PATH_MAX + 1];  // -config's file; empty when none

void clear_server_config(ServerConfig &c);   // every key unset
// Reads the text of a file named `file` into c; 0 on success, else the number
// of the line at fault with the reason (naming the file and the line) in why.
int  parse_server_config(const char *text, size_t len, const char *file, ServerConfig &c, char *why, size_t cap);
int  read_server_config(const char *path, ServerConfig &c, char *why, size_t cap);  // the file, then parse; 0 on success
void config_option(const char *path);       // -config FILE: read now; a fault ends the start with CONFIG_ERROR_STATUS
void apply_server_config(bool starting);    // server_config into the settings, where the command line did not say otherwise
void take_log_setting();                    // log= into the message log: its file, or standard output only
int  reload_server_config();                // the file read again (SIGHUP, reload); 0 when taken, else the old one stays
const char *next_rotation_map(const char *current);  // the map after current in maps=, or null when no rotation
