// test_net_records.cpp -- records from peers: players, bases and units.
#include "test_net_fake.h"
#include "net/gaps.h"
#include "net/runs.h"
#include "sim/bases.h"
#include "sim/pathfind.h"
#include "sim/units.h"
#include <algorithm>
#include <functional>

using Bytes = std::vector<uint8_t>;

// Gtest can hold just one stdout capture at a time, so calls to this must not nest. Output that f
// prints goes into the returned string and does not reach the console.
static std::string shown_while(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

static bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

// Builds a PLAYER record as a peer would send it: the type byte at index 0, then the encoded
// Player from index 1. The whole buffer is PLAYER_LEN long, type byte included.
static Bytes player_packet(const char *name, int id, const char *address, int active = 1)
{
    Player p;
    // Fields not set below go into the encoder as zeros, so two packets built with the same
    // arguments are the same.
    memset(&p, 0, sizeof p);
    snprintf(p.name, sizeof p.name, "%s", name);
    snprintf(p.address, sizeof p.address, "%s", address);
    p.id = static_cast<uint8_t>(id);
    p.active = static_cast<uint8_t>(active);
    p.kills = 4;
    p.tile_x = 12;
    Bytes b(PLAYER_LEN, 0);
    b[0] = PLAYER;
    encode_player(p, b.data() + 1);
    return b;
}

// A client (net_role 1) with id 2 that is still connecting, with the server already seated in
// entry 0. Tests that need another role or state change it after SetUp.
class NetRecords : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        free_all_bases();
        settings.net_role = 1;
        // The id matters below: a record with id 2 is our own, and a main base with owner 2
        // becomes home.
        player.id = 2;
        game_state = STATE_CONNECT;
        seat(0, 0, "Hostess", "127.0.0.1:24785");
        // Recognisable values for the link's own state, so that a test can tell whether a player
        // record overwrote them.
        peer_table[0].seq_out = 6;
        peer_table[0].last_heard = 900;
        snprintf(server_target, sizeof server_target, "%s", "127.0.0.1:24785");
    }
    void TearDown() override
    {
        free_all_bases();
        // home_base points into the main base list just freed, so it must not outlive that list
        // into the next test.
        player.home_base = nullptr;
        NetTest::TearDown();
    }
};

TEST_F(NetRecords, TwoPlayerRecordsLandInEntriesZeroAndOne)
{
    // 11 is the state that waits for player records. The lone PLAYER byte that ends the run moves
    // it on to 12.
    init_state = 11;
    std::string out = shown_while([] {
        // The server's record carries its address without a port. The entry must keep the full
        // address it was seated with, because replies go there.
        dispatch_exact(player_packet("Hostess", 0, "127.0.0.1"), 0);
        dispatch_exact(player_packet("Ann", 1, "127.0.0.1:40001"), 0);
        dispatch_exact(Bytes{PLAYER}, 0);
    });
    EXPECT_EQ(peer_count, 2);
    EXPECT_TRUE(server_record_taken);
    EXPECT_STREQ(peer_table[0].address, "127.0.0.1:24785");     // kept
    EXPECT_EQ(peer_table[0].seq_out, 6);                        // the link's own count goes on
    EXPECT_EQ(peer_table[0].last_heard, 900u);
    EXPECT_EQ(peer_table[0].kills, 4);
    EXPECT_EQ(peer_table[0].tile_x, 12);
    EXPECT_STREQ(peer_table[1].name, "Ann");
    EXPECT_EQ(peer_table[1].id, 1);
    EXPECT_STREQ(peer_table[1].address, "127.0.0.1:40001");
    EXPECT_TRUE(has(out, "Received info about Hostess (ID 0) from 127.0.0.1:24785"));
    EXPECT_TRUE(has(out, "Received info about Ann (ID 1) from 127.0.0.1:40001"));
    EXPECT_TRUE(has(out, "Received enemy information about 2 enemies."));
    EXPECT_EQ(init_state, 12);
}

