// keys.cpp -- the key handler and the console line editor.
//
// Keys are matched by Allegro's KEY_ names on the scan code that readkey
// gives in its high byte; the character code (low byte) matters only for the
// Alt+letter unit orders (character 0) and the console line.
#include "frame/keys.h"
#include "frame/bindings.h"
#include "frame/clocks.h"
#include "frame/commands.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/signals.h"
#include "frame/startup.h"
#include "gui/editor.h"
#include "gui/gamewins.h"
#include "gui/windows.h"
#include "net/packets.h"
#include "net/service.h"
#include "sim/pilot.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/effects.h"
#include "sim/input.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/random.h"
#include "view/hud.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool space_held = false;

static const char *const buffered_output_advice =
    "A word on console output: standard output is buffered, so a line you print "
    "may sit in memory long after the call returns, and a crash swallows it whole. "
    "End progress lines with a newline and flush before anything risky, keep "
    "diagnostics on standard error, which is not buffered, and never mix printf "
    "with direct writes to the same stream. When output is piped into a file the "
    "buffer grows to a full block, so what looked line-by-line on the screen "
    "arrives in lumps: flush on purpose, not by hope.";

// ---------------------------------------------------------------------------
// Console line


// The last typed line given again: a command runs once more, a chat line is
// shown again (it is not sent twice); with nothing typed, an empty line.
static void repeat_last_line()
{
    if (!strncmp(last_line, "> /", 3)) {
        run_command(last_line + 3);
        return;
    }
    char again[sizeof last_line];
    snprintf(again, sizeof again, "%s", last_line);
    add_message(last_line_level, again);
}

// A line that begins with "/" is a command for this machine alone: it is
// never sent, listed or logged. "/!!", or "/" alone after a first line,
// repeats the last typed line.
static void run_typed_command(const char *line)
{
    if (!strcmp(line, "/!!") || (!strcmp(line, "/") && last_line[0])) {
        repeat_last_line();
        return;
    }
    last_line_level = MSG_TYPED;
    snprintf(last_line, sizeof last_line, "> %s", line);
    run_command(line + 1);
}

void submit_console_line()
{
    int n = typed_len < 0 ? 0 : typed_len;
    if (n > (int)sizeof typed_line - 1)
        n = (int)sizeof typed_line - 1;
    typed_line[n] = 0;
    if (typed_line[0] == '/') {
        run_typed_command(typed_line);
    } else if (n > 0) {
        char work[1000];
        int j = 0;
        for (int i = 0; typed_line[i] && j < (int)sizeof work - 2; i++) {
            work[j++] = typed_line[i];
            if (typed_line[i] == '%')
                work[j++] = '%';
        }
        work[j] = 0;
        if (settings.net_role != 0 && settings.net_driver == 1 && peer_count != 0) {
            char chat[1100];    // send_chat puts the TEXT code in front
            snprintf(chat, sizeof chat, "<%s> %s", player.name, work);
            send_chat(chat);
        }
        last_line_level = MSG_TYPED;
        snprintf(last_line, sizeof last_line, "> %s", typed_line);
        msg_printf(MSG_TYPED, "> %s", typed_line);
    }
    typed_len = 0;
    typing = false;
    typed_line[0] = 0;
}

void edit_console_line()
{
    if (!platform.key_waiting())
        return;
    int c = platform.key_read() & 0xff;
    if (c == 8) {
        if (typed_len > 0)
            typed_len--;
    } else if (c == 13 || c == 126) {
        submit_console_line();
    } else if (c == 27) {
        typing = false;
    } else if (isprint(c)) {
        if (typed_len < typed_max && typed_len < (int)sizeof typed_line - 2)
            typed_line[typed_len++] = (char)c;
    }
}

// ---------------------------------------------------------------------------
// Key handler

// The stick's directions and buttons, when one is in use.
static bool stick(int bits) { return settings.joystick && (seen.stick & bits) != 0; }

