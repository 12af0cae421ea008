// startup.cpp -- the command line and the start-up sequence.
//
// Start-up runs in a fixed order, printing a progress line for each step;
// a failing step prints its message and ends the process with status 1.
// The shutdown routine is registered first, before the library's own exit
// handler, so it runs after the library is down and only frees memory; the
// library's objects are released by release_library_objects, registered
// right after allegro_init so that it runs while the library is still up.
#include "frame/startup.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/hosting.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/serverconfig.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/signals.h"
#include "frame/version.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "net/download.h"
#include "net/lossy.h"
#include "net/packets.h"
#include "net/password.h"
#include "net/session.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/match.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/pathfind.h"
#include "sim/projectiles.h"
#include "sim/start.h"
#include "sim/units.h"
#include "world/random.h"
#include "view/mapview.h"
#include "view/sounds.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/datacheck.h"
#include "frame/openfile.h"
#include <allegro.h>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

MIDI *game_music = nullptr;
bool timer_catch_up = false;
bool list_service_mode = false;

// ---------------------------------------------------------------------------
// Command line

enum { OPT_NONE, OPT_NUMBER, OPT_TEXT };

// One row of the option table. parse_options matches the arguments against it, and apply_option
// then picks the action by comparing the row's own name, so a new row also needs a branch there.
struct OptionRule {
    const char *name;   // as typed, compared case-insensitively
    // A count equal to the name's length accepts longer words: "-joystick" passes as "-joy", which
    // compares 4. A count beyond the length takes in the terminator and demands the whole word, as
    // with "-delay" and its 8.
    int compared;       // characters compared
    int value;          // OPT_*: what follows the option
};

// In the order the options are looked for: a later match overrides an earlier one.
static const OptionRule option_rules[] = {
    {"-q",         2,  OPT_NONE},
    {"-delay",     8,  OPT_NUMBER},
    {"-depth",     6,  OPT_NUMBER},
    {"-alt",       4,  OPT_NONE},
    {"-classic",   8,  OPT_NONE},
    {"-nosound",   8,  OPT_NONE},
    {"-joy",       4,  OPT_NONE},
    {"-slide",     6,  OPT_NONE},
    {"-locator",   8,  OPT_NONE},
    {"-buffer",    7,  OPT_NONE},
    {"-map",       4,  OPT_TEXT},
    {"-units",     6,  OPT_NUMBER},
    {"-bases",     6,  OPT_NUMBER},
    {"-mainbases", 10, OPT_NUMBER},
    {"-minibases", 10, OPT_NUMBER},
    {"-wsock",     6,  OPT_NONE},
    {"-listen",    7,  OPT_NONE},
    {"-server",    7,  OPT_NONE},
    {"-connect",   8,  OPT_TEXT},
    {"-sendfreq",  9,  OPT_NUMBER},
    {"-port",      5,  OPT_NUMBER},
    {"-win",       4,  OPT_NONE},
    {"-windows",   8,  OPT_NONE},
    {"-lossy",     6,  OPT_NUMBER},     // test option: spoils N % of sent datagrams
    {"-fps",       4,  OPT_NUMBER},
    {"-dedicated", 10, OPT_NONE},
    {"-fast",      5,  OPT_NONE},
    {"-duration",  9,  OPT_NUMBER},
    {"-find",      5,  OPT_NONE},
    {"--windowed", 10, OPT_NONE},       // two dashes: "-windowed" is -win
    {"-bots",      5,  OPT_NUMBER},
    {"-record",    7,  OPT_TEXT},
    {"-skill",     6,  OPT_NUMBER},
    {"-seed",      5,  OPT_NUMBER},
    {"-replay",    7,  OPT_TEXT},
    {"-headless",  9,  OPT_NONE},
    {"-timelimit", 10, OPT_NUMBER},
    {"-secure",    7,  OPT_NONE},
    {"-config",    7,  OPT_TEXT},
    {"-control",   8,  OPT_TEXT},       // first on the line only: main sends the rest to that socket
    {"-master",    7,  OPT_NONE},
    {"-password",  9,  OPT_TEXT},
};

// Looks at all the arguments before any option is applied, so a request for help leaves settings
// untouched.
static bool wants_usage(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (!strncmp(argv[i], "/?", 2) || argv[i][0] == '?' || !strncmp(argv[i], "-?", 2) ||
            !strcasecmp(argv[i], "-h") || !strcasecmp(argv[i], "--help"))
            return true;
    return false;
}

// --version: the game's name and version alone on a line; nothing starts, nothing is written.
static bool wants_version(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (!strcasecmp(argv[i], "--version"))
            return true;
    return false;
}

static void become_server()
{
    // Keeps a driver that is already chosen; only "no network" is replaced, since a server needs a
    // transport.
    if (settings.net_driver == 0)
        settings.net_driver = 1;
    settings.net_role = 2;
}

