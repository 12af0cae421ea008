// hints.h -- a first game's hints: a short line on the message list at the
// moment each matters, each once a game, while settings.hints is on (hints=1
// in "zarvel2.cfg" until a first match ends). They are only told: what the
// hints see of the world they read, never change, so a recorded game plays
// the same with them or without.
#pragma once

enum { HINT_FIRST_MS = 1500 };   // the first hint this long into a game
enum { HINT_GAP_MS = 6000 };     // at least this long between two hints: one at a time on the list
enum { HINT_MARKS_MS = 15000 };  // the Mini-Map's marks told this long into a match

enum HintId { HINT_FLY, HINT_FUEL, HINT_CARRY, HINT_COLLECT, HINT_BUY, HINT_MARKS, HINT_COUNT };

struct HintText {
    HintId id;
    const char *text;    // "{name}" stands for the key of that name as bound, "{marks}" for the other bases' colours
};
extern const HintText hint_texts[HINT_COUNT];  // every hint's words, in the order they are preferred when two are due

const char *hint_key_name(const char *action);  // the key of an action the hints name (a binding's name, such as "fire", or a fixed order's, "travel"), as bound now
void expand_hint(const char *text, char *out, int cap);  // a hint's text with its keys and marks filled in
void watch_hints();             // once a pass: the first due hint not yet told this game, when hints are on and the gap is over
bool hint_told(HintId id);      // told in this game
void forget_hints();            // every hint untold and the gap over: a game starts (tests)