static void space_bar()
{
    bool held = action_held(ACT_COLLECT, seen);
    if (debug_overlay) {
        if (held) {
            CraftInput in = no_input();
            in.block_cell = true;
            apply_commands(in);
        }
        return;
    }
    if (stick(STICK_BUTTON0 << 1))
        held = true;
    if (!held) {
        space_held = false;
        return;
    }
    if (space_held)
        return;
    space_held = true;
    CraftInput in = no_input();
    in.pick_up = true;
    apply_commands(in);
}

struct UnitOrderKey {
    int value;          // the readkey value: Alt+letter has character 0
    const char *text;
    int order;
};

static const UnitOrderKey order_keys[] = {
    {KEY_T << 8, "Ordering %s to travel somewhere", ORDER_TRAVEL},
    {KEY_A << 8, "Ordering %s to attack nearest main-base", ORDER_ATTACK_BASE},
    {KEY_S << 8, "Ordering %s to go into a seizure", ORDER_SEIZURE},
    {KEY_G << 8, "Ordering %s to guard", ORDER_GUARD},
};

static bool unit_order_key(int value)
{
    Unit *u = player.carried;
    if (!u)
        return false;
    for (const UnitOrderKey &k : order_keys) {
        if (value != k.value)
            continue;
        msg_printf(MSG_INFO, k.text, u->type < 4 ? unit_types[u->type].name : "unit");
        CraftInput in = no_input();
        in.order = static_cast<int8_t>(k.order);
        apply_commands(in);
        return true;
    }
    return false;
}

// Tells every peer still in the game (a server) or the server (a client)
// that we leave, and marks them gone.
static void send_leaving(const void *payload, int len)
{
    int n = settings.net_role == 1 ? 1 : peer_count;
    for (int i = 0; i < n && i < PEER_MAX; i++) {
        Player &p = peer_table[i];
        if (p.active == 0)
            continue;
        // three times: one lost leaves the others waiting a minute for a
        // time-out, and a copy that arrives late is from nobody any more
        for (int copy = 0; copy < 3; copy++)
            send_packet(payload, len, p.address);
        p.active = 0;
    }
}

void quit_game()
{
    msg_printf(MSG_INFO, "Quitting...");
    game_state = STATE_QUIT;
    if (settings.net_role != 0) {
        uint8_t killcl[KILLCL_LEN] = {KILLCL, player.id};
        send_leaving(killcl, KILLCL_LEN);
    }
    platform.play(main_sample(OBJ_SND_QUIT), 255, 128, 1000, 0);
    int fade = replay_fade_speed(5);
    if (gfx_driver && fade)
        fade_out(fade);
}

// A paused server still takes in what arrives, so its clients' PINGs are
// answered and they do not take it for gone.
static void pause_game()
{
    show_paused();
    clock_hold();
    while (!platform.key_waiting() && !stop_this_pass()) {
        platform.rest_ms(10);
        if (settings.net_role == 2)
            net_receive();
    }
    clock_hold();
}

static void cheat_key()
{
    CraftInput in = no_input();
    in.cheat = true;
    apply_commands(in);
    reveal_minimap();
}

static void toggle_music()
{
    if (settings.music) {
        if (sound_started)
            stop_midi();
        settings.music = false;
        return;
    }
    settings.midi_volume = volume_of(music_level);      // back at the volume the options dialog set
    if (sound_started)
        set_volume(settings.sample_volume, settings.midi_volume);
    if (sound_started && game_music)
        play_midi(game_music, TRUE);
    settings.music = true;
}