// Another newcomer's record came first and was taken as the server's; and
// a run asked again (its end lost) left a frozen copy of the server's craft.
TEST_F(NetRecords, EntryZeroIsTheServersRecordAndARunAgainAddsNoOne)
{
    init_state = 11;
    // Ann comes before the server in both rounds, so arrival order alone would put her in entry 0.
    // The second round repeats ids 1, 0 and 3, and the count must still be 3.
    for (int round = 0; round < 2; round++) {
        dispatch_exact(player_packet("Ann", 1, "127.0.0.1:40001"), 0);
        dispatch_exact(player_packet("Hostess", 0, "127.0.0.1"), 0);
        dispatch_exact(player_packet("Cid", 3, "127.0.0.1:40003"), 0);
    }
    dispatch_exact(Bytes{PLAYER}, 0);
    EXPECT_EQ(peer_count, 3);
    EXPECT_STREQ(peer_table[0].name, "Hostess");
    EXPECT_STREQ(peer_table[0].address, "127.0.0.1:24785");
    EXPECT_STREQ(peer_table[1].name, "Ann");
    EXPECT_STREQ(peer_table[2].name, "Cid");
}

TEST_F(NetRecords, ThePeerTableNeverGrowsPastItsEnd)
{
    // Puts the client in the state it has once the server's own record has come, so entry 0 is not
    // waiting to be filled.
    server_record_taken = true;
    // Fills every entry after the server's. The ids start at 3 (i = 1 gives 3), so none of them is
    // the server's 0 or our own 2.
    for (int i = 1; i < PEER_MAX; i++)
        seat(i, i + 2, "P", "x:1");
    std::string out = shown_while([] { dispatch_exact(player_packet("Late", 99, "z:1"), 0); });
    EXPECT_EQ(peer_count, PEER_MAX);
    // Records are handled differently while connecting and during play, so the full table is tried
    // in both states.
    game_state = STATE_PLAY;
    dispatch_exact(player_packet("Later", 100, "z:2"), 0);
    EXPECT_EQ(peer_count, PEER_MAX);
    for (int i = 0; i < PEER_MAX; i++)
        EXPECT_STRNE(peer_table[i].name, "Later");
}

TEST_F(NetRecords, APlayerJoiningLaterTakesAFreeSeatOrItsOwn)
{
    game_state = STATE_PLAY;
    seat(1, 1, "Ann", "a:1");
    // The last argument leaves Old's entry inactive. It still counts towards peer_count, which is
    // why Bob can take entry 2 while the count stays 3.
    seat(2, 3, "Old", "o:1", 0);
    std::string out = shown_while([] { dispatch_exact(player_packet("Bob", 4, "127.0.0.1:40002"), 0); });
    EXPECT_TRUE(has(out, "Bob from 127.0.0.1:40002 has entered the game."));
    EXPECT_EQ(peer_count, 3);
    EXPECT_STREQ(peer_table[2].name, "Bob");
    // The same id 4 with a new port: the entry is found again by its player, and its address is
    // updated from 40002 to 40003 in place.
    dispatch_exact(player_packet("Bob", 4, "127.0.0.1:40003"), 0);     // Bob again: his own seat
    EXPECT_EQ(peer_count, 3);
    EXPECT_STREQ(peer_table[2].address, "127.0.0.1:40003");
    dispatch_exact(player_packet("Me", 2, "m:1"), 0);                  // never our own record
    dispatch_exact(player_packet("Fake", 0, "f:1"), 0);                // nor the server's
    EXPECT_EQ(peer_count, 3);
    EXPECT_STREQ(peer_table[0].name, "Hostess");
}

TEST_F(NetRecords, TheServerTakesNoPlayerRecords)
{
    // Role 2 is the server. The packet comes from Ann, a seated and active peer, so it is refused
    // because of the role and not because the sender is unknown.
    settings.net_role = 2;
    game_state = STATE_PLAY;
    seat(1, 1, "Ann", "a:1");
    dispatch_exact(player_packet("Evil", 9, "e:1"), 1);
    EXPECT_EQ(peer_count, 2);
}

