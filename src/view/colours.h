// colours.h -- whose is what on the screen: each player's colour, and the
// Mini-Map's terrain colours, which the overview (F2) shares.
#pragma once
#include <allegro.h>

enum { MINIMAP_WATER = 120, MINIMAP_LAND = 194, MINIMAP_SHORE = 224, MINIMAP_BLOCKED = 20 };  // pixel values
enum { MINIMAP_UNIT = 105, MINIMAP_SHOT = 42 };     // marker pixel values
enum { PLAYER_COLOURS = 8 };                        // colours of other players, by id modulo this
enum { OWNER_NONE = 255 };                          // the owner of neutral units and bases

struct Rgb { int r, g, b; };
extern const Rgb player_rgb[PLAYER_COLOURS];        // each other player's colour, by id modulo PLAYER_COLOURS
extern const char *const player_colour_names[PLAYER_COLOURS];  // what each of them is called ("magenta"), as F1's legend says

int  palette_pixel(BITMAP *b, int index);   // a game palette entry as a pixel of b: the index in 8-bit, its colour otherwise
int  terrain_pixel(BITMAP *b, int code);    // the Mini-Map's colour of a terrain code as a pixel of b
int  owner_colour(BITMAP *b, int owner);    // white for the local player, grey for nobody, else the player's colour
int  owner_blink(BITMAP *b, int owner, unsigned ticks); // a marker that blinks: the colour, then black, four ticks each
bool owner_playing(int owner);              // a player of this game (the local craft, a peer or a computer player) has the id