// The actions that are the pilot's commands, those that change the world
// among them: their part of the input record.
static bool pilot_command(int action, CraftInput &in)
{
    switch (action) {
    case ACT_WEAPON1: in.weapon = 1; return true;
    case ACT_WEAPON2: in.weapon = 2; return true;
    case ACT_WEAPON3: in.weapon = 3; return true;
    case ACT_WEAPON4: in.weapon = 4; return true;
    case ACT_WEAPON5: in.weapon = 5; return true;
    case ACT_WEAPON6: in.weapon = 6; return true;
    case ACT_ALL_WEAPONS: in.weapon = WEAPON_KEY_ALL; return true;
    case ACT_SLOWER: case ACT_SLOWER2: in.speed_limit = -1; return true;
    case ACT_FASTER: in.speed_limit = 1; return true;
    case ACT_RECALL: in.recall = true; return true;
    case ACT_LOOK: in.next_picture = true; return true;
    case ACT_MARK: in.mark_cell = true; return true;
    case ACT_TRACK: in.lay_path = true; return true;
    case ACT_PREV_TILE: in.step_tile = -1; return true;
    case ACT_NEXT_TILE: in.step_tile = 1; return true;
    case ACT_BLOCKS: in.lay_blocks = true; return true;
    case ACT_OWN_UNIT: in.make_unit = MAKE_OWN_UNIT; return true;
    case ACT_ENEMY_UNIT: in.make_unit = MAKE_ENEMY_UNIT; return true;
    }
    return false;
}

static void toggle_sound()
{
    settings.sample_volume = settings.sample_volume != 0 ? 0 : volume_of(effects_level);
    if (sound_started)
        set_volume(settings.sample_volume, settings.midi_volume);
}

// The actions of the game itself: views, windows, the console, sound.
static void frame_command(int action)
{
    CraftInput in = no_input();
    switch (action) {
    case ACT_TALK:
        typing = true;
        typed_len = 0;
        break;
    case ACT_COMMAND:
        typing = true;
        typed_line[0] = '/';
        typed_len = 1;
        break;
    case ACT_PAUSE: pause_game(); break;
    case ACT_BUY: toggle_order_window(); break;
    case ACT_EDIT:
        if (settings.net_role != 0)
            break;
        edit_mode = !edit_mode;
        if (edit_mode)
            open_editor_windows();
        break;
    case ACT_TILE_WINDOW:
        if (edit_mode)
            open_tile_window();
        break;
    case ACT_SHAKY: window_jitter = !window_jitter; break;
    case ACT_WINDOWS: windows_hidden = !windows_hidden; break;
    case ACT_DEBUG:
        diagnostics = !diagnostics;
        debug_overlay = !debug_overlay;
        in.overlay = true;      // the world's part of it: the moving craft trails a frill
        apply_commands(in);
        break;
    case ACT_ADVICE: msg_printf(MSG_INFO, "%s", buffered_output_advice); break;
    case ACT_LUCKY: msg_printf(MSG_STATUS, "Your lucky number for today is: %d", rand() % 1000); break;
    case ACT_QUICK_HELP: quick_help(); break;
    case ACT_CHEAT: cheat_key(); break;
    case ACT_SCREENSHOT: take_screenshot(); break;
    case ACT_HELP: game_state = game_state == STATE_PLAY ? STATE_HELP : STATE_PLAY; break;
    case ACT_MAP:
        if (game_state == STATE_PLAY) {
            game_state = STATE_MAP;
            build_overview();
        } else {
            game_state = STATE_PLAY;
        }
        break;
    case ACT_MODE: change_gfx_mode(); break;
    case ACT_SOUND: toggle_sound(); break;
    case ACT_MUSIC: toggle_music(); break;
    }
}

// Esc is always the quit key; any other key does what its action does.
static void key_command(int scan)
{
    if (scan == KEY_ESC) {
        quit_game();
        return;
    }
    int action = action_of_key(scan);
    if (action < 0 || actions[action].held)
        return;
    CraftInput in = no_input();
    if (pilot_command(action, in)) {
        apply_commands(in);
        return;
    }
    frame_command(action);
}

