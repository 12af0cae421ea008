// fuzz_serverconfig.cpp -- arbitrary text as a server's configuration file
// and as the player's "zarvel2.cfg" (its keys and volumes, and the help
// lines the keys it binds rewrite), and the same bytes as datagrams to the
// list service and as its answer.
#include <cstring>
#include <string>
#include "frame/bindings.h"
#include "frame/help.h"
#include "frame/serverconfig.h"
#include "frame/settings.h"
#include "fuzz_common.h"
#include "net/master.h"
#include "net/transport.h"

// The list service's answers go nowhere: a transport that only counts them.
static void count_send(Channel *, const char *, const void *, int len) { static long bytes; bytes += len; }
static Channel *no_open(int) { static int token; return reinterpret_cast<Channel *>(&token); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_init();
    ServerConfig c;
    char why[600];
    if (parse_server_config(reinterpret_cast<const char *>(data), size, "fuzz.cfg", c, why, sizeof why) == 0)
        next_rotation_map(c.map_count > 0 ? c.maps[0] : "islands.map");
    std::string text(reinterpret_cast<const char *>(data), size);   // a replay's recorded copy: the file is never touched
    config_kept = text.c_str();
    char name[PLAYER_NAME_MAX + 1];
    read_config(CONFIG_FILE, name, sizeof name);
    char lines[4096];
    put_key_lines(lines, sizeof lines);
    char help[HELP_LINE];
    snprintf(help, sizeof help, "%.*s", static_cast<int>(size < HELP_LINE - 1 ? size : HELP_LINE - 1),
             reinterpret_cast<const char *>(data));
    bind_help_line(help, sizeof help);
    config_kept = nullptr;
    default_bindings();
    transport.send = count_send;
    transport.open = no_open;
    static Channel *channel = channel_open(0);
    int n = size > DATAGRAM_MAX ? DATAGRAM_MAX : static_cast<int>(size);
    list_service_take(channel, data, n, "10.0.0.1:24785", 1000);
    list_service_expire(1000 + LISTED_SILENT_MS + 1);
    char names[8][32];
    decode_list_reply(data, n, 0x01020304u, names, 8);
    return 0;
}
