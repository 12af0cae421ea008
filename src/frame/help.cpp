// help.cpp -- the help screen and the screenshot.
#include "frame/help.h"

char help_lines[HELP_MAX_LINES][HELP_LINE];
int help_count = 0;
int help_top = 0;
signed char help_offset = 0;
signed char help_speed = 0;

int read_help_text(const char *) { return 1; }
void help_screen() {}
void take_screenshot() {}
