// bans.h -- addresses a server turns away, for a time or for good, kept in
// a file in the server's folder.
#pragma once
#include <cstdint>

enum { BANS_MAX = 256, BAN_ADDRESS_MAX = 48 };

struct Ban {
    char address[BAN_ADDRESS_MAX];  // "a.b.c.d" (every port of that host) or "a.b.c.d:port"
    int64_t until;                  // seconds since 1970 it ends at; 0 for good
};

extern const char *ban_file;        // "bans.txt" in the server's folder (a configuration may name another)
extern int64_t (*ban_now)();        // the wall clock in seconds; tests set it

bool ban_address_ok(const char *text);                  // a dotted IPv4 host, with an optional :port
int  ban_add(const char *address, int64_t until);       // 0 on success (an existing ban on it is replaced); 1 bad address or table full
int  ban_remove(const char *address);                   // 0 when one was lifted
bool address_banned(const char *address, int64_t now);  // "a.b.c.d:port" is banned now
int  ban_count(int64_t now);                            // bans in force
const Ban *ban_at(int i);                               // the i-th in force, null past the end
int  bans_load(const char *path);                       // the file's bans (a missing file is none); 1 when unreadable
int  bans_save(const char *path);                       // written whole (a temporary file, then renamed); 1 on failure
void bans_reset();                                      // none (tests, a new session)