// -lossy N, a test option: the transport drops N % of the datagrams this
// game sends and duplicates and reorders N / 4 % each; 0 on success.
// A whole number from lo to hi and nothing after it; false otherwise.
bool whole_number(const char *text, long lo, long hi, long *out)
{
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text || *end != 0 || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

static int start_lossy(const char *value)
{
    long v = 0;
    if (!whole_number(value, 0, 100, &v)) {
        printf("The value after -lossy must be a share from 0 to 100.\n");
        return 1;
    }
    // The process number is mixed into the upper half of the seed, so two games started in the
    // same second on one machine still spoil different datagrams.
    lossy_install(static_cast<int>(v), static_cast<uint32_t>(time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16));
    // Survives between calls, so a repeated -lossy registers the exit report once and it is not
    // printed twice.
    static bool reported = false;
    if (!reported)
        atexit(lossy_report);
    reported = true;
    // The division is whole: a share of 10 gives 2 % duplicated and reordered, and a share of 3
    // gives 0.
    printf("Test transport: dropping %ld %% of sent datagrams, duplicating and reordering %ld %% each.\n",
           v, v / 4);
    return 0;
}

// -fps N: at most N frames a second, 0 for as many as the machine draws.
static int set_frame_rate(const char *value)
{
    // Parsed into a local first, so a rejected value leaves settings.fps as it was.
    long v = 0;
    if (!whole_number(value, 0, FPS_MAX, &v)) {
        printf("The value after -fps must be a number of frames a second from 0 (no limit) to %d.\n", FPS_MAX);
        return 1;
    }
    settings.fps = static_cast<int>(v);
    return 0;
}

// -port N: the server listens there; a client knocks there unless its
// -connect names a port.
static int set_port(const char *value)
{
    long v = 0;
    // Port 0 is refused along with anything above 65535, the largest number a 16-bit UDP port can
    // hold.
    if (!whole_number(value, 1, 65535, &v)) {
        printf("The value after -port must be a port number from 1 to 65535.\n");
        return 1;
    }
    settings.port = static_cast<int>(v);
    return 0;
}

// -dedicated: a server nobody sits at.
static void become_dedicated()
{
    // The server role and driver come from become_server; the lines after it switch off what needs
    // a person or a device. The -dedicated row stands after -joy in the table, so joystick support
    // ends up off even if both are typed, in either order.
    become_server();
    settings.dedicated = true;
    // Makes choose_mode return before the title, the options dialog and the mode selection, which
    // would wait for somebody to answer.
    settings.quick_start = true;
    settings.sound = false;
    settings.joystick = false;
}

// -duration S: a dedicated server stops by itself after S seconds.
static int set_duration(const char *value)
{
    long v = 0;
    // The upper limit is 31 days, 2678400 seconds, which fits an int.
    if (!whole_number(value, 1, 31 * 24 * 3600, &v)) {
        printf("The value after -duration must be a number of seconds from 1 to %d.\n", 31 * 24 * 3600);
        return 1;
    }
    settings.duration = static_cast<int>(v);
    return 0;
}

// -bots N, -skill N, -seed N: numbers in a range, with the range in the message.
static int set_ranged(const char *option, const char *value, long lo, long hi, long *out)
{
    // Turns the true-on-success of whole_number into the 0-on-success that apply_option hands back
    // to parse_options.
    if (whole_number(value, lo, hi, out))
        return 0;
    printf("The value after %s must be a whole number from %ld to %ld.\n", option, lo, hi);
    return 1;
}

// -skill 3 or -skill 3,1,2: one skill for all, or each computer player's in turn.
static int set_skill_list(const char *value)
{
    int skills[BOTS_MAX];
    int n = parse_skills(value, skills, BOTS_MAX);
    if (n == 0) {
        printf("The value after -skill must be a whole number from 1 to 3, or a list of them such as 3,1,2 (at most "
               "%d).\n", BOTS_MAX);
        return 1;
    }
    set_skills(skills, n);
    settings.skill_given = true;
    return 0;
}

static int set_bots_option(const char *n, const char *value)
{
    long v = 0;
    if (!strcmp(n, "-bots")) {
        if (set_ranged(n, value, 0, BOTS_MAX, &v))
            return 1;
        settings.bots = static_cast<int>(v);
        settings.bots_given = true;
    } else if (!strcmp(n, "-skill")) {
        return set_skill_list(value);
    } else if (!strcmp(n, "-timelimit")) {
        if (set_ranged(n, value, 0, 100000, &v))
            return 1;
        settings.time_limit = static_cast<int>(v);
    } else {
        if (set_ranged(n, value, 0, 2147483647L, &v))
            return 1;
        settings.seed = static_cast<unsigned>(v);
        settings.seeded = true;
    }
    return 0;
}

// Applies one option; 0 on success, 1 when its value is unusable.
static int apply_option(const OptionRule &o, const char *value)
{
    const char *n = o.name;
    int v = value ? atoi(value) : 0;
    if (!strcmp(n, "-q")) settings.quick_start = true;
    else if (!strcmp(n, "-depth")) settings.color_depth = v;
    else if (!strcmp(n, "-alt") || !strcmp(n, "-classic")) settings.classic_controls = true;
    else if (!strcmp(n, "-nosound")) settings.sound = false;
    else if (!strcmp(n, "-joy")) settings.joystick = true;
    else if (!strcmp(n, "-slide")) settings.window_sliding = true;
    else if (!strcmp(n, "-locator")) settings.locator = false;
    else if (!strcmp(n, "-buffer")) settings.double_buffering = settings.buffer_given = true;
    else if (!strcmp(n, "-units")) settings.num_units = v;
    else if (!strcmp(n, "-bases") || !strcmp(n, "-mainbases")) settings.num_mainbases = v;
    else if (!strcmp(n, "-minibases")) settings.num_minibases = v;
    else if (!strcmp(n, "-wsock")) settings.net_driver = 1;
    else if (!strcmp(n, "-listen") || !strcmp(n, "-server")) become_server();
    else if (!strcmp(n, "-sendfreq")) settings.send_interval = v;
    else if (!strcmp(n, "-port")) return set_port(value);
    else if (!strcmp(n, "-win") || !strcmp(n, "-windows")) timer_catch_up = true;
    else if (!strcmp(n, "-lossy")) return start_lossy(value);
    else if (!strcmp(n, "-fps")) return set_frame_rate(value);
    else if (!strcmp(n, "-dedicated")) become_dedicated();
    else if (!strcmp(n, "-fast")) settings.fast = true;
    else if (!strcmp(n, "-find")) settings.find = true;
    else if (!strcmp(n, "-duration")) return set_duration(value);
    else if (!strcmp(n, "--windowed")) settings.windowed = true;
    else if (!strcmp(n, "-record")) return record_option(value);
    else if (!strcmp(n, "-replay")) return replay_option(value);
    else if (!strcmp(n, "-headless")) settings.headless = true;
    else if (!strcmp(n, "-secure")) settings.secure = true;
    else if (!strcmp(n, "-master")) list_service_mode = true;
    else if (!strcmp(n, "-password")) {
        if (strlen(value) > JOIN_PASSWORD_MAX) {
            printf("The password after -password is too long (at most %d characters).\n", JOIN_PASSWORD_MAX);
            return 1;
        }
        snprintf(join_password, sizeof join_password, "%s", value);
    }
    else if (!strcmp(n, "-control")) {
        printf("-control goes first: zarvel2 -control SOCKET COMMAND...\n");
        return 1;
    } else if (!strcmp(n, "-config")) {
        config_option(value);
        apply_server_config(true);
    }
    else if (!strcmp(n, "-bots") || !strcmp(n, "-skill") || !strcmp(n, "-seed") || !strcmp(n, "-timelimit"))
        return set_bots_option(n, value);
    else if (!strcmp(n, "-map")) {
        if (strlen(value) >= sizeof settings.map_name) {
            printf("The map name after -map is too long (at most %d characters).\n",
                   (int)sizeof settings.map_name - 1);
            return 1;
        }
        snprintf(settings.map_name, sizeof settings.map_name, "%s", value);
    } else if (!strcmp(n, "-connect")) {
        if (strlen(value) >= sizeof settings.server_address) {
            printf("The server address after -connect is too long (at most %d characters).\n",
                   (int)sizeof settings.server_address - 1);
            return 1;
        }
        if (settings.net_driver == 0)
            settings.net_driver = 1;
        settings.net_role = 1;
        snprintf(settings.server_address, sizeof settings.server_address, "%s", value);
    }
    return 0;   // -delay is accepted and does nothing
}

static bool matches_rule(const char *arg, const OptionRule &o) { return !strncasecmp(arg, o.name, o.compared); }

static bool takes_value(const char *arg)
{
    for (const OptionRule &o : option_rules)
        if (matches_rule(arg, o) && o.value != OPT_NONE)
            return true;
    return false;
}

static bool known_option(const char *arg)
{
    for (const OptionRule &o : option_rules)
        if (matches_rule(arg, o))
            return true;
    return false;
}

// An argument that begins with '-', matches no option and is no option's
// value (the argument after one that takes a value): a typing error the
// player should hear of rather than a setting silently lost.
static const char *unknown_option(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (argv[i][0] == '-' && !known_option(argv[i]) && !(i > 1 && takes_value(argv[i - 1])))
            return argv[i];
    return nullptr;
}

enum { OPTION_RULES = sizeof option_rules / sizeof option_rules[0] };
static bool rule_given[OPTION_RULES];  // the last command line parsed named that rule

bool option_given(const char *name)
{
    for (int k = 0; k < OPTION_RULES; k++)
        if (!strcmp(option_rules[k].name, name))
            return rule_given[k];
    return false;
}

static void note_given(int argc, char **argv)
{
    for (int k = 0; k < OPTION_RULES; k++) {
        rule_given[k] = false;
        for (int i = 1; i < argc; i++)
            rule_given[k] = rule_given[k] || matches_rule(argv[i], option_rules[k]);
    }
}

int parse_options(int argc, char **argv)
{
    note_given(argc, argv);
    if (wants_usage(argc, argv)) {
        print_usage();
        return -1;
    }
    if (wants_version(argc, argv)) {
        printf("%s\n", zarvel_name_version);
        return -1;
    }
    if (const char *unknown = unknown_option(argc, argv)) {
        printf("Unknown option %s.\n\n", unknown);
        print_usage();
        return 2;
    }
    for (const OptionRule &o : option_rules) {
        for (int i = 1; i < argc; i++) {
            if (!matches_rule(argv[i], o))
                continue;
            const char *value = nullptr;
            if (o.value != OPT_NONE) {
                if (i + 1 >= argc) {
                    printf("The option %s needs a value after it.\n", o.name);
                    return 1;
                }
                value = argv[i + 1];
            }
            if (apply_option(o, value))
                return 1;
        }
    }
    return 0;
}

// Every other option, after the classic examples, one example a line with
// its comment in the same column.
static const char *const usage_examples[][2] = {
    {"zarvel2 -q", "Quick start: no title, options dialog or mode selection"},
    {"zarvel2 -classic", "Classic steering, the arrows push their own way (also -alt)"},
    {"zarvel2 -joy", "Uses a joystick"},
    {"zarvel2 -slide", "Slides the view ahead of the craft"},
    {"zarvel2 -buffer", "Draws with double buffering (the default)"},
    {"zarvel2 -mainbases 8", "The same as -bases 8"},
    {"zarvel2 -server", "The same as -listen"},
    {"zarvel2 -wsock", "Uses the UDP network driver (-listen and -connect do anyway)"},
    {"zarvel2 -sendfreq 75", "Sends the craft's position every 75 ms (the default)"},
    {"zarvel2 -fps 60", "Shows at most 60 frames a second (0: no limit)"},
    {"zarvel2 -dedicated", "Runs a server with no screen, sound or keyboard"},
    {"zarvel2 -dedicated -duration 60", "Stops the dedicated server after 60 seconds"},
    {"zarvel2 -dedicated -fast", "Runs it flat out while no client is in"},
    {"zarvel2 -find", "Lists the servers nearby and joins the one picked"},
    {"zarvel2 -config server.cfg", "Takes a server's settings from server.cfg"},
    {"zarvel2 -control c.sock status", "Sends a command to a running dedicated server"},
    {"zarvel2 -master", "Runs a list service for servers beyond the LAN"},
    {"zarvel2 -password word", "Joins a server that asks for a password"},
    {"zarvel2 -secure", "Plays only with peers that prove who they are"},
    {"zarvel2 --windowed", "Runs in a window, not on the whole screen"},
    {"zarvel2 -bots 3", "Plays against 3 computer players (0 to 7)"},
    {"zarvel2 -skill 3", "Computer players' skill: 1, 2 (the default) or 3"},
    {"zarvel2 -timelimit 30", "A match with computer players ends after 30 minutes"},
    {"zarvel2 -seed 42", "Fixes the game's random numbers"},
    {"zarvel2 -record game.rec", "Records the game (game.rec.part until it ends)"},
    {"zarvel2 -replay game.rec", "Plays a recording back (P pauses, arrows: speed)"},
    {"zarvel2 -replay g.rec -headless", "Replays it unseen, flat out (exit 0 equal, 1 not, 2 cut short, 3 ended early)"},
    {"zarvel2 -win", "Accepted for old scripts; does nothing (also -windows)"},
    {"zarvel2 -delay 10", "Accepted for old scripts; does nothing"},
    {"zarvel2 -locator", "Accepted for old scripts; does nothing"},
    {"zarvel2 -lossy 20", "For tests: spoils 20 % of the datagrams sent"},
    {"zarvel2 --version", "Prints the version"},
    {"zarvel2 --help", "Prints this text (also -h, -? and /?)"},
};

void print_usage()
{
    printf("Please see zarvel2.txt, and/or http://zarvel2.example.org/\n");
    printf("Here is a limited list of command line parameters supported:\n\n");
    printf("zarvel2 -nosound                // Disables the sound-system\n");
    printf("zarvel2 -depth 16               // Uses a color depth of 16 bits\n");
    printf("zarvel2 -listen                 // Starts up a server\n");
    printf("%-32s// Connects to a server\n", "zarvel2 -connect 127.0.0.1");
    printf("zarvel2 -port 1234              // Uses port 1234 for communications\n");
    printf("zarvel2 -map ice                // Uses the map \"ice.map\"\n");
    printf("zarvel2 -units 200              // Uses 200 randomly-placed units\n");
    printf("zarvel2 -bases 8                // Uses 8 randomly-placed main-bases\n");
    printf("zarvel2 -minibases 4            // Uses 4 randomly-placed mini-bases\n");
    for (const auto &e : usage_examples)
        printf("%-32s// %s\n", e[0], e[1]);
}

// ---------------------------------------------------------------------------
// Start-up

// Ends start-up with status 1 after the library was shut down on purpose.
[[noreturn]] static void fail_without_library(const char *text)
{
    // The objects must go while the library is still up, because allegro_exit takes away what is
    // needed to free them. The exit handlers run again at exit(1), but they find the library down
    // or the pointers cleared and skip those releases.
    release_library_objects();
    allegro_exit();
    // Printed after allegro_exit, when any graphics mode is closed and standard output can be seen
    // again.
    printf("%s", text);
    fflush(stdout);
    exit(1);
}

// A datafile did not load: the message, then the folder it was looked for in
// (the game reads its data from the folder it runs in).
[[noreturn]] static void fail_loading(const char *text, const char *file)
{
    char here[1024];
    if (!getcwd(here, sizeof here))
        snprintf(here, sizeof here, "(a folder whose name cannot be read)");
    release_library_objects();
    allegro_exit();
    printf("%s", text);
    printf("%s was looked for in the folder the game runs in, %s; the installed launcher, zarvel2, "
           "runs it in ~/.zarvel2 with the data linked there.\n", file, here);
    fflush(stdout);
    exit(1);
}

// A driver's name for the player: the library leaves some names empty (its
// "no sound" drivers) and says what they are in another field.
static const char *readable_name(const char *name, const char *ascii_name)
{
    // Either argument may be null: callers pass null for both when no driver is active, and the
    // result is then "none". The returned text is never null, so it can go straight to %s.
    if (name && name[0])
        return name;
    if (ascii_name && ascii_name[0])
        return ascii_name;
    return "none";
}

static void start_sound()
{
    printf("Initializing sound/music system...\n");
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr)) {
        printf("Error initializing sound system!\n%s\n", allegro_error);
        exit(1);
    }
    sound_started = true;
    printf("  Sound driver: %s   MIDI driver: %s\n",
           readable_name(digi_driver ? digi_driver->name : nullptr, digi_driver ? digi_driver->ascii_name : nullptr),
           readable_name(midi_driver ? midi_driver->name : nullptr, midi_driver ? midi_driver->ascii_name : nullptr));
    printf("Loading game music...\n");
    char why[80];
    if (check_regular("zarvel2.mid", why, sizeof why) && refused_as_not_regular(errno)) {
        printf("Refused zarvel2.mid: %s.\n", why);
        exit(1);
    }
    game_music = load_midi("zarvel2.mid");
    if (!game_music) {
        printf("Oops, couldn't load zarvel2.mid.  Did Vusk forget to send you it?!\n");
        exit(1);
    }
    if (settings.music) {
        printf("Starting game music...\n");
        play_midi(game_music, TRUE);
    }
}

