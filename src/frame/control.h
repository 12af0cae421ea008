// control.h -- a dedicated server's control socket and `zarvel2 -control`.
#pragma once

#define CONTROL_DEFAULT "control.sock"   // the socket's name in the server's folder unless control= says

enum { CONTROL_CLIENTS = 4, CONTROL_ANSWER_MAX = 16384, CONTROL_WAIT_MS = 5000 };

extern char control_path[108];      // the socket in use; empty when there is none

int  open_control(const char *path);    // binds the socket (mode 0660) in place of a stale one; 0 on success
void control_service();             // takes new connections and runs each whole line, answering what it printed
void close_control();               // closes the socket and removes its file
int  control_command(const char *path, int argc, char **argv);  // -control SOCKET COMMAND...: the answer on stdout; the exit status
