// settings.cpp -- option values, the configuration file and the options dialog.
#include "frame/settings.h"
#include "frame/bindings.h"
#include "frame/controls.h"
#include "frame/game.h"
#include "frame/openfile.h"
#include "frame/platform.h"
#include "frame/savefile.h"
#include "frame/signals.h"
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

Settings settings;
const char *config_kept = nullptr;
int menu_bots = MENU_BOTS;
int menu_skill = MENU_SKILL;
static int menu_skills[BOTS_MAX];   // skill=3,1,2: the list the file holds; menu_skill is its first
static int menu_skill_count = 0;    // its length; 0 or 1: menu_skill alone

int parse_skills(const char *text, int *skills, int cap)
{
    int n = 0;
    const char *p = text;
    for (;;) {
        if (*p < '1' || *p > '3' || n == cap)
            return 0;
        skills[n++] = *p++ - '0';
        if (*p == 0)
            return n;
        if (*p++ != ',')
            return 0;
    }
}

void set_skills(const int *skills, int n)
{
    settings.skill = skills[0];
    settings.skill_count = n;
    for (int i = 0; i < n && i < BOTS_MAX; i++)
        settings.skills[i] = skills[i];
}

// skill=N or skill=3,1,2: the dialog starts on the first, the rest kept with it.
static bool take_skills(const char *line)
{
    if (strncmp(line, "skill=", 6) != 0)
        return false;
    int list[BOTS_MAX];
    int n = parse_skills(line + 6, list, BOTS_MAX);
    if (n == 0)
        return false;
    menu_skill = list[0];
    menu_skill_count = n;
    memcpy(menu_skills, list, sizeof(int) * n);
    return true;
}

// The skill= line as the file keeps it.
static int put_skills(char *out, size_t cap)
{
    int len = snprintf(out, cap, "skill=%d", menu_skill);
    for (int i = 1; i < menu_skill_count && len >= 0 && static_cast<size_t>(len) < cap; i++)
        len += snprintf(out + len, cap - len, ",%d", menu_skills[i]);
    if (len >= 0 && static_cast<size_t>(len) < cap)
        len += snprintf(out + len, cap - len, "\n");
    return len;
}
int menu_width = MENU_WIDTH, menu_height = MENU_HEIGHT, menu_depth = MENU_DEPTH;
bool config_in_use = false;
int effects_level = VOLUME_TOP;
int music_level = VOLUME_TOP;

int volume_of(int level)
{
    level = level < 0 ? 0 : level > VOLUME_TOP ? VOLUME_TOP : level;
    return level * 255 / VOLUME_TOP;
}

void apply_volumes()
{
    settings.sample_volume = volume_of(effects_level);
    settings.midi_volume = volume_of(music_level);
    if (sound_started)
        set_volume(settings.sample_volume, settings.midi_volume);
}
static char typed_name[PLAYER_NAME_MAX + 1];    // the name as the file keeps it ('%' and all)

void settings_defaults()
{
    memset(&settings, 0, sizeof settings);
    settings.color_depth = 8;
    settings.sound = true;
    settings.locator = true;
    settings.double_buffering = true;
    settings.num_units = 50;
    settings.num_mainbases = 4;
    settings.num_minibases = 8;
    settings.send_interval = 75;
    settings.port = PORT_DEFAULT;
    settings.gfx_card = 2362;
    settings.screen_w = 320;
    settings.screen_h = 240;
    settings.virtual_w = 384;
    settings.virtual_h = 304;
    settings.sample_volume = 255;
    settings.midi_volume = 255;
    settings.fps = FPS_DEFAULT;
    settings.skill = SKILL_DEFAULT;
    settings.time_limit = -1;   // none, but a dedicated server with computer players takes its own
    config_in_use = false;
    effects_level = music_level = VOLUME_TOP;
    default_bindings();
}

