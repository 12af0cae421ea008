// help.h -- the scrolling help screen and the screenshot.
#pragma once
#include <cstddef>
#include <cstdint>

enum { HELP_MAX_LINES = 600, HELP_LINE = 80 };
enum { HELP_STEP_MS = 10, HELP_TOP_SPEED = 4 };  // a scroll step; its most pixels: 40 lines a second

extern char help_lines[HELP_MAX_LINES][HELP_LINE];  // screen lines of "zarvel2.txt"
extern int  help_count;         // entries filled; 0 until the file was read
extern int  help_top;           // first entry shown
extern signed char help_offset; // pixels scrolled beyond help_top
extern signed char help_speed;  // pixels a scroll step, -HELP_TOP_SPEED .. HELP_TOP_SPEED
extern uint32_t help_clock;     // the game_time the help screen has scrolled up to
extern const char *help_path;   // "zarvel2.txt"

int  read_help_text(const char *path);  // fills help_lines (the keys as bound), wrapping to the screen; 0 on success
void bind_help_line(char *line, size_t cap);    // a key line of the help with its keys as bound (as it is while none is rebound)
void help_screen();             // one frame of the help screen
void take_screenshot();         // saves the visible screen as "dump.pcx" and says so, or says why not
