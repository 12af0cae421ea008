// fixture.cpp -- the common start of every unit test.
//
// fresh_world names every global the game keeps, layer by layer, with the
// value its definition gives it, so a test meets the same world whichever
// tests ran before it in the same process. A global added to the game
// belongs here too.
#include "fixture.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/replay.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "gui/editor.h"
#include "world/random.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "net/dispatch.h"
#include "net/lossy.h"
#include "net/packets.h"
#include "net/service.h"
#include "net/session.h"
#include "net/standing.h"
#include "net/transport.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/match.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/pathfast.h"
#include "sim/pass.h"
#include "sim/pathfind.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/start.h"
#include "sim/unitcells.h"
#include "sim/units.h"
#include "view/fastdraw.h"
#include "view/hud.h"
#include "view/alerts.h"
#include "view/hints.h"
#include "view/results.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Puts process-wide state back to one known start before each test. GameTest::SetUp calls
// headless_allegro, then fresh_world, which resets the layers from the windows down to the frame,
// and then sets settings, clocks and random seeds. The helpers mix calls that release things with
// plain assignments that fix the values left behind. Allegro is installed once per process, while
// the colour depth and the headless platform are set again for every test.
void headless_allegro()
{
    static bool installed = false;
    if (!installed) {
        set_uformat(U_ASCII);   // as the game runs
        install_allegro(SYSTEM_NONE, &errno, atexit);
        installed = true;
    }
    set_color_depth(8);
    rgb_map = nullptr;      // no colour table of an earlier test's palette
    gui_colours_reload();   // nor window colours looked up in an earlier test's depth or palette
    forget_press();         // nor a mouse press an earlier test left held
    platform_headless(640, 480);
}

static void fresh_frame()
{
    game_state = STATE_PLAY;
    diagnostics = false;
    draw_page = shown_page = nullptr;
    show_lower_next = true;
    main_datafile = ship_datafile = nullptr;
    ship_count = 0;
    driver_name[0] = driver_desc[0] = 0;
    typing = false;
    memset(typed_line, 0, sizeof typed_line);
    typed_len = typed_max = 0;
    space_held = false;
    debug_overlay = edit_mode = false;
    help_count = help_top = 0;
    help_offset = help_speed = 0;
    help_clock = 0;
    clear_messages();
    messages_ready = log_enabled = splitting = false;
    last_line[0] = 0;
    last_line_level = 1;
    game_music = nullptr;
    sound_started = timer_catch_up = false;
    for (int k = 0; k < KEY_MAX; k++)
        key[k] = 0;
    key_shifts = 0;
    mouse_x = mouse_y = 0;
    mouse_b = 0;
    seen = SeenInput{};
    screen = nullptr;
    close_replay();
    config_kept = nullptr;
}

static void fresh_world_grids()
{
    free_map_grids();       // a test that lent grids of its own has taken them back
    // Sets the size alone. No grids are allocated here, so a test that reads cells has to make
    // them first.
    map_width = map_height = 100;
    map_dirty = 1;
    search_terrain = 1;
    terrain_changes++;      // a new terrain: nothing built from an earlier one is reused
    memset(&map_header, 0, sizeof map_header);
    map_path[0] = 0;
    stamp_w = stamp_h = 1;
    memset(stamp_tiles, 0, sizeof stamp_tiles);
    memset(stamp_terrain, 0, sizeof stamp_terrain);
    tile_datafile = nullptr;
    tile_count = 0;
    tileset_name[0] = 0;
    frill_gfx = nullptr;
    frill_gfx_count = 0;
}