TEST_F(NetRecords, BasesArriveAndTheOwnMainBaseIsHome)
{
    // State 5 waits for the small bases and the lone BASE byte ends that run, giving 6. Main bases
    // are then taken in state 7.
    init_state = 5;
    Bytes mini(BASE_LEN, 0);
    mini[0] = BASE;
    MiniBase m;
    memset(&m, 0, sizeof m);
    m.tile_x = 10; m.tile_y = 12; m.owner = 255;
    encode_minibase(m, mini.data() + 1);
    dispatch_exact(mini, 0);
    // Only tile_x changes, so the position alone decides. The record is dropped, and the list must
    // still hold just the base at 10.
    m.tile_x = 62;                      // the block would leave the map
    encode_minibase(m, mini.data() + 1);
    dispatch_exact(mini, 0);
    dispatch_exact(Bytes{BASE}, 0);
    ASSERT_NE(bases, nullptr);
    EXPECT_EQ(bases->tile_x, 10);
    EXPECT_EQ(bases->next, nullptr);
    EXPECT_EQ(init_state, 6);

    init_state = 7;
    Bytes main(MBASE_LEN, 0);
    main[0] = MBASE;
    MainBase b;
    memset(&b, 0, sizeof b);
    // Owner 2 is our own id, so this base becomes home and the player is put two tiles into it: 20
    // + 2 = 22 and 30 + 2 = 32.
    b.tile_x = 20; b.tile_y = 30; b.owner = 2; b.health = 4321;
    encode_mainbase(b, main.data() + 1);
    dispatch_exact(main, 0);
    ASSERT_NE(mbases, nullptr);
    EXPECT_EQ(mbases->health, 4321);
    EXPECT_EQ(player.home_base, mbases);
    EXPECT_EQ(player.tile_x, 22);
    EXPECT_EQ(player.tile_y, 32);
    // A negative tile has to survive encoding as negative and then be refused, otherwise a second
    // main base would join the list.
    b.tile_x = -1;
    encode_mainbase(b, main.data() + 1);
    dispatch_exact(main, 0);
    EXPECT_EQ(mbases->next, nullptr);
}

TEST_F(NetRecords, ARunAskedForAgainAddsNothingTwice)
{
    // The end packet was lost: after 8 s the client asks again and the
    // whole run arrives a second time.
    Bytes mini(BASE_LEN, 0), main(MBASE_LEN, 0);
    mini[0] = BASE;
    main[0] = MBASE;
    MiniBase m{};
    m.tile_x = 10; m.tile_y = 12; m.owner = 255;
    encode_minibase(m, mini.data() + 1);
    MainBase b{};
    // Owner 7 is not our id, so this test is about the list alone and not about finding a home.
    b.tile_x = 20; b.tile_y = 30; b.owner = 7; b.health = 900;
    encode_mainbase(b, main.data() + 1);
    init_state = 5;
    dispatch_exact(mini, 0);
    dispatch_exact(mini, 0);
    init_state = 7;
    dispatch_exact(main, 0);
    // The repeat differs in health, 900 and then 800. One base with 800 at the end shows that the
    // later record updates the base already held, and is neither added nor ignored.
    b.health = 800;
    encode_mainbase(b, main.data() + 1);
    dispatch_exact(main, 0);
    ASSERT_NE(bases, nullptr);
    EXPECT_EQ(bases->next, nullptr);
    ASSERT_NE(mbases, nullptr);
    EXPECT_EQ(mbases->next, nullptr);
    EXPECT_EQ(mbases->health, 800);
}

// Bases placed locally before joining must go, since the server's own list arrives later and would
// otherwise be mixed with them. The first step, from state 0, empties both lists and clears the
// home pointer.
TEST_F(NetRecords, TheClientKeepsNoBasesOfItsOwn)
{
    place_minibase(5, 5, 255);
    place_mainbase(20, 20, 2);
    init_state = 0;
    client_init_step();
    EXPECT_EQ(bases, nullptr);
    EXPECT_EQ(mbases, nullptr);
    EXPECT_EQ(player.home_base, nullptr);
}

// ---- units ----


static Bytes unit_packet(int code, int uid, int owner, int type, int x, int y, int carrier = 255)
{
    Unit u{};
    u.uid = uid;
    u.owner = static_cast<uint8_t>(owner);
    u.type = static_cast<uint8_t>(type);
    u.tile_x = x;
    u.tile_y = y;
    u.pix_x = u.pix_y = 15;
    u.health = u.max_health = 40;
    u.carrier = static_cast<uint8_t>(carrier);
    u.order = ORDER_GUARD;
    u.dest_x = u.dest_y = -1;
    // Only UNIT has a length of its own here. UNEW and USTATE packets are both built with
    // UNEW_LEN.
    Bytes b(code == UNIT ? UNIT_LEN : UNEW_LEN, 0);
    b[0] = static_cast<uint8_t>(code);
    encode_unit(u, b.data() + 1);
    return b;
}

