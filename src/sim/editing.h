// editing.h -- the world-changing keys' commands: the editor's and the tester's tools.
//
// The keys that change the world reach it through the pilot's input record
// like every other command (sim/input.h); these are what the commands do.
#pragma once

struct Pilot;
struct CraftInput;

void editing_commands(Pilot &p, const CraftInput &in);  // the record's editing commands for p's craft
void lay_path(int x1, int y1, int x2, int y2, int value);  // lays tile `value` along a found path, blocking it
