// bindings.cpp -- the actions, their keys, the key names and the key lines.
#include "frame/bindings.h"
#include "frame/platform.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>
#include <strings.h>

// name, label, default key, held
const ActionInfo actions[ACTIONS] = {
    {"thrust", "Thrust forward", KEY_UP, true},
    {"brake", "Brake and reverse", KEY_DOWN, true},
    {"left", "Turn left", KEY_LEFT, true},
    {"right", "Turn right", KEY_RIGHT, true},
    {"afterburner", "Afterburner", KEY_LSHIFT, true},
    {"fire", "Fire the weapons", KEY_LCONTROL, true},
    {"burst", "Ring burst", KEY_ALT, true},
    {"collect", "Collect / drop unit", KEY_SPACE, true},
    {"slower", "Lower top speed", KEY_MINUS, false},
    {"slower2", "Lower top speed (2nd)", KEY_OPENBRACE, false},
    {"faster", "Raise top speed", KEY_CLOSEBRACE, false},
    {"look", "Craft's look", KEY_TAB, false},
    {"cannon", "Twin cannon on/off", KEY_1, false},
    {"missile", "Missile on/off", KEY_2, false},
    {"weapon3", "Weapon slot 3", KEY_3, false},
    {"missile2", "Missile on/off (2nd)", KEY_4, false},
    {"weapon5", "Weapon slot 5", KEY_5, false},
    {"weapon6", "Weapon slot 6", KEY_6, false},
    {"allweapons", "Every weapon on", KEY_G, false},
    {"buy", "Order window (buy)", KEY_ENTER, false},
    {"recall", "Recall units", KEY_C, false},
    {"talk", "Type a line", KEY_T, false},
    {"command", "Console command", KEY_SLASH, false},
    {"pause", "Pause", KEY_P, false},
    {"help", "Help", KEY_F1, false},
    {"map", "Whole map", KEY_F2, false},
    {"quickhelp", "Quick help", KEY_H, false},
    {"windows", "Hide windows", KEY_M, false},
    {"shaky", "Shaky windows", KEY_S, false},
    {"screenshot", "Screenshot", KEY_ASTERISK, false},
    {"mode", "Screen mode", KEY_F4, false},
    {"sound", "Sound effects on/off", KEY_F7, false},
    {"music", "Music on/off", KEY_F8, false},
    {"cheat", "Cheat", KEY_TILDE, false},
    {"debug", "Debug read-outs", KEY_D, false},
    {"lucky", "Lucky number", KEY_L, false},
    {"advice", "A word of advice", KEY_R, false},
    {"edit", "Edit mode", KEY_E, false},
    {"tilewindow", "Tile window", KEY_W, false},
    {"prevtile", "Previous tile", KEY_MINUS_PAD, false},
    {"nexttile", "Next tile", KEY_PLUS_PAD, false},
    {"blocks", "Lay blocked cells", KEY_F9, false},
    {"mark", "Mark the cell", KEY_COLON, false},
    {"track", "Track to the mark", KEY_QUOTE, false},
    {"ownunit", "Make a unit", KEY_F10, false},
    {"enemyunit", "Make an enemy unit", KEY_F11, false},
};

// Starts as all zeros, so no action has a key until default_bindings or settle_key_lines fills it.
// The functions here store the left-hand code for Ctrl and Shift, which lets the searches compare
// plain numbers.
int bound_key[ACTIONS];

// One row serves both directions, key to name and name to key. Both searches stop at the first
// match, so a key or a name entered twice would hide its later row.
struct KeyName {
    int key;
    const char *name;
};

