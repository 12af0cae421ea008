// control.cpp -- a dedicated server's control socket.
//
// A stream socket of the Unix domain in the server's folder, mode 0660, so
// that its owner and group (and root) may use it and nobody else. Each
// connection carries one command line, as typed on standard input (the one
// command table of console_in); the server runs it once its line end (or
// the end of the sender's writing) arrives, answers every message the
// command printed, one a line, and closes the connection. A connection that
// sends no whole line within CONTROL_WAIT_MS, or more than a line's worth,
// is closed unanswered. Nothing waits: the socket and its connections are
// polled once a pass.
#include "frame/control.h"
#include "frame/platform.h"
#include "frame/console_in.h"
#include "frame/messages.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

char control_path[108];

struct ControlClient {
    int fd;                         // -1 when the slot is free
    uint64_t since;                 // monotonic_ms when it connected
    int len;                        // bytes of line taken
    char line[CONSOLE_LINE_MAX + 2];
};

static int listen_fd = -1;
static ControlClient clients[CONTROL_CLIENTS] = {{-1, 0, 0, {0}}, {-1, 0, 0, {0}}, {-1, 0, 0, {0}}, {-1, 0, 0, {0}}};
static char answer[CONTROL_ANSWER_MAX];
static size_t answer_len = 0;

static bool fill_address(const char *path, sockaddr_un &a)
{
    memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (!path[0] || strlen(path) >= sizeof a.sun_path)
        return false;
    memcpy(a.sun_path, path, strlen(path));
    return true;
}

// Another server answers at path: its socket is live, not stale.
static bool someone_listens(const sockaddr_un &a)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    bool live = connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) == 0;
    close(fd);
    return live;
}

// A file left at path by a server that ended: removed when it is a socket nobody answers at.
static void clear_stale(const char *path, const sockaddr_un &a)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISSOCK(st.st_mode) && !someone_listens(a))
        unlink(path);
}

int open_control(const char *path)
{
    sockaddr_un a;
    if (!fill_address(path, a)) {
        msg_printf(MSG_INFO, "The control socket's name %s is empty or too long.", path);
        return 1;
    }
    clear_stale(path, a);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0 || chmod(path, 0660) < 0 ||
        listen(fd, CONTROL_CLIENTS) < 0) {
        msg_printf(MSG_INFO, "The control socket %s cannot be opened (%s); standard input still takes commands.",
                   path, strerror(errno));
        if (fd >= 0)
            close(fd);
        return 1;
    }
    listen_fd = fd;
    snprintf(control_path, sizeof control_path, "%s", path);
    msg_printf(MSG_INFO, "The control socket %s takes commands (zarvel2 -control %s help).", path, path);
    return 0;
}

void close_control()
{
    for (ControlClient &c : clients)
        if (c.fd >= 0) {
            close(c.fd);
            c.fd = -1;
        }
    if (listen_fd >= 0) {
        close(listen_fd);
        listen_fd = -1;
        unlink(control_path);
    }
    control_path[0] = 0;
}

static void tap_answer(const char *text)
{
    size_t n = strlen(text);
    if (answer_len + n + 2 > sizeof answer)
        return;
    memcpy(answer + answer_len, text, n);
    answer_len += n;
    answer[answer_len++] = '\n';
}

static void drop_client(ControlClient &c)
{
    close(c.fd);
    c.fd = -1;
}

// The line run with every message it printed going back to the sender too.
static void run_for(ControlClient &c)
{
    c.line[c.len] = 0;
    answer_len = 0;
    message_tap = tap_answer;
    msg_printf(MSG_INFO, "Control: %s", c.line);
    answer_len = 0;
    run_console_line(c.line);
    message_tap = nullptr;
    for (size_t sent = 0; sent < answer_len;) {
        ssize_t n = send(c.fd, answer + sent, answer_len - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;      // a reader that does not read loses the rest of its answer
        sent += static_cast<size_t>(n);
    }
    drop_client(c);
}

static void accept_clients()
{
    for (ControlClient &c : clients) {
        if (c.fd >= 0)
            continue;
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        c.fd = fd;
        c.len = 0;
        c.since = monotonic_ms();
    }
}

// What waits on one connection; its line run when whole.
static void read_client(ControlClient &c)
{
    char buf[256];
    for (;;) {
        ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (monotonic_ms() - c.since > CONTROL_WAIT_MS)
                drop_client(c);
            return;
        }
        if (n <= 0) {           // the sender is done writing: what it wrote is the line
            if (c.len > 0)
                run_for(c);
            else
                drop_client(c);
            return;
        }
        for (ssize_t i = 0; i < n; i++) {
            if (buf[i] == '\n') {
                run_for(c);
                return;
            }
            if (buf[i] == '\r')
                continue;
            if (c.len >= CONSOLE_LINE_MAX) {
                drop_client(c);
                return;
            }
            c.line[c.len++] = buf[i];
        }
    }
}

void control_service()
{
    if (listen_fd < 0)
        return;
    accept_clients();
    for (ControlClient &c : clients)
        if (c.fd >= 0)
            read_client(c);
}

// ---------------------------------------------------------------------------
// zarvel2 -control SOCKET COMMAND...

int control_command(const char *path, int argc, char **argv)
{
    char line[CONSOLE_LINE_MAX + 2] = "";
    size_t len = 0;
    for (int i = 0; i < argc; i++) {
        size_t n = strlen(argv[i]);
        if (len + n + 2 > CONSOLE_LINE_MAX) {
            printf("The command is longer than %d characters.\n", CONSOLE_LINE_MAX);
            return 2;
        }
        if (len)
            line[len++] = ' ';
        memcpy(line + len, argv[i], n);
        len += n;
    }
    if (!len) {
        printf("-control SOCKET needs a command after it (help lists them).\n");
        return 2;
    }
    line[len++] = '\n';
    sockaddr_un a;
    int fd = fill_address(path, a) ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0) {
        printf("No server answers at %s (%s).\n", path, fd < 0 ? "a bad name" : strerror(errno));
        if (fd >= 0)
            close(fd);
        return 1;
    }
    timeval wait = {CONTROL_WAIT_MS / 1000 * 2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    int status = send(fd, line, len, MSG_NOSIGNAL) == static_cast<ssize_t>(len) ? 0 : 1;
    shutdown(fd, SHUT_WR);
    char buf[1024];
    ssize_t n;
    bool heard = false;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
        fwrite(buf, 1, static_cast<size_t>(n), stdout);
        heard = true;
    }
    close(fd);
    if (!heard) {
        printf("The server at %s did not answer.\n", path);
        return 1;
    }
    return status;
}
