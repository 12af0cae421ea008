// openfile.h -- files from outside opened only when they are plain files.
//
// A FIFO makes an open wait for a writer and a device such as /dev/zero
// never ends a read, so every file the game reads (and every file it saves
// over) is opened here first: with O_NONBLOCK, so that the open itself
// cannot wait, then fstat'ed and refused unless it is a regular file, and
// only then handed over blocking. A symbolic link is followed: a link to a
// plain file is a plain file. The library's loaders open files by name, so
// check_regular runs just before them.
#pragma once
#include <cstddef>
#include <cstdio>

enum { LINE_LIMIT = 1 << 20 };  // bytes a line reader passes over in one over-long line before it gives the file up

// how read_text_line ended
enum LineRead { LINE_END, LINE_WHOLE, LINE_CUT, LINE_RUNAWAY };

int   open_regular_fd(const char *path, int flags, char *why, size_t cap);   // open(2) flags; the descriptor, or -1 with errno and the reason
FILE *open_regular(const char *path, const char *mode, char *why, size_t cap);  // "r", "rb", "a", "w", "wb": a stream, or null with errno and the reason
int   open_in_place(const char *path, bool devices, char *why, size_t cap);  // for writing, created when missing, not emptied: a plain file (or a device when DEVICES); a FIFO, socket or folder refused
FILE *open_appending(const char *path, char *why, size_t cap);   // "a" onto a plain file or a device (a log on /dev/stderr); a FIFO, socket or folder refused
int   check_regular(const char *path, char *why, size_t cap);   // 0 when PATH opens as a regular file, else 1 with errno and the reason
bool  refused_as_not_regular(int err);   // true for the errno open_regular gives a FIFO, device, folder or socket
LineRead read_text_line(FILE *f, char *buf, size_t cap);   // one line without its end; CUT: longer than cap - 1, the rest passed over; RUNAWAY: no end within LINE_LIMIT bytes
