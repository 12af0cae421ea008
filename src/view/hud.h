// hud.h -- the HUD, the debug overlay and the quick help.
#pragma once
#include <cstdint>

extern int base_health_start;       // all main-bases' health at the first HUD; -1 not yet
extern uint32_t silence_peak;       // the longest silence seen, in ms

void draw_hud();                    // bars, funds, scores, frame rate, peers, debug read-outs
void quick_help();                  // the key summary on the shown page; waits for a key
