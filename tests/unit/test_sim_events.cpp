// test_sim_events.cpp -- the simulation tells what happened through its
// outbox alone: without takers a network game's actions send nothing, and
// every taker sees every event once, in the order the actions happened.
#include "test_units_world.h"
#include "test_net_fake.h"
#include "frame/startup.h"
#include "sim/events.h"
#include <vector>

static std::vector<int> &taken_kinds()
{
    static std::vector<int> v;
    return v;
}
static void record_kind(const Event &e) { taken_kinds().push_back(e.kind); }

class SimEvents : public UnitWorld {
protected:
    void SetUp() override
    {
        UnitWorld::SetUp();
        use_fake_transport();
        settings.net_role = 2;
        settings.net_driver = 1;
        seat(0, 1, "Ann", "a:1");
        MainBase *b = add_mainbase(2, 2, 0);
        player.home_base = b;
        player.tile_x = player.tile_y = 4;     // the base's home cell
        player.funds = 5000;
        taken_kinds().clear();
    }
    void TearDown() override
    {
        connect_layers();
        settings.net_role = 0;
        settings.net_driver = 0;
        reset_peer_table();
        UnitWorld::TearDown();
    }
    // buys a truck, waits for it, collects it and drops it one cell on
    void buy_collect_and_drop()
    {
        order_unit(local_pilot, UNIT_TRUCK);
        game_time = game_time + 5000;
        production_tick(local_pilot);
        pick_up_or_drop(local_pilot);
        player.tile_x++;
        pick_up_or_drop(local_pilot);
    }
    std::vector<int> outbox_kinds()
    {
        std::vector<int> v;
        for (const Event &e : outbox())
            v.push_back(e.kind);
        return v;
    }
};

TEST_F(SimEvents, WithoutTakersTheSimulationSendsNothing)
{
    clear_event_takers();
    clear_outbox();
    buy_collect_and_drop();
    int slot = fire_projectile(2.0f, KIND_SHOT, player.id, TARGET_NONE, nullptr, 4, 4, 0, 0, 0);
    ASSERT_GE(slot, 0);
    EXPECT_TRUE(fake_outbox().empty());
    const std::vector<int> want = {EV_ORDER_TITLE, EV_ORDER_TITLE, EV_UNIT_MADE, EV_ORDER_TITLE,
                                   EV_UNIT_CHANGED, EV_SHOT};
    EXPECT_EQ(outbox_kinds(), want);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(outbox()[2].uid, units->uid) << "the unit made is named by its uid";
    EXPECT_EQ(outbox()[5].slot, slot);
}

TEST_F(SimEvents, EveryTakerSeesEachEventOnceAndTheNetworkSendsItsPacket)
{
    clear_event_takers();
    add_event_taker(net_take_event);
    add_event_taker(record_kind);
    add_event_taker(record_kind);       // a taker added again still takes once
    clear_outbox();
    buy_collect_and_drop();
    EXPECT_EQ(taken_kinds(), outbox_kinds());
    auto sent = sent_to("a:1");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], UNEW);
    EXPECT_EQ(sent[1][0], USTATE);
    clear_outbox();
    EXPECT_TRUE(outbox().empty());
}
