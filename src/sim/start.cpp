// start.cpp -- how a game starts, the same on every host.
#include "sim/start.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/bots.h"
#include "sim/craft.h"
#include "sim/match.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "world/grid.h"
#include "world/random.h"
#include <cstdio>
#include <cstdlib>

void (*world_files_read)() = nullptr;

void make_room_for_bots()
{
    if (settings.bots > 0 && settings.net_role == 1) {
        printf("Computer players are hosted by the server; -bots is ignored on a client.\n");
        settings.bots = 0;
    }
    if (settings.bots > 0 && settings.num_mainbases < settings.bots + 1)
        settings.num_mainbases = settings.bots + 1;
}

// The parked craft keeps its speed limit: the other craft are dead-reckoned
// at the local one's limit, on a dedicated server as on a player's machine.
void park_server_craft()
{
    player.speed = 0;
    player.input_bits = 0;
    player.tile_x = 0;
    player.tile_y = 0;
    player.health = 0;
    player.fuel = 0;
    player.dead = 1;
    player.carried = nullptr;
    local_pilot.invulnerable = true;
    parked_owner = player.id;
}

// The attempts one unit may take to find a cell of its terrain.
enum { PLACE_ATTEMPTS = 10000, FAIR_CELLS = 12 };

// With computer players the start is fair: every player gets as many units,
// and none stands within FAIR_CELLS of another owner's main-base.
struct UnitShare { int owners[1 + BOTS_MAX]; int count; };

static UnitShare unit_share()
{
    UnitShare s = {};
    if (!stands_outside(player.id))
        s.owners[s.count++] = player.id;
    for (int k = 0; k < bot_count; k++)
        s.owners[s.count++] = peer_table[bot_entry(k)].id;
    return s;
}

static bool near_other_base(int x, int y, int owner)
{
    for (const MainBase *b = mbases; b; b = b->next)
        if (b->owner != owner && abs(x - b->tile_x - 2) < FAIR_CELLS && abs(y - b->tile_y - 2) < FAIR_CELLS)
            return true;
    return false;
}

static bool place_one_unit(int owner, bool fair)
{
    int type = 0, x = 0, y = 0, tries = 0;
    for (; tries < PLACE_ATTEMPTS; tries++) {
        type = sim_rand() % 4;
        x = sim_rand() % (map_width - 4);
        y = sim_rand() % (map_height - 4);
        int c = cell_index(x, y);
        if (terrain[c] == unit_types[type].terrain && unit_at[c] == 0 && !(fair && near_other_base(x, y, owner)))
            break;
    }
    if (tries == PLACE_ATTEMPTS)
        return false;
    int dir = sim_rand() % 256;
    if (unit_create(type, x, y, dir, owner))
        unit_at[cell_index(x, y)] = 1;  // taken: the next unit looks elsewhere
    return true;
}

void place_random_units()
{
    if (settings.net_role == 1 || settings.num_units <= 0)
        return;
    if (map_width <= 4 || map_height <= 4 || !terrain || !unit_at)
        return;
    bool fair = bot_count > 0;
    UnitShare share = unit_share();
    if (fair && share.count == 0)
        return;
    int n = fair ? settings.num_units - settings.num_units % share.count : settings.num_units;
    for (int i = 0; i < n; i++) {
        int owner = fair ? share.owners[i % share.count] : i > settings.num_units / 2 ? 1 : 0;
        if (!place_one_unit(owner, fair)) {
            msg_printf(1, "Placed %d of %d units: no free cell was found for the rest.", i, n);
            return;
        }
    }
}

// The local craft as it was before its first spawn, with no score.
static void fresh_local_craft()
{
    player.home_base = nullptr;
    player.carried = nullptr;
    player.kills = player.deaths = 0;
    player.lastattacker = 255;
    reset_pilot(local_pilot);
}

void clear_game()
{
    remove_bots();
    destroy_all_units();
    unit_serial = 0;    // the uids of a new world begin again
    clear_projectiles();
    free_all_bases();
    fresh_local_craft();
    parked_owner = -1;      // a dedicated server's start parks it again
}

void start_game()
{
    load_default_map();
    if (world_files_read)
        world_files_read();
    player_reset();
    if (settings.dedicated)
        park_server_craft();
    add_bots(settings.bots, settings.skill);
    place_random_units();
    clear_projectiles();
    int contestants = bot_count + (stands_outside(player.id) ? 0 : 1);
    start_match(bot_count > 0 && contestants >= 2);     // one computer player alone on a server wins nothing
}

void restart_game()
{
    clear_game();
    start_game();
}

void new_game()
{
    restart_game();
    msg_printf(MSG_INFO, "A new game begins on the same map.");
}
