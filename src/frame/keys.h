// keys.h -- the key handler, the console line editor and the flags keys toggle.
#pragma once

extern bool space_held;         // a space-bar press was handled and the key is still down

void edit_console_line();       // one key for the open console line
struct CraftInput;

void handle_keys();             // the space bar and at most one key command
CraftInput read_pilot_input();  // the controls the local pilot holds, from the keyboard and the stick
void quit_game();               // Esc, or a stop signal: the leaving packet to the peers, then STATE_QUIT
void submit_console_line();     // a "/" line runs here alone; any other is sent and shown; then closes it
void change_gfx_mode();         // F4: the run-time mode change