static void start_joystick()
{
    printf("Initializing the joystick...");
    // The line has no newline yet, so it is flushed to be visible during the pause and the
    // detection.
    fflush(stdout);
    platform.rest_ms(500);
    // Nonzero means none was found. Unlike sound this is no reason to stop: the setting is cleared
    // and start-up goes on.
    if (platform.start_joystick()) {
        settings.joystick = false;
        printf("  No joystick found!\n");
    } else {
        printf("\n");
    }
}

static void show_title()
{
    // Tries 640x480 for the title picture; if that fails, a plain 320x200 screen with the standard
    // palette is set further down and no title is shown. The main datafile must be loaded by now,
    // as the picture and its palette come from it.
    if (set_gfx_mode(windowed_card(GFX_AUTODETECT), 640, 480, 0, 0) == 0) {
        BITMAP *title = main_bitmap(OBJ_TITLE);
        DATAFILE *pal = main_object(OBJ_TITLE_PALETTE);
        acquire_bitmap(screen);
        clear_to_color(screen, 255);
        // With every colour black the picture is drawn unseen, and the fade from white then
        // reveals it finished.
        set_palette(black_palette);
        if (title)
            blit(title, screen, 0, 0, 12, 4, 616, 116);
        release_bitmap(screen);
        // The type is checked before the cast, so an entry of another kind is not read as colours.
        // The fade starts from white_palette, which initialise fills before this can run.
        if (pal && pal->type == DAT_PALETTE)
            fade_from(white_palette, static_cast<RGB *>(pal->dat), 4);
        return;
    }
    set_gfx_mode(windowed_card(GFX_AUTODETECT), 320, 200, 0, 0);
    set_palette(desktop_palette);
}

