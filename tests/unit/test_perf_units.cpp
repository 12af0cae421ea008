// test_perf_units.cpp -- the cell index of the unit and projectile steps gives
// the answers of the plain walk over the unit list: the same targets, the
// same shots, the same hits, the same moves, step after step, in crowded
// worlds with every order at work.
#include "test_units_world.h"
#include "world/random.h"
#include <climits>
#include <cstdlib>
#include <vector>
#include "sim/unitcells.h"

namespace {

// the plain walk the index stands in for
Unit *plain_first_enemy(const Unit *u)
{
    for (Unit *o = units; o; o = o->next)
        if (o != u && o->owner != u->owner && o->carrier == 255 &&
            abs(o->tile_x - u->tile_x) < 5 && abs(o->tile_y - u->tile_y) < 5)
            return o;
    return nullptr;
}

const int owners[4] = {0, 1, 2, 255};

// units below the health they were made with
long hurt_units()
{
    long n = 0;
    for (Unit *u = units; u; u = u->next)
        n += u->health < u->max_health;
    return n;
}

class UnitCells : public UnitWorld {
protected:
    void TearDown() override
    {
        unit_cells_clear();
        unit_cells_min_units = 64;
        UnitWorld::TearDown();
    }

    // A crowded map, land on the left and water on the right, with rocks,
    // bases, units of every owner and order, two off the map and one carried.
    void crowded_world(unsigned seed, int count)
    {
        srand(seed);
        sim_seed(seed);
        make_map(40, 40, TERRAIN_LAND);
        for (int y = 0; y < 40; y++)
            for (int x = 20; x < 40; x++)
                terrain[cell_index(x, y)] = TERRAIN_WATER;
        for (int i = 0; i < 120; i++)
            terrain[rand() % (40 * 40)] = TERRAIN_BLOCKED;
        terrain_changes++;
        add_mainbase(3, 30, 1);
        add_mainbase(10, 4, 2);
        player.tile_x = 12;
        player.tile_y = 12;
        player.health = 100;    // the units shoot the craft: each run starts it whole
        for (int i = 0; i < count; i++) {
            int type = rand() % 4, x = rand() % 40, y = rand() % 40;
            Unit *u = unit_create(type, x, y, rand() % 256, owners[rand() % 4]);
            switch (rand() % 10) {
            case 0: case 1: case 2:
                set_order(u, ORDER_TRAVEL);
                u->dest_x = static_cast<int16_t>(rand() % 40);
                u->dest_y = static_cast<int16_t>(rand() % 40);
                break;
            case 3: set_order(u, ORDER_ATTACK_BASE); break;
            case 4: case 5: case 6: set_order(u, ORDER_HUNT); break;     // the fast movers
            case 7: set_order(u, ORDER_SEIZURE); break;
            case 8: set_order(u, ORDER_WAIT); break;
            default: break;
            }
        }
        Unit *far = unit_create(0, -3, 5, 0, 1);        // off the map, guarding
        far->tile_x = -3;
        Unit *beyond = unit_create(1, 41, 38, 0, 2);
        beyond->tile_x = 41;
        Unit *held = units->next->next;
        held->carrier = 0;
        player.carried = held;
    }

    // what a step leaves in the world, unit by unit, and the shots
    std::vector<long> digest()
    {
        std::vector<long> d;
        for (Unit *u = units; u; u = u->next) {
            long fields[] = {u->uid, u->tile_x, u->tile_y, u->pix_x, u->pix_y, u->facing, u->want_facing,
                             u->order, u->prev_order, u->health, static_cast<long>(u->fire_time),
                             u->target ? u->target->uid : -1, u->dest_x, u->dest_y,
                             u->path ? u->path->cell : -1, static_cast<long>(u->wait_start)};
            d.insert(d.end(), std::begin(fields), std::end(fields));
        }
        d.push_back(projectile_count);
        for (int i = 0; i < projectile_count; i++) {
            const Projectile &p = projectiles[i];
            long fields[] = {p.kind, p.tile_x, p.tile_y, p.pix_x, p.pix_y, p.dir};
            d.insert(d.end(), std::begin(fields), std::end(fields));
        }
        for (const Frill &f : frills)
            d.push_back(f.kind == FRILL_FREE ? -1 : f.tile_x * 100000L + f.tile_y * 100 + f.pix_x);
        return d;
    }

    // steps the crowded world, units and shots; some units die on the way
    std::vector<std::vector<long>> run(unsigned seed, int min_units)
    {
        unit_cells_min_units = min_units;
        clear_frills();
        crowded_world(seed, 260);
        std::vector<std::vector<long>> out;
        for (int step = 0; step < 160; step++) {
            game_time += 50;
            if (step % 20 == 10 && step < 90)
                for (Unit *u = units; u; u = u->next)
                    if (u->uid % 7 == step % 7)
                        u->health = 0;
            base_clock = 51;
            units_step();
            projectile_clock += 50;
            projectiles_step();
            out.push_back(digest());
        }
        out.push_back({sim_rand(), hurt_units()});
        destroy_all_units();
        for (Projectile &p : projectiles)
            p = Projectile{}, p.kind = KIND_FREE;
        projectile_count = 0;
        unit_serial = 0;
        game_time = 0;
        return out;
    }
};

} // namespace