// Each key a name; a key of two (the right Ctrl and Shift) goes by the left one's.
static const KeyName key_names[] = {
    {KEY_A, "A"}, {KEY_B, "B"}, {KEY_C, "C"}, {KEY_D, "D"}, {KEY_E, "E"}, {KEY_F, "F"}, {KEY_G, "G"},
    {KEY_H, "H"}, {KEY_I, "I"}, {KEY_J, "J"}, {KEY_K, "K"}, {KEY_L, "L"}, {KEY_M, "M"}, {KEY_N, "N"},
    {KEY_O, "O"}, {KEY_P, "P"}, {KEY_Q, "Q"}, {KEY_R, "R"}, {KEY_S, "S"}, {KEY_T, "T"}, {KEY_U, "U"},
    {KEY_V, "V"}, {KEY_W, "W"}, {KEY_X, "X"}, {KEY_Y, "Y"}, {KEY_Z, "Z"},
    {KEY_0, "0"}, {KEY_1, "1"}, {KEY_2, "2"}, {KEY_3, "3"}, {KEY_4, "4"}, {KEY_5, "5"}, {KEY_6, "6"},
    {KEY_7, "7"}, {KEY_8, "8"}, {KEY_9, "9"},
    {KEY_F1, "F1"}, {KEY_F2, "F2"}, {KEY_F3, "F3"}, {KEY_F4, "F4"}, {KEY_F5, "F5"}, {KEY_F6, "F6"},
    {KEY_F7, "F7"}, {KEY_F8, "F8"}, {KEY_F9, "F9"}, {KEY_F10, "F10"}, {KEY_F11, "F11"}, {KEY_F12, "F12"},
    {KEY_ESC, "Esc"}, {KEY_TILDE, "`"}, {KEY_MINUS, "-"}, {KEY_EQUALS, "="}, {KEY_BACKSPACE, "Backspace"},
    {KEY_TAB, "Tab"}, {KEY_OPENBRACE, "["}, {KEY_CLOSEBRACE, "]"}, {KEY_ENTER, "Enter"}, {KEY_COLON, ";"},
    {KEY_QUOTE, "'"}, {KEY_BACKSLASH, "\\"}, {KEY_COMMA, ","}, {KEY_STOP, "."}, {KEY_SLASH, "/"},
    {KEY_SPACE, "Space"}, {KEY_INSERT, "Insert"}, {KEY_DEL, "Delete"}, {KEY_HOME, "Home"}, {KEY_END, "End"},
    {KEY_PGUP, "PgUp"}, {KEY_PGDN, "PgDn"}, {KEY_LEFT, "Left"}, {KEY_RIGHT, "Right"}, {KEY_UP, "Up"},
    {KEY_DOWN, "Down"},
    {KEY_0_PAD, "Keypad 0"}, {KEY_1_PAD, "Keypad 1"}, {KEY_2_PAD, "Keypad 2"}, {KEY_3_PAD, "Keypad 3"},
    {KEY_4_PAD, "Keypad 4"}, {KEY_5_PAD, "Keypad 5"}, {KEY_6_PAD, "Keypad 6"}, {KEY_7_PAD, "Keypad 7"},
    {KEY_8_PAD, "Keypad 8"}, {KEY_9_PAD, "Keypad 9"}, {KEY_SLASH_PAD, "Keypad /"}, {KEY_ASTERISK, "Keypad *"},
    {KEY_MINUS_PAD, "Keypad -"}, {KEY_PLUS_PAD, "Keypad +"}, {KEY_DEL_PAD, "Keypad ."},
    {KEY_ENTER_PAD, "Keypad Enter"},
    {KEY_LSHIFT, "Shift"}, {KEY_LCONTROL, "Ctrl"}, {KEY_ALT, "Alt"}, {KEY_ALTGR, "AltGr"},
};

// The right Ctrl and Shift are the left ones: the held test reads either.
static int same_key(int key)
{
    if (key == KEY_RCONTROL)
        return KEY_LCONTROL;
    if (key == KEY_RSHIFT)
        return KEY_LSHIFT;
    return key;
}

// Ctrl, Alt and Shift: held down they give no key press of their own.
static bool modifier(int key) { return key == KEY_LCONTROL || key == KEY_ALT || key == KEY_LSHIFT || key == KEY_ALTGR; }

// Writes without a clash check, which holds because no two rows of the actions table share a
// default key. A new row must keep that so.
void default_bindings()
{
    for (int a = 0; a < ACTIONS; a++)
        bound_key[a] = actions[a].key;
}

