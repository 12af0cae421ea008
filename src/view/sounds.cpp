// sounds.cpp -- the simulation's sounds, played for the player.
#include "view/sounds.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/projectiles.h"

void play_sound_at(SAMPLE *s, int tx, int ty, int vol, int freq, int loop)
{
    if (!s)
        return;
    double d = fixtof(tile_distance(player.tile_x, player.tile_y, tx, ty));
    if (d >= 42)
        return;
    // The volume falls in a straight line towards nothing at 42 tiles: a vol of 200 heard from
    // 10.5 tiles away plays at about 150.
    int v = vol + (int)(d * vol * (-1.0 / 42));
    if (v < 0)
        v = 0;
    // 128 is the centre: 21 columns to the right gives 1.5 * 128 = 192; rows do not count.
    int pan = (int)((1 + (tx - player.tile_x) / 42.0) * 128);
    pan = pan < 0 ? 0 : pan > 255 ? 255 : pan;
    platform.play(s, v, pan, freq, loop);
}

void sound_take_event(const Event &e)
{
    if (e.kind != EV_SOUND)
        return;
    // A placed sound gets its pan from its column, so e.pan counts only for the others.
    if (e.placed)
        play_sound_at(main_sample(e.sound), e.tx, e.ty, e.amount, e.freq, 0);
    else
        platform.play(main_sample(e.sound), e.amount, e.pan, e.freq, 0);   // the platform plays no missing sample
}
