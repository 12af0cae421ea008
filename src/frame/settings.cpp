// settings.cpp -- option values, the configuration file and the options dialog.
#include "frame/settings.h"
#include "frame/game.h"
#include "frame/platform.h"
#include "frame/savefile.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>

Settings settings;
const char *config_kept = nullptr;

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
}

// The fourteen items; the check boxes are items 7 to 13.
enum { OPT_NAME = 6, OPT_BUFFER = 7, OPT_NOSOUND = 8, OPT_JOY = 9, OPT_SLIDE = 10, OPT_CLASSIC = 11,
       OPT_WINDOWED = 12, OPT_RECORD = 13 };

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

// OK answers Enter (13): the name field has the focus and passes Enter on.
DIALOG options_dialog[OPTIONS_ITEMS + 1] = {
    // proc             x    y    w    h   fg bg key  flags   d1  d2 dp            dp2 dp3
    {d_shadow_box_proc, 0,   0,   312, 166, 0, 0, 0,   0,      0,  0, nullptr,      nullptr, nullptr},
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
    {nullptr,           0,   0,   0,   0,   0, 0, 0,   0,      0,  0, nullptr,      nullptr, nullptr},
};

// "zarvel2.cfg": the name alone on the first line, as it always was (a file
// of the name only still reads), then one key=value line a setting.
enum { CONFIG_LINE = 128, CONFIG_TEXT = 512 };

// Each is a box of the options dialog that starts as the file left it.
struct ConfigFlag {
    const char *key;
    bool Settings::*flag;
    int item;
};
static const ConfigFlag config_flags[] = {
    {"windowed", &Settings::windowed, OPT_WINDOWED},
    {"record", &Settings::record_games, OPT_RECORD},
};

// Applies one key=value line; false when it is no setting of ours.
static bool apply_config_line(const char *line)
{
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
// rest of a longer line is passed over. False at the end of the file.
static bool read_line(FILE *f, char *line)
{
    if (!fgets(line, CONFIG_LINE, f))
        return false;
    if (!strchr(line, '\n')) {
        int c;
        while ((c = fgetc(f)) != EOF && c != '\n') {
        }
    }
    line[strcspn(line, "\r\n")] = 0;
    return true;
}

int read_config(const char *path, char *name, int cap)
{
    name[0] = 0;
    if (config_kept && !config_kept[0])
        return 1;   // the recorded game found none (or an empty one: the same to the game)
    FILE *f = config_kept ? fmemopen(const_cast<char *>(config_kept), strlen(config_kept), "r") : fopen(path, "r");
    if (!f)
        return 1;
    char line[CONFIG_LINE];
    if (read_line(f, line))
        snprintf(name, cap, "%.*s", PLAYER_NAME_MAX, line);
    int strange = 0;
    while (read_line(f, line))
        if (line[0] && !apply_config_line(line))
            strange++;
    fclose(f);
    if (strange > 0)
        printf("%d line%s of %s %s no setting this game knows: left out.\n", strange, strange > 1 ? "s" : "",
               path, strange > 1 ? "are" : "is");
    return 0;
}

int write_config(const char *path, const char *name)
{
    if (config_kept)
        return 0;   // a replay leaves the watcher's settings alone
    char text[CONFIG_TEXT];
    int len = snprintf(text, sizeof text, "%.*s\n", PLAYER_NAME_MAX, name);
    for (const ConfigFlag &c : config_flags)
        len += snprintf(text + len, sizeof text - len, "%s=%d\n", c.key, settings.*c.flag ? 1 : 0);
    return save_whole(path, text, static_cast<size_t>(len));
}

static bool checked(int item) { return options_dialog[item].flags & D_SELECTED; }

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
}

void run_options_dialog(char *name, int cap)
{
    bool asked_windowed = settings.windowed;    // --windowed wins over the file
    read_config(CONFIG_FILE, name, cap);
    settings.windowed = settings.windowed || asked_windowed;
    gui_fg_color = makecol(0, 0, 0);
    gui_bg_color = makecol(255, 255, 255);
    options_dialog[OPT_NAME].dp = name;
    options_dialog[OPT_NAME].d2 = static_cast<int>(strlen(name));
    for (int i = OPT_BUFFER; i <= OPT_CLASSIC; i++)
        options_dialog[i].flags &= ~D_SELECTED;
    for (const ConfigFlag &c : config_flags) {
        if (settings.*c.flag)
            options_dialog[c.item].flags |= D_SELECTED;
        else
            options_dialog[c.item].flags &= ~D_SELECTED;
    }
    set_dialog_color(options_dialog, gui_fg_color, gui_bg_color);
    centre_dialog(options_dialog);
    platform.run_dialog(options_dialog, OPT_NAME);
    name[cap - 1] = 0;
    apply_check_boxes();
    write_config(CONFIG_FILE, name);
    for (char *p = name; *p; p++)
        if (*p == '%')
            *p = '*';
}