// Three seated peers whose ids are one higher than their entries: entry 1 is Bob with id 2. The
// second argument of dispatch_exact is the entry, while owner and carrier in a packet are ids.
// Tests act as the server unless they set net_role to 1.
class NetUnits : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        destroy_all_units();
        seat(0, 1, "Ann", "a:1");
        seat(1, 2, "Bob", "b:1");
        seat(2, 3, "Cid", "c:1");
        seated_for(600000);             // funds for a few units each
    }
    void TearDown() override
    {
        // Must come before destroy_all_units, because a server announces each unit it removes.
        settings.net_role = 0;          // the clean-up sends nothing
        destroy_all_units();
        // Stopped here and not in the test that starts it, because a failed ASSERT leaves the test
        // early and the finder would go on running.
        stop_path_finder();
        NetTest::TearDown();
    }
};

TEST_F(NetUnits, UnitsOfTheTransferAreTakenOverInOrder)
{
    settings.net_role = 1;
    game_state = STATE_CONNECT;
    // State 9 waits for the units. The lone UNIT byte ends the run and gives 10.
    init_state = 9;
    std::string out = shown_while([] {
        dispatch_exact(unit_packet(UNIT, 1001, 1, UNIT_TANK, 5, 6), 0);
        dispatch_exact(unit_packet(UNIT, 1002, 1, 7, 5, 6), 0);        // no such type
        dispatch_exact(unit_packet(UNIT, 1003, 1, UNIT_TRUCK, 64, 6), 0);  // off the map
        dispatch_exact(unit_packet(UNIT, 1004, 2, UNIT_GUNSHIP, 9, 9), 0);
        dispatch_exact(Bytes{UNIT}, 0);
    });
    ASSERT_EQ(unit_list_length(), 2);
    // New units go to the head of the list, so the last one accepted, 1004, comes first. The two
    // refused records are not in the reported count either: four sent, two received.
    EXPECT_EQ(units->uid, 1004);
    EXPECT_EQ(units->next->uid, 1001);
    EXPECT_EQ(units->next->type, UNIT_TANK);
    EXPECT_EQ(units->next->tile_x, 5);
    EXPECT_EQ(units->next->path, nullptr);
    EXPECT_EQ(unit_at[5 + 6 * map_width], 0);      // the transfer marks no cells
    EXPECT_TRUE(has(out, "Received unit information for 2 units."));
    EXPECT_EQ(init_state, 10);
    init_state = 9;                     // the run again, after a lost end packet
    // A uid already held is neither listed again nor counted again, so units_received stays 2.
    dispatch_exact(unit_packet(UNIT, 1001, 1, UNIT_TANK, 5, 6), 0);
    EXPECT_EQ(unit_list_length(), 2);
    EXPECT_EQ(units_received, 2);
}

TEST_F(NetUnits, NewUnitsTakeTheSendersIdAndItsCarrier)
{
    std::string out = shown_while([] {
        // The packet says owner 0, but it comes from entry 1, so the unit is given to Bob, id 2.
        // Carrier 2 is also his id, which makes peer_table[1] the one carrying it.
        dispatch_exact(unit_packet(UNEW, 5001, 0, UNIT_PT_BOAT, 3, 4, 2), 1);  // Bob claims the server's
    });
    ASSERT_EQ(unit_list_length(), 1);
    EXPECT_EQ(units->owner, 2);
    EXPECT_EQ(units->uid, 5001);
    EXPECT_EQ(peer_table[1].carried, units);
    EXPECT_TRUE(has(out, "Bob has created a PT Boat with ID #5001"));
    auto a = sent_to("a:1");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0][1 + 10], 2);
    // The sender already has the unit, so the relay skips him and goes to the others.
    EXPECT_TRUE(sent_to("b:1").empty());
    peer_table[1].carried = nullptr;
}

