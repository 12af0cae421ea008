// dedicated.cpp -- a server nobody sits at.
//
// It runs the same world and network service as a playing server, but the
// library is started without a system driver, so there is no screen, no
// keyboard, no sound and no timer. The game keeps its own time: each pass
// adds the real time since the last one (at most REAL_STEP_CAP_MS, so a
// machine that was suspended does not fast-forward the world), or, with
// -fast while no client is in, a fixed step with no sleep at all.
//
// The server's own craft, entry 0 to its clients, is parked for good: dead
// at a fixed cell, never respawned, its hurts ignored. Units and main-bases
// of owner 0 are the server's and nobody steers them: they stand neutral.
#include "frame/dedicated.h"
#include "frame/clocks.h"
#include "world/random.h"
#include "frame/console_in.h"
#include "frame/game.h"
#include "frame/hosting.h"
#include "frame/keys.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/signals.h"
#include "frame/startup.h"
#include "net/packets.h"
#include "net/service.h"
#include "net/session.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/craft.h"
#include "sim/events.h"
#include "sim/match.h"
#include "sim/pass.h"
#include "sim/start.h"
#include "sim/projectiles.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

uint64_t dedicated_started = 0;
uint64_t dedicated_last = 0;

static uint32_t tick_share = 0;     // ms * 182 towards the next 18.2 Hz tick
static uint32_t second_share = 0;   // ms towards the next whole second

bool client_present()
{
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active != 0 && !peer_table[i].local)    // its own computer players are no clients
            return true;
    return false;
}

uint32_t dedicated_clock_step(uint64_t now)
{
    uint64_t real = now > dedicated_last ? now - dedicated_last : 0;
    dedicated_last = now;
    if (settings.fast && !client_present())
        return FAST_STEP_MS;
    const uint64_t cap = REAL_STEP_CAP_MS;
    return static_cast<uint32_t>(real > cap ? cap : real);
}

// The ticks a pass of ms adds, as a timer would have counted them; the
// second latch likewise.
static uint32_t ticks_in(uint32_t ms)
{
    second_share += ms;
    for (; second_share >= 1000; second_share -= 1000)
        on_second();
    return timer_ticks(ms, tick_share);
}

// The server's commands of a pass: the lines on standard input.
static void take_console(PassPilots &pilots)
{
    read_console_input();
    pilots.world_runs = game_state != STATE_QUIT;
}

int matches_ended = 0;

void print_match_result()
{
    char line[128];
    match_headline(line, sizeof line, ++matches_ended, match_result, match_winner, game_time - match_started);
    printf("%s\n", line);
    for (int id = 0; id < TALLY_MAX; id++) {
        if (!tallies[id].in_game)
            continue;
        player_result_line(line, sizeof line, id);
        printf("%s\n", line);
    }
    fflush(stdout);
}

void dedicated_tick(uint32_t ms)
{
    WorldPass pass = {ms, ticks_in(ms), true, take_console};
    world_pass(pass);
    if (!match_over)
        return;
    print_match_result();
    next_match();
}

static bool duration_over(uint64_t now)
{
    return settings.duration > 0 && now - dedicated_started >= static_cast<uint64_t>(settings.duration) * 1000;
}

bool dedicated_pass(uint64_t now)
{
    clear_outbox();
    if (game_state == STATE_QUIT)
        return false;
    if (stop_requested()) {
        msg_printf(MSG_INFO, "Stopped by signal %d.", static_cast<int>(stop_signal));
        quit_game();
        return false;
    }
    if (duration_over(now)) {
        msg_printf(MSG_INFO, "The %d seconds of -duration are up.", settings.duration);
        quit_game();
        return false;
    }
    dedicated_tick(dedicated_clock_step(now));
    if (game_state == STATE_QUIT)
        return false;
    fps_frames.fetch_add(1);
    frame_count.fetch_add(1);
    net_service();
    return true;
}

void start_dedicated_clock(uint64_t now)
{
    dedicated_started = dedicated_last = now;
    tick_share = second_share = 0;
}

void dedicated_loop()
{
    start_dedicated_clock(monotonic_ms());
    while (dedicated_pass(monotonic_ms())) {
        if (settings.fast && !client_present())
            continue;
        platform.rest_ms(DEDICATED_REST_MS);
        net_receive();
    }
}

// The server's name: the first line of the configuration file, else "Server".
static void take_server_name()
{
    char name[sizeof player.name];
    if (read_config(CONFIG_FILE, name, sizeof name) == 0 && name[0])
        snprintf(player.name, sizeof player.name, "%s", name);
    else if (!player.name[0])
        snprintf(player.name, sizeof player.name, "%s", "Server");
}

static void start_library_alone()
{
    printf("Initializing the library without a display..  ");
    fflush(stdout);
    set_uformat(U_ASCII);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        printf("\nThe Allegro library could not start: %s\n", allegro_error);
        exit(1);
    }
    atexit(release_library_objects);
    install_stop_signals();
    printf("%s initialized.\n", allegro_id);
    set_color_depth(8);
    unsigned seed = settings.seeded ? settings.seed : static_cast<unsigned>(time(nullptr));
    srand(seed);
    sim_seed(seed);
}

int initialise_dedicated()
{
    atexit(shutdown);
    connect_layers();
    platform_dedicated();
    printf("ZARVEL2 dedicated server (no display, no sound, no keyboard)\n\n");
    printf("Initializing communications system...\n");
    network_start();
    start_library_alone();
    take_server_name();
    start_world();
    printf("Initializing communications connection...\n");
    network_connect();
    load_main_data();
    load_ships();
    make_room_for_bots();
    if (settings.time_limit < 0)
        settings.time_limit = settings.bots > 0 ? DEDICATED_TIME_LIMIT : 0;
    require_server_map();
    load_frill_gfx("frill.dat");
    pilots_see_screen(DEDICATED_SCREEN_H);     // before the computer players are seated: they take it
    msg_printf(MSG_INFO, "Initializing units and projectiles...");
    start_game();
    require_server_bases();
    start_messages();
    messages_echo = true;
    game_state = STATE_PLAY;
    msg_printf(MSG_INFO, "%s serves on port %d; standard input takes commands (help lists them).", player.name,
               settings.port);
    fflush(stdout);
    return 0;
}