// The check boxes are items 7 to 13; then the opponents: a row of radio
// buttons for the number of computer players, one for their skill (radio
// buttons, so that a recorded dialog keeps the choice as its ticks); the
// Hints box under the name.
enum { OPT_NAME = 6, OPT_BUFFER = 7, OPT_NOSOUND = 8, OPT_JOY = 9, OPT_SLIDE = 10, OPT_CLASSIC = 11,
       OPT_WINDOWED = 12, OPT_RECORD = 13, OPT_BOTS = 15, OPT_SKILL = 24, OPT_CONTROLS = 30,
       OPT_EFFECTS_ROW = 31, OPT_MUSIC_ROW = 35, OPT_HINTS = 39 };
// A volume row's items from its first: its label, "-", the level, "+".
enum { ROW_LABEL = 0, ROW_DOWN = 1, ROW_LEVEL = 2, ROW_UP = 3 };
enum { BOTS_GROUP = 1, SKILL_GROUP = 2 };

static char title_text[] = "Zarvel2 Options";
static char ok_text[] = "OK";
static char cancel_text[] = "Cancel";
static char name_text[] = "Enter your name:";
static char buffer_text[] = "Double &Buffering";
static char nosound_text[] = "&No Sound";
static char joy_text[] = "&Joystick Support";
static char slide_text[] = "Window &Sliding";
static char classic_text[] = "&Classic Controls";
static char windowed_text[] = "In a &Window";
static char record_text[] = "&Record Games";
static char bots_text[] = "Computer players:";
static char bot_counts[BOTS_MAX + 1][2] = {"0", "1", "2", "3", "4", "5", "6", "7"};
static char skill_text[] = "Skill:";
static char easy_text[] = "&Easy";
static char normal_text[] = "N&ormal";
static char hard_text[] = "&Hard";
static char easy_note[] = "Easy: 9 quiet minutes";     // what each skill does, beside the boxes
static char normal_note[] = "Normal: guards walls";
static char hard_note[] = "Hard: fast, aims true";
static char controls_text[] = "Con&trols...";
static char effects_text[] = "Sound volume:";
static char music_text[] = "Music volume:";
static char down_text[] = "-";
static char up_text[] = "+";
static char effects_shown[4] = "10";    // the levels as the rows show them
static char music_shown[4] = "10";
static char hints_text[] = "H&ints";

