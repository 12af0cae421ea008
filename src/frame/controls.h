// controls.h -- the Controls window of the options dialog: every action with
// its key; pick one, press a key, and it is bound (or refused, and told why).
#pragma once

enum { CONTROLS_ITEMS = 51 };   // items of the Controls window: frame, title, a row an action, message, two buttons

extern char controls_message[96];   // the window's last word: what was bound, or why not

void run_controls_window();         // the window until Done (or Esc, or a stop); the keys bound as the player left them
int  catch_key();                   // waits for one key through the key queue, Ctrl, Alt and Shift too: its scan code
