// help.cpp -- the help screen and the screenshot.
//
// The help text is read once into a table of screen lines: each entry is at
// most 79 characters (fgets), and an entry wider than the screen is wrapped
// at its last fitting space, or, without one, split in the middle (the
// middle character is dropped). Lines past the table's 600 are not read.
#include "frame/help.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "frame/platform.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include <allegro.h>
#include <cstdio>
#include <cstring>

char help_lines[HELP_MAX_LINES][HELP_LINE];
int help_count = 0;
int help_top = 0;
signed char help_offset = 0;
signed char help_speed = 0;
const char *help_path = "zarvel2.txt";

static int width_of(const char *s) { return text_length(font, s); }

// Wraps entry e; the parts go to the end of the table while room remains.
static void wrap_entry(int e)
{
    int screen = scr_w();
    while (e < help_count && width_of(help_lines[e]) > screen) {
        char *line = help_lines[e];
        int len = (int)strlen(line);
        int split = 0;
        char part[HELP_LINE];
        for (int i = len - 2; i > 0; i--) {
            if (line[i] != ' ')
                continue;
            snprintf(part, sizeof part, "%.*s", i, line);
            if (width_of(part) < screen) {
                split = i;
                break;
            }
        }
        if (split <= 0)
            split = len / 2;
        if (help_count >= HELP_MAX_LINES) {
            line[split] = 0;    // no room for the rest: it is dropped
            return;
        }
        snprintf(part, sizeof part, "%s", line + split + 1);
        line[split] = 0;
        memcpy(help_lines[help_count], part, sizeof part);
        e = help_count++;
    }
}

int read_help_text(const char *path)
{
    FILE *f = open_regular(path, "r", nullptr, 0);
    if (!f)
        return 1;
    help_count = 0;
    while (help_count < HELP_MAX_LINES && fgets(help_lines[help_count], HELP_LINE, f)) {
        int e = help_count++;
        wrap_entry(e);
    }
    fclose(f);
    return 0;
}

// The help text scrolls in steps of HELP_STEP_MS of game time, whatever the
// frame rate: a held arrow gains a pixel a step up to HELP_TOP_SPEED, a
// released one loses two.
uint32_t help_clock = 0;

static signed char clamp_speed(int s)
{
    return (signed char)(s < -HELP_TOP_SPEED ? -HELP_TOP_SPEED : s > HELP_TOP_SPEED ? HELP_TOP_SPEED : s);
}

static int next_speed(int speed)
{
    if (seen.keys[KEY_DOWN])
        return help_top + 1 < help_count ? speed + 1 : 0;
    if (seen.keys[KEY_UP])
        return help_top > 0 || help_offset > 0 ? speed - 1 : 0;
    if (speed < 0)
        return speed + 2 > 0 ? 0 : speed + 2;
    return speed - 2 < 0 ? 0 : speed - 2;
}

static void scroll_step()
{
    help_speed = clamp_speed(next_speed(help_speed));
    int pitch = text_height(font) + 2;
    int offset = help_offset + help_speed;
    if (offset >= pitch) {
        offset -= pitch;
        help_top++;
    } else if (offset < 0 && help_top > 0) {
        offset += pitch;
        help_top--;
    } else if (offset < 0) {
        offset = 0;
        help_speed = 0;
    }
    help_offset = (signed char)offset;
}

static void scroll_help()
{
    uint32_t behind = game_time - help_clock;
    if (behind > 10 * HELP_STEP_MS) {   // back on the screen after a while: no burst
        help_clock = game_time - HELP_STEP_MS;
        behind = HELP_STEP_MS;
    }
    for (; behind >= HELP_STEP_MS; behind -= HELP_STEP_MS) {
        help_clock += HELP_STEP_MS;
        scroll_step();
    }
}

void help_screen()
{
    if (help_count == 0)
        read_help_text(help_path);
    if (!draw_page)
        return;
    clear_bitmap(draw_page);
    int h = text_height(font);
    if (help_offset < 0)
        help_offset = 0;
    int colour = debug_text_colour();
    int y = 32 - help_offset;
    for (int e = help_top; e < help_count && y < settings.screen_h - h + 32; e++) {
        char shown[HELP_LINE];  // the line end stays in the entry but is not drawn
        snprintf(shown, sizeof shown, "%s", help_lines[e]);
        shown[strcspn(shown, "\r\n")] = 0;
        textout_ex(draw_page, font, shown, 32, y, colour, -1);
        y += h + 2;
    }
    scroll_help();
}

void take_screenshot()
{
    if (!shown_page)
        return;
    PALETTE pal;
    get_palette(pal);
    int corner = settings.double_buffering ? 0 : 32;
    BITMAP *view = create_sub_bitmap(shown_page, corner, corner, settings.screen_w,
                                     settings.screen_h);
    if (!view)
        return;
    if (save_picture("dump.pcx", view, pal) == 0)
        msg_printf(MSG_INFO, "Screen shot taken.");
    destroy_bitmap(view);
}
