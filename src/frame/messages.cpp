// messages.cpp -- the message list, the log and the console line's drawing.
//
// Every message goes through msg_printf: it is formatted once, logged once
// to "msg.log" (the parts of a split message are not logged again), and
// listed for 12 seconds. A message never runs anything, whatever its text or
// level: console commands run from the console line's submit path alone
// (keys.cpp), so a peer's chat line or a player's name shaped like a typed
// command is only shown.
#include "frame/messages.h"
#include "view/fastdraw.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/openfile.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include <allegro.h>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

enum { MSG_BUF = 4096, MSG_LIST_MAX = 20, MSG_LIFE_MS = 12000, CURSOR_MS = 200 };

bool typing = false;
char typed_line[1000];
int typed_len = 0;
int typed_max = 0;
ScreenMessage *messages = nullptr;
int message_count = 0;
bool messages_ready = false;
bool log_enabled = false;
char last_line[4096];
uint8_t last_line_level = 1;
bool splitting = false;
const char *log_path = "msg.log";
bool messages_muted = false;
bool messages_echo = false;
bool log_stamped = false;
void (*message_tap)(const char *text) = nullptr;
static bool cursor_on = false;
static uint32_t cursor_next = 0;
static bool was_typing = false;

static const int level_rgb[5][3] = {
    {222, 222, 222}, {206, 182, 198}, {255, 206, 190}, {230, 206, 182}, {0, 0, 0}};

int message_color(int level)
{
    if (level < 0 || level > 4)
        level = 1;
    return makecol(level_rgb[level][0], level_rgb[level][1], level_rgb[level][2]);
}

// the log for one addition; a FIFO or a folder in its place is refused (said once)
static FILE *open_log()
{
    static const char *refused = nullptr;
    if (!log_path)
        return nullptr;
    char why[80];
    FILE *f = open_appending(log_path, why, sizeof why);
    if (!f && refused_as_not_regular(errno) && refused != log_path) {
        refused = log_path;
        printf("No log is kept in %s: %s.\n", log_path, why);
    }
    return f;
}

void append_log(const char *text)
{
    FILE *f = open_log();
    if (!f)
        return;     // a log that cannot be opened is skipped
    fputs(text, f);
    fclose(f);
}

void close_log()
{
    if (log_enabled)
        append_log("\n---Message log closed---\n");
}

// One message as one line of the log, after its time when log_stamped.
static void log_message_line(const char *text)
{
    char stamp[32] = "";
    if (log_stamped) {
        time_t now = time(nullptr);
        struct tm t;
        gmtime_r(&now, &t);
        strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &t);
    }
    FILE *f = open_log();
    if (!f)
        return;     // a log that cannot be opened is skipped
    fprintf(f, "%s%s\n", stamp, text);
    fclose(f);
}

void start_messages()
{
    clear_messages();
    messages_ready = true;
    log_enabled = true;
    append_log("\n---Message log opened---\n\n");
    last_line_level = 1;
    last_line[0] = 0;
    int limit = settings.screen_w - text_length(font, "FPS: 00") - 32;
    char a[400];
    int n = 0;
    while (n < 397) {
        memset(a, 'a', n + 1);
        a[n + 1] = 0;
        if (text_length(font, a) > limit)
            break;
        n++;
    }
    typed_max = n - 1;
    if (typed_max < 0)
        typed_max = 0;
    if (typed_max > (int)sizeof typed_line / 2 - 1)
        typed_max = (int)sizeof typed_line / 2 - 1;
    typed_len = 0;
    typed_line[0] = 0;
}

static void free_message(ScreenMessage *m)
{
    alloc_tally -= 16 + (long)strlen(m->text) + 1;
    free(m->text);
    free(m);
}

void expire_messages()
{
    uint32_t now = game_time.load();
    ScreenMessage **p = &messages;
    while (*p) {
        ScreenMessage *m = *p;
        if (now > m->expires) {
            *p = m->next;
            free_message(m);
            message_count--;
            continue;
        }
        p = &m->next;
    }
}

void clear_messages()
{
    while (messages) {
        ScreenMessage *m = messages;
        messages = m->next;
        free_message(m);
    }
    message_count = 0;
}

static ScreenMessage *new_message(int level, const char *text)
{
    ScreenMessage *m = static_cast<ScreenMessage *>(malloc(sizeof *m));
    if (!m)
        return nullptr;
    m->text = strdup(text);
    if (!m->text) {
        free(m);
        return nullptr;
    }
    m->level = (uint8_t)level;
    m->expires = game_time.load() + MSG_LIFE_MS;
    m->next = nullptr;
    alloc_tally += 16 + (long)strlen(text) + 1;
    return m;
}

// The widest a listed line may be: four fifths of the screen.
static int limit_of_screen() { return scr_w() - scr_w() / 5; }

static void list_message(int level, const char *text)
{
    // checked here, before every single entry, so that the parts of a split
    // message keep the list at 20 too
    if (message_count >= MSG_LIST_MAX && messages) {
        // the oldest goes now (an expiry of game_time - 1 would wrap at 0)
        ScreenMessage *oldest = messages;
        messages = oldest->next;
        free_message(oldest);
        message_count--;
        expire_messages();
    }
    ScreenMessage *m = new_message(level, text);
    if (!m)
        return;
    ScreenMessage **p = &messages;
    while (*p) {
        if (level == MSG_STATUS && (*p)->level == MSG_STATUS) {
            m->next = (*p)->next;
            free_message(*p);
            *p = m;
            return;
        }
        p = &(*p)->next;
    }
    *p = m;
    message_count++;
}

