// help.cpp -- the help screen and the screenshot.
//
// The help text is read once into a table of screen lines: each entry is at
// most 79 characters (fgets), and an entry wider than the screen is wrapped
// at its last fitting space, or, without one, split in the middle (the
// middle character is dropped). Lines past the table's 600 are not read.
#include "frame/help.h"
#include "frame/bindings.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "frame/platform.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>

char help_lines[HELP_MAX_LINES][HELP_LINE];
int help_count = 0;
int help_top = 0;
signed char help_offset = 0;
signed char help_speed = 0;
const char *help_path = "zarvel2.txt";

static int width_of(const char *s) { return text_length(font, s); }

// Wraps entry e; the parts go to the end of the table while room remains.
static void wrap_entry(int e)
{
    int screen = scr_w();
    while (e < help_count && width_of(help_lines[e]) > screen) {
        char *line = help_lines[e];
        int len = (int)strlen(line);
        int split = 0;
        char part[HELP_LINE];
        for (int i = len - 2; i > 0; i--) {
            if (line[i] != ' ')
                continue;
            snprintf(part, sizeof part, "%.*s", i, line);
            if (width_of(part) < screen) {
                split = i;
                break;
            }
        }
        if (split <= 0)
            split = len / 2;
        if (help_count >= HELP_MAX_LINES) {
            line[split] = 0;    // no room for the rest: it is dropped
            return;
        }
        snprintf(part, sizeof part, "%s", line + split + 1);
        line[split] = 0;
        memcpy(help_lines[help_count], part, sizeof part);
        e = help_count++;
    }
}

// The help's key lines: the key column as the file has it (the keys by
// default), the actions it names and how their keys are joined. A line of
// rebound keys gets its key column from the keys as bound.
struct HelpKeys {
    const char *keys;
    int actions[3];
    int count;
    const char *join;
    bool held;
};
static const HelpKeys help_keys[] = {
    {"Up / Down arrows", {ACT_THRUST, ACT_BRAKE}, 2, " / ", false},
    {"Left / Right arrows", {ACT_LEFT, ACT_RIGHT}, 2, " / ", false},
    {"Shift (held)", {ACT_AFTERBURNER}, 1, "", true},
    {"- or [", {ACT_SLOWER, ACT_SLOWER2}, 2, " or ", false},
    {"]", {ACT_FASTER}, 1, "", false},
    {"Tab", {ACT_LOOK}, 1, "", false},
    {"Ctrl (held)", {ACT_FIRE}, 1, "", true},
    {"Alt", {ACT_BURST}, 1, "", false},
    {"1", {ACT_WEAPON1}, 1, "", false},
    {"2 or 4", {ACT_WEAPON2, ACT_WEAPON4}, 2, " or ", false},
    {"3, 5, 6", {ACT_WEAPON3, ACT_WEAPON5, ACT_WEAPON6}, 3, ", ", false},
    {"G", {ACT_ALL_WEAPONS}, 1, "", false},
    {"Space", {ACT_COLLECT}, 1, "", false},
    {"Enter", {ACT_BUY}, 1, "", false},
    {"C", {ACT_RECALL}, 1, "", false},
    {"F1", {ACT_HELP}, 1, "", false},
    {"F2", {ACT_MAP}, 1, "", false},
    {"H", {ACT_QUICK_HELP}, 1, "", false},
    {"M", {ACT_WINDOWS}, 1, "", false},
    {"S", {ACT_SHAKY}, 1, "", false},
    {"P", {ACT_PAUSE}, 1, "", false},
    {"Keypad *", {ACT_SCREENSHOT}, 1, "", false},
    {"F4", {ACT_MODE}, 1, "", false},
    {"F7", {ACT_SOUND}, 1, "", false},
    {"F8", {ACT_MUSIC}, 1, "", false},
    {"`  (backquote)", {ACT_CHEAT}, 1, "", false},
    {"D", {ACT_DEBUG}, 1, "", false},
    {"L", {ACT_LUCKY}, 1, "", false},
    {"R", {ACT_ADVICE}, 1, "", false},
    {"T", {ACT_TALK}, 1, "", false},
    {"/", {ACT_COMMAND}, 1, "", false},
    {"E", {ACT_EDIT}, 1, "", false},
    {"W", {ACT_TILE_WINDOW}, 1, "", false},
    {"Keypad - / +", {ACT_PREV_TILE, ACT_NEXT_TILE}, 2, " / ", false},
    {"F9", {ACT_BLOCKS}, 1, "", false},
    {";", {ACT_MARK}, 1, "", false},
    {"'", {ACT_TRACK}, 1, "", false},
    {"F10", {ACT_OWN_UNIT}, 1, "", false},
    {"F11", {ACT_ENEMY_UNIT}, 1, "", false},
};
enum { HELP_TEXT_COLUMN = 24 };     // where a key line's text begins, after two spaces and the keys

// The row whose keys begin this line (two spaces, the keys, spaces up to the text); null for none.
static const HelpKeys *help_keys_of(const char *line)
{
    if (strncmp(line, "  ", 2) != 0 || (int)strlen(line) <= HELP_TEXT_COLUMN)
        return nullptr;
    for (const HelpKeys &k : help_keys) {
        size_t n = strlen(k.keys);
        if (strncmp(line + 2, k.keys, n) != 0 || line[HELP_TEXT_COLUMN] == ' ')
            continue;
        if (strspn(line + 2 + n, " ") == static_cast<size_t>(HELP_TEXT_COLUMN) - 2 - n)
            return &k;
    }
    return nullptr;
}

