// summon.h -- a recall's ways: one search from the craft reaches every guard.
#pragma once

void summon_by_flood(const struct Player &c);  // every guarding unit of c's on the ground gets its way to c, as summon_units promises
