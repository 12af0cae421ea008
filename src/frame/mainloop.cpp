// mainloop.cpp -- the main loop.
#include "frame/mainloop.h"

void main_loop() {}
void game_tick() {}
void draw_frame() {}
void show_frame() {}
