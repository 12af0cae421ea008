// openfile.cpp -- files from outside opened only when they are plain files.
#include "frame/openfile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// errno for a file that is there but is not a plain file
static const int NOT_REGULAR = ESPIPE;      // open(2) itself never gives it

static const char *kind_of(mode_t m)
{
    if (S_ISFIFO(m))
        return "a FIFO";
    if (S_ISCHR(m) || S_ISBLK(m))
        return "a device";
    if (S_ISDIR(m))
        return "a folder";
    if (S_ISSOCK(m))
        return "a socket";
    return "not a plain file";
}

static void say(char *why, size_t cap, const char *text)
{
    if (why && cap)
        snprintf(why, cap, "%s", text);
}

static int refuse_kind(mode_t m, char *why, size_t cap)
{
    char text[80];
    snprintf(text, sizeof text, "it is %s, not a plain file", kind_of(m));
    say(why, cap, text);
    errno = NOT_REGULAR;
    return -1;
}

bool refused_as_not_regular(int err) { return err == NOT_REGULAR; }

// Opens without waiting, then keeps the descriptor only for a plain file (or
// a device when DEVICES), handed over blocking; -1 with errno and the reason.
static int open_checked(const char *path, int flags, bool devices, char *why, size_t cap)
{
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    struct stat st;
    if (fd < 0) {
        int err = errno;
        if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))   // a FIFO without a reader fails with ENXIO, a folder with EISDIR
            return refuse_kind(st.st_mode, why, cap);
        say(why, cap, strerror(err));
        errno = err;
        return -1;
    }
    if (fstat(fd, &st) != 0)
        st.st_mode = 0;
    bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(devices && device)) {
        close(fd);
        return refuse_kind(st.st_mode, why, cap);
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

int open_regular_fd(const char *path, int flags, char *why, size_t cap)
{
    return open_checked(path, flags, false, why, cap);
}

int open_in_place(const char *path, bool devices, char *why, size_t cap)
{
    return open_checked(path, O_WRONLY | O_CREAT, devices, why, cap);
}

static int mode_flags(const char *mode)
{
    bool plus = strchr(mode, '+') != nullptr;
    if (mode[0] == 'a')
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    if (mode[0] == 'w')
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    return plus ? O_RDWR : O_RDONLY;
}

// the descriptor as a stream, or null (closed) with the reason
static FILE *stream_of(int fd, const char *mode, char *why, size_t cap)
{
    FILE *f = fdopen(fd, mode);
    if (!f) {
        int err = errno;
        say(why, cap, strerror(err));
        close(fd);
        errno = err;
    }
    return f;
}

FILE *open_regular(const char *path, const char *mode, char *why, size_t cap)
{
    int flags = mode_flags(mode);
    // a truncating open of a FIFO or device would act before fstat sees it: open first, truncate after
    int fd = open_regular_fd(path, flags & ~O_TRUNC, why, cap);
    if (fd < 0)
        return nullptr;
    if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
        int err = errno;
        say(why, cap, strerror(err));
        close(fd);
        errno = err;
        return nullptr;
    }
    return stream_of(fd, mode, why, cap);
}

FILE *open_appending(const char *path, char *why, size_t cap)
{
    int fd = open_checked(path, O_WRONLY | O_CREAT | O_APPEND, true, why, cap);
    return fd < 0 ? nullptr : stream_of(fd, "a", why, cap);
}

int check_regular(const char *path, char *why, size_t cap)
{
    int fd = open_regular_fd(path, O_RDONLY, why, cap);
    if (fd < 0)
        return 1;
    close(fd);
    return 0;
}

LineRead read_text_line(FILE *f, char *buf, size_t cap)
{
    if (!fgets(buf, (int)cap, f))
        return LINE_END;
    size_t n = strcspn(buf, "\n");
    bool whole = buf[n] == '\n';
    buf[strcspn(buf, "\r\n")] = 0;
    if (whole || feof(f))
        return LINE_WHOLE;
    int c;
    long passed = 0;
    while ((c = fgetc(f)) != EOF && c != '\n')
        if (++passed >= LINE_LIMIT)
            return LINE_RUNAWAY;
    return passed > 0 ? LINE_CUT : LINE_WHOLE;   // exactly cap - 1 characters is a whole line
}
