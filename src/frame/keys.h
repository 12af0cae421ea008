// keys.h -- the key handler, the console line editor and the flags keys toggle.
#pragma once

extern bool typing;             // the console line is open
extern char typed_line[1000];   // the console line's text (not terminated while edited)
extern int  typed_len;          // its length
extern int  typed_max;          // the longest line allowed (set by start_messages)
extern bool space_held;         // a space-bar press was handled and the key is still down
extern bool edit_mode;          // map editor mode

void edit_console_line();       // one key for the open console line
struct CraftInput;

void handle_keys();             // the space bar and at most one key command
CraftInput read_pilot_input();  // the controls the local pilot holds, from the keyboard and the stick
void quit_game();               // Esc, or a stop signal: the leaving packet to the peers, then STATE_QUIT
void submit_console_line();     // a "/" line runs here alone; any other is sent and shown; then closes it
void change_gfx_mode();         // F4: the run-time mode change