TEST_F(NetUnits, UnitStateOnlyFromTheOwner)
{
    dispatch_exact(unit_packet(UNEW, 5001, 0, UNIT_TANK, 3, 4), 1);     // Bob's tank
    // Creating the tank was relayed to the others. Clearing that away lets the checks below see
    // only what the state packets cause.
    fake_outbox().clear();
    // The packet truthfully names Bob as owner but is sent from Cid's entry. What counts is who
    // sent it, not the owner written in it.
    Bytes s = unit_packet(USTATE, 5001, 2, UNIT_TANK, 7, 8, 3);
    s[0] = USTATE;
    dispatch_exact(s, 2);               // Cid speaks for Bob's tank
    EXPECT_EQ(units->tile_x, 3);
    EXPECT_TRUE(fake_outbox().empty());
    // Here the packet's owner matches its sender, so a check between those two would pass. It must
    // be compared with the owner the server has on record.
    Bytes steal = unit_packet(USTATE, 5001, 3, UNIT_TANK, 7, 8);
    steal[0] = USTATE;
    dispatch_exact(steal, 2);           // nor may he take it over
    EXPECT_EQ(units->owner, 2);
    dispatch_exact(s, 1);               // Bob moves it and picks it up... as Cid's carrier
    EXPECT_EQ(units->tile_x, 7);
    EXPECT_EQ(units->tile_y, 8);
    EXPECT_EQ(peer_table[2].carried, units);
    EXPECT_EQ(sent_to("a:1").size(), 1u);
    // Carrier 255 means no one carries the unit, so the pointer in Cid's entry has to be cleared
    // even though the packet comes from Bob.
    Bytes drop = unit_packet(USTATE, 5001, 2, UNIT_TANK, 7, 8, 255);
    drop[0] = USTATE;
    dispatch_exact(drop, 1);
    EXPECT_EQ(peer_table[2].carried, nullptr);
}

// Cid's UNEW for the uid of Bob's tank made a second unit of that uid,
// found first, so Bob's own USTATEs were dropped as not his: refused now.
TEST_F(NetUnits, NewUnitWithATakenUidIsRefused)
{
    dispatch_exact(unit_packet(UNEW, 5001, 0, UNIT_TANK, 3, 4), 1);     // Bob's tank
    fake_outbox().clear();
    dispatch_exact(unit_packet(UNEW, 5001, 0, UNIT_GUNSHIP, 9, 9), 2);  // Cid's claim on the same uid
    ASSERT_EQ(unit_list_length(), 1);
    EXPECT_EQ(units->owner, 2);
    EXPECT_EQ(units->type, UNIT_TANK);
    // The uid travels low byte first: 0x89 + 0x13 * 256 = 137 + 4864 = 5001.
    EXPECT_EQ(sent_to("c:1"), (std::vector<Bytes>{Bytes{UKILL, 0x89, 0x13, 0, 0}}));   // Cid alone drops his
    // The UKILL to Cid is all that goes out. The refused UNEW is not relayed, and Bob and Ann keep
    // their copies of the tank.
    EXPECT_EQ(fake_outbox().size(), 1u);
    Bytes s = unit_packet(USTATE, 5001, 2, UNIT_TANK, 7, 8);
    s[0] = USTATE;
    dispatch_exact(s, 1);               // Bob still moves his own tank
    EXPECT_EQ(units->tile_x, 7);
    EXPECT_EQ(sent_to("a:1").size(), 1u);
}

// Unlike a state from the wrong owner, which is dropped whole, one for a uid the server does not
// hold still goes on to the others. It must not create a unit.
TEST_F(NetUnits, UnitStateForAnUnknownUnitIsRelayedAndIgnored)
{
    Bytes s = unit_packet(USTATE, 2001, 2, UNIT_TANK, 7, 8);
    s[0] = USTATE;
    dispatch_exact(s, 1);
    EXPECT_EQ(unit_list_length(), 0);
    EXPECT_EQ(sent_to("a:1").size(), 1u);
}

