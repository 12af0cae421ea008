// hud.h -- the HUD, the debug overlay, the quick help and the path tool.
#pragma once
#include <cstdint>

extern int mark_x, mark_y;         // the path tool's marked cell (keys : and ')
extern int base_health_start;       // all main-bases' health at the first HUD; -1 not yet
extern uint32_t silence_peak;       // the longest silence seen, in ms

void draw_hud();                    // bars, funds, scores, frame rate, peers, debug read-outs
void quick_help();                  // the key summary on the shown page; waits for a key
void lay_path(int x1, int y1, int x2, int y2, int value);  // lays tile `value` along a found path
