// signals.cpp -- the stop signals.
//
// The library's own handlers end the program from inside the signal, often
// while the screen is locked, and the game aborts. Ours only set a flag: the
// main loop (and the dialogs, which run pass by pass) read it and end the
// game the way Esc does, so the leaving packet goes out, the closing report
// is written and the log closed.
//
// A signal nobody means for the game ends nothing: a standard output piped
// to a reader that has gone (`zarvel2 -dedicated | head -1`) or a control
// socket's client that hung up makes a write fail, which the program takes
// as it takes any failed write, and SIGUSR1 and SIGUSR2 ask nothing of it.
#include "frame/signals.h"

volatile sig_atomic_t stop_signal = 0;

static void on_stop_signal(int sig) { stop_signal = sig; }

void ignore_quiet_signals()
{
    const int signals[] = {SIGPIPE, SIGUSR1, SIGUSR2};
    for (int s : signals)
        signal(s, SIG_IGN);
}

void install_stop_signals()
{
    struct sigaction a = {};
    a.sa_handler = on_stop_signal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int s : signals)
        sigaction(s, &a, nullptr);
    ignore_quiet_signals();     // the library may have set its own since main ignored them
}

bool stop_requested() { return stop_signal != 0; }

volatile sig_atomic_t reload_signal = 0;

static void on_reload_signal(int) { reload_signal = 1; }

void install_reload_signal()
{
    struct sigaction a = {};
    a.sa_handler = on_reload_signal;
    sigemptyset(&a.sa_mask);
    a.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &a, nullptr);
}

bool take_reload_request()
{
    if (!reload_signal)
        return false;
    reload_signal = 0;
    return true;
}
