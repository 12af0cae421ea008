// record.h -- a recording of the game: everything that entered it through the
// seams, pass by pass, written as it goes.
//
// The recording begins with the seed, before the joystick, the dialogs, the
// mode selection and a client's knock, kept in memory until the file is made
// (its name may come from the options dialog).
//
// The file is one zlib stream (sync-flushed every second of game time, so a
// crash loses at most that) holding, little-endian and field by field:
//   header  "ZRV2REC\0", u16 format, text game version, u32 seed,
//           u8 count + texts (the command line), u8 1 + text zarvel2.cfg as it
//           was at the start (u8 0 when there was none), u8 count + files read
//           (text name, u32 size, u32 CRC-32; size 0xffffffff when missing)
//   records a tag byte, then:
//     'P' a pass:  u32 ms and u16 slow ticks moved into the clocks, u8 what changed
//                  (REC_* bits) and the changes: i16 x, i16 y / u8 buttons /
//                  u16 shifts / u8 stick / u8 count + scan codes that toggled
//     'W' what key_waiting answered: u8 0 or 1
//     'K' a key taken from the queue: i32 readkey value
//     'Q' a dialog's answer: i32 the item that closed it, u8 items, and for
//         each item u8 DIALOG_* bits, then (DIALOG_TEXT) an edit box's text
//     'M' a mode selection's answer: i32 answer, i32 card, i32 w, i32 h, i32 depth
//     'J' what starting the joystick answered: i32
//     'N' no datagram was waiting
//     'D' a datagram received: u16 length, text sender, the bytes
//     'T' a path search ran out of time: u32 the search's number (from 1 as the
//         recording began), u32 its step
//     'A' a server's name resolved: i32 0 or 1 (not found), text the address
//     'S' unpredictable bytes drawn (a server's session secret): u8 count, the bytes
//     'F' a file read during play (/loadmap, /loadgfx, /lv ...), those a world
//         is built from (record_world_files) and each copy of the server's map a
//         client checks or takes as its own: text name, u32 size, u32 CRC-32
//     'G' what setting a graphics mode answered: i32 (0 when it was set)
//     'X' a stop signal ended the game in this pass, after its 'P': u8 the signal
//     'C' every five seconds of game time, before that pass's step: u32 seconds, u32 world_checksum
//     'E' the end: u32 game time, u32 world_checksum as the last pass began
// A text is a u16 length and its bytes (no terminator).
//
// Every answer a seam gives is written, the "no" answers too, so a replay
// answers each call from the next record and never has to guess. Format 2
// had no 'G' and no 'X' records; it is still replayed.
//
// A recording that can no longer be written (a full disk, a size limit) is
// closed where its last write left it, renamed to FILE, and the game goes on
// unrecorded; its replay plays up to there and says it was cut short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

enum { RECORD_FORMAT = 3, RECORD_FORMAT_OLDEST = 2, CHECK_EVERY_MS = 5000 };   // written; the oldest still replayed
enum { REC_MOUSE = 1, REC_BUTTONS = 2, REC_SHIFTS = 4, REC_STICK = 8, REC_KEYS = 16 };   // what a 'P' record carries
enum { DIALOG_SELECTED = 1, DIALOG_TEXT = 2 };     // what a 'Q' record says of an item: ticked (D_SELECTED); its text follows
enum { CONFIG_KEPT_MAX = 4096, MISSING_FILE = -1 };   // the most of zarvel2.cfg a header keeps; a missing file's size
enum { SIGNED_FILE_MAX = 256 << 20 };   // a file larger than this (or not a plain file) counts as missing

struct DIALOG;
struct Channel;

// The seams a recording writes down and a replay answers: the key queue,
// dialogs, mode selection, the joystick, the socket and the path budget.
struct Seams {
    int  (*key_waiting)();
    int  (*key_read)();
    int  (*run_dialog)(DIALOG *dialog, int focus);
    int  (*select_mode)(int *card, int *w, int *h, int *depth);
    int  (*pick_mode)(int *card, int *w, int *h);
    int  (*set_mode)(int card, int w, int h, int vw, int vh);
    int  (*start_joystick)();
    bool (*waiting)(Channel *c);
    int  (*receive)(Channel *c, void *buf, int cap, char *from, int from_cap);
    bool (*time_up)(uint32_t started, uint32_t step);
    int  (*resolve)(const char *text, int default_port, char *out, int cap);
    void (*random)(uint8_t *out, size_t n);
};

extern char record_name[256];   // -record FILE; empty when this game is not recorded
extern const char game_version[];   // the game's version, as a recording names it

int  record_option(const char *value);          // -record FILE checked and kept; 1 with the reason when unusable
int  record_by_setting(time_t now);             // record=1 and no -record: the name in replays/ for a game begun at now; 1 when the folder cannot be made
void unique_record_name(char *name, size_t cap, int n);   // "NAME.rec" as the n-th of its name (n from 2): "NAME-n.rec"
void begin_recording(int argc, char **argv);    // header and seams from now on, kept in memory until start_recording names the file
int  start_recording(int argc, char **argv);    // the file made (begun here if not yet) and what was kept written; without a name the kept start is dropped; 1 with the message when the file cannot be made
void record_file(const char *name);              // a file the game read during play, with its size and checksum
void record_world_files();                      // the files a world was just built from: the map as opened, its tile set and the frills, with their animations
void record_client_map(const char *name);       // a map file a client is about to read as the server's (recordings of the oldest format have none)
void record_client_world();                     // the files of that map, once it is the world's
void record_pass(uint32_t ms, uint32_t ticks);  // this pass's time and what the devices show (seen); flushes each second
bool stop_this_pass();                          // a stop signal ends the game here: written down once; a replay: the recorded game's stop (or the watcher's)
void stop_recording();                          // the end record, the last flush, and FILE.part renamed to FILE
bool recording();                               // a recording is being written
void forget_recording();                        // tests: as if no recording was made in this run
bool recorded_checksum(uint32_t *sum);          // after a recorded game: the world checksum its end record holds
Seams current_seams();                          // the seams in force
void set_seams(const Seams &s);                 // puts them in force
bool file_signature(const char *name, uint32_t *size, uint32_t *crc);  // a plain file's size and CRC-32; false (size MISSING_FILE) when it cannot be read
