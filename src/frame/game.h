// game.h -- the shared globals of the program frame: state, pages, datafiles, tallies.
#pragma once
#include <allegro.h>
#include <cstdint>

enum { STATE_QUIT = 0, STATE_PLAY = 1, STATE_MAP = 2, STATE_HELP = 3, STATE_CONNECT = 4 };

extern uint8_t game_state;          // which of the five states the main loop runs
extern long alloc_tally;            // bytes the game's own allocations hold (a statistic)
extern uint32_t last_rx_time;       // game_time of the last datagram received (the HUD shows the silence)
extern bool sound_started;          // install_sound succeeded: volume and music calls are safe
extern bool diagnostics;            // extra diagnostic messages (key D)
extern bool debug_overlay;          // the HUD's debug read-outs and the debug space bar (key D)
extern BITMAP *draw_page;           // everything is drawn here; visible area at (32, 32)
extern BITMAP *shown_page;          // the page on show

// A page no larger than its margin (the one a replay draws a pass on unseen)
// shows nothing: a drawing step does what decides and paints nothing.
inline bool page_unseen(const BITMAP *b) { return !b || (b->w <= 32 && b->h <= 32); }
extern bool show_lower_next;        // page flipping: which page is shown next
extern DATAFILE *main_datafile;     // "zarvel2.dat"
extern DATAFILE *ship_datafile;     // "ships.dat"
extern int ship_count;              // bitmaps at the start of ship_datafile
extern PALETTE white_palette;       // 256 white entries: the title fades in from it
extern char driver_name[100];       // graphics driver name, for the closing report
extern char driver_desc[256];       // graphics driver description, for the closing report

// main datafile object numbers the game addresses
enum {
    OBJ_POINTER = 9, OBJ_RESIZE_POINTER = 10, OBJ_TITLE_PALETTE = 14, OBJ_TITLE = 15,
    OBJ_GAME_PALETTE = 16, OBJ_PROJECTILE = 20, OBJ_SMALL_BLAST = 24, OBJ_FONT = 31,
    OBJ_SND_HIT = 32, OBJ_SND_SMALL_BLAST = 33, OBJ_SND_DEATH = 34, OBJ_SND_CANNON = 35,
    OBJ_SND_UNIT_GUN = 36, OBJ_SND_MISSILE = 37, OBJ_SND_RESPAWN = 38, OBJ_SND_CHAT = 39,
    OBJ_SND_QUIT = 40, OBJ_UNIT = 41
};

DATAFILE *main_object(int index);   // object `index` of main_datafile, or null when absent
SAMPLE *main_sample(int index);     // that object as a sample, or null when it is not one
BITMAP *main_bitmap(int index);     // that object as a bitmap, or null when it is not one
int  debug_text_colour();           // the pale violet of debug and status text, in the current depth
BITMAP *ship_bitmap(int index);     // object `index` of ship_datafile as a bitmap, or null (a read past its end too)