// OK answers Enter (13): the name field has the focus and passes Enter on.
DIALOG options_dialog[OPTIONS_ITEMS + 1] = {
    // proc             x    y    w    h   fg bg key  flags   d1  d2 dp            dp2 dp3
    {d_shadow_box_proc, 0,   0,   312, 244, 0, 0, 0,   0,      0,  0, nullptr,      nullptr, nullptr},
    {d_ctext_proc,      156, 8,   0,   0,   0, 0, 0,   0,      0,  0, title_text,   nullptr, nullptr},
    {d_button_proc,     196, 113, 100, 16,  0, 0, 13,  D_EXIT, 0,  0, ok_text,      nullptr, nullptr},
    {d_button_proc,     196, 135, 100, 16,  0, 0, 27,  D_EXIT, 0,  0, cancel_text,  nullptr, nullptr},
    {d_text_proc,       168, 33,  136, 12,  0, 0, 0,   0,      0,  0, name_text,    nullptr, nullptr},
    {d_shadow_box_proc, 168, 44,  140, 12,  0, 0, 0,   0,      0,  0, nullptr,      nullptr, nullptr},
    {d_edit_proc,       170, 46,  136, 12,  0, 0, 0,   0,      PLAYER_NAME_MAX, 0, nullptr, nullptr, nullptr},
    {d_check_proc,      4,   30,  144, 12,  0, 0, 'b', 0,      0,  0, buffer_text,  nullptr, nullptr},
    {d_check_proc,      4,   44,  80,  12,  0, 0, 'n', 0,      0,  0, nosound_text, nullptr, nullptr},
    {d_check_proc,      4,   58,  144, 12,  0, 0, 'j', 0,      0,  0, joy_text,     nullptr, nullptr},
    {d_check_proc,      4,   72,  128, 12,  0, 0, 's', 0,      0,  0, slide_text,   nullptr, nullptr},
    {d_check_proc,      4,   86,  160, 12,  0, 0, 'a', 0,      0,  0, classic_text, nullptr, nullptr},
    {d_check_proc,      4,   100, 120, 12,  0, 0, 'w', 0,      0,  0, windowed_text, nullptr, nullptr},
    {d_check_proc,      4,   114, 120, 12,  0, 0, 'r', 0,      0,  0, record_text,  nullptr, nullptr},
    {d_text_proc,       4,   158, 144, 12,  0, 0, 0,   0,      0,  0, bots_text,    nullptr, nullptr},
    {d_radio_proc,      4,   170, 32,  12,  0, 0, '0', 0,      BOTS_GROUP, 0, bot_counts[0], nullptr, nullptr},
    {d_radio_proc,      40,  170, 32,  12,  0, 0, '1', 0,      BOTS_GROUP, 0, bot_counts[1], nullptr, nullptr},
    {d_radio_proc,      76,  170, 32,  12,  0, 0, '2', 0,      BOTS_GROUP, 0, bot_counts[2], nullptr, nullptr},
    {d_radio_proc,      112, 170, 32,  12,  0, 0, '3', 0,      BOTS_GROUP, 0, bot_counts[3], nullptr, nullptr},
    {d_radio_proc,      148, 170, 32,  12,  0, 0, '4', 0,      BOTS_GROUP, 0, bot_counts[4], nullptr, nullptr},
    {d_radio_proc,      184, 170, 32,  12,  0, 0, '5', 0,      BOTS_GROUP, 0, bot_counts[5], nullptr, nullptr},
    {d_radio_proc,      220, 170, 32,  12,  0, 0, '6', 0,      BOTS_GROUP, 0, bot_counts[6], nullptr, nullptr},
    {d_radio_proc,      256, 170, 32,  12,  0, 0, '7', 0,      BOTS_GROUP, 0, bot_counts[7], nullptr, nullptr},
    {d_text_proc,       4,   190, 48,  12,  0, 0, 0,   0,      0,  0, skill_text,   nullptr, nullptr},
    {d_radio_proc,      56,  188, 60,  12,  0, 0, 'e', 0,      SKILL_GROUP, 0, easy_text, nullptr, nullptr},
    {d_radio_proc,      124, 188, 72,  12,  0, 0, 'o', 0,      SKILL_GROUP, 0, normal_text, nullptr, nullptr},
    {d_radio_proc,      204, 188, 60,  12,  0, 0, 'h', 0,      SKILL_GROUP, 0, hard_text, nullptr, nullptr},
    {d_text_proc,       4,   128, 184, 8,   0, 0, 0,   0,      0,  0, easy_note,    nullptr, nullptr},
    {d_text_proc,       4,   137, 184, 8,   0, 0, 0,   0,      0,  0, normal_note,  nullptr, nullptr},
    {d_text_proc,       4,   146, 184, 8,   0, 0, 0,   0,      0,  0, hard_note,    nullptr, nullptr},
    {d_button_proc,     196, 91,  100, 16,  0, 0, 't', D_EXIT, 0,  0, controls_text, nullptr, nullptr},
    {d_text_proc,       4,   209, 112, 12,  0, 0, 0,   0,      0,  0, effects_text, nullptr, nullptr},
    {d_button_proc,     120, 206, 20,  14,  0, 0, 0,   D_EXIT, 0,  0, down_text,    nullptr, nullptr},
    {d_text_proc,       148, 209, 24,  12,  0, 0, 0,   0,      0,  0, effects_shown, nullptr, nullptr},
    {d_button_proc,     172, 206, 20,  14,  0, 0, 0,   D_EXIT, 0,  0, up_text,      nullptr, nullptr},
    {d_text_proc,       4,   227, 112, 12,  0, 0, 0,   0,      0,  0, music_text,   nullptr, nullptr},
    {d_button_proc,     120, 224, 20,  14,  0, 0, 0,   D_EXIT, 0,  0, down_text,    nullptr, nullptr},
    {d_text_proc,       148, 227, 24,  12,  0, 0, 0,   0,      0,  0, music_shown,  nullptr, nullptr},
    {d_button_proc,     172, 224, 20,  14,  0, 0, 0,   D_EXIT, 0,  0, up_text,      nullptr, nullptr},
    {d_check_proc,      168, 64,  136, 12,  0, 0, 'i', 0,      0,  0, hints_text,   nullptr, nullptr},
    {nullptr,           0,   0,   0,   0,   0, 0, 0,   0,      0,  0, nullptr,      nullptr, nullptr},
};

