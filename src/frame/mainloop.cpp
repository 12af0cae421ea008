// mainloop.cpp -- the main loop with its five states, and the frame display.
#include "frame/mainloop.h"
#include "frame/clocks.h"
#include "frame/console_in.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/settings.h"
#include "frame/signals.h"
#include "gui/windows.h"
#include "net/service.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/match.h"
#include "sim/pass.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "sim/start.h"
#include "view/alerts.h"
#include "view/fastdraw.h"
#include "view/hints.h"
#include "view/hud.h"
#include "view/mapview.h"
#include "view/results.h"
#include "frame/startup.h"
#include <allegro.h>

static uint32_t pass_ms = 0, pass_ticks = 0;  // the time the pass took from the timers (or the recording)

// The result screen's keys: Enter starts a new game (a client, which has
// none of its own to start, leaves), Esc quits.
static void result_keys()
{
    while (platform.key_waiting()) {
        int k = platform.key_read() >> 8;
        bool enter = k == KEY_ENTER || k == KEY_ENTER_PAD;
        if (k == KEY_ESC || (enter && settings.net_role == 1)) {
            quit_game();
            return;
        }
        if (enter) {
            new_game();
            return;
        }
    }
}

// The keys of the result screen of a player out of the match: Enter starts
// a new game alone; in a network game the match goes on, so Enter watches
// as W does (on a server its new game, everyone's, waits for the end); W
// watches the rest, Esc quits.
static void out_keys()
{
    while (platform.key_waiting()) {
        int k = platform.key_read() >> 8;
        if (k == KEY_ESC) {
            quit_game();
            return;
        }
        bool enter = k == KEY_ENTER || k == KEY_ENTER_PAD;
        if (enter && settings.net_role == 0) {
            new_game();
            return;
        }
        if (enter && settings.net_role == 2)
            new_game_waits = true;
        if (enter || k == KEY_W)
            out_view = OUT_WATCHING;
    }
}

// Watching: only Esc counts, until the winner's result screen.
static void watch_keys()
{
    while (platform.key_waiting())
        if ((platform.key_read() >> 8) == KEY_ESC) {
            quit_game();
            return;
        }
}

static uint8_t pass_state = STATE_PLAY;     // the state a pass began in, after the devices were taken: how it is drawn

// The program's part of a pass once its clocks have moved: the devices taken
// and recorded (or checked against a replay), then by the state the keys (or
// the open console line), what the pilot holds, and whether the pilots stand
// while the help text is up.
static void take_devices()
{
    take_input();
    record_pass(pass_ms, pass_ticks);
    replay_check();     // a replay: the world as the recorded game had it here
}

static void take_commands(PassPilots &pilots)
{
    take_devices();
    if (game_state != STATE_QUIT && stop_this_pass())
        quit_game();    // written down, so that a replay ends in this pass too
    pass_state = game_state;
    if (game_state == STATE_QUIT || game_state == STATE_CONNECT) {
        pilots.world_runs = false;
        return;
    }
    if (match_over) {
        result_keys();
        return;
    }
    if (out_view != OUT_NONE) {
        (out_view == OUT_RESULT ? out_keys : watch_keys)();
        return;
    }
    if (typing)
        edit_console_line();
    else
        handle_keys();
    pilots_see_screen(scr_h());
    pilots.local = read_pilot_input();
    pilots.stand = game_state == STATE_HELP;
}

static void devices_only(PassPilots &pilots)
{
    take_devices();
    pilots.world_runs = false;
}

// A pass of that program part: the time taken from the timers (a replay:
// the recorded pass's time and devices stand in for the timers and devices).
static void pass_with(void (*commands)(PassPilots &))
{
    replay_pass();
    take_time(pass_ms, pass_ticks);
    WorldPass pass = {pass_ms, pass_ticks, false, commands};
    world_pass(pass);
}

void begin_pass() { pass_with(devices_only); }

bool game_pass()
{
    bool was_over = match_over;
    pass_with(take_commands);
    follow_out();
    if (pass_state != STATE_QUIT && !match_over && out_view == OUT_NONE) {
        watch_alerts();
        watch_hints();
    }
    if ((match_over || out_view != OUT_NONE) && settings.hints)
        keep_hints(false);      // a match has ended for this player: the next game has no hints
    if (!was_over && match_over && settings.net_role == 2)
        end_match_for_clients();    // the result screen is the server's; the next game is joined afresh
    if (match_over && new_game_waits) {
        new_game_waits = false;     // the Enter pressed while out, now that the match is over
        new_game();
    }
    return pass_state != STATE_QUIT;
}

