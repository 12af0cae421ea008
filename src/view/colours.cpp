// colours.cpp -- each player's colour and the terrain's on the maps.
//
// The game palette has no entry to spare (every one is a ramp of the art or
// a colour the game reads raw), so at 8 bits a player's colour is the
// palette's nearest (makecol through the colour table): teal 244, magenta
// 107, light cyan 247, orange 51, lime 188, pale yellow 45, bright green 248
// and sky blue 79, eight entries unlike each other, the terrain's and the
// local craft's and home base's blinking ramps.
#include "view/colours.h"
#include "sim/craft.h"

const Rgb player_rgb[PLAYER_COLOURS] = {
    {93, 182, 182},     // id 0 (the server's own player in a network game): teal
    {206, 101, 214},    // magenta: the first computer player
    {162, 243, 255},    // light cyan
    {255, 145, 0},      // orange
    {157, 210, 76},     // lime
    {255, 255, 141},    // pale yellow
    {81, 255, 97},      // bright green
    {89, 145, 242},     // sky blue
};

const char *const player_colour_names[PLAYER_COLOURS] = {
    "teal", "magenta", "light cyan", "orange", "lime", "pale yellow", "bright green", "sky blue",
};

int palette_pixel(BITMAP *b, int index)
{
    if (!b || bitmap_color_depth(b) == 8)
        return index;
    RGB c;
    get_color(index, &c);
    return makecol_depth(bitmap_color_depth(b), c.r * 4 + c.r / 16, c.g * 4 + c.g / 16, c.b * 4 + c.b / 16);
}

int terrain_pixel(BITMAP *b, int code)
{
    switch (code) {
    case 0: return palette_pixel(b, MINIMAP_WATER);
    case 1: return palette_pixel(b, MINIMAP_LAND);
    case 2: return palette_pixel(b, MINIMAP_SHORE);
    default: return palette_pixel(b, MINIMAP_BLOCKED);    // blocked, and any code a map file should not hold
    }
}

static int rgb_pixel(BITMAP *b, int r, int g, int bl)
{
    return b ? makecol_depth(bitmap_color_depth(b), r, g, bl) : makecol(r, g, bl);
}

int owner_colour(BITMAP *b, int owner)
{
    if (owner == player.id)
        return rgb_pixel(b, 255, 255, 255);
    if (owner == OWNER_NONE || owner < 0)
        return rgb_pixel(b, 160, 160, 160);
    const Rgb &c = player_rgb[owner % PLAYER_COLOURS];
    return rgb_pixel(b, c.r, c.g, c.b);
}

int owner_blink(BITMAP *b, int owner, unsigned ticks)
{
    return ticks & 4 ? rgb_pixel(b, 0, 0, 0) : owner_colour(b, owner);
}

bool owner_playing(int owner)
{
    if (owner == player.id)
        return true;
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active == 1 && peer_table[i].id == owner)
            return true;
    return false;
}
