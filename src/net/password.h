// password.h -- the join password: a client sends it sealed under its
// session's secret after the ACCEPT; a server holds the INITREQ until it came.
#pragma once
#include <cstdint>

enum { JOIN_PASSWORD_MAX = 32, JOINPASS_SEALED = 8 + JOIN_PASSWORD_MAX + 1 };  // characters; the sealed field's bytes

extern char join_password[JOIN_PASSWORD_MAX + 1];   // a server: the one it asks for (empty: none); a client: the one it sends

bool password_needed();                     // a server that asks for a password
void send_join_password();                  // a client whose server gave it a secret: the password, sealed
bool password_holds(int entry, const uint8_t *initreq, int len);  // a server: true when this INITREQ waits for the password (kept)
// A JOINPASS from entry: refused with a TEXT and a KILLCL when wrong or
// empty; true when it was right and a kept INITREQ is to run now (in *initreq, *len).
bool take_join_password(int entry, const uint8_t *p, int len, const uint8_t **initreq, int *initreq_len);
bool password_pending(int entry);           // a server: that joiner has not yet given the right password
void password_forget(int entry);            // a new session at that entry: no password seen, no INITREQ kept
