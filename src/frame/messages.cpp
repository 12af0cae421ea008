// messages.cpp -- the message list, the log and the console line's drawing.
#include "frame/messages.h"
#include <cstdarg>
#include <cstdio>

ScreenMessage *messages = nullptr;
int message_count = 0;
bool messages_ready = false;
bool log_enabled = false;
char last_line[4096];
uint8_t last_line_level = 1;
bool splitting = false;

void msg_printf(int, const char *fmt, ...)
{
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    printf("%s\n", buf);
}

void add_message(int, char *) {}
void start_messages() {}
void expire_messages() {}
void draw_messages() {}
void clear_messages() {}