// "zarvel2.cfg": the name alone on the first line, as it always was (a file
// of the name only still reads), then one key=value line a setting.
enum { CONFIG_LINE = 128, CONFIG_TEXT = 4096 };

// Each is a box of the options dialog that starts as the file left it.
struct ConfigFlag {
    const char *key;
    bool Settings::*flag;
    int item;
};
static const ConfigFlag config_flags[] = {
    {"windowed", &Settings::windowed, OPT_WINDOWED},
    {"record", &Settings::record_games, OPT_RECORD},
    {"hints", &Settings::hints, OPT_HINTS},
};

// The other boxes start as the file left them (Double Buffering ticked the
// first time), and ticked whenever their command-line option was given;
// the file keeps what the dialog ended with.
struct KeptBox {
    const char *key;
    int item;
    bool first;         // how it starts with no file
    bool ticked;        // how the file left it
};
static KeptBox kept_boxes[] = {
    {"buffer", OPT_BUFFER, true, true},
    {"nosound", OPT_NOSOUND, false, false},
    {"joystick", OPT_JOY, false, false},
    {"slide", OPT_SLIDE, false, false},
    {"classic", OPT_CLASSIC, false, false},
};

// Each is a number the options dialog or the mode selection offers, kept between games.
struct ConfigNumber {
    const char *key;
    int *value;
    int lo, hi;
};
static const ConfigNumber config_numbers[] = {
    {"bots", &menu_bots, 0, BOTS_MAX},
    {"width", &menu_width, 320, 8192},
    {"height", &menu_height, 200, 8192},
    {"depth", &menu_depth, 8, 32},
    {"volume", &effects_level, 0, VOLUME_TOP},
    {"music_volume", &music_level, 0, VOLUME_TOP},
};

// value when line is "key=N" with N a whole number from lo to hi (at most
// five digits, no sign, no leading zero), else -1.
static int number_after(const char *line, const ConfigNumber &c)
{
    size_t n = strlen(c.key);
    if (strncmp(line, c.key, n) != 0 || line[n] != '=')
        return -1;
    const char *v = line + n + 1;
    size_t digits = strspn(v, "0123456789");
    if (digits == 0 || digits > 5 || v[digits] || (v[0] == '0' && digits > 1))
        return -1;
    int x = atoi(v);
    return x >= c.lo && x <= c.hi ? x : -1;
}

char list_services[LIST_SERVICES_MAX][96];
int list_service_count = 0;

