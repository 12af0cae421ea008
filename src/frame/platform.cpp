// platform.cpp -- the seam: Allegro's real functions, and headless stand-ins for tests.
#include "frame/platform.h"
#include "frame/clocks.h"
#include "frame/signals.h"
#include <ctime>
#include <deque>

// Holds the table of function pointers through which the game reaches keys, screen, dialogs,
// sound, rest and input, and fills it in one of three ways: with the Allegro calls, with headless
// versions backed by a key queue and counters, or with server versions that answer "nothing
// there". The table starts with null pointers, so one of the platform_ functions must run before a
// call goes through it; only scr_w and scr_h cope with an empty one. Once a pass, take_input
// copies the device state into the shared snapshot that the game then reads.
Platform platform;
SeenInput seen;
HeadlessSeam test_seam = {};

static std::deque<int> key_queue;
static int headless_w = 640, headless_h = 480;

static int real_key_waiting() { return keypressed(); }
static int real_key_read() { return readkey(); }
static void real_clear_keys() { clear_keybuf(); }
static int real_screen_width() { return SCREEN_W; }
static int real_screen_height() { return SCREEN_H; }
static void real_lock_screen() { acquire_bitmap(screen); }
static void real_unlock_screen() { release_bitmap(screen); }
static void real_scroll_to(int x, int y) { scroll_screen(x, y); }
// do_dialog spins while it waits for the player; this one rests between
// passes, and a stop signal ends it.
static int real_run_dialog(DIALOG *d, int focus)
{
    // The player made by init_dialog is released by shutdown_dialog, so the stop signal only ends
    // the loop and still passes through the shutdown, which also yields the item to return.
    DIALOG_PLAYER *player = init_dialog(d, focus);
    while (!stop_requested() && update_dialog(player))
        rest(1);
    return shutdown_dialog(player);
}
// The library's mode selection runs its own dialog loop, which spins; the
// dialog engine reads the buttons through gui_mouse_b on every pass, so a
// rest there lets it wait as our dialogs do, and a stop signal closes it
// there as Esc does (the caller sees the flag and ends the game).
static int resting_mouse_b()
{
    rest(1);
    // This runs on every pass of the dialog loop, so the key is queued only while the buffer is
    // empty; otherwise Esc would pile up. The value has readkey's layout, scan code above the low
    // byte and character 27 in it.
    if (stop_requested() && !keypressed())
        simulate_keypress(KEY_ESC << 8 | 27);
    return mouse_b;
}
// Swaps the library's mouse hook for the length of one dialog and puts the former one back, so
// dialogs run elsewhere keep their own hook.
template <class Dialog> static int resting(Dialog run)
{
    int (*was)() = gui_mouse_b;
    gui_mouse_b = resting_mouse_b;
    int chosen = run();
    gui_mouse_b = was;
    return chosen;
}
static int real_select_mode(int *card, int *w, int *h, int *depth)
{
    return resting([=] { return gfx_mode_select_ex(card, w, h, depth); });
}
static void real_play(SAMPLE *s, int vol, int pan, int freq, int loop)
{
    if (s)
        play_sample(s, vol, pan, freq, loop);
}
static void real_rest(unsigned ms) { rest(ms); }
static void real_stop_sound() { remove_sound(); }
// Nonzero means no stick: either the install failed or it succeeded with no joystick found. The
// count is looked at only after a successful install.
static int real_start_joystick() { return install_joystick(JOY_TYPE_AUTODETECT) != 0 || num_joysticks < 1; }
static int real_set_mode(int card, int w, int h, int vw, int vh) { return set_gfx_mode(card, w, h, vw, vh); }
static int real_pick_mode(int *card, int *w, int *h)
{
    return resting([=] { return gfx_mode_select(card, w, h); });
}

// Without drivers the library's globals are plain variables a test sets.
static void copy_library_input(SeenInput &s)
{
    s.mouse_x = mouse_x;
    s.mouse_y = mouse_y;
    s.mouse_b = mouse_b;
    s.shifts = key_shifts;
    for (int k = 0; k < KEY_MAX; k++)
        s.keys[k] = key[k] ? 1 : 0;
    // Cleared before the early return, so a snapshot taken without a joystick keeps no bits from
    // an earlier pass.
    s.stick = 0;
    if (num_joysticks < 1)
        return;
    const JOYSTICK_INFO &j = joy[0];
    // Axis 1 is vertical and axis 0 horizontal. Up, right and button 1 together give 1 + 8 + 32 =
    // 41; three buttons at most keep the value within 8 bits.
    s.stick = static_cast<uint8_t>((j.stick[0].axis[1].d1 ? STICK_UP : 0) | (j.stick[0].axis[1].d2 ? STICK_DOWN : 0) |
                                   (j.stick[0].axis[0].d1 ? STICK_LEFT : 0) | (j.stick[0].axis[0].d2 ? STICK_RIGHT : 0));
    for (int b = 0; b < 3 && b < j.num_buttons; b++)
        if (j.button[b].b)
            s.stick |= static_cast<uint8_t>(STICK_BUTTON0 << b);
}
static void real_read_input(SeenInput &s)
{
    // The library refreshes its joystick state only when polled, so this must come before the
    // copy.
    if (num_joysticks > 0)
        poll_joystick();
    copy_library_input(s);
}
static void no_input(SeenInput &s) { s = SeenInput{}; }