// The title's "F1 leaves", with the help key as bound.
static void bind_help_title(char *line, size_t cap)
{
    char *at = strstr(line, "F1 leaves)");
    const char *name = key_name(bound_key[ACT_HELP]);
    if (!at || bound_key[ACT_HELP] == actions[ACT_HELP].key || !name)
        return;
    char rest[HELP_LINE];
    snprintf(rest, sizeof rest, "%s", at + 2);
    size_t head = static_cast<size_t>(at - line);
    snprintf(line + head, cap - head, "%s%s", name, rest);
}

void bind_help_line(char *line, size_t cap)
{
    bind_help_title(line, cap);
    const HelpKeys *k = help_keys_of(line);
    if (!k)
        return;
    bool rebound = false;
    for (int i = 0; i < k->count; i++)
        rebound = rebound || bound_key[k->actions[i]] != actions[k->actions[i]].key;
    if (!rebound)
        return;     // the file's own words
    char keys[64] = "";
    for (int i = 0; i < k->count; i++) {
        const char *name = key_name(bound_key[k->actions[i]]);
        size_t len = strlen(keys);
        snprintf(keys + len, sizeof keys - len, "%s%s", i ? k->join : "", name ? name : "(none)");
    }
    if (k->held) {
        size_t len = strlen(keys);
        snprintf(keys + len, sizeof keys - len, " (held)");
    }
    char text[HELP_LINE];
    snprintf(text, sizeof text, "%s", line + HELP_TEXT_COLUMN);
    snprintf(line, cap, "  %-*s %s", HELP_TEXT_COLUMN - 3, keys, text);
}

int read_help_text(const char *path)
{
    FILE *f = open_regular(path, "r", nullptr, 0);
    if (!f)
        return 1;
    help_count = 0;
    while (help_count < HELP_MAX_LINES && fgets(help_lines[help_count], HELP_LINE, f)) {
        bind_help_line(help_lines[help_count], HELP_LINE);
        int e = help_count++;
        wrap_entry(e);
    }
    fclose(f);
    return 0;
}

// The help text scrolls in steps of HELP_STEP_MS of game time, whatever the
// frame rate: a held arrow gains a pixel a step up to HELP_TOP_SPEED, a
// released one loses two.
uint32_t help_clock = 0;

static signed char clamp_speed(int s)
{
    return (signed char)(s < -HELP_TOP_SPEED ? -HELP_TOP_SPEED : s > HELP_TOP_SPEED ? HELP_TOP_SPEED : s);
}

static int next_speed(int speed)
{
    if (seen.keys[KEY_DOWN])
        return help_top + 1 < help_count ? speed + 1 : 0;
    if (seen.keys[KEY_UP])
        return help_top > 0 || help_offset > 0 ? speed - 1 : 0;
    if (speed < 0)
        return speed + 2 > 0 ? 0 : speed + 2;
    return speed - 2 < 0 ? 0 : speed - 2;
}

static void scroll_step()
{
    help_speed = clamp_speed(next_speed(help_speed));
    int pitch = text_height(font) + 2;
    int offset = help_offset + help_speed;
    if (offset >= pitch) {
        offset -= pitch;
        help_top++;
    } else if (offset < 0 && help_top > 0) {
        offset += pitch;
        help_top--;
    } else if (offset < 0) {
        offset = 0;
        help_speed = 0;
    }
    help_offset = (signed char)offset;
}

static void scroll_help()
{
    uint32_t behind = game_time - help_clock;
    if (behind > 10 * HELP_STEP_MS) {   // back on the screen after a while: no burst
        help_clock = game_time - HELP_STEP_MS;
        behind = HELP_STEP_MS;
    }
    for (; behind >= HELP_STEP_MS; behind -= HELP_STEP_MS) {
        help_clock += HELP_STEP_MS;
        scroll_step();
    }
}

void help_screen()
{
    if (help_count == 0)
        read_help_text(help_path);
    if (!draw_page)
        return;
    clear_bitmap(draw_page);
    int h = text_height(font);
    if (help_offset < 0)
        help_offset = 0;
    int colour = debug_text_colour();
    int y = 32 - help_offset;
    for (int e = help_top; e < help_count && y < settings.screen_h - h + 32; e++) {
        char shown[HELP_LINE];  // the line end stays in the entry but is not drawn
        snprintf(shown, sizeof shown, "%s", help_lines[e]);
        shown[strcspn(shown, "\r\n")] = 0;
        textout_ex(draw_page, font, shown, 32, y, colour, -1);
        y += h + 2;
    }
    scroll_help();
}

void take_screenshot()
{
    if (!shown_page)
        return;
    PALETTE pal;
    get_palette(pal);
    int corner = settings.double_buffering ? 0 : 32;
    BITMAP *view = create_sub_bitmap(shown_page, corner, corner, settings.screen_w,
                                     settings.screen_h);
    if (!view)
        return;
    if (save_picture("dump.pcx", view, pal) == 0)
        msg_printf(MSG_INFO, "Screen shot taken.");
    destroy_bitmap(view);
}
