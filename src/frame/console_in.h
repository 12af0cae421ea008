// console_in.h -- the commands a server without a screen takes from standard input.
#pragma once
#include <cstdint>

enum { CONSOLE_LINE_MAX = 200 };    // the longest line taken; a longer one is refused whole

extern int console_fd;              // the descriptor read (standard input; a test hands in a pipe); -1 once it ended

void read_console_input();          // takes what waits on console_fd, without waiting, and runs each whole line
void run_console_line(const char *line);  // one line: help, players, kick, say, map, quit, or a console command that needs no screen
void end_every_client_game(const char *why);  // each client hears why, then its KILLCL, and leaves (computer players stay)
void end_match_for_clients();       // somebody won: every client hears who, and its game ends (clients have no packet for a new world)
void sample_traffic(uint64_t now);  // once a pass: the bytes a second in and out that status shows
void next_match();                  // a server nobody sits at, once somebody won: the clients told, a new game on the same map