// The widths of a text's characters summed: width(a, b) is the pixel width of
// characters a to b - 1, as text_length gives it (the library's fonts add up
// the widths of their glyphs), so no cut of a long text is measured twice.
struct Widths {
    const char *text;
    int len;
    int sum[MSG_BUF + 1];
    int width(int a, int b) const { return sum[b] - sum[a]; }
};

static void measure(Widths &w, const char *text, int len)
{
    w.text = text;
    w.len = len;
    w.sum[0] = 0;
    char one[2] = {0, 0};
    for (int i = 0; i < len; i++) {
        one[0] = text[i];
        w.sum[i + 1] = w.sum[i] + text_length(font, one);
    }
}

// Whether characters a to b - 1 fit, a trailing space not counted.
static bool part_fits(const Widths &w, int a, int b)
{
    if (b > a && w.text[b - 1] == ' ')
        b--;
    return w.width(a, b) <= limit_of_screen();
}

// Lists characters a to b - 1 as one entry.
static void list_part(int level, const Widths &w, int a, int b)
{
    char part[MSG_BUF];
    snprintf(part, sizeof part, "%.*s", b - a, w.text + a);
    list_message(level, part);
}

// Lists the first parts of characters a to b - 1 that are too wide as their
// own entries and returns where the rest begins. A part that ends at a space
// is listed as it is (its space may hang over the limit); a part from a
// middle split is split again, and it is always shorter than the text it came
// from, so the splitting ends. Each cut is found by walking forward from the
// part's start, so a text costs time in proportion to its length.
static int split_range(int level, const Widths &w, int a, int b)
{
    int limit = limit_of_screen();
    while (w.width(a, b) > limit) {
        int len = b - a;
        int i = 0;      // the longest prefix that fits, of 1 to len - 1 characters
        while (i + 1 < len && w.width(a, a + i + 1) <= limit)
            i++;
        if (i > 0)
            while (i > 0 && w.text[a + i] != ' ')
                i--;
        if (i == 0)
            i = len / 2;
        if (i + 1 >= len)
            break;      // a single character too wide for the screen: listed as it is
        int end = a + i + 1;
        if (part_fits(w, a, end)) {
            list_part(level, w, a, end);
        } else {
            int rest = split_range(level, w, a, end);
            list_part(level, w, rest, end);
        }
        a = end;
    }
    return a;
}

// Lists a formatted text, split into parts that fit the screen. A host with
// no screen (a dedicated server) lists it whole: there is nothing to fit.
static void split_message(int level, const char *text)
{
    static Widths w;
    int len = static_cast<int>(strnlen(text, MSG_BUF - 1));
    if (limit_of_screen() <= 0) {
        list_message(level, text);
        return;
    }
    measure(w, text, len);
    list_part(level, w, split_range(level, w, 0, len), len);
}

bool is_control_char(unsigned char c) { return c < 32 || (c >= 127 && c < 160); }

void escape_controls(const char *in, char *out, size_t cap, bool keep_line_ends)
{
    if (cap == 0)
        return;
    size_t end = strlen(in);
    size_t raw_from = end;      // the trailing line ends a message of the game's own may carry
    if (keep_line_ends)
        while (raw_from > 0 && in[raw_from - 1] == '\n')
            raw_from--;
    size_t k = 0;
    for (size_t i = 0; i < end; i++) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (i >= raw_from || !is_control_char(c)) {
            if (k + 1 >= cap)
                break;
            out[k++] = static_cast<char>(c);
            continue;
        }
        if (k + 4 >= cap)
            break;
        snprintf(out + k, cap - k, "\\x%02x", c);
        k += 4;
    }
    out[k] = 0;
}

void add_message(int level, char *text)
{
    // Whatever came from outside is shown as it is, but never as bytes that
    // drive a terminal or start a line of their own in the log.
    char keep[MSG_BUF];
    escape_controls(text, keep, sizeof keep, true);
    if (messages_echo && !splitting)
        printf("%s\n", keep);
    if (log_enabled && !splitting)
        log_message_line(keep);
    if (message_tap && !splitting)
        message_tap(keep);
    splitting = true;
    split_message(level, keep);
    splitting = false;
}

void msg_printf(int level, const char *fmt, ...)
{
    if (messages_muted)
        return;
    char buf[MSG_BUF];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (!messages_ready) {
        char shown[MSG_BUF];
        escape_controls(buf, shown, sizeof shown, true);
        printf("%s\n", shown);
        return;
    }
    add_message(level, buf);
}

void draw_messages()
{
    if (!draw_page)
        return;
    int y = 32;
    for (ScreenMessage *m = messages; m; m = m->next) {
        text_out(draw_page, font, m->text, 32, y, message_color(m->level));
        y += text_height(font) + 4;
    }
    if (typing) {
        uint32_t now = game_time.load();
        if (!was_typing) {
            cursor_on = true;
            cursor_next = now + CURSOR_MS;
        } else if (now > cursor_next) {
            cursor_on = !cursor_on;
            cursor_next = now + CURSOR_MS;
        }
        int n = typed_len;
        if (n < 0)
            n = 0;
        if (n > (int)sizeof typed_line - 2)
            n = (int)sizeof typed_line - 2;
        if (cursor_on)
            typed_line[n++] = '_';
        typed_line[n] = 0;
        text_out(draw_page, font, typed_line, 32, y, message_color(MSG_TYPED));
    }
    was_typing = typing;
}
