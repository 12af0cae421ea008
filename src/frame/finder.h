// finder.h -- -find: the servers that answer, listed, and one picked with the arrow keys.
#pragma once

extern int finder_input;    // the descriptor keys are read from (standard input; a test hands in a pipe)

int  find_servers();        // asks, lists who answers within a second, lets the player pick; 0 and a client of the pick, 1 when none was picked
int  pick_server(int count, int first);    // the arrow keys move, Enter picks: the index, or -1 (Esc, q, or the input ended)