bool bindings_at_default()
{
    for (int a = 0; a < ACTIONS; a++)
        if (bound_key[a] != actions[a].key)
            return false;
    return true;
}

// A null answer also decides what can be bound: bind_key refuses a key without a name, so a new
// row in key_names makes its key bindable.
const char *key_name(int key)
{
    key = same_key(key);
    for (const KeyName &k : key_names)
        if (k.key == key)
            return k.name;
    return nullptr;
}

// The code found is already the left-hand one, as the table has no row for the right Ctrl or
// Shift: "ctrl" gives KEY_LCONTROL. 0 is free to mean no match because Allegro's scan codes start
// at 1.
int key_by_name(const char *name)
{
    for (const KeyName &k : key_names)
        if (!strcasecmp(k.name, name))
            return k.key;
    return 0;
}

int action_of_key(int key)
{
    key = same_key(key);
    // An action without a key holds 0, so a search for 0 would return the first unbound action as
    // if it had been pressed.
    if (key <= 0)
        return -1;
    for (int a = 0; a < ACTIONS; a++)
        if (bound_key[a] == key)
            return a;
    return -1;
}

// Ctrl, Shift and Alt are read from the shift flags, where either Ctrl or either Shift sets the
// same bit. That is why one stored code can stand for both sides. AltGr has no case of its own and
// is read from the key array.
bool action_held(int action, const SeenInput &s)
{
    if (action < 0 || action >= ACTIONS)
        return false;
    int key = bound_key[action];
    switch (key) {
    case 0: return false;
    case KEY_LCONTROL: return (s.shifts & KB_CTRL_FLAG) != 0;
    case KEY_LSHIFT: return (s.shifts & KB_SHIFT_FLAG) != 0;
    case KEY_ALT: return (s.shifts & KB_ALT_FLAG) != 0;
    // The range test keeps a bad code from indexing outside the key array; such a code counts as
    // not held.
    default: return key > 0 && key < KEY_MAX && s.keys[key] != 0;
    }
}

// Tests run from the key itself to its clash with others, and the first refusal returns with
// bound_key untouched. Right Shift for "look" becomes KEY_LSHIFT and is refused as held only; for
// "brake" it passes that test, but on the default keys it is refused as taken by Afterburner.
int bind_key(int action, int key, char *why, size_t cap)
{
    key = same_key(key);
    const char *name = key_name(key);
    // The action's range must be settled here, before the tests below index the actions table with
    // it.
    if (action < 0 || action >= ACTIONS || !name) {
        snprintf(why, cap, "That key cannot be bound.");
        return BIND_UNKNOWN;
    }
    if (key == KEY_ESC) {
        snprintf(why, cap, "Esc always quits: it cannot be bound.");
        return BIND_FIXED;
    }
    if (modifier(key) && !actions[action].held) {
        snprintf(why, cap, "%s is only ever held: bind it to a held action.", name);
        return BIND_HELD_ONLY;
    }
    int other = action_of_key(key);
    // Finding the action itself is no clash, so binding it again to the key it already has
    // succeeds.
    if (other >= 0 && other != action) {
        snprintf(why, cap, "%s is already the key for %s.", name, actions[other].label);
        return BIND_TAKEN;
    }
    bound_key[action] = key;
    // An empty text goes with success. It is written without looking at cap, so why must have room
    // for at least one character.
    why[0] = 0;
    return BIND_OK;
}

// ---------------------------------------------------------------------------
// key.NAME=KEY lines: noted as the file is read, applied once it is read, so
// that keys swapped between two actions read back whatever their order.

static int noted_key[ACTIONS];     // a line's key for each action; -1 no line

// Must run before the first take_key_line. The array starts as zeros, and 0 here means "none", so
// without this settle_key_lines would take the key from every action that has no line.
void begin_key_lines()
{
    for (int &k : noted_key)
        k = -1;
}

