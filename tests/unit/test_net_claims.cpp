// test_net_claims.cpp -- a server believes a joined peer only what that peer
// may claim: removals, unit states and new units, hits, kills and chat lines.
// Each table is a list of hostile packets beside the fair ones.
#include "test_net_fake.h"
#include "frame/messages.h"
#include "net/flood.h"
#include "sim/bases.h"
#include "sim/pilot.h"
#include "sim/events.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include <functional>

using Bytes = std::vector<uint8_t>;

// Packs the uid low byte first into bytes 1 to 4, going through uint32_t so that the shift is well
// defined for a negative uid too: 2001 is 0x7d1 and becomes d1 07 00 00. The tables send it as a
// claim, and the new-unit test compares the server's answer with it.
static Bytes ukill(int32_t uid)
{
    Bytes b(UKILL_LEN, 0);
    b[0] = UKILL;
    for (int i = 0; i < 4; i++)
        b[1 + i] = static_cast<uint8_t>(static_cast<uint32_t>(uid) >> (8 * i));
    return b;
}

// Fills a whole Unit and lets encode_unit lay it out, so the packet follows the real wire format.
// The owner is what the packet claims and need not be the id of the peer it is sent from.
static Bytes unew(int32_t uid, int owner, int type)
{
    Unit u{};
    u.uid = uid;
    u.owner = static_cast<uint8_t>(owner);
    u.type = static_cast<uint8_t>(type);
    u.tile_x = 4;
    u.tile_y = 5;
    u.health = u.max_health = 40;
    u.carrier = 255;
    u.dest_x = u.dest_y = -1;
    // encode_unit writes through a bare pointer, so the buffer must have its full length before
    // the call.
    Bytes b(UNEW_LEN, 0);
    b[0] = UNEW;
    encode_unit(u, b.data() + 1);
    return b;
}

// Byte 1 is the victim's id, bytes 2 and 3 the attacker and a zero, bytes 4 and 5 the damage, low
// byte first. The high byte is fixed at 0, so the damage must lie in 0 to 255; the attacker stays
// 0 because the server puts the sender's id there.
static Bytes hurt(int victim, int damage) { return Bytes{HURT, static_cast<uint8_t>(victim), 0, 0, static_cast<uint8_t>(damage), 0}; }

