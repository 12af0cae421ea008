// keys.cpp -- the key handler and the console line editor.
#include "frame/keys.h"

bool typing = false;
char typed_line[1000];
int typed_len = 0;
int typed_max = 0;
bool space_held = false;
int mark_x = 10, mark_y = 10;
bool debug_overlay = false;
bool edit_mode = false;
bool invulnerable = false;

void edit_console_line() {}
void handle_keys() {}
void submit_console_line() {}
void change_gfx_mode() {}
