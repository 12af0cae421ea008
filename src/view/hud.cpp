// hud.cpp -- the HUD.
#include "view/hud.h"

int base_health_start = -1;
uint32_t silence_peak = 0;

void draw_hud() {}
void quick_help() {}
void lay_path(int, int, int, int, int) {}