// Returns what f printed. The capture cannot be nested, so f must not start one of its own.
static std::string logged_while(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// A server (id 0) with Ann (1), Bob (2) and Cid (3) in the game, all close by.
class NetClaims : public NetTest {
protected:
    // Packets are dispatched by entry index but carry player ids, and here the id is one above the
    // index: sender 0 is Ann, id 1. The tables below depend on this offset.
    void SetUp() override
    {
        NetTest::SetUp();
        destroy_all_units();
        player.id = 0;
        player.tile_x = player.tile_y = 10;
        player.health = 100;
        seat(0, 1, "Ann", "a:1");
        seat(1, 2, "Bob", "b:1");
        seat(2, 3, "Cid", "c:1");
        // Cells 10, 11 and 12 beside the server's craft at 10 keep everybody within
        // HURT_REACH_CELLS, so a hit is refused for its distance only where a test moves somebody.
        for (int i = 0; i < 3; i++) {
            peer_table[i].tile_x = 10 + i;
            peer_table[i].tile_y = 10;
            peer_table[i].health = 100;
        }
    }
    void TearDown() override
    {
        // The role is 1 on a client and 2 on a server; 0 leaves neither set once the test is over.
        settings.net_role = 0;
        destroy_all_units();
        NetTest::TearDown();
    }
    // Overwrites the uid that unit_create gave, so that a table can name the unit by a fixed
    // number. The pointer is good only while the unit exists.
    Unit *unit_of(int owner, int32_t uid)
    {
        Unit *u = unit_create(UNIT_TRUCK, 3, 3, 0, owner);
        u->uid = uid;
        return u;
    }
};

// The rows share one set of units and run in order, so the row that really removes Bob's unit has
// to come last.
TEST_F(NetClaims, UnitRemovalOnlyForTheSendersOwnOrOneTheServerSawDie)
{
    unit_of(2, 2001);                   // Bob's
    unit_of(0, 7);                      // the server's own
    // Zero health with the unit still listed is the state between being shot and being removed. A
    // removal from anyone is then believed and relayed, but the unit stays until its own step
    // takes it away.
    unit_of(3, 3001)->health = 0;       // Cid's, shot and dying here too
    // No unit with this uid is in the list, just as with 424242; the noted death alone makes the
    // server relay the one and drop the other.
    saw_unit_die(1005);                 // Ann's, already gone here
    // sender is an entry index, believed means relayed to somebody else, and gone means the uid is
    // no longer found afterwards. The last two differ for the dying unit.
    struct Case { int sender; int32_t uid; bool believed; bool gone; const char *why; };
    const Case cases[] = {
        {0, 2001, false, false, "Ann removes Bob's unit"},
        {0, 7, false, false, "Ann removes the server's unit"},
        {0, 424242, false, true, "a unit nobody ever had"},
        {2, 2001, false, false, "Cid removes Bob's unit"},
        {0, 3001, true, false, "a unit dying here as well (its own step removes it)"},
        {2, 1005, true, true, "an echo of a removal the server made"},
        {1, 2001, true, true, "Bob removes his own"},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        dispatch_exact(ukill(c.uid), c.sender);
        bool relayed = false;
        // The sender's own address is skipped, since an answer to it would not be a relay.
        for (int i = 0; i < 3; i++)
            if (i != c.sender && !sent_to(peer_table[i].address).empty())
                relayed = true;
        EXPECT_EQ(relayed, c.believed) << c.why;
        EXPECT_EQ(find_unit_by_uid(c.uid) == nullptr, c.gone) << c.why;
    }
    // Three units were made and only Bob's own removal took one away.
    EXPECT_EQ(unit_list_length(), 2);  // the server's own and the dying one
}

// Two things must agree with the sender: the unit's owner in the server's list and the owner
// written in the packet. Ann fails with either owner byte because 2001 is Bob's, and Bob fails
// when he writes Ann's id, which would give his unit away.
TEST_F(NetClaims, UnitStateOnlyForTheSendersOwn)
{
    Unit *bobs = unit_of(2, 2001);
    struct Case { int sender; int owner_claimed; bool believed; };
    const Case cases[] = {{0, 2, false}, {0, 1, false}, {1, 1, false}, {1, 2, true}};
    for (const Case &c : cases) {
        Bytes s = unew(2001, c.owner_claimed, UNIT_TRUCK);
        // A state packet carries the same unit record as a new unit, so changing the code byte is
        // enough.
        s[0] = USTATE;
        fake_outbox().clear();
        dispatch_exact(s, c.sender);
        EXPECT_EQ(!fake_outbox().empty(), c.believed) << c.sender << " " << c.owner_claimed;
    }
    EXPECT_EQ(bobs->owner, 2);
}

// The rows spend from one budget, so their order matters: a refused unit must cost nothing, or the
// truck in the fifth row could not be paid for.
TEST_F(NetClaims, NewUnitsNeedAFreeUidInTheMakersBlockAndItsFunds)
{
    seated_for(0);
    unit_of(2, 2001);
    // An income is 100 for every 5000 ms, so 20000 ms give 4 times 100.
    game_time = game_time + 20000;        // four incomes: 400 to spend
    EXPECT_EQ(purchase_budget(0), 400);
    struct Case { int32_t uid; int type; bool believed; const char *why; };
    // Uid 1001 is free and in Ann's block, so the tank fails on its price alone, 800 against 400.
    // The truck 2002 then leaves 100, too little for the 300 of 1002.
    const Case cases[] = {
        {999, UNIT_TRUCK, false, "below Ann's block"},
        {0, UNIT_TRUCK, false, "the server's block"},
        {2001, UNIT_TRUCK, false, "Bob's unit's uid"},
        {1001, UNIT_TANK, false, "a tank costs 800"},
        {2002, UNIT_TRUCK, true, "above her block: her counter counts received units"},
        {1002, UNIT_TRUCK, false, "the truck spent 300 of 400"},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        dispatch_exact(unew(c.uid, 1, c.type), 0);
        bool relayed = !sent_to("b:1").empty() || !sent_to("c:1").empty();
        EXPECT_EQ(relayed, c.believed) << c.why;
        auto to_ann = sent_to("a:1");
        if (c.believed) {
            EXPECT_TRUE(to_ann.empty()) << c.why;
        } else {
            // A refusal is answered with a removal of the same uid, so the maker's game drops the
            // unit it has already made.
            ASSERT_EQ(to_ann.size(), 1u) << c.why;     // told to drop it, and nobody else hears
            EXPECT_EQ(to_ann[0], ukill(c.uid)) << c.why;
        }
    }
    // Bob's unit and the one truck that was paid for.
    EXPECT_EQ(unit_list_length(), 2);
    EXPECT_EQ(purchase_budget(0), 100);
}

// With no funds, the number of packets must not matter: each is refused by itself and answered
// with one removal, and nothing reaches the other players.
TEST_F(NetClaims, ThreeThousandNewUnitsAtOnceMakeNone)
{
    seated_for(0);
    for (int i = 0; i < 3000; i++)
        dispatch_exact(unew(1000 + i, 1, UNIT_TRUCK), 0);
    EXPECT_EQ(unit_list_length(), 0);
    EXPECT_TRUE(sent_to("b:1").empty());
    EXPECT_EQ(sent_to("a:1").size(), 3000u);
    // 30000 ms bring six incomes, 600 in all, so two trucks at 300 pass and the other eight of the
    // ten are refused.
    game_time = game_time + 30000;        // half a minute later: two trucks' worth
    for (int i = 0; i < 10; i++)
        dispatch_exact(unew(5000 + i, 1, UNIT_TRUCK), 0);
    EXPECT_EQ(unit_list_length(), 2);
}

// Funds belong to the peer and not to the entry. claims_joined looks at who sits in the entry now,
// so it has to follow seat: Dan's new address starts at 0, while Bob's unchanged one keeps its
// funds.
TEST_F(NetClaims, TheSameSeatForANewPeerStartsWithNoFunds)
{
    // 60000 ms are twelve incomes of 100.
    seated_for(60000);
    EXPECT_EQ(purchase_budget(0), 1200);
    seat(0, 4, "Dan", "d:1");           // a newcomer in Ann's old entry
    claims_joined(0);
    EXPECT_EQ(purchase_budget(0), 0);
    seat(1, 2, "Bob", "b:1");           // Bob back from the same address keeps his
    claims_joined(1);
    EXPECT_EQ(purchase_budget(1), 1200);
}

// The bound matches what the weapons really fire: every slot on, for a
// second of slow ticks, counted as the simulation makes the shots.
TEST_F(NetClaims, HurtRateMatchesWhatTheWeaponsFireInASecond)
{
    // A last-fired tick of 0 lets every slot fire as soon as the count starts, which gives the
    // largest number of shots.
    for (int i = 0; i < WEAPON_SLOTS; i++) {
        local_pilot.weapon_on[i] = 1;
        local_pilot.weapon_last[i] = 0;
    }
    player.tile_x = player.tile_y = 30;
    int shots = 0;
    // Ticks 100 to 118 lie 18 steps apart, 18 / 18.2 = 0.99 s. A twentieth tick would stretch the
    // span to 1.04 s and count shots beyond one second.
    for (uint32_t t = 100; t < 100 + 19; t++) {     // 18.2 ticks a second: 19 ticks span at most one
        tick_count = t;
        // Emptying the table before each tick counts a shot once and keeps the table from filling
        // up, which would hide later shots.
        for (Projectile &p : projectiles)
            p.kind = KIND_FREE;
        fire_weapons(local_pilot);
        for (const Projectile &p : projectiles)
            if (p.kind != KIND_FREE)
                shots++;
    }
    for (Projectile &p : projectiles)
        p.kind = KIND_FREE;
    // The allowance is in points of damage: the shots of one second plus BURST_HITS_MAX further
    // hits, each worth CRAFT_DAMAGE. A change to a weapon's rate of fire must show up in
    // hurt_per_second too.
    EXPECT_EQ(hurt_per_second(), (shots + BURST_HITS_MAX) * CRAFT_DAMAGE);
}

// Bob, entry 1, shoots at the server's craft in cell 10, so cell 22 is the last within reach and
// 23 the first outside. The huge cells check that the distance is not worked out in a way that
// overflows: 2^26 cells times 32 is one more than a 32-bit int can hold.
TEST_F(NetClaims, HitsOutOfReachOrBeyondTheWeaponsAreDropped)
{
    struct Case { int attacker_x; int hits; int believed; const char *why; };
    const Case cases[] = {
        {10 + HURT_REACH_CELLS + 1, 5, 0, "13 cells away"},
        {10 + HURT_REACH_CELLS, 5, 5, "12 cells away"},
        {587399939, 5, 0, "a cell a peer made up, past any map (times 32 past 32 bits)"},
        {-2000000000, 5, 0, "a made-up cell the other way"},
        {10 + (1 << 26), 5, 0, "2^26 cells away: 2^31 pixels"},
        {11, 40, hurt_per_second() / CRAFT_DAMAGE, "a burst of 40 hits at once"},
    };
    for (const Case &c : cases) {
        // Gives Bob his full allowance again, so that no row is limited by the hits of the row
        // before.
        claims_reset();
        // Enough health for all 40 hits of 5, 200 points, so the loss is bounded by the allowance
        // and not by the craft dying.
        player.health = 1000;
        peer_table[1].tile_x = c.attacker_x;
        int before = player.health;
        for (int i = 0; i < c.hits; i++)
            dispatch_exact(hurt(0, 5), 1);
        EXPECT_EQ(before - player.health, c.believed * 5) << c.why;
    }
    // the weapons reload: a second later a second's worth more
    game_time = game_time + 1000;
    // There is no claims_reset here: the last row used up the allowance, and what gets through now
    // is what the 1000 ms gave back.
    int before = player.health;
    for (int i = 0; i < 40; i++)
        dispatch_exact(hurt(0, 5), 1);
    EXPECT_EQ(before - player.health, hurt_per_second());
    // and a hit on another player is bounded the same way before it is forwarded
    fake_outbox().clear();
    // Another second refills the allowance, which leaves the distance as the only ground for
    // dropping the next hit.
    game_time = game_time + 1000;
    peer_table[1].tile_x = 40;
    dispatch_exact(hurt(3, 5), 1);          // Cid is 28 cells from Bob
    EXPECT_TRUE(sent_to("c:1").empty());
    // One cell from Cid in cell 12: the same packet now passes.
    peer_table[1].tile_x = 13;
    dispatch_exact(hurt(3, 5), 1);
    EXPECT_EQ(sent_to("c:1").size(), 1u);
}

// Bob reports his own death and names a killer by id. The name is kept only if that player hit him
// lately; otherwise 255, nobody, is relayed. The rows put the limit between 7900 and 9000 ms.
TEST_F(NetClaims, KillsAreCreditedOnlyToWhoHurtTheVictimLately)
{
    struct Case { int hurt_by; uint32_t ago; int killer; int relayed; const char *why; };
    const Case cases[] = {
        {1, 1000, 1, 1, "Ann hit Bob a second ago"},
        {1, 7900, 1, 1, "Ann hit Bob eight seconds ago"},
        {1, 9000, 1, 255, "Ann hit Bob nine seconds ago"},
        {-1, 0, 1, 255, "nobody hit Bob"},
        {3, 1000, 1, 255, "Cid hit Bob, Ann is named"},
        {0, 2000, 0, 0, "the server hit Bob"},
        {-1, 0, 255, 255, "a unit"},
    };
    for (const Case &c : cases) {
        // Forgets the hits of the row before, which could otherwise earn this row's kill.
        claims_reset();
        game_time = 100000;
        if (c.hurt_by == 1 || c.hurt_by == 3) {         // through the server, as the peers do it
            // Cell 12 is next to Bob's 11, so the hit is in reach and is noted when the server
            // forwards it.
            peer_table[c.hurt_by - 1].tile_x = 12;
            dispatch_exact(hurt(2, 5), c.hurt_by - 1);
        } else if (c.hurt_by == 0) {
            // The server's own craft sends no packet to itself, so its hit is noted directly,
            // attacker first and victim second.
            note_hit(0, 2);
        }
        game_time = 100000 + c.ago;
        // Removes the forwarded HURT, leaving only what the death report causes.
        fake_outbox().clear();
        dispatch_exact(Bytes{DIED, 2, static_cast<uint8_t>(c.killer)}, 1);
        auto to_cid = sent_to("c:1");
        ASSERT_EQ(to_cid.size(), 1u) << c.why;
        EXPECT_EQ(to_cid[0], (Bytes{DIED, 2, static_cast<uint8_t>(c.relayed)})) << c.why;
    }
    // Two rows credit Ann and one credits the server's player; the rows relayed as 255 add to
    // nobody's count.
    EXPECT_EQ(peer_table[0].kills, 2);
    EXPECT_EQ(player.kills, 1);
}

// No hit on Bob was noted before, so repeating the claim must not help.
TEST_F(NetClaims, FiveKillsInARowCountOnlyWhenEarned)
{
    for (int i = 0; i < 5; i++)
        dispatch_exact(Bytes{DIED, 2, 1}, 1);       // Bob says Ann killed him five times
    EXPECT_EQ(peer_table[0].kills, 0);
}

// The allowance holds at most ten lines and grows by one every 200 ms.
TEST_F(NetClaims, ChatIsFiveLinesASecondWithABurstOfTen)
{
    struct Step { uint32_t wait_ms; int lines; int relayed; };
    // The first 30 lines find ten allowed; 1000 ms give back five and 200 ms one; 5000 ms would
    // give 25 but stop at the ten it can hold.
    const Step steps[] = {{0, 30, 10}, {1000, 30, 5}, {200, 3, 1}, {5000, 20, 10}};
    for (const Step &st : steps) {
        game_time = game_time + st.wait_ms;
        fake_outbox().clear();
        logged_while([&] {
            for (int i = 0; i < st.lines; i++)
                dispatch_exact(Bytes{TEXT, 'h', 'i', 0}, 1);
        });
        EXPECT_EQ(static_cast<int>(sent_to("a:1").size()), st.relayed) << st.wait_ms;
    }
    // the lines dropped are counted in the log's summaries
    game_time = game_time + 20000;
    // Over the four steps 20, 25, 2 and 10 lines were dropped. Only the wording of the summary is
    // checked, not the count of 57.
    std::string out = logged_while([] { summarise_noise(game_time); });
    EXPECT_NE(out.find("chat lines over the rate"), std::string::npos) << out;
}

// The name is copied into a zeroed field and cut at its length, so a name that fills the field
// arrives without a closing zero.
static Bytes initreq(const std::string &name)
{
    Bytes p(INITREQ_LEN, 0);
    p[0] = INITREQ;
    memcpy(&p[1], name.data(), std::min<size_t>(name.size(), INITREQ_LEN - 1));
    return p;
}

// Names the players can tell apart: each refusal says why, in a TEXT to the
// joiner alone, and leaves its entry's name as it was.
TEST_F(NetClaims, NamesThatCannotBeToldApartAreRefusedWithTheReason)
{
    // Gives the HOSTESS row something to clash with: the server's own player counts as a name in
    // use, whatever the case of the letters.
    snprintf(player.name, sizeof player.name, "%s", "Hostess");
    seat(3, 4, "", "d:1", 2);
    struct Case { std::string name; const char *said; };
    const Case cases[] = {
        {"   ", "spaces alone"},
        {"Eve\nServer", "control characters"},
        {"Eve\x1b[31m", "control characters"},
        {"Tab\tName", "control characters"},
        {"SixteenCharNames", "at most 15 characters"},
        {"ann", "ann is playing here already"},
        {"HOSTESS", "HOSTESS is playing here already"},
        {"Server", "names the server"},
        {"bot 1", "names the server"},
        {"Bot 12", "names the server"},
        {"<Ann>", "\"<\""},
        {"Player 4", "a name the server gives a player without one"},
        {"player 12", "a name the server gives a player without one"},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        // The refusal in the row before freed the entry, so the joiner is seated again, with state
        // 2 for still joining.
        seat(3, 4, "", "d:1", 2);
        logged_while([&] { dispatch_exact(initreq(c.name), 3); });
        auto to_d = sent_to("d:1");
        // The reason comes before the KILLCL, because that packet ends the joiner's game.
        ASSERT_EQ(to_d.size(), 2u) << c.name;
        EXPECT_EQ(to_d[0][0], TEXT);
        EXPECT_EQ(to_d[1], (Bytes{KILLCL, 4})) << "the refusal ends its game: " << c.name;
        EXPECT_EQ(peer_table[3].active, 0) << "its entry is free at once: " << c.name;
        EXPECT_NE(text_in(to_d[0]).find(c.said), std::string::npos) << c.name << ": " << text_in(to_d[0]);
        EXPECT_STREQ(peer_table[3].name, "") << c.name;
        EXPECT_TRUE(sent_to("a:1").empty()) << c.name;
    }
    // Near misses of the refused names: the bot and player forms are reserved only with a number
    // behind them, and names that merely look alike are allowed.
    const char *fair[] = {"Dan", "Bot", "Botany 1", "Server 2", "An n", "Player One"};
    for (const char *name : fair) {
        fake_outbox().clear();
        seat(3, 4, "", "d:1", 2);
        logged_while([&] { dispatch_exact(initreq(name), 3); });
        EXPECT_STREQ(peer_table[3].name, name);
        EXPECT_EQ(sent_to("d:1").back(), (Bytes{INITACK})) << name;
    }
}

// The search for a name in use must pass over the sender's own entry, or Bob would be refused
// because of himself.
TEST_F(NetClaims, AReconnectSendsItsOwnNameAgain)
{
    fake_outbox().clear();
    logged_while([] { dispatch_exact(initreq("Bob"), 1); });
    EXPECT_STREQ(peer_table[1].name, "Bob");
    EXPECT_EQ(sent_to("b:1").back(), (Bytes{INITACK}));
}

// The number is the player's id and not the entry, so entry 3 becomes Player 4. This is why nobody
// may choose a name of that form.
TEST_F(NetClaims, AClientWithNoNameIsNamedForItsId)
{
    seat(3, 4, "", "d:1", 2);
    seat(4, 5, "", "e:1", 2);
    logged_while([] {
        dispatch_exact(initreq(""), 3);
        dispatch_exact(initreq(""), 4);
    });
    EXPECT_STREQ(peer_table[3].name, "Player 4");
    EXPECT_STREQ(peer_table[4].name, "Player 5");
    auto to_d = sent_to("d:1");
    ASSERT_EQ(to_d.size(), 2u);
    EXPECT_EQ(text_in(to_d[0]), "You gave no name: here you are Player 4.");
    EXPECT_EQ(to_d[1], (Bytes{INITACK}));
}

// A chat line with a line end or escapes reaches the others as one line,
// its control characters written out.
TEST_F(NetClaims, ChatLinesAreRelayedAsOneLine)
{
    Bytes p{TEXT};
    // The line already starts with the sender's own name, so the relay changes nothing but the two
    // control characters, each written out as four plain ones.
    for (char c : std::string("<Bob> hi\nServer: \x1b[2Jbye"))
        p.push_back(static_cast<uint8_t>(c));
    p.push_back(0);
    logged_while([&] { dispatch_exact(p, 1); });
    auto to_a = sent_to("a:1");
    ASSERT_EQ(to_a.size(), 1u);
    EXPECT_EQ(text_in(to_a[0]), "<Bob> hi\\x0aServer: \\x1b[2Jbye");
}

// A computer player hosted here shoots a client down: the client's game
// judges the hit, and the server, which saw its shot strike, credits the kill.
TEST_F(NetClaims, AKillByAComputerPlayerHostedHereIsCredited)
{
    Player &bot = seat(3, 9, "Bot 1", "", 1);
    bot.local = true;
    bot.tile_x = 30;
    bot.tile_y = 30;
    Player &bob = peer_table[1];
    bob.pix_x = bob.pix_y = 10;
    clear_projectiles();
    // The shot carries id 9 as its owner and starts four pixels beside Bob's position, near enough
    // for a single step to strike him.
    int slot = fire_projectile(0.0f, KIND_SHOT, 9, TARGET_NONE, nullptr, bob.tile_x, bob.tile_y, bob.pix_x + 4,
                               bob.pix_y, 0);
    ASSERT_GE(slot, 0);
    // This is the simulation's list of events, not fake_outbox, which holds the datagrams sent.
    clear_outbox();
    projectile_clock = 21;
    projectiles_step();
    bool seen = false;
    for (const Event &e : outbox())
        seen |= e.kind == EV_HIT_SEEN && e.who == 1 && e.amount == 9;
    EXPECT_TRUE(seen);
    // Both arguments are ids, victim first. The hit seen in the step above is what lets the
    // claimed killer 9 stand.
    EXPECT_EQ(credited_killer(2, 9), 9);
    fake_outbox().clear();
    dispatch_exact(Bytes{DIED, 2, 9}, 1);
    EXPECT_EQ(sent_to("a:1").at(0), (Bytes{DIED, 2, 9}));
    EXPECT_EQ(bot.kills, 1);
    clear_projectiles();
}
