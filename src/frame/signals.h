// signals.h -- Ctrl+C, SIGTERM, SIGHUP and SIGQUIT end the game as Esc does; a dedicated server takes SIGHUP to read its configuration again;
// SIGPIPE, SIGUSR1 and SIGUSR2 are ignored.
#pragma once
#include <csignal>

extern volatile sig_atomic_t stop_signal;  // the signal that asked the game to end; 0 while none has

void ignore_quiet_signals();    // SIGPIPE (a write to a closed pipe or socket fails instead), SIGUSR1 and SIGUSR2 do nothing
void install_stop_signals();    // our handlers, installed after allegro_init (which sets INT, TERM and QUIT)
bool stop_requested();          // a stop signal has arrived

extern volatile sig_atomic_t reload_signal; // SIGHUP arrived on a dedicated server and was not yet taken
void install_reload_signal();   // SIGHUP asks to read the configuration again instead of stopping (after install_stop_signals)
bool take_reload_request();     // a SIGHUP arrived since the last call
