// mainloop.h -- the main loop with its five states and the frame display.
#pragma once

void main_loop();       // runs until game_state is STATE_QUIT
void begin_pass();      // the pending time into the clocks and the devices into seen: what a pass starts from
bool main_loop_pass();  // one pass by game_state; false (and nothing done) in STATE_QUIT
void wait_for_frame();  // rests until the next frame is due at settings.fps, taking in datagrams meanwhile
void game_tick();       // one simulation pass
void world_tick();      // the pass's units, production, shots, effects, dead bases, cycles and message expiry
void draw_frame();      // one frame of play into draw_page
void show_frame();      // makes the finished draw_page visible
void show_whole_frame();    // the play frame with its HUD, made visible
