// startup.h -- the command line, the usage text and the start-up sequence.
#pragma once
#include <allegro.h>
#include "world/datacheck.h"

extern MIDI *game_music;        // "zarvel2.mid", loaded when sound is on
extern bool list_service_mode;  // -master: this process is a list service, nothing else
extern bool timer_catch_up;     // -win: the library's timer has no catch-up mode here; noted only

int  parse_options(int argc, char **argv);  // fills settings; 0 go on, -1 usage or version shown (exit 0), 1 bad value (exit 1), 2 unknown option (exit 2, the usage shown)
bool option_given(const char *name);        // the command line of parse_options named that option (as in the option table)
bool whole_number(const char *text, long lo, long hi, long *out);  // a whole number from lo to hi and nothing after it
void print_usage();                         // the usage text on standard output
void connect_layers();                      // the network, the windows and the view take the simulation's events (in that order); the seams that point up a layer are set
void choose_seed();                         // the game's seed: -seed's, else the time; settings.seeded from then on
int  initialise();                          // the start-up sequence; 0 on success, 1 when the mode selection is cancelled, -1 when a stop signal ended the options dialog
void enter_mode();                          // the chosen mode (settings) with its virtual page, palette and pages; exits on failure
int  make_pages();                          // creates draw_page and shown_page for the current mode; 0 on success
void clear_pages();                         // both clip rectangles set, the screen cleared (screen locked)
void start_world();                         // the path finder, no bases, the map grids; exits on failure
extern const DataRun main_layout[];         // the objects of "zarvel2.dat" the game addresses by number
extern const int main_layout_runs;          // runs in main_layout
extern const DataRun ships_layout[];        // what "ships.dat" must begin with
extern const int ships_layout_runs;         // runs in ships_layout
void load_main_data();                      // "zarvel2.dat"; exits on failure
void load_ships();                          // "ships.dat" and ship_count; exits on failure
void copy_driver_names();                   // driver name and description for the closing report
int  windowed_card(int card);               // with settings.windowed, the automatic drivers' windowed kin; else card
void set_game_palette();                    // main datafile object 16, when present
void build_rgb_map();                       // the RGB lookup table of the current palette as rgb_map
[[noreturn]] void mode_failure();           // text mode, the "Ack!" message, the log closed, exit 1