void draw_frame()
{
    draw_map_view();
    draw_sprites();
    draw_player_craft(draw_page);
    draw_frills();
    draw_windows();
    draw_messages();
    draw_watching(draw_page);
    draw_result_screen(draw_page);
}

static void clear_both_pages()
{
    if (draw_page)
        clear_bitmap(draw_page);
    platform.lock_screen();
    if (shown_page)
        clear_bitmap(shown_page);
    platform.unlock_screen();
}

// The connecting state: only Esc counts, the world is not ticked.
static void connect_pass()
{
    if (platform.key_waiting() && (platform.key_read() >> 8) == KEY_ESC)
        game_state = STATE_QUIT;
    if (draw_page)
        clear_bitmap(draw_page);
    draw_messages();
    expire_messages();
    draw_overview();
    draw_hud();
}

// The pass drawn by the state it began in.
static void draw_pass()
{
    switch (pass_state) {
    case STATE_QUIT:
        break;
    case STATE_PLAY:
        draw_frame();
        draw_hud();
        if (game_state != STATE_PLAY)
            clear_both_pages();
        break;
    case STATE_MAP:
        draw_overview();
        draw_hud();
        break;
    case STATE_HELP:
        help_screen();
        break;
    case STATE_CONNECT:
        connect_pass();
        break;
    }
}

// A replay in a hurry (headless, or behind the speed it shows) draws a pass
// on a page of one pixel and shows nothing: all that drawing decides (the
// view's origin, where the windows are and what a click hits, the units in
// view, the random numbers of a window's jitter) happens as it did in the
// recorded game, and no picture is made.
static BITMAP *unseen_page = nullptr;

static BITMAP *page_for_pass(bool shown)
{
    if (shown)
        return draw_page;
    if (!unseen_page)
        unseen_page = create_bitmap(1, 1);
    return unseen_page ? unseen_page : draw_page;
}

// One pass of the loop; false once the loop is to end before running it.
bool main_loop_pass()
{
    clear_outbox();
    game_pass();
    if (pass_state == STATE_QUIT)
        return false;
    bool shown = !replay_hurries() || !draw_page;
    BITMAP *page = draw_page;
    draw_page = page_for_pass(shown);
    draw_pass();
    if (draw_page == unseen_page)
        draw_page = page;   // (a page made anew while drawing stays)
    if (shown) {
        draw_replay_state();
        show_frame();
    }
    fps_frames.fetch_add(1);
    frame_count.fetch_add(1);
    net_service();
    return true;
}

// Frame n of a run of paced frames is due n / fps seconds after the run
// began; a loop that falls a frame behind (or a clock that was reset) starts
// a new run rather than hurrying to catch up.
static uint32_t pace_start = 0;
static uint32_t paced_frames = 0;

void wait_for_frame()
{
    if (settings.fps <= 0)
        return;
    int32_t period = 1000 / settings.fps + 1;
    paced_frames++;
    uint32_t due = pace_start + static_cast<uint32_t>(static_cast<uint64_t>(paced_frames) * 1000 / settings.fps);
    int32_t ahead = static_cast<int32_t>(due - pace_clock.load());
    if (ahead < -period || ahead > period) {
        pace_start = pace_clock.load();
        paced_frames = 0;
        return;
    }
    // Each rest is at least a millisecond, so the loop ends by the due time;
    // the socket is emptied between rests so that no datagram waits a frame.
    // Alone, with no socket to empty, the frame rests in one go to its last
    // millisecond: a wake-up costs the machine more than the millisecond.
    if (settings.net_role == 0 && ahead > 2) {
        platform.rest_ms(static_cast<unsigned>(ahead - 1));
        ahead = 1;
    }
    for (int32_t i = 0; i < ahead && static_cast<int32_t>(due - pace_clock.load()) > 0; i++) {
        net_receive();
        platform.rest_ms(1);
    }
}

void main_loop()
{
    while (main_loop_pass())
        wait_for_frame();
}

void show_whole_frame()
{
    draw_frame();
    draw_hud();
    show_frame();
}

void show_frame()
{
    if (!draw_page || !screen)
        return;
    if (settings.double_buffering) {
        platform.lock_screen();
        copy_changes(draw_page, 32, 32, screen, settings.virtual_w, settings.virtual_h);   // rows as drawn already cost no conversion
        platform.unlock_screen();
        return;
    }
    BITMAP *t = draw_page;
    draw_page = shown_page;
    shown_page = t;
    if (show_lower_next) {
        platform.scroll_to(32, settings.virtual_h + 32);
        show_lower_next = false;
    } else {
        platform.scroll_to(32, 32);
        show_lower_next = true;
    }
}