// While a line is typed, a held action on a key that types a character
// stays still: the letters go into the line.
static bool held(int action)
{
    int key = bound_key[action];
    bool types = (key >= KEY_A && key <= KEY_9) || (key >= KEY_TILDE && key <= KEY_SPACE && key != KEY_BACKSPACE &&
                                                    key != KEY_TAB && key != KEY_ENTER);
    if (typing && types)
        return false;
    return action_held(action, seen);
}

CraftInput read_pilot_input()
{
    CraftInput in = no_input();
    in.forward = held(ACT_THRUST) || stick(STICK_UP);
    in.back = held(ACT_BRAKE) || stick(STICK_DOWN);
    in.left = held(ACT_LEFT) || stick(STICK_LEFT);
    in.right = held(ACT_RIGHT) || stick(STICK_RIGHT);
    in.afterburner = held(ACT_AFTERBURNER);
    in.fire = held(ACT_FIRE) || stick(STICK_BUTTON0);
    in.burst = held(ACT_BURST) || stick(STICK_BUTTON0 << 2);
    return in;
}

void handle_keys()
{
    space_bar();
    if (!platform.key_waiting())
        return;
    int value = platform.key_read();
    if (unit_order_key(value))
        return;
    key_command((value >> 8) & 0xff);
}

// ---------------------------------------------------------------------------
// F4: a new graphics mode while the game runs

// The chosen mode with its pages' margins; 0 when the library set it.
static int set_chosen_mode()
{
    settings.virtual_w = settings.screen_w + 64;
    settings.virtual_h = settings.screen_h + 64;
    return settings.double_buffering
        ? platform.set_mode(settings.gfx_card, settings.screen_w, settings.screen_h,
                            settings.screen_w, settings.screen_h)
        : platform.set_mode(settings.gfx_card, settings.screen_w, settings.screen_h,
                            settings.virtual_w, 2 * settings.virtual_h);
}

// A mode the machine lacks is not the end of the game: it says so and goes
// back to the mode that worked (the library leaves no screen after a
// failure, so that mode is set again). Only if that fails too does it end.
static void back_to_mode(int card, int w, int h)
{
    char why[ALLEGRO_ERROR_SIZE];
    snprintf(why, sizeof why, "%s", allegro_error);
    int asked_w = settings.screen_w, asked_h = settings.screen_h;
    settings.gfx_card = card;
    settings.screen_w = w;
    settings.screen_h = h;
    if (set_chosen_mode())
        mode_failure();
    msg_printf(MSG_INFO, "Ack!  Unable to set the graphics mode you requested (%dx%d): %s", asked_w, asked_h, why);
    msg_printf(MSG_INFO, "Back to %dx%d.", w, h);
}

void change_gfx_mode()
{
    if (settings.net_role == 0)
        clock_hold();
    int card = settings.gfx_card, w = settings.screen_w, h = settings.screen_h;
    destroy_pages();
    set_palette(desktop_palette);
    if (platform.set_mode(windowed_card(GFX_AUTODETECT), 640, 480, 640, 480)) {
        platform.set_mode(windowed_card(GFX_AUTODETECT), 320, 200, 0, 0);
        set_palette(desktop_palette);
    }
    if (platform.pick_mode(&settings.gfx_card, &settings.screen_w, &settings.screen_h)) {   // the colour depth stays
        settings.gfx_card = windowed_card(settings.gfx_card);
        keep_mode();
    } else {    // cancelled: the mode the game had is set again, and it goes on
        settings.gfx_card = card;
        settings.screen_w = w;
        settings.screen_h = h;
    }
    set_palette(black_palette);
    if (set_chosen_mode())
        back_to_mode(card, w, h);
    minimaps_follow_corner(w, h);
    copy_driver_names();
    if (make_pages())
        mode_failure();
    set_game_palette();
    clear_pages();
    if (settings.net_role == 0)
        clock_hold();
    build_rgb_map();
    show_lower_next = true;
}