TEST_F(NetUnits, UkillFromTheOwnerDestroysAndPassesTheRemovalOn)
{
    dispatch_exact(unit_packet(UNEW, 5001, 0, UNIT_TANK, 3, 4), 1);
    fake_outbox().clear();
    dispatch_exact(Bytes{UKILL, 0x89, 0x13, 0, 0}, 2);      // 5001, from Cid: not his
    EXPECT_EQ(unit_list_length(), 1);
    EXPECT_TRUE(fake_outbox().empty());
    dispatch_exact(Bytes{UKILL, 0x89, 0x13, 0, 0}, 1);      // from Bob, its owner
    EXPECT_EQ(unit_list_length(), 0);
    // Relayed to Ann and Cid, then the server's own removal to everyone.
    EXPECT_EQ(sent_to("a:1").size(), 2u);
    EXPECT_EQ(sent_to("c:1").size(), 2u);
    // Bob gets no copy of his own packet, just the server's removal. The others get both, so a
    // UKILL for a unit already gone is normal for a receiver.
    EXPECT_EQ(sent_to("b:1"), (std::vector<Bytes>{Bytes{UKILL, 0x89, 0x13, 0, 0}}));
}

TEST_F(NetUnits, AUnitWithAPathFindsItsOwnWay)
{
    ASSERT_EQ(start_path_finder(), 0);
    uint8_t land = unit_types[UNIT_TANK].terrain;
    // Makes every cell passable for a tank, so that a way from (3,4) to (10,4) exists whatever the
    // map holds.
    for (size_t i = 0; i < terrain_cells.size(); i++)
        terrain_cells[i] = land;
    Unit u{};
    u.uid = 5002;
    u.owner = 2;
    u.type = UNIT_TANK;
    u.tile_x = 3; u.tile_y = 4;
    u.pix_x = u.pix_y = 15;
    u.health = 40;
    u.carrier = 255;
    u.order = ORDER_TRAVEL;
    u.dest_x = 10; u.dest_y = 4;
    PathNode marker{};
    u.path = &marker;                   // only its presence travels
    Bytes b(UNEW_LEN, 0);
    b[0] = UNEW;
    encode_unit(u, b.data() + 1);
    dispatch_exact(b, 1);
    ASSERT_EQ(unit_list_length(), 1);
    ASSERT_NE(units->path, nullptr);
    EXPECT_NE(units->path, &marker);
    // A unit created by UNEW marks its cell, unlike one that comes with the transfer.
    EXPECT_EQ(unit_at[3 + 4 * map_width], 1);
}

// ---- lost records found again ----

// A joining client waiting for the units, its server at "s:1".
class NetLossyJoin : public NetUnits {
protected:
    // The number the server would give its next packet. It also counts packets that are lost,
    // which is how the client can see a gap.
    uint32_t next_seq = 50;
    void SetUp() override
    {
        NetUnits::SetUp();
        // The base fixture seated Ann, Bob and Cid. They have to go, because entry 0 must be the
        // server here.
        reset_peer_table();
        settings.net_role = 1;
        game_state = STATE_CONNECT;
        seat(0, 0, "Hostess", "s:1");
        snprintf(server_target, sizeof server_target, "%s", "s:1");
        // Takes number 50, so the client already knows the count when the run starts at 51 and can
        // notice that even the first record is missing.
        arrive("s:1", Bytes{MAPINFO}, static_cast<int32_t>(next_seq++));   // something came before
        init_state = 3;
        net_receive();
        init_state = 8;
        client_init_step();             // UNITSREQ
    }
    // One round of a run of `count` units, uids 1001 ..., as a server sends
    // it; the records at the places in `lost` do not arrive.
    void round(int count, std::vector<int> lost, bool end_lost = false)
    {
        for (int i = 0; i < count; i++) {
            // Taken before the test for loss, so a lost record leaves a hole in the numbers and
            // the ones after it keep their places.
            uint32_t seq = next_seq++;
            if (std::find(lost.begin(), lost.end(), i) == lost.end())
                arrive("s:1", unit_packet(UNIT, 1001 + i, 1, UNIT_TANK, 5 + i % 20, 6), static_cast<int32_t>(seq));
        }
        uint32_t end = next_seq++;
        if (!end_lost)
            arrive("s:1", Bytes{UNIT}, static_cast<int32_t>(end));
        // What was queued is handled first, so the step that follows decides with the whole round
        // in view.
        net_receive();
        client_init_step();
    }
};

