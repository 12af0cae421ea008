// controls.cpp -- the Controls window.
//
// Everything it takes comes through the seams a recording writes down: the
// window is a dialog closed by the row picked (its answer), and the key is
// read from the key queue. Ctrl, Alt and Shift put nothing in the queue when
// pressed, so a fresh one is put there by the window itself, and the queue's
// answer is what counts, in a replay too.
#include "frame/controls.h"
#include "frame/bindings.h"
#include "frame/platform.h"
#include "frame/signals.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>

char controls_message[96];

enum { ROWS_PER_COLUMN = (ACTIONS + 1) / 2, ROW_H = 11, COLUMN_W = 292, ROWS_TOP = 24 };
enum { WINDOW_W = 600, WINDOW_H = ROWS_TOP + ROWS_PER_COLUMN * ROW_H + 46 };
enum { FIRST_ROW = 2, MESSAGE = FIRST_ROW + ACTIONS, DEFAULTS = MESSAGE + 1, DONE = MESSAGE + 2 };
static_assert(DONE + 1 == CONTROLS_ITEMS, "the window's items are counted in CONTROLS_ITEMS");

static char title_text[] = "Controls: pick an action, then press its new key";
static char defaults_text[] = "&Defaults";
static char done_text[] = "Done";

// A row: the action's label on the left, its key on the right; the row with
// the focus drawn the other way round. Otherwise a button that closes the window.
static int row_proc(int msg, DIALOG *d, int c)
{
    if (msg != MSG_DRAW)
        return d_button_proc(msg, d, c);
    BITMAP *b = gui_get_screen();
    bool focus = d->flags & D_GOTFOCUS;
    int fg = focus ? d->bg : d->fg, bg = focus ? d->fg : d->bg;
    rectfill(b, d->x, d->y, d->x + d->w - 1, d->y + d->h - 1, bg);
    int a = d->d1;
    const char *key = key_name(bound_key[a]);
    textout_ex(b, font, actions[a].label, d->x + 2, d->y + 2, fg, -1);
    textout_ex(b, font, key ? key : "(none)", d->x + 190, d->y + 2, fg, -1);
    return D_O_K;
}

// The message line, its old text cleared first.
static int message_proc(int msg, DIALOG *d, int)
{
    if (msg != MSG_DRAW)
        return D_O_K;
    BITMAP *b = gui_get_screen();
    rectfill(b, d->x, d->y, d->x + d->w - 1, d->y + d->h - 1, d->bg);
    textout_centre_ex(b, font, controls_message, d->x + d->w / 2, d->y + 2, d->fg, -1);
    return D_O_K;
}

static DIALOG controls_dialog[CONTROLS_ITEMS + 1];

static void build_window()
{
    DIALOG *d = controls_dialog;
    memset(controls_dialog, 0, sizeof controls_dialog);
    d[0] = DIALOG{d_shadow_box_proc, 0, 0, WINDOW_W, WINDOW_H, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr};
    d[1] = DIALOG{d_ctext_proc, WINDOW_W / 2, 8, 0, 0, 0, 0, 0, 0, 0, 0, title_text, nullptr, nullptr};
    for (int a = 0; a < ACTIONS; a++) {
        int column = a / ROWS_PER_COLUMN, row = a % ROWS_PER_COLUMN;
        d[FIRST_ROW + a] = DIALOG{row_proc, 6 + column * (COLUMN_W + 4), ROWS_TOP + row * ROW_H, COLUMN_W, ROW_H,
                                  0, 0, 0, D_EXIT, a, 0, nullptr, nullptr, nullptr};
    }
    int below = ROWS_TOP + ROWS_PER_COLUMN * ROW_H;
    d[MESSAGE] = DIALOG{message_proc, 6, below + 4, WINDOW_W - 12, 12, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr};
    d[DEFAULTS] = DIALOG{d_button_proc, WINDOW_W / 2 - 110, below + 22, 100, 16, 0, 0, 'd', D_EXIT, 0, 0,
                         defaults_text, nullptr, nullptr};
    d[DONE] = DIALOG{d_button_proc, WINDOW_W / 2 + 10, below + 22, 100, 16, 0, 0, 27, D_EXIT, 0, 0, done_text,
                     nullptr, nullptr};
    set_dialog_color(controls_dialog, gui_fg_color, gui_bg_color);
    centre_dialog(controls_dialog);
}

static void show_message() { object_message(&controls_dialog[MESSAGE], MSG_DRAW, 0); }

// The window's word shown now, while it waits (it is drawn only while a screen is up).
static void say(const char *text)
{
    snprintf(controls_message, sizeof controls_message, "%s", text);
    if (screen && gui_get_screen())
        show_message();
}

int catch_key()
{
    const int held_flags = KB_CTRL_FLAG | KB_ALT_FLAG | KB_SHIFT_FLAG;
    SeenInput s{};
    platform.read_input(s);
    int was = s.shifts & held_flags;    // one already down when the wait began is no answer
    for (;;) {
        if (stop_requested())
            return KEY_ESC;
        if (platform.key_waiting())
            return (platform.key_read() >> 8) & 0xff;
        platform.read_input(s);
        int now = s.shifts & held_flags;
        int fresh = now & ~was;
        was = now;
        if (fresh)
            platform.push_key((fresh & KB_CTRL_FLAG ? KEY_LCONTROL : fresh & KB_ALT_FLAG ? KEY_ALT : KEY_LSHIFT) << 8);
        else
            platform.rest_ms(10);
    }
}

// The picked action's new key, or the reason it keeps its old one.
static void take_new_key(int action)
{
    char text[96];
    const char *old = key_name(bound_key[action]);
    snprintf(text, sizeof text, "Press the new key for %s (now %s)", actions[action].label, old ? old : "none");
    say(text);
    int key = catch_key();
    if (key == KEY_ESC) {
        snprintf(text, sizeof text, "Esc stays the quit key: %s kept %s.", actions[action].label, old ? old : "none");
        say(text);
        return;
    }
    char why[96];
    if (bind_key(action, key, why, sizeof why) != BIND_OK) {
        say(why);
        return;
    }
    snprintf(text, sizeof text, "%s: %s.", actions[action].label, key_name(bound_key[action]));
    say(text);
}

// What is under the window, put back when it closes (the options dialog
// redraws only itself).
static BITMAP *kept_screen()
{
    if (!screen || !gfx_driver)
        return nullptr;
    BITMAP *b = create_bitmap(SCREEN_W, SCREEN_H);
    if (b)
        blit(screen, b, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    return b;
}

static void put_back(BITMAP *b)
{
    if (!b)
        return;
    blit(b, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    destroy_bitmap(b);
}

void run_controls_window()
{
    build_window();
    BITMAP *under = kept_screen();
    controls_message[0] = 0;
    int focus = FIRST_ROW;
    for (;;) {
        int closed = platform.run_dialog(controls_dialog, focus);
        if (stop_requested() || closed < FIRST_ROW || closed == DONE || closed > DONE)
            break;
        if (closed == DEFAULTS) {
            default_bindings();
            snprintf(controls_message, sizeof controls_message, "Every action is back on its first key.");
            continue;
        }
        if (closed < MESSAGE) {
            focus = closed;
            take_new_key(closed - FIRST_ROW);
        }
    }
    put_back(under);
}