// master=host[:port]: one more list service for -find, kept when the file is written again.
static bool take_list_service(const char *line)
{
    if (strncmp(line, "master=", 7) != 0)
        return false;
    const char *v = line + 7;
    size_t n = strlen(v);
    if (n == 0 || n >= sizeof list_services[0] || strspn(v, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:") != n ||
        list_service_count == LIST_SERVICES_MAX)
        return false;
    snprintf(list_services[list_service_count++], sizeof list_services[0], "%s", v);
    return true;
}

// 0 or 1 when line is "key=0" or "key=1", -1 when it is key= something
// else, -2 when it is another key.
static int flag_after(const char *line, const char *key)
{
    size_t n = strlen(key);
    if (strncmp(line, key, n) != 0 || line[n] != '=')
        return -2;
    const char *v = line + n + 1;
    return strcmp(v, "0") == 0 ? 0 : strcmp(v, "1") == 0 ? 1 : -1;
}

// Applies one key=value line; false when it is no setting of ours.
static bool apply_config_line(const char *line)
{
    if (take_key_line(line) || take_list_service(line) || take_skills(line))
        return true;
    for (const ConfigNumber &c : config_numbers) {
        int v = number_after(line, c);
        if (v >= 0) {
            *c.value = v;
            return true;
        }
    }
    for (KeptBox &b : kept_boxes) {
        int v = flag_after(line, b.key);
        if (v != -2) {
            b.ticked = v == 1;
            return v >= 0;
        }
    }
    for (const ConfigFlag &c : config_flags) {
        size_t n = strlen(c.key);
        if (strncmp(line, c.key, n) != 0 || line[n] != '=')
            continue;
        const char *v = line + n + 1;
        if (strcmp(v, "0") != 0 && strcmp(v, "1") != 0)
            return false;
        settings.*c.flag = v[0] == '1';
        return true;
    }
    return false;
}

// Reads one line of at most CONFIG_LINE - 1 characters, without its end; the
// rest of a longer line is passed over, with a word. False at the end of the
// file, and at a line with no end in sight (the rest of the file is left out).
static bool read_line(FILE *f, char *line, const char *path, int &number)
{
    LineRead got = read_text_line(f, line, CONFIG_LINE);
    number++;
    if (got == LINE_CUT)
        printf("Line %d of %s is longer than %d characters: the rest of it is left out.\n", number, path,
               CONFIG_LINE - 1);
    if (got == LINE_RUNAWAY)
        printf("Line %d of %s has no end within %d bytes: the rest of the file is left out.\n", number, path,
               (int)LINE_LIMIT);
    return got == LINE_WHOLE || got == LINE_CUT;
}

// the settings file, unless it is something other than a plain file (said)
static FILE *open_config(const char *path)
{
    if (config_kept)
        return fmemopen(const_cast<char *>(config_kept), strlen(config_kept), "r");
    char why[80];
    FILE *f = open_regular(path, "r", why, sizeof why);
    if (!f && refused_as_not_regular(errno))
        printf("Left out the settings in %s: %s.\n", path, why);
    return f;
}

// The lines of "zarvel2.cfg" (or of a replay's recorded copy); with all
// false only the keys and the volumes, which a quick start takes too.
static int read_config_lines(const char *path, char *name, int cap, bool all)
{
    if (name)
        name[0] = 0;
    if (config_kept && !config_kept[0])
        return 1;   // the recorded game found none (or an empty one: the same to the game)
    FILE *f = open_config(path);
    if (!f)
        return 1;
    char line[CONFIG_LINE];
    int number = 0;
    if (all)
        list_service_count = 0;
    if (read_line(f, line, path, number) && name)
        snprintf(name, cap, "%.*s", PLAYER_NAME_MAX, line);
    int strange = 0;
    begin_key_lines();
    while (read_line(f, line, path, number)) {
        bool ours = all || !strncmp(line, "key.", 4) || !strncmp(line, "volume=", 7) ||
                    !strncmp(line, "music_volume=", 13);
        if (line[0] && ours && !apply_config_line(line))
            strange++;
    }
    fclose(f);
    settle_key_lines();
    if (strange > 0)
        printf("%d line%s of %s %s no setting this game knows: left out.\n", strange, strange > 1 ? "s" : "",
               path, strange > 1 ? "are" : "is");
    return 0;
}

int read_config(const char *path, char *name, int cap) { return read_config_lines(path, name, cap, true); }

void read_controls_config()
{
    read_config_lines(CONFIG_FILE, nullptr, 0, false);
    apply_volumes();
}

int write_config(const char *path, const char *name)
{
    if (config_kept)
        return 0;   // a replay leaves the watcher's settings alone
    char text[CONFIG_TEXT];
    int len = snprintf(text, sizeof text, "%.*s\n", PLAYER_NAME_MAX, name);
    for (const ConfigFlag &c : config_flags)
        len += snprintf(text + len, sizeof text - len, "%s=%d\n", c.key, settings.*c.flag ? 1 : 0);
    for (const KeptBox &b : kept_boxes)
        len += snprintf(text + len, sizeof text - len, "%s=%d\n", b.key, b.ticked ? 1 : 0);
    for (const ConfigNumber &c : config_numbers) {
        len += snprintf(text + len, sizeof text - len, "%s=%d\n", c.key, *c.value);
        if (c.value == &menu_bots)
            len += put_skills(text + len, sizeof text - len);   // skill= beside bots=
    }
    for (int i = 0; i < list_service_count; i++)
        len += snprintf(text + len, sizeof text - len, "master=%s\n", list_services[i]);
    if (len >= 0 && static_cast<size_t>(len) < sizeof text)
        len += put_key_lines(text + len, sizeof text - len);
    if (len < 0 || static_cast<size_t>(len) >= sizeof text)
        return 1;   // never a file written in part
    return save_whole(path, text, static_cast<size_t>(len));
}

static bool checked(int item) { return options_dialog[item].flags & D_SELECTED; }

static void tick(int item, bool on)
{
    if (on)
        options_dialog[item].flags |= D_SELECTED;
    else
        options_dialog[item].flags &= ~D_SELECTED;
}

// Of the radio buttons first .. first + count - 1, the one at first + value is ticked.
static void set_radios(int first, int count, int value)
{
    for (int i = 0; i < count; i++)
        tick(first + i, i == value);
}

// The ticked one of a row of radio buttons; fallback when none is.
static int radio_value(int first, int count, int fallback)
{
    for (int i = 0; i < count; i++)
        if (checked(first + i))
            return i;
    return fallback;
}

// The opponents the dialog starts on: the command line's, else none in a
// network game (a server gets computer players only when asked), else the
// file's (one easy computer player the first time).
static void show_opponents()
{
    int bots = settings.bots_given ? settings.bots : settings.net_role != 0 ? 0 : menu_bots;
    int skill = settings.skill_given ? settings.skill : menu_skill;
    set_radios(OPT_BOTS, BOTS_MAX + 1, bots);
    set_radios(OPT_SKILL, 3, skill - 1);
}

// A single player's choice is kept for the next start; a network game's
// leaves the file's single-player choice alone.
static void apply_opponents()
{
    settings.bots = radio_value(OPT_BOTS, BOTS_MAX + 1, settings.bots);
    int skill = radio_value(OPT_SKILL, 3, settings.skill - 1) + 1;
    if (settings.skill_given && settings.skill_count > 1 && skill == settings.skill)
        ;   // the command line's list stands while its first is kept
    else if (!settings.skill_given && menu_skill_count > 1 && skill == menu_skill)
        set_skills(menu_skills, menu_skill_count);  // the file's list likewise
    else
        set_skills(&skill, 1);
    if (settings.net_role == 0)
        menu_bots = settings.bots;
    if (skill != menu_skill)
        menu_skill_count = 0;   // a skill picked in the dialog replaces the file's list
    menu_skill = skill;
}

static void apply_check_boxes()
{
    bool had_sound = settings.sound;
    settings.sound = !checked(OPT_NOSOUND);
    if (had_sound && !settings.sound && platform.stop_sound) {
        platform.stop_sound();
        sound_started = false;
    }
    settings.joystick = checked(OPT_JOY);
    if (settings.joystick && platform.start_joystick && platform.start_joystick())
        settings.joystick = false;
    settings.window_sliding = checked(OPT_SLIDE);
    settings.classic_controls = checked(OPT_CLASSIC);
    settings.double_buffering = checked(OPT_BUFFER);    // unticked: page flipping
    for (const ConfigFlag &c : config_flags)
        settings.*c.flag = checked(c.item);
    for (KeptBox &b : kept_boxes)
        b.ticked = checked(b.item);
    apply_opponents();
}

// The box of a start-up option given on the command line starts ticked.
static bool option_given(int item)
{
    switch (item) {
    case OPT_BUFFER: return settings.buffer_given;
    case OPT_NOSOUND: return !settings.sound;
    case OPT_JOY: return settings.joystick;
    case OPT_SLIDE: return settings.window_sliding;
    case OPT_CLASSIC: return settings.classic_controls;
    default: return false;
    }
}

// A volume row: the level it sets, what it shows.
struct VolumeRow {
    int first;          // its label's item
    int *level;
    char *shown;
};
static const VolumeRow volume_rows[] = {
    {OPT_EFFECTS_ROW, &effects_level, effects_shown},
    {OPT_MUSIC_ROW, &music_level, music_shown},
};

static void show_levels()
{
    for (const VolumeRow &v : volume_rows)
        snprintf(v.shown, 4, "%d", *v.level);
}

// The item that closed the dialog, when it is a volume row's - or +: the
// level a step down or up (heard at once when it is the effects').
static bool step_volume(int item)
{
    for (const VolumeRow &v : volume_rows) {
        int step = item == v.first + ROW_DOWN ? -1 : item == v.first + ROW_UP ? 1 : 0;
        if (step == 0)
            continue;
        int level = *v.level + step;
        *v.level = level < 0 ? 0 : level > VOLUME_TOP ? VOLUME_TOP : level;
        show_levels();
        apply_volumes();
        if (v.level == &effects_level && sound_started)
            platform.play(main_sample(OBJ_SND_CANNON), 255, 128, 1000, 0);
        return true;
    }
    return false;
}

// The dialog until OK, Cancel or a stop: Controls... and the volume
// buttons do their part and show it again as the player left it.
static void run_dialog_rounds()
{
    for (;;) {
        show_levels();
        int closed = platform.run_dialog(options_dialog, OPT_NAME);
        if (stop_requested())
            return;
        if (closed == OPT_CONTROLS) {
            run_controls_window();
            continue;
        }
        if (!step_volume(closed))
            return;
    }
}

void run_options_dialog(char *name, int cap)
{
    bool asked_windowed = settings.windowed;    // --windowed wins over the file
    menu_bots = MENU_BOTS;
    menu_skill = MENU_SKILL;
    menu_skill_count = 0;
    menu_width = MENU_WIDTH;
    menu_height = MENU_HEIGHT;
    menu_depth = MENU_DEPTH;
    effects_level = music_level = VOLUME_TOP;
    default_bindings();
    for (KeptBox &b : kept_boxes)
        b.ticked = b.first;
    settings.hints = true;      // a first game has hints, until hints=0
    read_config(CONFIG_FILE, name, cap);
    settings.windowed = settings.windowed || asked_windowed;
    gui_fg_color = makecol(0, 0, 0);
    gui_bg_color = makecol(255, 255, 255);
    options_dialog[OPT_NAME].dp = name;
    options_dialog[OPT_NAME].d2 = static_cast<int>(strlen(name));
    for (const KeptBox &b : kept_boxes)
        tick(b.item, b.ticked || option_given(b.item));
    for (const ConfigFlag &c : config_flags)
        tick(c.item, settings.*c.flag);
    show_opponents();
    set_dialog_color(options_dialog, gui_fg_color, gui_bg_color);
    centre_dialog(options_dialog);
    apply_volumes();
    run_dialog_rounds();
    name[cap - 1] = 0;
    apply_check_boxes();
    write_config(CONFIG_FILE, name);
    snprintf(typed_name, sizeof typed_name, "%s", name);
    config_in_use = true;
    for (char *p = name; *p; p++)
        if (*p == '%')
            *p = '*';
}

void offer_mode()
{
    settings.screen_w = menu_width;
    settings.screen_h = menu_height;
    settings.color_depth = menu_depth;
}

void keep_mode()
{
    menu_width = settings.screen_w;
    menu_height = settings.screen_h;
    menu_depth = settings.color_depth;
    if (config_in_use)
        write_config(CONFIG_FILE, typed_name);
}

void keep_hints(bool on)
{
    settings.hints = on;
    if (config_in_use)
        write_config(CONFIG_FILE, typed_name);
}
