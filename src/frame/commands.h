// commands.h -- the console commands typed after "/".
#pragma once

void run_command(const char *text);   // splits the text into words and runs the command
void invert_terrain();                // swaps water and land over the whole map
int  inverted_tile(int tile);         // the tile that replaces `tile` when the terrain is inverted