TEST_F(NetLossyJoin, ARunWithAGapIsAskedAgainAndTheRoundsMerge)
{
    // 30 records less 3 lost leaves 27. The second round brings places 0 and 7, making 29, and the
    // third brings 29, making 30. No single round is complete.
    round(30, {0, 7, 29});              // the first, a middle and the last record lost
    EXPECT_EQ(init_state, 9) << "asked again";
    EXPECT_EQ(units_received, 27);
    ASSERT_EQ(sent_to("s:1").back(), (Bytes{UNITSREQ}));
    // Uses up number 82 between the rounds, so places must be counted within each round: place 7
    // is number 58 in the first and 90 in the second.
    arrive("s:1", unit_packet(USTATE, 1002, 1, UNIT_TANK, 5, 6), static_cast<int32_t>(next_seq++));  // between rounds
    round(30, {3, 4, 29});              // what was lost before came; 29 is lost again
    EXPECT_EQ(init_state, 9);
    EXPECT_EQ(units_received, 29);
    round(30, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(init_state, 11) << "every place held a record in some round: on to the players";
    EXPECT_EQ(units_received, 30);
    EXPECT_EQ(unit_list_length(), 30);
}

TEST_F(NetLossyJoin, ALostEndPacketIsAskedForAgainSoon)
{
    // All five units arrive, but without the end packet the client cannot tell that the run is
    // complete, so it stays in state 9.
    round(5, {}, true);
    EXPECT_EQ(init_state, 9);
    size_t asked = sent_to("s:1").size();
    game_time += TRANSFER_RETRY_MS + 1;
    client_init_step();
    EXPECT_EQ(sent_to("s:1").size(), asked + 1);
    // The client already holds all five units, yet goes on asking. This round accounts for places
    // 0, 1, 3 and 4, and the next one, which lacks 0, supplies place 2.
    round(5, {2});                      // a round without its end tells no places
    EXPECT_EQ(init_state, 9);
    round(5, {0});
    EXPECT_EQ(init_state, 11) << "the third round fills in the second's records";
    EXPECT_EQ(units_received, 5);
}

// A server with 300 units answers UNITSREQ at RUN_PER_MS records a
// millisecond, numbered one after another, then the end packet; a unit
// packet for that client meanwhile waits until the run is out.
TEST_F(NetUnits, ARunIsPacedAndNothingComesBetweenItsRecords)
{
    // Spreads the units over x 3 to 52 and y 4 to 9, fifty to a row, so no two share a cell.
    for (int i = 0; i < 300; i++)
        unit_create(UNIT_TANK, 3 + i % 50, 4 + i / 50, 0, 1);
    peer_table[1].active = 2;           // Bob is joining
    game_time = 1000;
    dispatch_exact(Bytes{UNITSREQ}, 1);
    net_service();
    // The request and one service call may send two milliseconds' worth at most, not the whole run
    // at once.
    EXPECT_LE(sent_to("b:1").size(), static_cast<size_t>(2 * RUN_PER_MS));
    units->owner = player.id;
    send_unit_state(units);             // a unit of ours changes meanwhile
    // The limit of 300 rounds makes a run that never finishes fail at the next check instead of
    // hanging the test.
    for (int ms = 0; ms < 300 && run_in_flight(1); ms++) {
        game_time += 1;
        net_service();
    }
    EXPECT_FALSE(run_in_flight(1));
    std::vector<FakeDatagram> to_bob;
    for (const FakeDatagram &d : fake_outbox())
        if (d.address == "b:1")
            to_bob.push_back(d);
    // 300 units, the end packet and the one held USTATE.
    ASSERT_EQ(to_bob.size(), 302u);
    for (size_t i = 0; i < 300; i++) {
        ASSERT_EQ(to_bob[i].bytes[0], UNIT) << i;
        ASSERT_EQ(to_bob[i].bytes.size(), static_cast<size_t>(UNIT_LEN + 4));
        // The client works out each record's place from these numbers, so they must rise by
        // exactly one with nothing in between. The 4 extra bytes of each datagram are this
        // trailer.
        EXPECT_EQ(trailer_of(to_bob[i]), trailer_of(to_bob[0]) + static_cast<int32_t>(i));
    }
    EXPECT_EQ(to_bob[300].bytes.size(), static_cast<size_t>(END_LEN + 4));
    EXPECT_EQ(to_bob[301].bytes[0], USTATE) << "held until the end";
    // The held packet carries on right after the end packet's number. A number taken from inside
    // the run would look like a lost record to Bob.
    EXPECT_EQ(trailer_of(to_bob[301]), trailer_of(to_bob[300]) + 1);
}