// The title screen again, picture and all: the options dialog is taller
// than the mode selection and reaches into the picture's last rows.
static void clear_below_title()
{
    if (settings.headless || !screen)
        return;
    BITMAP *title = main_bitmap(OBJ_TITLE);
    acquire_bitmap(screen);
    rectfill(screen, 0, 0, SCREEN_W - 1, SCREEN_H - 1, 255);
    if (title)
        blit(title, screen, 0, 0, 12, 4, 616, 116);
    release_bitmap(screen);
}

int windowed_card(int card)
{
    if (!settings.windowed)
        return card;
    // Only the two autodetect requests are turned into a window. A specific driver id is passed
    // through unchanged, even with --windowed.
    if (card == GFX_AUTODETECT || card == GFX_AUTODETECT_FULLSCREEN)
        return GFX_AUTODETECT_WINDOWED;
    return card;
}

// Chooses the mode; 1 when the player cancels the mode selection, -1 when a
// stop signal ended the options dialog.
static int choose_mode()
{
    if (settings.quick_start) {
        read_controls_config();     // the player's keys and volumes stand without the dialog too
        settings.gfx_card = windowed_card(GFX_AUTODETECT_FULLSCREEN);
        settings.screen_w = 640;
        settings.screen_h = 480;
        return 0;
    }
    if (!settings.headless)
        show_title();
    run_options_dialog(player.name, sizeof player.name);
    if (stop_requested())
        return -1;
    clear_below_title();    // the options dialog is taller than the mode selection: none of it may show beneath
    offer_mode();
    if (!platform.select_mode(&settings.gfx_card, &settings.screen_w, &settings.screen_h,
                              &settings.color_depth))
        return stop_requested() ? -1 : 1;     // a stop signal closed it: the game ends as it would from the dialog
    keep_mode();
    settings.gfx_card = windowed_card(settings.gfx_card);
    return 0;
}

