// alerts.h -- what the local player is warned of as it happens: an attack on
// the home base (once an attack, with a sound, and its mark flashing on the
// Mini-Map) and a tank running low.
#pragma once
#include "sim/alerts.h"

enum { FUEL_LOW = 2000 };           // a fifth of a full tank (10000)

extern AttackWatch home_attack;     // the blows on the local player's home base

void watch_alerts();                // once a pass: "Your base is under attack!" when an attack begins, "Fuel low." as the tank falls below FUEL_LOW
bool home_base_alarm();             // the home base is under attack: its Mini-Map mark flashes
