// bans.cpp -- the server's ban list.
//
// The file holds one ban a line: the address, a space, and the time it ends
// in seconds since 1970 (0 for good). Lines that do not read so are skipped;
// bans that have ended are dropped when the file is written again.
#include "net/bans.h"
#include "net/flood.h"
#include "frame/openfile.h"
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

const char *ban_file = "bans.txt";

static int64_t system_now() { return static_cast<int64_t>(time(nullptr)); }
int64_t (*ban_now)() = system_now;

static Ban bans[BANS_MAX];
static int bans_used = 0;

bool ban_address_ok(const char *text)
{
    if (!text || !text[0] || strlen(text) >= BAN_ADDRESS_MAX)
        return false;
    char host[BAN_ADDRESS_MAX];
    snprintf(host, sizeof host, "%s", text);
    char *colon = strchr(host, ':');
    if (colon) {
        *colon = 0;
        char *end = nullptr;
        long port = strtol(colon + 1, &end, 10);
        if (end == colon + 1 || *end || port < 1 || port > 65535)
            return false;
    }
    in_addr a;
    return inet_pton(AF_INET, host, &a) == 1;
}

static bool in_force(const Ban &b, int64_t now) { return b.until == 0 || b.until > now; }

static int find_ban(const char *address)
{
    for (int i = 0; i < bans_used; i++)
        if (strcmp(bans[i].address, address) == 0)
            return i;
    return -1;
}

int ban_add(const char *address, int64_t until)
{
    if (!ban_address_ok(address))
        return 1;
    int i = find_ban(address);
    if (i < 0) {
        if (bans_used >= BANS_MAX)
            return 1;
        i = bans_used++;
    }
    snprintf(bans[i].address, sizeof bans[i].address, "%s", address);
    bans[i].until = until;
    return 0;
}

int ban_remove(const char *address)
{
    int i = address ? find_ban(address) : -1;
    if (i < 0)
        return 1;
    bans[i] = bans[--bans_used];
    return 0;
}

// A host ban holds for every port of it; an address ban for that port alone.
bool address_banned(const char *address, int64_t now)
{
    if (!address)
        return false;
    for (int i = 0; i < bans_used; i++) {
        const Ban &b = bans[i];
        if (!in_force(b, now))
            continue;
        bool host_only = strchr(b.address, ':') == nullptr;
        if (host_only ? same_host(b.address, address) : strcmp(b.address, address) == 0)
            return true;
    }
    return false;
}

int ban_count(int64_t now)
{
    int n = 0;
    for (int i = 0; i < bans_used; i++)
        n += in_force(bans[i], now);
    return n;
}

const Ban *ban_at(int k)
{
    int64_t now = ban_now();
    for (int i = 0; i < bans_used; i++)
        if (in_force(bans[i], now) && k-- == 0)
            return &bans[i];
    return nullptr;
}

int bans_load(const char *path)
{
    bans_reset();
    FILE *f = open_regular(path, "r", nullptr, 0);
    if (!f)
        return refused_as_not_regular(errno) ? 1 : 0;   // a FIFO, device or folder is unreadable; a missing file is no bans
    char line[128];
    while (fgets(line, sizeof line, f)) {
        char address[BAN_ADDRESS_MAX + 1];
        long long until = 0;
        if (sscanf(line, "%48s %lld", address, &until) == 2 && until >= 0)
            ban_add(address, until);
    }
    fclose(f);
    return 0;
}

int bans_save(const char *path)
{
    char temp[512];
    snprintf(temp, sizeof temp, "%s.new", path);
    FILE *f = fopen(temp, "w");
    if (!f)
        return 1;
    int64_t now = ban_now();
    for (int i = 0; i < bans_used; i++)
        if (in_force(bans[i], now))
            fprintf(f, "%s %lld\n", bans[i].address, static_cast<long long>(bans[i].until));
    bool ok = fflush(f) == 0 && !ferror(f);
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp, path) != 0) {
        remove(temp);
        return 1;
    }
    return 0;
}

void bans_reset()
{
    memset(bans, 0, sizeof bans);
    bans_used = 0;
}