[[noreturn]] void mode_failure()
{
    set_gfx_mode(GFX_TEXT, 80, 25, 0, 0);
    printf("Ack!  Unable to set the graphics mode you requested (%dx%d) because:\n\n",
           settings.screen_w, settings.screen_h);
    printf("%s\n", allegro_error);
    fflush(stdout);
    close_log();     // a failed F4 mode change ends a game whose log is open
    exit(1);
}

static void set_mode()
{
    // Page flipping is tried first, with room for two pages one above the other. For 640x480 that
    // is a virtual screen of 704x1088. If the card refuses, the flag is switched to double
    // buffering.
    if (!settings.double_buffering &&
        platform.set_mode(settings.gfx_card, settings.screen_w, settings.screen_h,
                          settings.virtual_w, 2 * settings.virtual_h))
        settings.double_buffering = true;
    // Tests the flag again rather than using else, so the fallback set just above is tried here
    // too. Only when this plain mode also fails does the program end.
    if (settings.double_buffering &&
        platform.set_mode(settings.gfx_card, settings.screen_w, settings.screen_h, 0, 0))
        mode_failure();
}

void copy_driver_names()
{
    // The texts are copied because closing_report prints them after switching to text mode, when
    // gfx_driver no longer describes the mode that was played in.
    snprintf(driver_name, sizeof driver_name, "%s",
             readable_name(gfx_driver ? gfx_driver->name : nullptr, gfx_driver ? gfx_driver->ascii_name : nullptr));
    snprintf(driver_desc, sizeof driver_desc, "%s", gfx_driver ? gfx_driver->desc : "a memory screen, no display");
}

