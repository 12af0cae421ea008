// startup.h -- the command line, the usage text and the start-up sequence.
#pragma once

int  parse_options(int argc, char **argv);  // fills settings; 0 go on, -1 usage shown (exit 0), 1 bad option (exit 1)
void print_usage();                         // the usage text on standard output
int  initialise();                          // the start-up sequence; 0 on success, 1 when the mode selection is cancelled
int  make_pages();                          // creates draw_page and shown_page for the current mode; 0 on success
void place_random_units();                  // the random units of a fresh game
