// sounds.h -- the simulation's sounds, played for the player.
//
// The simulation emits a sound as an event (EV_SOUND); this taker plays it
// the moment it is emitted, a placed one by its distance from the local craft.
#pragma once
#include <allegro.h>

struct Event;

void sound_take_event(const Event &e);  // plays an EV_SOUND event; any other is not its
void play_sound_at(SAMPLE *s, int tx, int ty, int vol, int freq, int loop);  // volume and pan from the distance to the local craft
