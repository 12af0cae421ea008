// palette.h -- the one game palette every generated picture and datafile uses.
#pragma once
#include <allegro.h>

// Palette indices the game reads as raw pixel values.
enum {
    PAL_BLACK = 0,           // mask colour of sprites, text colour of unit windows
    PAL_NEAR_BLACK = 1,      // drawn black (makecol never answers 0)
    PAL_BLOCKED = 20,        // Mini-Map: blocked cell
    PAL_CRAFT_RAMP = 36,     // 36..43 Mini-Map craft blink, dark to bright red
    PAL_SHOT = 42,           // Mini-Map: a shot in flight
    PAL_FIRE = 44,           // 44..63 fire: pale yellow to dark red
    PAL_NAVY = 64,           // 64..79 deep blues
    PAL_HOME_RAMP = 80,      // 80..95 home base blink, dark to bright gold
    PAL_STAMP_RAMP = 96,     // 96..111 editor stamp outline, dark to bright magenta
    PAL_PEER_RAMP = 100,     // 100..107 other players (inside the stamp ramp)
    PAL_UNIT_MARK = 105,     // Mini-Map: a unit
    PAL_SEA = 112,           // 112..127 sea blues
    PAL_MINI_WATER = 120,    // Mini-Map: water
    PAL_SAND = 128,          // 128..143 sand
    PAL_EARTH = 144,         // 144..159 earth, rock and wood browns
    PAL_FOREST = 160,        // 160..175 dark greens
    PAL_GRASS = 176,         // 176..191 grass greens
    PAL_MEADOW = 192,        // 192..207 yellow-green
    PAL_MINI_LAND = 194,     // Mini-Map: land
    PAL_OLIVE = 208,         // 208..223 olive and khaki
    PAL_MINI_SHORE = 224,    // Mini-Map: shore
    PAL_TITLE_BG = 255,      // title background, the colour the title screen is filled with
};

struct NamedColour { const char *name; int r, g, b; };   // an 8-bit-per-channel colour the game asks makecol for

extern const NamedColour game_colours[];   // every colour the game asks makecol for
extern const int game_colour_count;        // entries of game_colours

void build_game_palette(PALETTE pal);      // fills the game palette (6-bit components, no two entries alike)
void build_title_palette(PALETTE pal);     // the title palette (the game palette: same colours, 255 the backdrop)
int  nearest_colour(const PALETTE pal, int r, int g, int b);  // best index 1..254 for an 8-bit-per-channel colour
