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
enum { LAST_WORD_MS = 4000 };       // how long the end of a replay on screen stays up (a key ends it sooner)
enum { SHOW_MIN_MS = 10, SHOW_EVERY_MS = 40, BEHIND_MS = 2 };   // on screen, frames at most this often; one more than BEHIND_MS behind its speed still shows one this often
enum { GAP_ASKS_MAX = 2 * (1000 + 1) };    // the most a replay asks the socket between two passes: twice what a live game can (-fps 1)
// replay_game's exit statuses: every check equal to the end; refused (also:
// gone its own way, a file missing or different); the recording ends before
// its end record; ended early by the watcher (Esc or a stop signal)
enum { REPLAY_PLAYED = 0, REPLAY_REFUSED = 1, REPLAY_CUT_SHORT = 2, REPLAY_STOPPED = 3 };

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

// One record as read, its fields by name (record.h has the layout).
enum { RECORD_WHOLE, RECORD_NONE, RECORD_TORN, RECORD_DAMAGED };   // what peek_record found
struct Record {
    int tag;
    uint32_t a, b;                  // W K J A: the answer; Q: the item; T: search, step; C: seconds, sum; E: ms, sum; F: size, CRC
    int mode[5];                    // M: answer, card, w, h, depth
    uint32_t ms, ticks;             // P: the time moved on
    int bits, x, y, buttons, shifts, stick, toggles;    // P: REC_* and the changes
    uint8_t toggled[255];           // P: the scan codes that toggled
    int length;                     // D: the datagram's bytes; S: the bytes drawn
    const uint8_t *bytes;           // D: the datagram, S: the bytes (valid until the next record is peeked)
    char text[256];                 // D: the sender; F: the file's name; A: the address
    int items;                      // Q: the dialog's items
    uint8_t what[255];              // Q: each item's DIALOG_* bits
    uint16_t item_len[255];         // Q: each item's text, when it has one
    const uint8_t *item_text[255];
};

int  replay_option(const char *value);          // -replay FILE kept; 1 with the reason when unusable
int  open_replay(const char *name);             // the recording opened and its header read; 1 with the message when it is no recording of this format
int  open_replay_bytes(const void *p, size_t n);// the same from bytes in memory (tests)
void close_replay();                            // the recording closed, the replay over (tests)
int  peek_record(const Record **rec);            // the next record read but not taken: RECORD_*
void take_record();                             // the record peeked is used up
int  scan_recording(int *passes);               // every record after the header in turn: REPLAY_PLAYED at a whole end, REPLAY_CUT_SHORT, or REPLAY_REFUSED when one is damaged
int  check_replay_files();                      // every file the header names against the copy here; 1 with the message when one differs
int  apply_recorded_options();                  // settings from the recorded command line, seed and zarvel2.cfg; 1 when they do not read
void replay_seams(bool headless);               // the platform, transport and path budget answer from the recording
int  replay_game();                             // main's run of -replay FILE [-headless]: the exit status
bool replaying();                               // a recording stands in the seams
void replay_pass();                             // begin_pass: the recorded pass's time and devices
void replay_check();                            // begin_pass: the world against the recording's checksum, when one is due
int  replay_fade_speed(int speed);              // a palette fade's speed: in a replay as many times faster as it runs; 0 (no fade) when that is past the fastest (64)
bool replay_hurries();                          // this pass is drawn unseen: headless always; on screen but for a frame every SHOW_MIN_MS (SHOW_EVERY_MS when behind the speed shown)
bool replay_between_passes();                   // the datagrams taken between passes, the watcher's keys and the pace; false when the watcher ends it
int  finish_replay();                           // after the loop: the end record checked; the exit status
int  replay_ended_early();                      // the watcher ended it (Esc or a stop signal): said, with the time; REPLAY_STOPPED
bool replayed_stop();                           // the recorded game was ended by a stop signal in this pass (its 'X' is taken)
void replay_file(const char *name);             // a file the game reads during play against the recorded one
bool replayed_checksum(uint32_t *sum);          // after a replay that reached its end: its own world checksum
void draw_replay_state();                       // on screen: the speed, or that it is paused, in a corner of the page
