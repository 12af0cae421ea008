// messages.h -- the on-screen message list, the message log and the console line.
#pragma once
#include <cstddef>
#include <cstdint>

enum { MSG_TYPED = 0, MSG_INFO = 1, MSG_CHAT = 2, MSG_KILL = 3, MSG_STATUS = 4 };  // levels of msg_printf

struct ScreenMessage {
    uint8_t level;          // its level, which gives its colour
    uint32_t expires;       // game_time when it leaves the list
    char *text;             // its own copy of the text
    ScreenMessage *next;    // next newer message
};

extern bool typing;              // the console line is open
extern char typed_line[1000];    // the console line's text (not terminated while edited)
extern int  typed_len;           // its length
extern int  typed_max;           // the longest line allowed (set by start_messages)
extern ScreenMessage *messages;  // the on-screen list, oldest first
extern int  message_count;       // entries on the list; at most 20 after any addition
extern bool messages_ready;      // false until start_messages; before it messages go to stdout
extern bool log_enabled;         // "msg.log" is written
extern char last_line[4096];     // the last typed line ("> " + line), for "/!!"; set by the console line alone
extern uint8_t last_line_level;  // its level
extern bool splitting;           // the parts of a split message are being added
extern const char *log_path;     // "msg.log", or a server's log=; null: no file (log=-, standard output alone)
extern bool messages_muted;      // msg_printf drops its text: a run with nobody to read it (the match benchmark)
extern void (*message_tap)(const char *text);  // when set, each message's whole text goes there too (a control socket's answer)
extern bool log_stamped;         // each message's line in the log begins with its time, ISO 8601 in UTC (a dedicated server's log)
extern bool messages_echo;       // each message also goes to standard output (a server without a screen)

void msg_printf(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));  // the one way to tell the player anything
void add_message(int level, char *text);    // adds a formatted text (never runs anything)
void start_messages();                      // opens the log and readies the list
void expire_messages();                     // drops messages whose 12 seconds are up
void draw_messages();                       // the list and the open console line
void clear_messages();                      // frees the whole list (shutdown and tests)
void append_log(const char *text);          // appends to the log; skipped when it cannot be opened
void close_log();                           // the log's closing line, when it was opened (every way the game ends writes it)
int  message_color(int level);              // the drawing colour of a level
bool is_control_char(unsigned char c);      // a byte below 32, or 127 to 159: it drives a terminal rather than showing
void escape_controls(const char *in, char *out, size_t cap, bool keep_line_ends);  // control bytes as "\xHH"; keep_line_ends: trailing line ends stay