static int action_by_name(const char *name, size_t len)
{
    // The name in a line ends at '=' and not at a null, so the lengths are compared first.
    // Otherwise "slower" and "slower2" could match on their common start.
    for (int a = 0; a < ACTIONS; a++)
        if (strlen(actions[a].name) == len && !strncasecmp(actions[a].name, name, len))
            return a;
    return -1;
}

// True means the line was a key line, not that it was accepted, so the caller need not try it as
// another setting. The text after '=' is compared whole: a newline or space left at the end would
// make the key name unknown.
bool take_key_line(const char *line)
{
    if (strncmp(line, "key.", 4) != 0)
        return false;
    const char *eq = strchr(line + 4, '=');
    // For "key.fire=F" the length is 4, which picks out "fire". A line without '=' gets -1 and is
    // reported like an unknown name.
    int action = eq ? action_by_name(line + 4, static_cast<size_t>(eq - (line + 4))) : -1;
    if (action < 0) {
        printf("zarvel2.cfg: \"%.60s\" names no action: left out.\n", line);
        return true;
    }
    if (!strcasecmp(eq + 1, "none")) {
        noted_key[action] = 0;
        return true;
    }
    int key = key_by_name(eq + 1);
    // With these cases turned away here, a clash with another action is the one refusal bind_key
    // can still give in settle_key_lines.
    if (key == 0 || key == KEY_ESC || (modifier(key) && !actions[action].held)) {
        printf("zarvel2.cfg: \"%.60s\" names no key %s can have: left out.\n", line, actions[action].name);
        return true;
    }
    // A later line for the same action replaces the earlier one, while a refused line leaves the
    // earlier note standing.
    noted_key[action] = key;
    return true;
}

// With key.left=Right and key.right=Left, both actions are first set to 0, then left takes
// KEY_RIGHT and right takes KEY_LEFT. Without the first loop, left would be refused because right
// still held its key. Actions without a line keep their present key and can still cause a clash.
void settle_key_lines()
{
    for (int a = 0; a < ACTIONS; a++)
        if (noted_key[a] >= 0)
            bound_key[a] = 0;   // freed first: a key moving between two noted actions is no clash
    char why[96];
    // Runs in table order, so when two lines ask for the same key, the action earlier in the table
    // gets it, whichever line came first.
    for (int a = 0; a < ACTIONS; a++) {
        if (noted_key[a] <= 0)
            continue;   // none: left without a key
        if (bind_key(a, noted_key[a], why, sizeof why) == BIND_OK)
            continue;
        printf("zarvel2.cfg: key.%s=%s left out: %s\n", actions[a].name, key_name(noted_key[a]), why);
        // The fallback is the default key, not the one held before the lines. If "key.fire=Tab"
        // stands alone, look still has Tab, so fire returns to Ctrl if that is free. A default
        // taken back here can in turn block an action further down the table.
        if (action_of_key(actions[a].key) < 0)
            bound_key[a] = actions[a].key;
        else
            printf("zarvel2.cfg: %s has no key now.\n", actions[a].label);
    }
    // Clears the notes, so a second call without new lines changes nothing.
    begin_key_lines();
}

int put_key_lines(char *out, size_t cap)
{
    size_t len = 0;
    if (cap > 0)
        out[0] = 0;
    for (int a = 0; a < ACTIONS; a++) {
        // Actions on their default key get no line, so a reader has to start from default_bindings
        // to get the same keys back.
        if (bound_key[a] == actions[a].key || len >= cap)
            continue;
        // An unbound action holds 0, which has no name and is written as "none", the word
        // take_key_line reads back as no key.
        const char *name = key_name(bound_key[a]);
        int n = snprintf(out + len, cap - len, "key.%s=%s\n", actions[a].name, name ? name : "none");
        // snprintf returns the full length without the terminator: "key.fire=F" and its newline
        // are 11 characters and need 12 bytes, so 11 left is too few. Lines for later actions are
        // dropped as well.
        if (n < 0 || static_cast<size_t>(n) >= cap - len) {
            out[len] = 0;   // a line that does not fit is not written in part
            break;
        }
        len += static_cast<size_t>(n);
    }
    return static_cast<int>(len);
}
