// checksum.cpp -- FNV-1a over the world's fields, one by one: never over a
// record's bytes, whose padding and pointers differ from run to run.
#include "sim/checksum.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/projectiles.h"
#include "sim/units.h"

// Threads one hash through craft, units, bases and shots in turn, only reading the world. Order
// counts: the same units or bases linked in another order give another number.
static uint32_t mix(uint32_t h, int64_t v)
{
    // Every value goes in as eight bytes, lowest first, so neither field width nor host byte order
    // matters; -1 becomes eight 0xFF bytes.
    for (int i = 0; i < 8; i++) {
        h ^= static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
        h *= 16777619u;
    }
    return h;
}

static uint32_t mix_craft(uint32_t h, const Player &p)
{
    // The float position is left out: a drift shows only once it reaches the whole pixels.
    const int64_t f[] = {p.tile_x, p.tile_y, p.pix_x, p.pix_y, p.dir, p.speed, p.health, p.fuel, p.funds, p.dead};
    for (int64_t v : f)
        h = mix(h, v);
    return h;
}

uint32_t world_checksum()
{
    uint32_t h = mix_craft(2166136261u, player);
    for (int i = 0; i < peers_used(); i++)
        if (peer_table[i].active)
            h = mix_craft(mix(h, i), peer_table[i]);
    for (const Unit *u = units; u; u = u->next) {
        const int64_t f[] = {u->uid, u->type, u->owner, u->tile_x, u->tile_y, u->pix_x, u->pix_y, u->health,
                             u->facing, u->order};
        for (int64_t v : f)
            h = mix(h, v);
    }
    // Cell (3, 5) packs to 12293, unique while tile_y stays within 0..4095.
    for (const MainBase *b = mbases; b; b = b->next)
        h = mix(mix(mix(h, b->tile_x * 4096 + b->tile_y), b->owner), b->health);
    for (const MiniBase *b = bases; b; b = b->next)
        h = mix(mix(h, b->tile_x * 4096 + b->tile_y), b->owner);
    for (int i = 0; i < PROJECTILE_SLOTS; i++) {
        const Projectile &p = projectiles[i];
        if (p.kind == KIND_FREE)
            continue;
        // The slot number counts too, so equal shots in different slots differ.
        const int64_t f[] = {i, p.kind, p.owner, p.dir, p.tile_x, p.tile_y, p.pix_x, p.pix_y};
        for (int64_t v : f)
            h = mix(h, v);
    }
    return h;
}
