// mainloop.h -- the main loop with its five states and the frame display.
#pragma once
#include <cstdint>

void main_loop();       // runs until game_state is STATE_QUIT
bool main_loop_pass();  // one pass by game_state; false (and nothing done) in STATE_QUIT
void wait_for_frame();  // rests until the next frame is due at settings.fps, taking in datagrams meanwhile
bool game_pass();       // one world pass: the timers' (or the recording's) time, the devices, the player's commands, the world; false when it began in STATE_QUIT (nothing stepped)
void begin_pass();      // a pass of time and devices alone: the time into the clocks, the devices taken and recorded, the world not stepped
void draw_frame();      // one frame of play into draw_page
void show_frame();      // makes the finished draw_page visible
void show_whole_frame();    // the play frame with its HUD, made visible
