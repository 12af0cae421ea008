// settings.h -- every option value, the configuration file and the options dialog.
#pragma once
#include <allegro.h>
#include <cstdint>

#define CONFIG_FILE "zarvel2.cfg"   // the player's name alone on the first line, then key=value settings
enum { OPTIONS_ITEMS = 40 };     // items of the options dialog
enum { PLAYER_NAME_MAX = 15 };          // characters of a player's name
enum { FPS_DEFAULT = 120, FPS_MAX = 1000 };  // frames a second: the pace by default, the highest -fps
enum { PORT_DEFAULT = 24785 };   // the port a server listens on and a client knocks at unless told
enum { BOTS_MAX = 7, SKILL_DEFAULT = 2 };   // computer players at most; their skill when -bots gives no -skill
enum { MENU_BOTS = 1, MENU_SKILL = 1 };     // what the options dialog offers the first time: one easy computer player
enum { MENU_WIDTH = 640, MENU_HEIGHT = 480, MENU_DEPTH = 8 };  // the mode the mode selection offers the first time

struct Settings {
    bool quick_start;       // -q: skip the title, the options dialog and the mode selection
    int  color_depth;       // bits per pixel for set_color_depth
    bool classic_controls;  // -classic / -alt: the classic steering scheme
    bool sound;             // sound and music started
    bool joystick;          // joystick support
    bool window_sliding;    // the view slides ahead of the craft
    bool locator;           // -locator clears it; nothing reads it
    bool double_buffering;  // true: double buffering, false: page flipping
    char map_name[80];      // map to load at start; empty means "islands.map"
    int  num_units;         // units placed at random at start
    int  num_mainbases;     // main-bases placed at random
    int  num_minibases;     // mini-bases placed at random
    uint8_t net_driver;     // 0 no network, 1 UDP sockets
    uint8_t net_role;       // 0 single player, 1 client, 2 server
    char server_address[96];// host[:port] of the server
    int  send_interval;     // ms between position packets
    int  port;              // -port: the server's port, and a client's when -connect names none
    int  gfx_card;          // graphics driver id for set_gfx_mode
    int  screen_w, screen_h;    // physical screen size
    int  virtual_w, virtual_h;  // screen size + 64: a drawing page's visible area plus margins
    bool music;             // MIDI music playing
    int  sample_volume, midi_volume;  // volumes for set_volume
    int  fps;               // -fps: frames shown a second at most; 0 draws as fast as it can
    bool dedicated;         // -dedicated: a server with no screen, sound or keyboard of its own
    bool fast;              // -fast: a dedicated server's clock runs flat out while no client is in
    int  duration;          // -duration: seconds a dedicated server runs; 0 until stopped
    int  time_limit;        // -timelimit: game minutes a match with computer players may last; 0 none
    bool find;              // -find: list the servers that answer and join the one picked
    bool windowed;          // --windowed or the dialog's box (kept in zarvel2.cfg): the game in a window
    int  bots;              // -bots: computer players, 0 .. BOTS_MAX; 0 is the sandbox
    int  skill;             // -skill: how well they aim, react and spend, 1 .. 3 (the first of a list)
    int  skills[BOTS_MAX];  // -skill 3,1,2: each computer player's skill in turn
    int  skill_count;       // entries of skills given; a computer player past them takes the last
    bool bots_given;        // -bots was given: the options dialog starts on it
    bool skill_given;       // -skill was given: the options dialog starts on it
    bool buffer_given;      // -buffer was given: the Double Buffering box starts ticked
    bool seeded;            // -seed given: the random numbers start from `seed`, not the time
    bool record_games;      // the dialog's box, record=1 in zarvel2.cfg: every game is recorded in replays/, one file a game named by its start
    unsigned seed;          // -seed: the first random number seed
    bool headless;          // -headless: a replay without display, keyboard, mouse or sound, as fast as it goes
    bool secure;            // -secure: a server admits, and a client joins, only peers that prove who they are
    bool hints;             // the dialog's Hints box, hints=1 in zarvel2.cfg (the first time, until a match ends): a first game's hints are told
};

enum { LIST_SERVICES_MAX = 4 };  // master= lines of "zarvel2.cfg" kept
extern char list_services[LIST_SERVICES_MAX][96];  // "zarvel2.cfg"'s master= lines: list services -find asks, host[:port]
extern int  list_service_count;
extern Settings settings;   // the one record of option values
extern const char *config_kept; // a replay's: the recorded zarvel2.cfg, read in place of the file (which is never written then); null otherwise
extern DIALOG options_dialog[OPTIONS_ITEMS + 1];  // the options dialog (a test may inspect or tick it)
extern int menu_bots;       // the computer players "zarvel2.cfg" keeps (bots=) for a single-player game
extern int menu_skill;      // their skill (skill=; the first of a list)
int  parse_skills(const char *text, int *skills, int cap);  // "3" or "3,1,2" (skills 1 .. 3, at most cap): how many; 0 when it is neither
void set_skills(const int *skills, int n);   // the computer players' skills in turn (settings.skill the first)
extern int menu_width, menu_height, menu_depth;    // the mode last chosen (width=, height=, depth=): the mode selection starts on it
extern bool config_in_use;  // the options dialog read "zarvel2.cfg" this run: a mode chosen is kept there

enum { VOLUME_TOP = 10 };   // volume levels go from 0 (silent) to this (the library's full 255)
extern int effects_level;   // volume= in "zarvel2.cfg": the sound effects' level; F7 turns them back on at it
extern int music_level;     // music_volume=: the music's level; F8 turns it back on at it
int  volume_of(int level);  // the library's volume, 0 .. 255, for a level
void apply_volumes();       // the levels into settings.sample_volume and midi_volume (F7's silence kept), and to the library
void read_controls_config();    // -q: only the keys and volumes of "zarvel2.cfg" (or a replay's recorded copy)

void settings_defaults();   // puts every field back to its default
void run_options_dialog(char *name, int cap);   // reads "zarvel2.cfg" (the name into name), shows the options dialog, applies it, writes the file
int  read_config(const char *path, char *name, int cap);  // the name (first line, at most 15 characters) and the settings after it; 1 when unreadable
int  write_config(const char *path, const char *name);    // the name's line, then a key=value line a setting; 1 when unwritable
void offer_mode();          // the mode selection starts on the kept mode: its size and depth put in settings
void keep_mode();           // the mode now in settings is kept (and written to "zarvel2.cfg" when it is in use)
void keep_hints(bool on);   // hints on or off, kept as hints= in "zarvel2.cfg" when it is in use