TEST_F(UnitCells, EveryUnitFindsThePlainWalksTarget)
{
    unit_cells_min_units = 0;
    int found = 0, none = 0;
    for (unsigned seed = 1; seed <= 40; seed++) {
        crowded_world(seed, 30 + static_cast<int>(seed) * 5);
        unit_cells_build();
        for (int round = 0; round < 3; round++) {
            for (Unit *u = units; u; u = u->next) {
                Unit *want = plain_first_enemy(u);
                ASSERT_EQ(first_enemy_within(u, 5), want) << "seed " << seed << " uid " << u->uid;
                want ? found++ : none++;
            }
            // units wander off (some off the map) and are filed again; some leave the list
            for (Unit *u = units; u; u = u->next) {
                u->tile_x += rand() % 7 - 3;
                u->tile_y += rand() % 7 - 3;
                unit_cells_moved(u);
            }
            for (int k = 0; k < 3 && units; k++)
                unit_destroy(k == 0 ? units : units->next);
        }
        unit_cells_clear();
        destroy_all_units();
    }
    EXPECT_GT(found, 100);
    EXPECT_GT(none, 100);
}

TEST_F(UnitCells, StepsWithTheIndexAreTheStepsWithoutIt)
{
    for (unsigned seed = 1; seed <= 6; seed++) {
        std::vector<std::vector<long>> plain = run(seed, INT_MAX);
        std::vector<std::vector<long>> indexed = run(seed, 0);
        ASSERT_EQ(plain.size(), indexed.size());
        for (size_t step = 0; step < plain.size(); step++)
            ASSERT_EQ(plain[step], indexed[step]) << "seed " << seed << " step " << step;
        EXPECT_LT(plain[plain.size() - 2].size(), plain.front().size()) << "units died on the way";
        EXPECT_GT(plain.back()[1], 10) << "shots hit units";
        EXPECT_NE(plain[5], plain[60]) << "the world moved";
    }
}

// A unit made during the step stands at the head of the list where the index
// does not know it: the plain walk answers then.
TEST_F(UnitCells, AUnitTheIndexDoesNotKnowIsStillFound)
{
    unit_cells_min_units = 0;
    Unit *a = unit_create(UNIT_TANK, 5, 5, 0, 1);
    for (int i = 0; i < 5; i++)
        unit_create(UNIT_TANK, 15, 15, 0, 1);
    unit_cells_build();
    EXPECT_EQ(first_enemy_within(a, 5), nullptr);
    Unit *late = unit_create(UNIT_TANK, 6, 6, 0, 2);
    EXPECT_EQ(first_enemy_within(a, 5), late);
    unit_cells_clear();
}

// Shots at every pixel around a pile of units of every type, overlapping,
// some with a pixel outside their cell and some off the map: each shot hurts
// the units the plain walk hurts, in its order (the explosions and sounds
// draw sim_rand() in that order; their sounds use the other generator).
TEST_F(UnitCells, AShotHitsWhatThePlainWalkHits)
{
    auto pile = [] {
        srand(3);
        sim_seed(3);
        for (int i = 0; i < 90; i++) {
            Unit *u = unit_create(i % 4, 4 + rand() % 4, 4 + rand() % 4, 0, i % 3);
            u->pix_x = rand() % 32;
            u->pix_y = rand() % 32;
        }
        unit_create(UNIT_TANK, 6, 6, 0, 1)->pix_x = 40;     // drawn a cell further right
        unit_create(UNIT_TANK, 6, 6, 0, 1)->pix_y = -5;
        unit_create(UNIT_TANK, -1, 5, 0, 1)->pix_x = 30;    // off the map, its box reaching onto it
    };
    for (int limit : {INT_MAX, 0}) {
        SCOPED_TRACE(limit);
        unit_cells_min_units = limit;
        pile();
        std::vector<long> healths;
        int hits = 0;
        for (int y = 2 * 32; y < 10 * 32; y += 3)
            for (int x = 0; x < 10 * 32; x += 3) {
                clear_projectiles();
                fire_projectile(0, KIND_SHELL, 255, TARGET_NONE, nullptr, x / 32, y / 32, x % 32, y % 32, 0);
                projectile_clock = 21;
                projectiles_step();
                hits += projectiles[0].kind == KIND_FREE;
            }
        for (Unit *u = units; u; u = u->next)
            healths.push_back(u->health);
        healths.push_back(sim_rand());
        static std::vector<long> plain;
        if (limit == INT_MAX) {
            plain = healths;
            EXPECT_GT(hits, 1000);
        } else {
            EXPECT_EQ(healths, plain);
        }
        destroy_all_units();
    }
}
