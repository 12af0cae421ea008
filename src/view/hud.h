// hud.h -- the HUD, the debug overlay and the quick help.
#pragma once
#include <cstddef>
#include <cstdint>

enum { HUD_TEXT_X = 182 };          // the funds and score lines, after the bars' labels
enum { FUEL_BAR_R = 255, FUEL_BAR_G = 178, FUEL_BAR_B = 32 };   // amber: unlike grass, sea and the other bars

extern int base_health_start;       // all main-bases' health at the first HUD; -1 not yet
extern uint32_t silence_peak;       // the longest silence seen, in ms

void draw_hud();                    // bars, funds, scores, frame rate, peers, debug read-outs
void quick_help();                  // the key summary on the shown page; waits for a key
enum { QUICK_HELP_LINES = 8 };      // lines of the quick help
void quick_help_text(int line, char *out, size_t cap);  // a quick help line's words, with the keys as bound
void show_paused();                 // "PAUSED" over the shown page while the game waits for a key
