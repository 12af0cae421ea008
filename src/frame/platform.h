// platform.h -- the narrow seam between the game and what a test replaces:
// the key queue, the timers, the screen size, screen locking and page showing,
// dialogs, sound, rest and the network transport's socket calls.
//
// The game calls these through `platform`; start-up leaves the Allegro
// versions in place, a unit test calls platform_headless() and fills the
// key queue itself.
#pragma once
#include <allegro.h>
#include <cstdint>

// What the player's devices showed when a pass began. The game reads these,
// never the library's globals, so a pass is wholly described by what crossed
// the seam (and a recording can stand in for the devices).
enum { STICK_UP = 1, STICK_DOWN = 2, STICK_LEFT = 4, STICK_RIGHT = 8, STICK_BUTTON0 = 16 };  // button b: STICK_BUTTON0 << b
struct SeenInput {
    int mouse_x, mouse_y, mouse_b;  // pointer position and buttons (bit 0 left, bit 1 right)
    int shifts;                     // key_shifts
    uint8_t stick;                  // the first joystick: STICK_* bits, buttons 0..2
    uint8_t keys[KEY_MAX];          // nonzero while held
};

struct Platform {
    int  (*key_waiting)();                          // a key is in the buffer (keypressed)
    int  (*key_read)();                             // takes one key: scan code << 8 | character (readkey)
    void (*clear_keys)();                           // empties the key buffer
    int  (*install_timers)();                       // installs the three timer callbacks; 0 on success
    int  (*screen_width)();                         // SCREEN_W
    int  (*screen_height)();                        // SCREEN_H
    void (*lock_screen)();                          // acquire_bitmap(screen)
    void (*unlock_screen)();                        // release_bitmap(screen)
    void (*scroll_to)(int x, int y);                // scroll_screen, for page flipping
    int  (*run_dialog)(DIALOG *dialog, int focus);  // do_dialog; returns the item that closed it
    int  (*select_mode)(int *card, int *w, int *h, int *depth); // gfx_mode_select_ex; 0 = cancelled
    void (*play)(SAMPLE *s, int vol, int pan, int freq, int loop); // play_sample
    void (*rest_ms)(unsigned ms);                   // rest
    void (*stop_sound)();                           // remove_sound
    int  (*start_joystick)();                       // install_joystick; 0 when a stick was found
    int  (*set_mode)(int card, int w, int h, int vw, int vh); // set_gfx_mode; 0 on success
    int  (*pick_mode)(int *card, int *w, int *h);   // gfx_mode_select (no depth: F4); 0 = cancelled
    void (*read_input)(SeenInput &s);               // mouse, held keys, shifts and stick, once a pass
    void (*push_key)(int value);                    // puts a readkey value in the key queue (simulate_keypress)
};

extern Platform platform;       // the seam in force
extern SeenInput seen;          // what read_input gave at the start of this pass

void take_input();                              // seen = what the devices show now (once a pass, and in tests)

void platform_allegro();                        // the real versions (the default)
void platform_headless(int w, int h);           // test versions: key queue, fixed screen size, no waiting
void platform_dedicated();                      // no screen, keys or sound; rest_ms sleeps on the system clock
uint64_t monotonic_ms();                        // the system's steady clock in ms (clock_gettime)
void system_rest(unsigned ms);                  // sleeps ms on the system's clock (nanosleep), before or without the library
void test_key_push(int value);                  // headless: queue one readkey value (scan << 8 | ascii)
int  test_key_count();                          // headless: keys still queued
void test_set_screen(int w, int h);             // headless: what screen_width/height answer
// What the headless seam was asked for, and what it answers; platform_headless clears it.
struct HeadlessSeam {
    int samples_played;     // samples "played" so far
    unsigned rested_ms;     // total time rest_ms was asked for (it also moves pace_clock on)
    int joystick_present;   // start_joystick finds a stick when 1
    int sound_stopped;      // stop_sound calls so far
    int mode_result;        // what set_mode answers (0 success)
    int modes_set;          // set_mode calls so far
};
extern HeadlessSeam test_seam;                  // headless: the counts and answers above

int scr_w();                                    // the screen width as the game sees it
int scr_h();                                    // the screen height as the game sees it
