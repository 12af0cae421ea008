// hosting.cpp -- a server's start fails loudly.
//
// A player's own game plays on when its map does not load (on the grids it
// had) or holds fewer main-bases than asked. A server must not: its clients
// would join a world with no home for them. So before a server serves, its
// map must open and the map must have taken every main-base the match needs;
// otherwise the start ends with the reason and status 1.
#include "frame/hosting.h"
#include "frame/serverconfig.h"
#include "frame/settings.h"
#include "net/master.h"
#include "sim/bases.h"
#include "world/mapfile.h"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>

bool hosting() { return settings.net_role == 2; }

// The reason and what follows from it, on the text screen, then status 1.
[[noreturn]] static void stop_before_start(const char *why, const char *then)
{
    if (!settings.dedicated && gfx_driver)
        set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    printf("%s\n%s\n", why, then);
    fflush(stdout);
    exit(1);
}

[[noreturn]] static void refuse_to_serve(const char *why) { stop_before_start(why, "The server stops before it serves."); }

void require_server_map()
{
    if (!hosting())
        return;
    char name[MAP_NAME_CAP];
    snprintf(name, sizeof name, "%s", settings.map_name[0] ? settings.map_name : "islands.map");
    MapFile m;
    if (read_map(name, sizeof name, m) == 0) {
        drop_map(m);
        return;
    }
    char why[MAP_NAME_CAP + 64];
    snprintf(why, sizeof why, "The map %s cannot be served: it is missing or unreadable.", name);
    refuse_to_serve(why);
}

static int bases_placed()
{
    int placed = 0;
    for (const MainBase *b = mbases; b; b = b->next)
        placed++;
    return placed;
}

bool too_few_bases_for_players(char *why, int cap)
{
    if (hosting() || settings.net_role == 1 || settings.bots <= 0)
        return false;
    int players = settings.bots + 1, placed = bases_placed();
    if (placed >= players)
        return false;
    snprintf(why, static_cast<size_t>(cap), "The map %s has room for only %d main-bases: a game of %d players needs one "
             "for each.", map_path[0] ? map_path : "islands.map", placed, players);
    return true;
}

void require_player_bases()
{
    char why[MAP_NAME_CAP + 128];
    if (!too_few_bases_for_players(why, sizeof why))
        return;
    stop_before_start(why, "The game does not start: try fewer computer players (-bots) or another map.");
}

void require_server_bases()
{
    if (!hosting())
        return;
    int placed = bases_placed();
    if (placed >= settings.num_mainbases)
        return;
    char why[MAP_NAME_CAP + 96];
    snprintf(why, sizeof why, "The map %s has room for only %d of the %d main-bases this server needs.",
             map_path[0] ? map_path : "islands.map", placed, settings.num_mainbases);
    refuse_to_serve(why);
}

// A registration, or the challenge it brings, may be lost on the way, and
// the next would come a minute later: the first few go REGISTER_SOON_MS apart.
static uint64_t next_registration = 0;
static int registrations_sent = 0;

void restart_registrations()
{
    next_registration = 0;
    registrations_sent = 0;
}

void register_with_list_services(uint64_t now)
{
    if (server_config.master_count == 0 || now < next_registration)
        return;
    registrations_sent++;
    next_registration = now + (registrations_sent < REGISTER_EARLY ? REGISTER_SOON_MS : REGISTER_EVERY_MS);
    for (int i = 0; i < server_config.master_count; i++)
        register_with(server_config.masters[i]);
}
