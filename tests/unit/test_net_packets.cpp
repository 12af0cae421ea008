// test_net_packets.cpp -- the datagram trailer and the send path.
#include "test_net_fake.h"
#include "sim/projectiles.h"
#include "sim/units.h"

using Bytes = std::vector<uint8_t>;

// Calls the send functions with peers seated at chosen addresses and compares the datagrams in the
// fake outbox byte for byte. The role in the settings decides who is sent to: the base fixture
// starts as a server, which sends to its entries, while role 1 sends to the server and role 0
// sends nothing. sent_to leaves out the four trailer bytes, so sizes taken from the outbox itself
// are four larger than the payloads. The tests set player.id where a packet carries or checks an
// owner.
class NetSend : public NetTest {};

TEST_F(NetSend, TrailerIsZeroBeforeAcceptanceThenCountsFromEntryZero)
{
    settings.net_role = 1;
    uint8_t connect = CONNECT;
    send_packet(&connect, 1, "127.0.0.1:24785");
    send_packet(&connect, 1, "127.0.0.1:24785");
    seat(0, 0, "Server", "127.0.0.1:24785");
    for (int i = 0; i < 3; i++)
        send_code(SEEN);
    ASSERT_EQ(fake_outbox().size(), 5u);
    // The first two went out before there was an entry to count in, so both carry 0. The entry's
    // own count then starts at 0 again, and afterwards seq_out holds the next number to use, 3.
    const int32_t expected[5] = {0, 0, 0, 1, 2};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(fake_outbox()[i].bytes.size(), 5u);
        EXPECT_EQ(trailer_of(fake_outbox()[i]), expected[i]) << "datagram " << i;
    }
    EXPECT_EQ(peer_table[0].seq_out, 3);
}

TEST_F(NetSend, NothingLeavesWithoutANetworkRole)
{
    settings.net_role = 0;
    seat(0, 0, "Server", "127.0.0.1:24785");
    uint8_t code = PING;
    EXPECT_EQ(send_packet(&code, 1, "127.0.0.1:24785"), 1);
    send_code(SEEN);
    send_chat("hello");
    send_died(255, player.id);
    EXPECT_TRUE(fake_outbox().empty());
    // The same call now returns 0 and sends, so the missing role was all that held it back.
    settings.net_role = 2;
    EXPECT_EQ(send_packet(&code, 1, "127.0.0.1:24785"), 0);
    EXPECT_EQ(fake_outbox().size(), 1u);
}

TEST_F(NetSend, EmptyTextIsCodeAndZero)
{
    seat(0, 1, "Ann", "10.0.0.1:4000");
    send_chat("");
    auto out = sent_to("10.0.0.1:4000");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (Bytes{TEXT, 0}));
    EXPECT_EQ(fake_outbox()[0].bytes.size(), 6u);
}

TEST_F(NetSend, ServerSendsToEveryEntryInTheGameOnly)
{
    seat(0, 1, "Ann", "a:1");
    seat(1, 2, "Bob", "b:1", 2);      // joining
    seat(2, 3, "Cid", "c:1", 0);      // left
    seat(3, 4, "Dee", "d:1");
    send_chat("<Hostess> hi");
    EXPECT_EQ(sent_to("a:1").size(), 1u);
    EXPECT_EQ(sent_to("b:1").size(), 0u);
    EXPECT_EQ(sent_to("c:1").size(), 0u);
    ASSERT_EQ(sent_to("d:1").size(), 1u);
    EXPECT_EQ(text_in(sent_to("d:1")[0]), "<Hostess> hi");
}

TEST_F(NetSend, ClientSendsToTheServerOnly)
{
    settings.net_role = 1;
    seat(0, 0, "Server", "s:1");
    seat(1, 2, "Bob", "b:1");
    send_died(2, player.id);
    auto out = sent_to();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(fake_outbox()[0].address, "s:1");
    EXPECT_EQ(out[0], (Bytes{DIED, 0, 2}));
}

TEST_F(NetSend, RespawnNamesItsPlayerInASecondByte)
{
    settings.net_role = 1;
    player.id = 7;
    seat(0, 0, "Server", "s:1");
    send_code(RESPAWN);
    send_code(SEEN);
    auto out = sent_to();
    ASSERT_EQ(out.size(), 2u);
    // RESPAWN gets the player's id added behind the code, while SEEN stays a single byte.
    EXPECT_EQ(out[0], (Bytes{RESPAWN, 7}));
    EXPECT_EQ(out[1], (Bytes{SEEN}));
}

TEST_F(NetSend, UnitStateOnlyForOwnUnits)
{
    player.id = 2;
    seat(0, 1, "Ann", "a:1");
    seat(1, 3, "Cid", "c:1", 0);      // every entry ever used hears unit packets
    Unit u;
    memset(&u, 0, sizeof u);
    u.uid = 2005;
    u.owner = 3;
    send_unit_state(&u);
    EXPECT_TRUE(fake_outbox().empty());
    send_unit_state(nullptr);
    EXPECT_TRUE(fake_outbox().empty());
    u.owner = 2;
    send_unit_state(&u);
    ASSERT_EQ(sent_to("a:1").size(), 1u);
    // Cid has left and would get no chat, but unit packets go to him all the same.
    ASSERT_EQ(sent_to("c:1").size(), 1u);
    EXPECT_EQ(sent_to("a:1")[0].size(), static_cast<size_t>(USTATE_LEN));
    EXPECT_EQ(sent_to("a:1")[0][0], USTATE);
}

