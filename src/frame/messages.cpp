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
#include "frame/platform.h"
#include "frame/settings.h"
#include <allegro.h>
#include <cstdarg>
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

void append_log(const char *text)
{
    FILE *f = log_path ? fopen(log_path, "a") : nullptr;
    if (!f)
        return;     // a log that cannot be opened is skipped
    fputs(text, f);
    fclose(f);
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
    FILE *f = log_path ? fopen(log_path, "a") : nullptr;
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

// Whether a part fits, a trailing space not counted.
static bool part_fits(const char *part, int limit)
{
    char trimmed[MSG_BUF];
    snprintf(trimmed, sizeof trimmed, "%s", part);
    size_t n = strlen(trimmed);
    if (n > 0 && trimmed[n - 1] == ' ')
        trimmed[n - 1] = 0;
    return text_length(font, trimmed) <= limit;
}

// Adds the first parts of a too-wide text as their own entries; returns what
// is left. A part that ends at a space is listed as it is (its space may hang
// over the limit); a part from a middle split is split again, and it is
// always shorter than the text it came from, so the splitting ends.
static char *split_message(int level, char *text)
{
    int limit = scr_w() - scr_w() / 5;
    char work[MSG_BUF];
    while (text_length(font, text) > limit) {
        int len = (int)strlen(text);
        snprintf(work, sizeof work, "%s", text);
        int i = len - 1;
        while (i > 0) {
            work[i] = 0;
            if (text_length(font, work) <= limit)
                break;
            i--;
        }
        if (i > 0)
            while (i > 0 && text[i] != ' ')
                i--;
        if (i == 0)
            i = len / 2;
        if (i + 1 >= len)
            break;      // a single character too wide for the screen: listed as it is
        char part[MSG_BUF];
        snprintf(part, sizeof part, "%.*s", i + 1, text);
        if (part_fits(part, limit)) {
            list_message(level, part);
        } else {
            splitting = true;
            add_message(level, part);
        }
        splitting = true;
        text += i + 1;
    }
    return text;
}

void add_message(int level, char *text)
{
    if (messages_echo && !splitting)
        printf("%s\n", text);
    char keep[MSG_BUF];
    snprintf(keep, sizeof keep, "%s", text);
    if (log_enabled && !splitting)
        log_message_line(text);
    if (message_tap && !splitting)
        message_tap(text);
    char *rest = split_message(level, keep);
    if (*rest || !keep[0])
        list_message(level, rest);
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
        printf("%s\n", buf);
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
