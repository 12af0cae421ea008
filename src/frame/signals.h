// signals.h -- Ctrl+C, SIGTERM, SIGHUP and SIGQUIT end the game as Esc does.
#pragma once
#include <csignal>

extern volatile sig_atomic_t stop_signal;  // the signal that asked the game to end; 0 while none has

void install_stop_signals();    // our handlers, installed after allegro_init (which sets INT, TERM and QUIT)
bool stop_requested();          // a stop signal has arrived