TEST_F(NetSend, UnitKillCarriesTheUid)
{
    seat(0, 1, "Ann", "a:1");
    Unit u;
    memset(&u, 0, sizeof u);
    u.uid = -123456;
    send_unit_kill(&u);
    auto out = sent_to("a:1");
    ASSERT_EQ(out.size(), 1u);
    // -123456 is 0xfffe1dc0, sent low byte first.
    EXPECT_EQ(out[0], (Bytes{UKILL, 0xc0, 0x1d, 0xfe, 0xff}));
}

TEST_F(NetSend, PositionsTravelAsSignedBytes)
{
    player.tile_x = 130;
    player.tile_y = 5;
    player.pix_x = 31;
    player.pix_y = 0;
    player.speed = -65536;
    player.dir = 300;
    player.health = -2;
    player.input_bits = INPUT_LEFT | INPUT_AFTERBURNER;
    player.id = 9;
    uint8_t p[CRAFT_LEN];
    build_craft_payload(p);
    EXPECT_EQ(p[0], CRAFT);
    // 130 does not fit a signed byte and reads back as 130 - 256 = -126. The receiver has to undo
    // this for cells past 127.
    EXPECT_EQ(static_cast<int8_t>(p[1]), -126);
    EXPECT_EQ(p[2], 5);
    EXPECT_EQ(p[3], 31);
    EXPECT_EQ(p[8] | p[9] << 8 | p[10] << 16 | p[11] << 24, -65536);
    EXPECT_EQ(p[12], 300 & 255);
    EXPECT_EQ(static_cast<int16_t>(p[14] | p[15] << 8), -2);
    EXPECT_EQ(p[16], INPUT_LEFT | INPUT_AFTERBURNER);
    EXPECT_EQ(p[17], 9);
    // The array starts uninitialised, so these zeros have to be written by build_craft_payload
    // itself.
    for (int i : {5, 6, 7, 13, 18, 19})
        EXPECT_EQ(p[i], 0) << "byte " << i;
}

TEST_F(NetSend, ProjectileLayoutAndOnlyOwnShots)
{
    player.id = 4;
    seat(0, 1, "Ann", "a:1");
    Projectile &s = projectiles[3];
    memset(&s, 0, sizeof s);
    s.kind = KIND_MISSILE;
    s.owner = 4;
    s.tile_x = 12; s.tile_y = 200; s.pix_x = 3; s.pix_y = 31;
    s.speed = 0x30000;
    s.dir = 64;
    Player &victim = peer_table[2];
    memset(&victim, 0, sizeof victim);
    victim.id = 6;
    // The target is an index into this machine's peer table. The packet carries that entry's id
    // instead, the 6 in byte 16, because an index means nothing on another machine.
    s.target_craft = 2;
    send_projectile(3, player.id);
    // From here on nothing may be sent: first a shot with another owner, then a slot below the
    // table and one just past its end.
    s.owner = 1;
    send_projectile(3, player.id);         // not ours
    send_projectile(-1, player.id);
    send_projectile(PROJECTILE_SLOTS, player.id);
    auto out = sent_to("a:1");
    ASSERT_EQ(out.size(), 1u);
    const Bytes expect = {PROJECTILE, KIND_MISSILE, 12, 200, 3, 31, 0, 0, 0, 0, 3, 0, 64, 4, 0xff, 0xff, 6, 0, 0, 0};
    EXPECT_EQ(out[0], expect);
    s.kind = KIND_FREE;
}

TEST_F(NetSend, BurstSpeedIsClampedAndOwnerIsOurs)
{
    player.id = 3;
    seat(0, 1, "Ann", "a:1");
    send_burst(1.5f, 10, 11, 12, 13, player.id);
    send_burst(1e12f, 1, 1, 1, 1, player.id);
    auto out = sent_to("a:1");
    ASSERT_EQ(out.size(), 2u);
    // 1.5 in 1/65536 steps is 0x18000, so bytes 8 to 11 are 0, 0x80, 1, 0. The owner's id is in
    // byte 17.
    EXPECT_EQ(out[0], (Bytes{BURST, 10, 11, 12, 13, 0, 0, 0, 0, 0x80, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0}));
    // 1e12 is far beyond 32 bits, and converting it straight to an integer is undefined in C++, so
    // the largest value is sent.
    EXPECT_EQ(out[1][8] | out[1][9] << 8 | out[1][10] << 16 | out[1][11] << 24, 0x7fffffff);
}

TEST_F(NetSend, HurtGoesToTheVictimsMachine)
{
    player.id = 0;
    seat(0, 1, "Ann", "a:1");
    seat(1, 2, "Bob", "b:1");
    send_hurt(&peer_table[1], 5);
    EXPECT_TRUE(sent_to("a:1").empty());
    ASSERT_EQ(sent_to("b:1").size(), 1u);
    EXPECT_EQ(sent_to("b:1")[0], (Bytes{HURT, 2, 0, 0, 5, 0}));
}

TEST_F(NetSend, FindPeerByIdWarnsAndAnswersZero)
{
    seat(0, 1, "Ann", "a:1");
    seat(1, 5, "Eve", "e:1", 0);
    // The result is the entry's index, and an entry whose player has left is still found.
    EXPECT_EQ(find_peer_by_id(5), 1);
    testing::internal::CaptureStdout();
    // An unknown id also gives 0, the index of a real entry. Only the printed warning tells the
    // two apart.
    EXPECT_EQ(find_peer_by_id(9), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("WARNING: Couldn't resolve player ID #9"),
              std::string::npos);
}

TEST_F(NetSend, TextPacketsAreCutToTheirBuffer)
{
    uint8_t p[6];
    // Six bytes hold the code, four letters and the closing zero, which is kept even when the text
    // is cut.
    EXPECT_EQ(make_text_packet("abcdefgh", p, sizeof p), 6);
    EXPECT_EQ(Bytes(p, p + 6), (Bytes{TEXT, 'a', 'b', 'c', 'd', 0}));
}