void take_input() { platform.read_input(seen); }

void platform_allegro()
{
    // The entries are matched to the members of Platform by position. Two neighbours with the same
    // signature can be swapped without a compile error, so keep the order of the struct in all
    // three tables.
    platform = Platform{real_key_waiting, real_key_read,     real_clear_keys,
                        install_game_timers, real_screen_width, real_screen_height,
                        real_lock_screen, real_unlock_screen, real_scroll_to,
                        real_run_dialog,  real_select_mode,  real_play,
                        real_rest, real_stop_sound, real_start_joystick, real_set_mode,
                        real_pick_mode, real_read_input, simulate_keypress};
}

static int test_key_waiting() { return !key_queue.empty(); }
static int test_key_read()
{
    // An empty queue gives 0 at once, where readkey would wait for a key.
    if (key_queue.empty())
        return 0;
    int v = key_queue.front();
    key_queue.pop_front();
    return v;
}
static void test_clear_keys() { key_queue.clear(); }
static int test_install_timers() { return 0; }
static int test_screen_width() { return headless_w; }
static int test_screen_height() { return headless_h; }
static void test_nothing() {}
static void test_scroll_to(int, int) {}
static int test_run_dialog(DIALOG *, int) { return -1; }
static int test_select_mode(int *, int *, int *, int *) { return 1; }
static void test_play(SAMPLE *, int, int, int, int) { test_seam.samples_played++; }
static void test_rest(unsigned ms)
{
    test_seam.rested_ms += ms;
    pace_clock.fetch_add(ms);   // time passes while resting, for the frame pacing
}
static void test_stop_sound() { test_seam.sound_stopped++; }
static int test_start_joystick() { return test_seam.joystick_present ? 0 : 1; }
static int test_pick_mode(int *, int *, int *) { return 1; }
static int test_set_mode(int, int w, int h, int, int)
{
    test_seam.modes_set++;
    // The size changes only when the mode is accepted, but refused attempts are counted too.
    if (test_seam.mode_result == 0)
        test_set_screen(w, h);
    return test_seam.mode_result;
}

void platform_headless(int w, int h)
{
    headless_w = w;
    headless_h = h;
    key_queue.clear();
    // Resets the answers as well as the counts, so a test sets joystick_present or mode_result
    // after this call.
    test_seam = HeadlessSeam{};
    platform = Platform{test_key_waiting, test_key_read,     test_clear_keys,
                        test_install_timers, test_screen_width, test_screen_height,
                        test_nothing,     test_nothing,      test_scroll_to,
                        test_run_dialog,  test_select_mode,  test_play,
                        test_rest, test_stop_sound, test_start_joystick, test_set_mode,
                        test_pick_mode, copy_library_input, test_key_push};
}

// Without a display the library has no timer and its rest returns at once:
// a server nobody sits at keeps time and sleeps on the system's clock.
uint64_t monotonic_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Widened before multiplying, so the product is 64-bit. 2 s and 345678901 ns give 2345.
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
}

void system_rest(unsigned ms)
{
    // 1500 ms becomes 1 s and 500000000 ns; the remainder keeps the nanoseconds below one second,
    // as nanosleep requires.
    timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // An interrupted nanosleep writes the time left back into t, so the loop sleeps just the
    // remainder, unless a stop was requested.
    while (nanosleep(&t, &t) != 0 && !stop_requested()) {
    }
}
static int no_key() { return 0; }
static void no_push(int) {}
static void no_play(SAMPLE *, int, int, int, int) {}
static int no_stick() { return 1; }
static int no_mode(int, int, int, int, int) { return 1; }

void platform_dedicated()
{
    platform = Platform{no_key,           no_key,            test_nothing,
                        test_install_timers, no_key,         no_key,
                        test_nothing,     test_nothing,      test_scroll_to,
                        test_run_dialog,  test_select_mode,  no_play,
                        system_rest,      test_nothing,      no_stick,  no_mode,
                        test_pick_mode, no_input, no_push};
}

void test_key_push(int value) { key_queue.push_back(value); }
int test_key_count() { return static_cast<int>(key_queue.size()); }
void test_set_screen(int w, int h)
{
    headless_w = w;
    headless_h = h;
}

int scr_w() { return platform.screen_width ? platform.screen_width() : 0; }
int scr_h() { return platform.screen_height ? platform.screen_height() : 0; }
