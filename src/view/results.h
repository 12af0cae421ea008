// results.h -- the result screen over the view once a game is won.
#pragma once
#include <allegro.h>

void draw_result_screen(BITMAP *b);     // every player's tallies and what Enter and Esc do; nothing while no one has won
