// summon.h -- a recall's ways: one search from the craft reaches every guard.
#pragma once

void summon_by_flood();     // every guarding own unit on the ground gets its way to the craft, as summon_units promises
