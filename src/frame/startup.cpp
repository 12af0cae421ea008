// startup.cpp -- the command line and the start-up sequence.
#include "frame/startup.h"

int parse_options(int, char **) { return 0; }
void print_usage() {}
int initialise() { return 0; }
int make_pages() { return 0; }
void place_random_units() {}
