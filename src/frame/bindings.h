// bindings.h -- the player's keys: the actions a key can be bound to, each
// action's key, the names keys go by, and the key.NAME=KEY lines of
// "zarvel2.cfg" that keep them.
//
// Rules: one key an action and one action a key; Esc (quit) and the Alt+T,
// Alt+A, Alt+S and Alt+G unit orders are never bound; Ctrl, Alt and Shift
// give no key press of their own, so they go to held actions only. The keys
// are matched where they are read into the input record, so a recording
// holds what the devices showed and a replay maps it with the bindings its
// recorded "zarvel2.cfg" gave.
#pragma once
#include <cstddef>

struct SeenInput;

enum Action {
    // held: what the key's being down asks for, pass by pass
    ACT_THRUST, ACT_BRAKE, ACT_LEFT, ACT_RIGHT, ACT_AFTERBURNER, ACT_FIRE, ACT_BURST, ACT_COLLECT,
    // pressed: one command a press
    ACT_SLOWER, ACT_SLOWER2, ACT_FASTER, ACT_LOOK,
    ACT_WEAPON1, ACT_WEAPON2, ACT_WEAPON3, ACT_WEAPON4, ACT_WEAPON5, ACT_WEAPON6, ACT_ALL_WEAPONS,
    ACT_BUY, ACT_RECALL, ACT_TALK, ACT_COMMAND, ACT_PAUSE,
    ACT_HELP, ACT_MAP, ACT_QUICK_HELP, ACT_WINDOWS, ACT_SHAKY, ACT_SCREENSHOT, ACT_MODE, ACT_SOUND, ACT_MUSIC,
    ACT_CHEAT, ACT_DEBUG, ACT_LUCKY, ACT_ADVICE,
    ACT_EDIT, ACT_TILE_WINDOW, ACT_PREV_TILE, ACT_NEXT_TILE, ACT_BLOCKS, ACT_MARK, ACT_TRACK,
    ACT_OWN_UNIT, ACT_ENEMY_UNIT,
    ACTIONS
};

struct ActionInfo {
    const char *name;   // the short name of key.NAME= lines
    const char *label;  // as the Controls window lists it
    int key;            // the default key (a KEY_ scan code)
    bool held;          // a held action (any key); else a pressed one (no Ctrl, Alt or Shift)
};
extern const ActionInfo actions[ACTIONS];   // every action a key can be bound to, in the Controls window's order
extern int bound_key[ACTIONS];              // each action's key now (a KEY_ scan code; 0 none)

enum { BIND_OK, BIND_FIXED, BIND_TAKEN, BIND_HELD_ONLY, BIND_UNKNOWN };   // what bind_key answers

void default_bindings();                    // every action on its default key
bool bindings_at_default();                 // no action is rebound
const char *key_name(int key);              // "F", "Up", "Keypad *" ...; null for a key without a name
int  key_by_name(const char *name);         // the scan code of a key name (any case); 0 when it names none
int  action_of_key(int key);                // the action bound to that scan code; -1 none
bool action_held(int action, const SeenInput &s);   // the action's key is down in s
int  bind_key(int action, int key, char *why, size_t cap);  // BIND_OK, or the refusal with why saying it
void begin_key_lines();                     // a configuration file's key lines are about to be read
bool take_key_line(const char *line);       // a key.NAME=KEY line noted (a bad one told on stdout); false for any other line
void settle_key_lines();                    // the noted lines applied at once (their order does not matter)
int  put_key_lines(char *out, size_t cap);  // a key.NAME=KEY line for every rebound action; the length
