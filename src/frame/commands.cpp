// commands.cpp -- the console commands.
#include "frame/commands.h"

void run_command(const char *) {}
void invert_terrain() {}
