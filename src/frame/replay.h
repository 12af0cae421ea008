// replay.h -- playing a recording back (the layout is in record.h).
//
// A replay is the recorded game run again with the recording standing in the
// seams: the key queue, dialogs, mode selection, joystick, the timers' time,
// the devices, the network and the path finder's budget all answer from the
// next record, and each answer must be the kind the game asks for. A
// checksum record compares the world; a difference, or a record of another
// kind than the game asks for, stops the replay as a game gone its own way.
#pragma once
#include "frame/record.h"
#include <cstddef>
#include <cstdint>

enum { REPLAY_SPEED_MAX = 16 };     // times real time, on screen
enum { REPLAY_PLAYED = 0, REPLAY_REFUSED = 1, REPLAY_CUT_SHORT = 2 };   // replay_game's exit statuses (1 also: gone its own way)

extern char replay_name[256];       // -replay FILE; empty when this run is no replay

// What a recording's header says.
enum { REPLAY_ARGS_MAX = 64, REPLAY_ARG_MAX = 256, REPLAY_FILES_MAX = 16 };
struct ReplayHeader {
    uint16_t format;
    char version[64];
    uint32_t seed;
    int argc;
    char args[REPLAY_ARGS_MAX][REPLAY_ARG_MAX];     // the recorded command line
    bool has_config;
    char config[CONFIG_KEPT_MAX + 1];              // zarvel2.cfg's text as the recorded game found it
    int files;
    char file_name[REPLAY_FILES_MAX][REPLAY_ARG_MAX];
    uint32_t file_size[REPLAY_FILES_MAX], file_crc[REPLAY_FILES_MAX];
};
extern ReplayHeader replay_header;  // the header of the recording open for replay

int  replay_option(const char *value);          // -replay FILE kept; 1 with the reason when unusable
int  open_replay(const char *name);             // the recording opened and its header read; 1 with the message when it is no recording of this format
int  open_replay_bytes(const void *p, size_t n);// the same from bytes in memory (tests)
void close_replay();                            // the recording closed, the replay over (tests)
int  check_replay_files();                      // every file the header names against the copy here; 1 with the message when one differs
int  apply_recorded_options();                  // settings from the recorded command line, seed and zarvel2.cfg; 1 when they do not read
void replay_seams(bool headless);               // the platform, transport and path budget answer from the recording
int  replay_game();                             // main's run of -replay FILE [-headless]: the exit status
bool replaying();                               // a recording stands in the seams
void replay_pass();                             // begin_pass: the recorded pass's time and devices
void replay_check();                            // begin_pass: the world against the recording's checksum, when one is due
bool replay_between_passes();                   // the datagrams taken between passes, the watcher's keys and the pace; false when the watcher ends it
int  finish_replay();                           // after the loop: the end record checked; the exit status
void replay_file(const char *name);             // a file the game reads during play against the recorded one
bool replayed_checksum(uint32_t *sum);          // after a replay that reached its end: its own world checksum
void draw_replay_state();                       // on screen: the speed, or that it is paused, in a corner of the page