static void fresh_sim()
{
    parked_owner = -1;
    bot_count = 0;
    bot_skill = SKILL_DEFAULT;
    start_match(false);
    messages_muted = false;
    destroy_all_units();
    units = nullptr;
    unit_serial = 0;
    free_all_bases();
    for (Projectile &p : projectiles)
        p = Projectile{};
    clear_projectiles();
    projectile_free = 0;
    const int every[WEAPON_SLOTS] = {3, 4, 2, 8, 5, 2};
    for (int i = 0; i < WEAPON_SLOTS; i++)
        weapon_interval[i] = every[i];
    player = Player{};
    restart_local_pilot();
    pilots_see_screen(scr_h());
    for (Frill &f : frills)
        f = Frill{};
    clear_frills();
    memset(anim_cycles, 0, sizeof anim_cycles);
    anim_count = 0;
    free_pulses();
    anim_reload = pulses_pending = 1;
    open_head = closed_head = nullptr;
    show_path = false;
    path_step_limit = 0;
    path_searches = 0;
    search_time_up = plain_time_up;
    unit_cells_clear();
    unit_cells_min_units = 64;
}

static void fresh_net()
{
    connect_layers();
    clear_outbox();
    if (lossy_percent != 0)
        lossy_remove();
    transport_udp();
    resolve_address = resolve_by_name;
    reset_peer_table();
    net_channel = nullptr;
    last_rx_time = 0;
    first_service = true;
    forget_server_watch();
    forget_standing();
    memset(last_craft, 0, sizeof last_craft);
    peer_timeout_ms = 60000;
    unknown_packets = 0;
    server_record_taken = false;
    server_target[0] = 0;
    init_state = 0;
    units_received = 0;
    game_ended_by_server = false;
}

static void fresh_view_and_gui()
{
    bgx = bgy = 1;
    bgxoff = bgyoff = 0;
    craft_locator_x = craft_locator_y = 0;
    mouse_cell_x = mouse_cell_y = 0;
    show_grid = show_terrain = false;
    seen_request = 75;
    free_overview();
    home_attack = AttackWatch{};
    forget_hints();
    out_view = OUT_NONE;    // a test that left the player watching leaves no result screen or watch to the next
    base_health_start = -1;
    silence_peak = 0;
    plain_drawing = false;
    close_all_windows();
    windows_hidden = window_jitter = false;
    mouse_sprite = nullptr;
    gui_first_init = true;
    memset(kind_state, 0, sizeof kind_state);
    gui_colours_reload();
    inspect_latch = false;
    tilearea[0] = tilearea[1] = 8;
    tilestride = 8;
    tileoffsets[0] = tileoffsets[1] = 0;
    xorigin = yorigin = 0;
    lmemtilew = lmemtileh = 0;
    pick_start = 0;
    pick_stride = 8;
    scroll_time = 0;
    stamp_selecting = false;
    sel_x = sel_y = 0;
}

// Works from the top layer down, so windows close and units are destroyed while the map grids
// still exist. fresh_frame comes last, which also clears messages that the earlier resets may have
// posted.
void fresh_world()
{
    fresh_view_and_gui();
    fresh_net();
    fresh_sim();
    fresh_world_grids();
    fresh_frame();
}

static uint32_t tick_share = 0;     // the part of an 18.2 Hz tick the passes so far left
static CraftInput pass_pilot;

static void hold_pilot(PassPilots &pilots) { pilots.local = pass_pilot; }

void play_pass(uint32_t ms, const CraftInput &pilot, bool parked)
{
    pass_pilot = pilot;
    WorldPass pass = {ms, timer_ticks(ms, tick_share), parked, hold_pilot};
    world_pass(pass);
    clear_outbox();
}

void GameTest::SetUp()
{
    tick_share = 0;
    headless_allegro();
    fresh_world();
    settings_defaults();
    reset_clocks();
    srand(1);
    sim_seed(1);
}

void IslandsTest::SetUp()
{
    GameTest::SetUp();
    snprintf(settings.map_name, sizeof settings.map_name, "%s/islands.map", ZARVEL_DATA_DIR);
    if (FILE *f = fopen(settings.map_name, "rb"))
        fclose(f);
    else
        GTEST_SKIP() << settings.map_name << " is made by the data build (ZARVEL_DATA on)";
    ASSERT_EQ(resize_map_grids(100, 100), 0);
}

int times_said(const std::string &out, const char *text)
{
    int n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        n++;
    return n;
}