void set_game_palette()
{
    DATAFILE *pal = main_object(OBJ_GAME_PALETTE);
    // A missing entry or one of another type leaves the palette in force unchanged.
    if (pal && pal->type == DAT_PALETTE)
        set_palette(static_cast<RGB *>(pal->dat));
}

int make_pages()
{
    int vw = settings.virtual_w, vh = settings.virtual_h;
    // Frees the pages of an earlier call, so the function can be called again without leaking
    // them.
    destroy_pages();
    platform.lock_screen();
    if (settings.double_buffering) {
        shown_page = create_sub_bitmap(screen, 0, 0, vw, vh + 32);
        draw_page = create_bitmap(vw, vh + 32);
    } else {
        shown_page = create_sub_bitmap(screen, 0, 0, vw, vh + 32);
        // The second page starts vh rows down the same screen, row 544 for a 480-line mode, which
        // matches the doubled height requested in set_mode. Both pages are views into screen
        // memory and not copies.
        draw_page = create_sub_bitmap(screen, 0, vh, vw, vh + 32);
    }
    platform.unlock_screen();
    // One page may exist when the other failed. It stays in its pointer, where destroy_pages will
    // find it.
    if (!draw_page || !shown_page)
        return 1;
    // The bitmaps are asked for with 32 extra rows, which for the upper page reach into the lower
    // one. Clipping to vh rows, 0 to 543 in a 480-line mode, keeps drawing on one page out of the
    // other.
    set_clip_rect(draw_page, 0, 0, vw - 1, vh - 1);
    set_clip_rect(shown_page, 0, 0, vw - 1, vh - 1);
    // Goes with the layout above: under page flipping draw_page begins as the lower half.
    show_lower_next = true;
    return 0;
}

