// record.h -- a recording of the game: everything that entered it through the
// seams, pass by pass, written as it goes.
//
// The file is one zlib stream (sync-flushed every second of game time, so a
// crash loses at most that) holding, little-endian and field by field:
//   header  "ZRV2REC\0", u16 format, text game version, u32 seed,
//           u8 count + texts (the command line), u8 count + files read
//           (text name, u32 size, u32 CRC-32; size 0xffffffff when missing)
//   records a tag byte, then:
//     'P' a pass:  u32 ms and u16 slow ticks moved into the clocks, u8 what changed
//                  (REC_* bits) and the changes: i16 x, i16 y / u8 buttons /
//                  u16 shifts / u8 stick / u8 count + scan codes that toggled
//     'K' a key taken from the queue: i32 readkey value
//     'Q' a dialog's answer: i32
//     'D' a datagram received: u16 length, text sender, the bytes
//     'F' a file read during play (/loadmap, /loadgfx, /lv ...): text name, u32 size, u32 CRC-32
//     'C' every five seconds of game time, before that pass's step: u32 seconds, u32 world_checksum
//     'E' the end: u32 game time, u32 world_checksum as the last pass began
// A text is a u16 length and its bytes (no terminator).
#pragma once
#include <cstdint>
#include <ctime>

enum { RECORD_FORMAT = 1, CHECK_EVERY_MS = 5000 };
enum { REC_MOUSE = 1, REC_BUTTONS = 2, REC_SHIFTS = 4, REC_STICK = 8, REC_KEYS = 16 };   // what a 'P' record carries

extern char record_name[256];   // -record FILE; empty when this game is not recorded
extern const char game_version[];   // the game's version, as a recording names it

int  record_option(const char *value);          // -record FILE checked and kept; 1 with the reason when unusable
int  record_by_setting(time_t now);             // record=1 and no -record: the name in replays/ for a game begun at now; 1 when the folder cannot be made
int  start_recording(int argc, char **argv);    // header written, seams wrapped; 1 with the message when the file cannot be made
void record_file(const char *name);              // a file the game read during play, with its size and checksum
void record_pass(uint32_t ms, uint32_t ticks);  // this pass's time and what the devices show (seen); flushes each second
void stop_recording();                          // the end record, the last flush, and FILE.part renamed to FILE
bool recording();                               // a recording is being written
void forget_recording();                        // tests: as if no recording was made in this run
bool recorded_checksum(uint32_t *sum);          // after a recorded game: the world checksum its end record holds