void clear_pages()
{
    int vw = settings.virtual_w, vh = settings.virtual_h;
    platform.lock_screen();
    set_clip_rect(draw_page, 0, 0, vw - 1, vh - 1);
    set_clip_rect(shown_page, 0, 0, vw - 1, vh - 1);
    // Under page flipping both pages are parts of the screen, so this one clear covers them both.
    clear_bitmap(screen);
    platform.unlock_screen();
}

// What the game addresses in its datafiles by object number: the library's
// loader sees a file only once it has been walked and found laid out so.
// A unit's picture is its size in the world (the cells it takes, what hits
// it), so pictures are held to the sizes the game is made for.
const DataRun main_layout[] = {
    {0, 8, DAT_BITMAP, 64},                             // the big blast's frames
    {OBJ_POINTER, 13, DAT_BITMAP, 64},                  // the pointers, crate, drum and flag
    {OBJ_TITLE_PALETTE, OBJ_TITLE_PALETTE, DAT_PALETTE, 0},
    {OBJ_TITLE, OBJ_TITLE, DAT_BITMAP, 640},
    {OBJ_GAME_PALETTE, OBJ_GAME_PALETTE, DAT_PALETTE, 0},
    {17, OBJ_SMALL_BLAST + 6, DAT_BITMAP, 64},          // medal, star, buoy, the shots, the small blast's frames
    {OBJ_FONT, OBJ_FONT, DAT_FONT, 0},
    {OBJ_SND_HIT, OBJ_SND_QUIT, DAT_SAMPLE, 0},
    {OBJ_UNIT, OBJ_UNIT + 3, DAT_BITMAP, 64},           // truck, PT boat, tank, gunship
};
const DataRun ships_layout[] = {{0, 0, DAT_BITMAP, 64}};    // the ships are the bitmaps in front
const int main_layout_runs = (int)(sizeof main_layout / sizeof main_layout[0]);
const int ships_layout_runs = (int)(sizeof ships_layout / sizeof ships_layout[0]);

// One of the game's own datafiles, checked whole and then loaded; a missing
// or bad one ends start-up with status 1.
static DATAFILE *load_game_datafile(const char *file, const char *missing, const DataRun *runs, int n)
{
    char why[128];
    if (check_game_datafile(file, runs, n, why, sizeof why)) {
        if (errno == ENOENT)
            fail_loading(missing, file);
        char text[256];
        snprintf(text, sizeof text, "Error loading %s: %s.\n\n", file, why);
        fail_without_library(text);
    }
    DATAFILE *d = load_datafile(file);
    if (!d)
        fail_loading(missing, file);
    return d;
}

void load_ships()
{
    printf("Loading ship data file...\n");
    ship_datafile = load_game_datafile("ships.dat", "Error loading SHIPS.DAT!\n\n", ships_layout, ships_layout_runs);
    if (ship_datafile[0].type != DAT_BITMAP)
        fail_without_library("Error in SHIPS.DAT: The first entry in the file is not a BITMAP!\n\n");
    ship_count = 0;
    while (ship_datafile[ship_count].type == DAT_BITMAP)
        ship_count++;
}

void build_rgb_map()
{
    // Static because rgb_map keeps pointing at it after the function returns. The table is built
    // from the palette in force, so the game palette has to be set before this call.
    static RGB_MAP table;
    PALETTE pal;
    get_palette(pal);
    create_rgb_table(&table, pal, nullptr);
    rgb_map = &table;
}

// A headless replay: no screen, keyboard, mouse, sound or timer; pages in memory.
static void start_library_without_display()
{
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        printf("\nThe Allegro library could not start: %s\n", allegro_error);
        exit(1);
    }
    // Handlers run in reverse order of registration, so this one must be registered after the
    // library has registered its own.
    atexit(release_library_objects);
    install_stop_signals();
    printf("%s initialized without a display.\n", allegro_id);
    choose_seed();
    srand(settings.seed);
    sim_seed(settings.seed);
}

static void start_library()
{
    printf("Initializing..  ");
    fflush(stdout);
    set_uformat(U_ASCII);       // every byte one character: names and texts from outside are never decoded
    if (settings.headless) {
        start_library_without_display();
        return;
    }
    if (allegro_init() != 0) {
        // The error text can be empty; the colon is printed only when something follows it.
        printf("\nThe Allegro library could not start%s%s (is there a display?).\n",
               allegro_error[0] ? ": " : "", allegro_error);
        exit(1);
    }
    atexit(release_library_objects);
    // Has to follow allegro_init, which installs handlers of its own for some of these signals and
    // would replace ours.
    install_stop_signals();
    printf("%s initialized.\n", allegro_id);
    if (!settings.headless)
        install_timer();
    // The seed must be settled before the next two lines, which start both generators, the C
    // library's and the simulation's, from the same number.
    choose_seed();
    srand(settings.seed);
    sim_seed(settings.seed);
}

void choose_seed()
{
    // A seed from -seed, or from an earlier call, is kept, so later calls cannot change the number
    // the game started with.
    if (settings.seeded)
        return;
    settings.seed = static_cast<unsigned>(time(nullptr));
    settings.seeded = true;     // the seed of this game, whoever chose it (a recording names it)
}

void start_world()
{
    printf("Initializing path-finding system...\n");
    start_path_finder();
    printf("Initializing linked lists for bases...\n");
    free_all_bases();
    printf("Allocating memory for a %dx%d map...\n", (int)map_width, (int)map_height);
    // A nonzero result means the grids could not be allocated, and without them no map can be
    // held.
    if (resize_map_grids(map_width, map_height)) {
        printf("Allocation failed!!\n");
        exit(1);
    }
}

void load_main_data()
{
    printf("Loading data file...\n");
    main_datafile = load_game_datafile("zarvel2.dat", "Error loading ZARVEL2.DAT!\n\n", main_layout, main_layout_runs);
}

// Outside 8-bit, pictures loaded from here on are converted with their mask
// colour kept (so sprites stay see-through), and the main datafile, loaded
// in 8-bit before the mode was known, is converted to the screen's depth.
static void keep_masks_in_depth()
{
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    // In an 8-bit mode the pictures already have the right depth and are left alone.
    if (bitmap_color_depth(screen) != 8)
        convert_datafile_depth(main_datafile);
}

void connect_layers()
{
    clear_event_takers();
    add_event_taker(net_take_event);
    add_event_taker(gui_take_event);
    add_event_taker(view_take_event);
    add_event_taker(sound_take_event);
    seat_taker = net_take_event;    // a server's computer players' shots and hits go out under their own IDs
    world_files_read = record_world_files;  // a recording notes the files each new world is built from
    map_file_read = record_client_map;      // and the map a client takes from its own copy
    map_file_used = record_client_world;
    save_author = player.name;
    show_first_frame = show_whole_frame;
}

void enter_mode()
{
    settings.virtual_w = settings.screen_w + 64;
    settings.virtual_h = settings.screen_h + 64;
    set_color_depth(settings.color_depth);
    set_mode();
    pilots_see_screen(scr_h());     // the muzzle rule reads the height of the screen
    set_game_palette();     // before the conversion, which reads the palette in force
    keep_masks_in_depth();
    copy_driver_names();
    if (make_pages())
        mode_failure();
}

// Two games side by side tell themselves apart by their players' names.
static void name_the_window()
{
    char title[64];
    if (player.name[0])
        snprintf(title, sizeof title, "Zarvel2 - %.*s", PLAYER_NAME_MAX, player.name);
    else
        snprintf(title, sizeof title, "Zarvel2");
    set_window_title(title);
}

int initialise()
{
    atexit(shutdown);
    connect_layers();
    for (int i = 0; i < PAL_SIZE; i++)
        white_palette[i].r = white_palette[i].g = white_palette[i].b = 63;
    printf("ZARVEL2 System Initialization (GNU C++ and Allegro version!)\n\n");
    if (settings.net_driver) {
        printf("Initializing communications system...\n");
        network_start();
    }
    start_library();
    printf("--- Using a virtual screen of %dx%d ---\n\n", settings.virtual_w, settings.virtual_h);
    if (settings.sound && !settings.headless)
        start_sound();
    if (settings.joystick)
        start_joystick();
    start_world();
    if (settings.net_driver) {
        printf("Initializing communications connection...\n");
        network_connect();
    }
    load_main_data();
    if (!settings.headless) {
        printf("Installing keyboard handler...\n");
        install_keyboard();
        printf("Initializing mouse driver...\n");
        install_mouse();
    }
    printf("\nEntering the world of ZARVEL2...\n");
    fflush(stdout);
    int chosen = choose_mode();
    if (chosen)
        return chosen;
    enter_mode();
    if (!settings.headless)
        name_the_window();
    load_ships();
    make_room_for_bots();
    require_server_map();
    load_frill_gfx("frill.dat");
    msg_printf(1, "Initializing units and projectiles...");
    start_game();
    require_server_bases();
    require_player_bases();
    if (!tile_datafile) {
        set_game_palette();
        build_rgb_map();
    }
    clear_pages();
    start_messages();
    init_gui();
    if (!settings.headless)
        position_mouse(SCREEN_W / 2, SCREEN_H);
    if (platform.install_timers())
        printf("The timers could not be installed.\n");
    fflush(stdout);
    return 0;
}
