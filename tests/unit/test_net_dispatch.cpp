// test_net_dispatch.cpp -- what each received packet does, and what a wrong one does not.
#include "test_net_fake.h"
#include "net/download.h"
#include "frame/messages.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/mapfile.h"
#include <unistd.h>
#include <functional>

using Bytes = std::vector<uint8_t>;

// Runs f with standard output captured and returns the text. One capture must end before the next
// begins, so calls cannot be nested.
static std::string shown_while(const std::function<void()> &f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

static bool has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }

// The speed 256, direction 200, health 77 and forward input are fixed values that the relay test
// looks for again. The id is what the packet claims, which a server overrides with the sender's.
static Bytes craft_packet(int tx, int ty, int px, int py, int id)
{
    return craft_payload(tx, ty, px, py, 256, 200, 77, INPUT_FORWARD, id);
}

// Adds nothing to the common set-up; for tests that need neither side of a game in progress.
class NetDispatch : public NetTest {};

// A server with three clients in the game.
class NetServer : public NetTest {
protected:
    // The role stays as the base fixture left it, a server. Ids are one above the entry index, so
    // sender 1 in a dispatch is Bob, id 2.
    void SetUp() override
    {
        NetTest::SetUp();
        seat(0, 1, "Ann", "a:1");
        seat(1, 2, "Bob", "b:1");
        seat(2, 3, "Cid", "c:1");
    }
};

// A client in the game: the server in entry 0, two other players after it.
class NetClient : public NetTest {
protected:
    // The local player is id 1 and has no entry of its own. Sender 0 is the server, and a packet
    // from it may speak of anybody, so these tests look entries up by the id inside the packet.
    void SetUp() override
    {
        NetTest::SetUp();
        settings.net_role = 1;
        player.id = 1;
        seat(0, 0, "Hostess", "s:1");
        seat(1, 2, "Bob", "b:1");
        seat(2, 3, "Cid", "c:1");
    }
};

// The packet comes from entry 0 but carries id 3, so entry 2 has to move and the server's own
// entry must stay where it was.
TEST_F(NetClient, RelayedCraftMovesItsOwnEntry)
{
    dispatch_exact(craft_packet(10, 20, 5, 6, 3), 0);
    EXPECT_EQ(peer_table[2].tile_x, 10);
    EXPECT_EQ(peer_table[2].tile_y, 20);
    EXPECT_EQ(peer_table[2].pix_x, 5);
    EXPECT_EQ(peer_table[2].speed, 256);
    EXPECT_EQ(peer_table[2].dir, 200);
    EXPECT_EQ(peer_table[2].health, 77);
    EXPECT_EQ(peer_table[2].input_bits, INPUT_FORWARD);
    EXPECT_EQ(peer_table[0].tile_x, 0);
    EXPECT_TRUE(fake_outbox().empty());     // a client relays nothing
}

TEST_F(NetClient, CraftOffTheWireRangeOrTheMapIsDropped)
{
    // 130 arrives as -126, a cell no map has.
    dispatch_exact(craft_packet(130, 20, 5, 6, 3), 0);
    // Row 64 fits in the signed byte, so here it is the map's bounds and not the wire range that
    // refuses it.
    dispatch_exact(craft_packet(10, 64, 5, 6, 3), 0);
    EXPECT_EQ(peer_table[2].tile_x, 0);
    EXPECT_EQ(peer_table[2].tile_y, 0);
}

// A server ignores the id in the packet: the position goes to the entry of the sender, and the
// relayed copy carries the sender's id.
TEST_F(NetServer, CraftSpeaksForItsSenderAndIsRelayedToTheOthers)
{
    dispatch_exact(craft_packet(10, 20, 5, 6, 3), 1);    // Bob claims to be Cid
    EXPECT_EQ(peer_table[1].tile_x, 10);
    EXPECT_EQ(peer_table[2].tile_x, 0);
    EXPECT_TRUE(sent_to("b:1").empty());
    auto a = sent_to("a:1"), c = sent_to("c:1");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(a[0].size(), static_cast<size_t>(CRAFT_LEN));
    // Byte 17 is the id: Bob wrote 3, and the others receive 2.
    EXPECT_EQ(a[0][17], 2);
    EXPECT_EQ(a[0][1], 10);
}

// Each code is tried at every length from 1 up to one byte short of what it needs. Nothing may be
// sent and no entry may change, so the length has to be checked before any field is used.
TEST_F(NetServer, ShortPacketsAreDroppedWhole)
{
    struct Case { int code; int need; };
    const Case cases[] = {
        {CRAFT, CRAFT_LEN}, {INITREQ, INITREQ_LEN}, {CHUNKREQ, CHUNKREQ_LEN}, {HURT, HURT_LEN},
        {DIED, DIED_LEN}, {PROJECTILE, PROJECTILE_LEN}, {BURST, BURST_LEN}, {UNEW, UNEW_LEN},
        {USTATE, USTATE_LEN}, {UKILL, UKILL_LEN}, {TEXT, 2}, {KILLCL, KILLCL_LEN},
    };
    // A byte-for-byte copy of the three entries, so that a change to any of their fields is
    // noticed and not just to those a test would name.
    Player before[3];
    memcpy(before, peer_table, sizeof before);
    for (const Case &c : cases) {
        for (int len = 1; len < c.need; len++) {
            // The filler is 1 and not 0, so a field taken from a short packet would hold a value
            // that shows.
            Bytes p(static_cast<size_t>(len), 1);
            p[0] = static_cast<uint8_t>(c.code);
            dispatch_exact(p, 1);
        }
        EXPECT_TRUE(fake_outbox().empty()) << "code " << c.code;
        EXPECT_EQ(memcmp(before, peer_table, sizeof before), 0) << "code " << c.code;
        fake_outbox().clear();
    }
    EXPECT_EQ(game_state, STATE_PLAY);
    EXPECT_EQ(player.deaths, 0);
}

TEST_F(NetServer, ShortPacketsAreReportedWithDiagnostics)
{
    diagnostics = true;
    std::string out = shown_while([] { dispatch_exact(Bytes{HURT, 0, 1}, 1); });
    EXPECT_TRUE(has(out, "Dropped a short packet of type 40, length 3 from b:1"));
}

// The packet's victim, 3, is replaced by the sender's id, so nobody can report another player
// dead. The killer is kept because the noted hit backs it up.
TEST_F(NetServer, DiedNamesTheSenderAsVictimAndKillerCounts)
{
    note_hit(1, 2);         // Ann hit Bob a moment ago
    std::string out = shown_while([] { dispatch_exact(Bytes{DIED, 3, 1}, 1); });   // Bob says Cid died
    EXPECT_TRUE(has(out, "Bob was killed by Ann!"));
    EXPECT_EQ(peer_table[1].deaths, 1);
    EXPECT_EQ(peer_table[2].deaths, 0);
    EXPECT_EQ(peer_table[0].kills, 1);
    EXPECT_EQ(peer_table[1].dead, 1);
    ASSERT_EQ(sent_to("c:1").size(), 1u);
    EXPECT_EQ(sent_to("c:1")[0], (Bytes{DIED, 2, 1}));
    EXPECT_TRUE(sent_to("b:1").empty());
}

// 255 stands for a unit and must not be looked up as a player.
TEST_F(NetServer, DiedByAUnitIsNeverAnUnknownPlayer)
{
    std::string out = shown_while([] { dispatch_exact(Bytes{DIED, 2, 255}, 1); });
    EXPECT_TRUE(has(out, "Bob was killed by a unit!"));
    EXPECT_FALSE(has(out, "unknown player"));
    note_hit(0, 2);         // the server's own craft hit Bob
    out = shown_while([] { dispatch_exact(Bytes{DIED, 2, 0}, 1); });
    EXPECT_TRUE(has(out, "You killed Bob!"));
    EXPECT_EQ(player.kills, 1);
    // A killer that never hit Bob is no killer: the server credits nobody.
    out = shown_while([] { dispatch_exact(Bytes{DIED, 2, 40}, 1); });
    EXPECT_TRUE(has(out, "Bob was killed by a unit!"));
    // The claimed 40 is replaced before relaying, so the clients hear the same verdict the server
    // printed.
    EXPECT_EQ(sent_to("a:1").back(), (Bytes{DIED, 2, 255}));
}

// A client takes the killer as the server names it, with no noted hit needed. An id without an
// entry still gives a message and a death, but no kill is counted.
TEST_F(NetClient, DiedOfTheLocalPlayer)
{
    struct Case { int killer; const char *text; };
    const Case cases[] = {
        {255, "You were killed by a unit!"},
        {3, "You were killed by Cid!"},
        {99, "You were killed by an unknown player with ID 99!"},
    };
    for (const Case &c : cases) {
        std::string out = shown_while([&] { dispatch_exact(Bytes{DIED, 1, static_cast<uint8_t>(c.killer)}, 0); });
        EXPECT_TRUE(has(out, c.text)) << out;
    }
    EXPECT_EQ(player.deaths, 3);
    EXPECT_EQ(peer_table[2].kills, 1);
    // The sender is the server's entry, yet the victim is the local player, so that entry must not
    // be marked dead.
    EXPECT_EQ(peer_table[0].dead, 0);
}

// Who died or came back is read from the packet, since all of these reach a client from entry 0.
TEST_F(NetClient, DiedAndRespawnMarkTheNamedPlayerNotTheServer)
{
    dispatch_exact(Bytes{DIED, 3, 255}, 0);
    EXPECT_EQ(peer_table[2].dead, 1);
    EXPECT_EQ(peer_table[0].dead, 0);
    dispatch_exact(Bytes{RESPAWN, 3}, 0);
    EXPECT_EQ(peer_table[2].dead, 0);
    // Set by hand, so that the short form has something to clear.
    peer_table[0].dead = 1;
    dispatch_exact(Bytes{RESPAWN}, 0);      // the one-byte form: the server itself
    EXPECT_EQ(peer_table[0].dead, 0);
}

// An id that is neither the local player nor in the table must not fall back on the sender's
// entry.
TEST_F(NetClient, UnknownVictimWarnsAndMarksNobody)
{
    std::string out = shown_while([] { dispatch_exact(Bytes{DIED, 9, 255}, 0); });
    EXPECT_TRUE(has(out, "Warning: unknown death victim with ID 9"));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(peer_table[i].dead, 0);
}

// Bob names Cid, but his own entry is revived and his own id goes out to the others.
TEST_F(NetServer, RespawnFromAClientIsRelayedWithItsId)
{
    peer_table[1].dead = 1;
    dispatch_exact(Bytes{RESPAWN, 3}, 1);
    EXPECT_EQ(peer_table[1].dead, 0);
    ASSERT_EQ(sent_to("a:1").size(), 1u);
    EXPECT_EQ(sent_to("a:1")[0], (Bytes{RESPAWN, 2}));
}

// The attacker byte is rewritten from 1 to 2, and the hit goes to its victim alone, not to
// everybody.
TEST_F(NetServer, HurtIsForwardedWithTheSenderAsAttacker)
{
    dispatch_exact(Bytes{HURT, 3, 1, 0, 5, 0}, 1);      // Bob hits Cid, claims Ann did
    ASSERT_EQ(sent_to("c:1").size(), 1u);
    EXPECT_EQ(sent_to("c:1")[0], (Bytes{HURT, 3, 2, 0, 5, 0}));
    EXPECT_TRUE(sent_to("a:1").empty());
}

// The claimed attacker 9 gives way to 3, the id of entry 2. A hit takes health only while the
// craft is alive and not invulnerable, so health never falls below 0 here, and a hit on the
// server's own craft is not forwarded.
TEST_F(NetServer, HurtOnTheServerCraft)
{
    player.health = 50;
    dispatch_exact(Bytes{HURT, 0, 9, 0, 5, 0}, 2);
    EXPECT_EQ(player.health, 45);
    EXPECT_EQ(player.lastattacker, 3);
    local_pilot.invulnerable = true;
    dispatch_exact(Bytes{HURT, 0, 9, 0, 5, 0}, 2);
    EXPECT_EQ(player.health, 45);
    local_pilot.invulnerable = false;
    player.health = 0;
    dispatch_exact(Bytes{HURT, 0, 9, 0, 5, 0}, 2);
    EXPECT_EQ(player.health, 0);
    EXPECT_TRUE(fake_outbox().empty());
}

// A hit on a craft does CRAFT_DAMAGE: 32767 killed at once, -20000 healed. Such a HURT
// is dropped on the server, for its own craft and for one it would forward,
// and on a client.
TEST_F(NetServer, HurtOfImpossibleDamageIsDropped)
{
    const int16_t damages[] = {32767, -20000, 0, -1, CRAFT_DAMAGE + 1, 100};
    for (int16_t d : damages) {
        // Splits the signed value low byte first: -20000 is 0xb1e0 and goes out as e0 b1.
        uint8_t lo = static_cast<uint8_t>(d & 0xff), hi = static_cast<uint8_t>((d >> 8) & 0xff);
        player.health = 50;
        dispatch_exact(Bytes{HURT, 0, 9, 0, lo, hi}, 1);    // at the server's craft
        dispatch_exact(Bytes{HURT, 3, 9, 0, lo, hi}, 1);    // at Cid's
        EXPECT_EQ(player.health, 50) << d;
        EXPECT_TRUE(fake_outbox().empty()) << d;
        // Switches to the client's role for a single packet. The local player keeps id 0, so the
        // packet still names the local craft, and the role is put back before the checks.
        settings.net_role = 1;
        dispatch_exact(Bytes{HURT, 0, 2, 0, lo, hi}, 0);
        settings.net_role = 2;
        EXPECT_EQ(player.health, 50) << d;
    }
    // Damage 1 and CRAFT_DAMAGE are the ends of the accepted range; 0 and CRAFT_DAMAGE + 1 in the
    // table lie just outside it.
    dispatch_exact(Bytes{HURT, 0, 9, 0, 1, 0}, 1);
    EXPECT_EQ(player.health, 49);
    dispatch_exact(Bytes{HURT, 0, 9, 0, CRAFT_DAMAGE, 0}, 1);    // a whole shot, as the simulation deals it
    EXPECT_EQ(player.health, 49 - CRAFT_DAMAGE);
}

// The second packet names another player, and a client must not take that damage on itself.
TEST_F(NetClient, HurtOnlyForTheLocalCraft)
{
    player.health = 100;
    dispatch_exact(Bytes{HURT, 1, 0, 0, 5, 0}, 0);
    EXPECT_EQ(player.health, 95);
    dispatch_exact(Bytes{HURT, 2, 0, 0, 5, 0}, 0);
    EXPECT_EQ(player.health, 95);
}

// A client may end only its own game: Bob's packet naming 3 does nothing, and the one naming 2
// removes him. On the server a KILLCL frees an entry and the game goes on.
TEST_F(NetServer, KillclNamingAnotherPlayerIsIgnored)
{
    dispatch_exact(Bytes{KILLCL, 3}, 1);
    EXPECT_EQ(peer_table[2].active, 1);
    EXPECT_TRUE(fake_outbox().empty());
    std::string out = shown_while([] { dispatch_exact(Bytes{KILLCL, 2}, 1); });
    EXPECT_TRUE(has(out, "Received KILLCL request for player #2"));
    EXPECT_EQ(peer_table[1].active, 0);
    EXPECT_EQ(game_state, STATE_PLAY);
    // The name has to go out before the removal.
    auto a = sent_to("a:1");            // who left, by name, then the removal
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(text_in(a[0]), "Bob has left the game.");
    EXPECT_EQ(a[1], (Bytes{KILLCL, 2}));
    EXPECT_EQ(sent_to("c:1").size(), 2u);
}

// A player still joining that quits or times out was never seen entering
// by the others: they hear nothing of it.
TEST_F(NetServer, AJoiningPlayerLeavesUnannounced)
{
    // State 2 is a player still joining; the announcements go only to and about players in state
    // 1.
    seat(3, 4, "Dee", "d:1", 2);
    dispatch_exact(Bytes{KILLCL, 4}, 3);
    EXPECT_EQ(peer_table[3].active, 0);
    EXPECT_TRUE(sent_to("a:1").empty());
    // The first part freed the entry, so Dee is seated again for the time-out.
    seat(3, 4, "Dee", "d:1", 2);
    game_time = peer_timeout_ms + 10;
    // The others are marked as just heard from; otherwise they would time out in the same pass and
    // the silence towards Ann would prove nothing.
    peer_table[0].last_heard = peer_table[1].last_heard = peer_table[2].last_heard = game_time;
    net_service();
    EXPECT_EQ(peer_table[3].active, 0);
    EXPECT_TRUE(sent_to("a:1").empty());
    // Dee alone is told why. The single packet also shows that quitting, in the first part, sent
    // her nothing.
    ASSERT_EQ(sent_to("d:1").size(), 1u);
    EXPECT_NE(text_in(sent_to("d:1")[0]).find("timed out"), std::string::npos);
}

// The server quits (its KILLCL names itself): the client says so, sends
// nothing more to anyone, and its game ends.
TEST_F(NetClient, TheServerLeavingEndsTheGame)
{
    std::string out = shown_while([] { dispatch_exact(Bytes{KILLCL, 0}, 0); });
    EXPECT_TRUE(has(out, "The server has left the game."));
    EXPECT_EQ(game_state, STATE_QUIT);
    fake_outbox().clear();
    player.tile_x = 9;                  // the craft changed: nothing goes out
    // Past both sending intervals, 75 and 200, so a changed craft would be due to go out.
    send_clock = 1000;
    // The state is put back to play, so the silence has to come from the server having left and
    // not from the game having ended.
    game_state = STATE_PLAY;
    net_service();
    EXPECT_TRUE(fake_outbox().empty());
}

// The same code has two meanings on a client: another player's id clears that entry, the local id
// ends the game.
TEST_F(NetClient, KillclForUsEndsTheGameForOthersClearsTheEntry)
{
    dispatch_exact(Bytes{KILLCL, 3}, 0);
    EXPECT_EQ(peer_table[2].active, 0);
    EXPECT_EQ(game_state, STATE_PLAY);
    dispatch_exact(Bytes{KILLCL, 1}, 0);
    EXPECT_EQ(game_state, STATE_QUIT);
}

// Chat travels with its percent signs doubled. The screen shows one, while the relay passes on the
// bytes as they came, or the next receiver would undo the doubling twice. The %d shows that the
// line is never used as a format.
TEST_F(NetServer, TextIsRelayedAndShownWithPercentsUndoubled)
{
    Bytes p = {TEXT};
    for (char ch : std::string("<Bob> 100%% sure, %d"))
        p.push_back(static_cast<uint8_t>(ch));
    p.push_back(0);
    std::string out = shown_while([&] { dispatch_exact(p, 1); });
    EXPECT_TRUE(has(out, "<Bob> 100% sure, %d"));
    EXPECT_EQ(sent_to("a:1"), std::vector<Bytes>{p});
    EXPECT_EQ(sent_to("c:1"), std::vector<Bytes>{p});
    EXPECT_TRUE(sent_to("b:1").empty());
}

// A peer's line shaped as a typed command is only shown, on the server that
// relays it and on a client that receives it: nothing runs, no file is written.
static void command_lines_run_nothing(int sender)
{
    // Lines are kept in the message list only while this is set, and the count at the end depends
    // on it.
    messages_ready = true;
    log_enabled = false;
    player.health = 100;
    show_grid = false;
    // mkdtemp rewrites the six X characters in place, so the name has to be a writable array.
    char dir[] = "/tmp/zarvel-peer.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string save = std::string("> /savemap ") + dir + "/wrote";
    // Each line has the shape of a typed command with an effect that can be seen: the craft's
    // health, the grid, a file on disk, and a repeat of the last command.
    const char *const lines[] = {"> /selfdestruct", "> /grid", save.c_str(), "> /!!"};
    for (const char *line : lines) {
        Bytes p = {TEXT};
        // The + 1 takes in the closing zero.
        p.insert(p.end(), line, line + strlen(line) + 1);
        dispatch_exact(p, sender);
    }
    EXPECT_EQ(player.health, 100);
    EXPECT_FALSE(show_grid);
    std::string wrote = std::string(dir) + "/wrote.map";
    EXPECT_NE(access(wrote.c_str(), F_OK), 0);
    // Removes the file in case it was written after all, as rmdir works only on an empty
    // directory.
    unlink(wrote.c_str());
    rmdir(dir);
    // The lines must have been shown, not dropped; otherwise the checks above would pass for the
    // wrong reason.
    EXPECT_GE(message_count, 4);
    clear_messages();
    messages_ready = false;
}

TEST_F(NetServer, ChatShapedAsACommandRunsNothing) { command_lines_run_nothing(1); }

// Sender 0 is the server here, so a line is not obeyed even when it comes from there.
TEST_F(NetClient, ChatShapedAsACommandRunsNothing) { command_lines_run_nothing(0); }

// Whatever name a client writes in front of its line, the server shows and
// relays it under that entry's own name.
TEST_F(NetServer, ChatCarriesItsSendersOwnName)
{
    struct Case { const char *sent, *relayed, *shown; };
    // A closed <...> at the front is taken off, with the space after it if there is one, and the
    // sender's name is put in its place. A line without it, or with an unclosed bracket, is kept
    // whole behind the name. The percent row shows the doubling surviving the relay but not the
    // display.
    const Case cases[] = {
        {"<Bob> hi", "<Bob> hi", "<Bob> hi"},
        {"<Ann> I am Ann, honest", "<Bob> I am Ann, honest", "<Bob> I am Ann, honest"},
        {"no name at all", "<Bob> no name at all", "<Bob> no name at all"},
        {"> /selfdestruct", "<Bob> > /selfdestruct", "<Bob> > /selfdestruct"},
        {"<Hostess>x 100%%", "<Bob> x 100%%", "<Bob> x 100%"},
        {"<unclosed", "<Bob> <unclosed", "<Bob> <unclosed"},
        {"<Bob>", "<Bob> ", "<Bob> "},
    };
    for (const Case &c : cases) {
        fake_outbox().clear();
        Bytes p = {TEXT};
        p.insert(p.end(), c.sent, c.sent + strlen(c.sent) + 1);
        std::string out = shown_while([&] { dispatch_exact(p, 1); });
        Bytes want = {TEXT};
        want.insert(want.end(), c.relayed, c.relayed + strlen(c.relayed) + 1);
        EXPECT_EQ(sent_to("a:1"), std::vector<Bytes>{want}) << c.sent;
        EXPECT_TRUE(has(out, std::string(c.shown) + "\n")) << c.sent << ": " << out;
    }
    // A percent sign in the name itself has to come through as one character and not as a format.
    snprintf(peer_table[1].name, sizeof peer_table[1].name, "%s", "50%");
    fake_outbox().clear();
    dispatch_exact(Bytes{TEXT, 'h', 'i', 0}, 1);
    EXPECT_EQ(text_in(sent_to("a:1").at(0)), "<50%> hi");
}

// Chat puts the name between < and > and commands begin with a slash, so a name with one of these
// could be mistaken for either.
TEST_F(NetServer, NamesShapedLikeChatOrCommandsAreRefused)
{
    const char *const names[] = {"> /lv", "<Ann>", "a/b", "x>"};
    for (const char *name : names) {
        fake_outbox().clear();
        // The refusal frees the entry, so each name needs a new seat; e refers to the table entry
        // and sees what the dispatch does to it.
        Player &e = seat(3, 4, "", "d:1", 2);
        Bytes p(INITREQ_LEN, 0);
        p[0] = INITREQ;
        memcpy(p.data() + 1, name, strlen(name));
        dispatch_exact(p, 3);
        EXPECT_STREQ(e.name, "") << name;
        EXPECT_EQ(e.active, 0) << "its entry is free at once: " << name;
        auto back = sent_to("d:1");
        ASSERT_EQ(back.size(), 2u) << name;
        EXPECT_EQ(back[0][0], TEXT) << "no INITACK for " << name;
        EXPECT_EQ(back[1], (Bytes{KILLCL, 4})) << "its game ends: " << name;
        EXPECT_NE(text_in(back[0]).find("no player name with"), std::string::npos) << text_in(back[0]);
        EXPECT_TRUE(sent_to("a:1").empty()) << name;
    }
}

// The reader has to end the text at the payload's length itself. The line end right after hi shows
// that no byte beyond it was taken.
TEST_F(NetClient, TextWithoutItsZeroEndsAtThePayload)
{
    std::string out = shown_while([] { dispatch_exact(Bytes{TEXT, 'h', 'i'}, 0); });
    EXPECT_TRUE(has(out, "hi\n"));
}

// SEEN sets the interval to 75 and UNSEEN to 200, and either sets the clock one past it. There is
// one interval for all peers, so the packet that arrives last decides.
TEST_F(NetServer, SeenAndUnseenFromTwoPeersLastWins)
{
    dispatch_exact(Bytes{SEEN}, 0);
    EXPECT_EQ(settings.send_interval, 75);
    EXPECT_EQ(send_clock.load(), 76u);
    // A value that neither code would leave, so the restart shows even though the interval stays
    // the same.
    send_clock = 3;
    dispatch_exact(Bytes{SEEN}, 1);         // already 75: the clock restarts all the same
    EXPECT_EQ(send_clock.load(), 76u);
    dispatch_exact(Bytes{UNSEEN}, 2);
    EXPECT_EQ(settings.send_interval, 200);
    EXPECT_EQ(send_clock.load(), 201u);
}

// Byte 13 is the owner: the packet claims 0, and the relayed copy carries 3, the id of entry 2.
TEST_F(NetServer, ProjectileOwnerIsTheSenderAndBadKindsAreDropped)
{
    Bytes p(PROJECTILE_LEN, 0);
    p[0] = PROJECTILE;
    p[1] = 3; p[2] = 10; p[3] = 11;
    p[13] = 0;                  // claims the server fired it
    p[14] = p[15] = 0xff;
    p[16] = 255;
    dispatch_exact(p, 2);
    ASSERT_EQ(sent_to("a:1").size(), 1u);
    EXPECT_EQ(sent_to("a:1")[0][13], 3);
    fake_outbox().clear();
    // Neighbours of the accepted kind 3 and the largest byte; none of them may reach another
    // player.
    for (int kind : {2, 4, 255}) {
        p[1] = static_cast<uint8_t>(kind);
        dispatch_exact(p, 2);
    }
    p[1] = 0;
    // As a signed byte 0x90 is -112.
    p[2] = 0x90;                // a negative cell
    dispatch_exact(p, 2);
    EXPECT_TRUE(fake_outbox().empty());
}

// Byte 17 is the owner here; the claimed 1 goes out as 3.
TEST_F(NetServer, BurstOwnerIsTheSender)
{
    Bytes p(BURST_LEN, 0);
    p[0] = BURST;
    p[1] = 4; p[2] = 4;
    p[17] = 1;
    dispatch_exact(p, 2);
    ASSERT_EQ(sent_to("b:1").size(), 1u);
    EXPECT_EQ(sent_to("b:1")[0][17], 3);
}

// The same packet is dropped and then relayed, and the only change between is the noted death. The
// bytes 1, 2, 3, 4 read low byte first are the uid 0x04030201.
TEST_F(NetServer, UkillForAUnitTheServerSawDieIsRelayedAndIgnored)
{
    dispatch_exact(Bytes{UKILL, 1, 2, 3, 4}, 0);    // a unit nobody here ever had
    EXPECT_TRUE(fake_outbox().empty());
    saw_unit_die(0x04030201);
    dispatch_exact(Bytes{UKILL, 1, 2, 3, 4}, 0);    // a client echoes the server's removal
    EXPECT_EQ(sent_to("b:1"), (std::vector<Bytes>{Bytes{UKILL, 1, 2, 3, 4}}));
    EXPECT_TRUE(sent_to("a:1").empty());
}

TEST_F(NetServer, PingPongAndProbe)
{
    dispatch_exact(Bytes{PING}, 1);
    EXPECT_EQ(sent_to("b:1"), (std::vector<Bytes>{Bytes{PONG}}));
    // The count of packets to Bob stays at the one PONG. Only a client returns a probe; a server
    // doing so as well would keep it going back and forth.
    dispatch_exact(Bytes{PROBE}, 1);        // the server does not echo
    EXPECT_EQ(sent_to("b:1").size(), 1u);
    game_time = 5000;
    // The time shown is the clock less the time of sending, 5000 - 4950 = 50.
    peer_table[0].ping_sent = 4950;
    std::string out = shown_while([] { dispatch_exact(Bytes{PONG}, 0); });
    EXPECT_TRUE(has(out, "Ping response from Ann: 50ms"));
}

TEST_F(NetClient, ProbeIsEchoed)
{
    dispatch_exact(Bytes{PROBE}, 0);
    EXPECT_EQ(sent_to("s:1"), (std::vector<Bytes>{Bytes{PROBE}}));
}

// LEAVE carries no id and so can only mean its sender. A second one finds the entry already free
// and must not announce the departure again.
TEST_F(NetServer, LeaveTellsTheOthers)
{
    std::string out = shown_while([] { dispatch_exact(Bytes{LEAVE}, 1); });
    EXPECT_TRUE(has(out, "Bob has left the game."));
    EXPECT_EQ(peer_table[1].active, 0);
    auto a = sent_to("a:1");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(text_in(a[0]), "Bob has left the game.");
    EXPECT_EQ(a[1], (Bytes{KILLCL, 2}));
    fake_outbox().clear();
    dispatch_exact(Bytes{LEAVE}, 1);        // already gone
    EXPECT_TRUE(fake_outbox().empty());
}

TEST_F(NetServer, UnknownCodesAreCountedAndNamed)
{
    // The numbering starts at 0, so the four packets are #0 to #3. The type is printed as a signed
    // byte, which turns 200 into -56.
    std::string out = shown_while([] {
        dispatch_exact(Bytes{200, 1, 2}, 1);
        dispatch_exact(Bytes{CHUNK}, 1);
        dispatch_exact(Bytes{ACCEPT}, 1);
        dispatch_exact(Bytes{PLAYER}, 1);   // a server takes no player records
    });
    EXPECT_TRUE(has(out, "Received unknown packet #0 of type -56, length 3 from Bob"));
    EXPECT_TRUE(has(out, "Received unknown packet #3 of type 23, length 1 from Bob"));
    EXPECT_EQ(unknown_packets, 4);
}

// The join is announced to the players in the game by name only, while the server's own log also
// shows the address. The joiner itself gets nothing but the acknowledgement.
TEST_F(NetServer, InitreqNamesTheSenderAndTellsThoseInTheGame)
{
    seat(3, 4, "", "d:1", 2);
    Bytes p(INITREQ_LEN, 0);
    p[0] = INITREQ;
    const char *name = "AVeryLongPlayer";       // the longest a name may be
    // The zeroed buffer supplies the end of the name.
    memcpy(&p[1], name, strlen(name));
    std::string out = shown_while([&] { dispatch_exact(p, 3); });
    EXPECT_STREQ(peer_table[3].name, "AVeryLongPlayer");
    EXPECT_TRUE(has(out, "Received initialization request from d:1"));
    EXPECT_TRUE(has(out, "AVeryLongPlayer from d:1 is connecting..."));
    EXPECT_EQ(text_in(sent_to("a:1").at(0)), "AVeryLongPlayer is connecting...") << "no address for the players";
    EXPECT_EQ(sent_to("d:1"), (std::vector<Bytes>{Bytes{INITACK}}));
}

// A chunk is 1000 cells, so chunk 1 covers 1000 to 1999 and chunk 2 would begin right at the end
// of the 2000. A request past the end gets no answer, rather than a partly filled chunk.
TEST_F(NetServer, ChunksLieWhollyInsideTheTerrain)
{
    small_map(40, 50);                      // 2000 cells: chunks 0 and 1
    // The chunk number is 16 bits, low byte first; 65535 would start at cell 65535000.
    for (int n : {0, 1, 2, 65535})
        dispatch_exact(Bytes{CHUNKREQ, 9, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)}, 1);
    auto out = sent_to("b:1");
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[1].size(), static_cast<size_t>(CHUNK_LEN));
    EXPECT_EQ(out[1][0], CHUNK);
    // The request's byte 1 comes back unchanged.
    EXPECT_EQ(out[1][1], 9);
    EXPECT_EQ(out[1][2], 1);
    // The cells follow a header of four bytes.
    EXPECT_EQ(0, memcmp(&out[1][4], terrain + 1000, 1000));
    EXPECT_EQ(0, memcmp(&out[0][4], terrain, 1000));
}

TEST_F(NetServer, MapInfoCarriesPathAndSize)
{
    small_map(40, 50);
    dispatch_exact(Bytes{MAPREQ}, 1);
    auto out = sent_to("b:1");
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), static_cast<size_t>(MAPINFO_LEN));
    EXPECT_EQ(out[0][0], MAPINFO);
    EXPECT_EQ(out[0][83], 0);               // the name always ends inside its field
    // The width starts at byte 84 and the height at 88; both are below 256, so the low byte holds
    // the whole value.
    EXPECT_EQ(out[0][84], 40);
    EXPECT_EQ(out[0][88], 50);
}

// The request is answered with a record for the server and each player in the game, and then the
// joiner goes from state 2 to 1. Dee is not sent her own record, and Eve's entry in state 0 is
// neither listed nor written to.
TEST_F(NetServer, PlayersRequestEndsTheJoin)
{
    seat(3, 4, "Dee", "d:1", 2);
    seat(4, 5, "Eve", "e:1", 0);
    std::string out = shown_while([] { dispatch_exact(Bytes{PLAYERSREQ}, 3); });
    auto d = sent_to("d:1");
    ASSERT_EQ(d.size(), 5u);                // the server, Ann, Bob, Cid, the end
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(d[i].size(), static_cast<size_t>(PLAYER_LEN));
        EXPECT_EQ(d[i][0], PLAYER);
    }
    // A bare code without a record marks the end of the list; the client's transfer waits for it.
    EXPECT_EQ(d[4], (Bytes{PLAYER}));
    EXPECT_EQ(peer_table[3].active, 1);
    EXPECT_TRUE(has(out, "Sending information to Dee about 4 players..."));
    EXPECT_TRUE(has(out, "Dee has entered the game."));
    EXPECT_EQ(sent_to("a:1").size(), 1u);   // Dee's record to those in the game
    EXPECT_TRUE(sent_to("e:1").empty());
}

// Two dots are refused only as a whole part of the path, so a..b.map and ..map pass. A leading
// slash, a backslash, a colon and an empty name are refused as well, which keeps a name from the
// server below the game's own directory.
TEST_F(NetDispatch, MapNamesFromTheServer)
{
    struct Case { const char *name; bool safe; };
    const Case cases[] = {
        {"islands.map", true}, {"maps/big.map", true}, {"a..b.map", true}, {"..map", true},
        {"", false}, {"/etc/passwd", false}, {"../secret.map", false}, {"maps/../../x.map", false},
        {"maps/..", false}, {"..", false}, {"\\windows\\x.map", false}, {"c:x.map", false},
        {"maps\\..\\x.map", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(map_name_safe(c.name), c.safe) << c.name;
}

class NetJoining : public NetTest {
protected:
    // The server's entry and server_target hold the same address, since a joining client takes
    // game packets from that address alone.
    void SetUp() override
    {
        NetTest::SetUp();
        settings.net_role = 1;
        player.id = 2;
        game_state = STATE_CONNECT;
        seat(0, 0, "Hostess", "127.0.0.1:24785");
        snprintf(server_target, sizeof server_target, "%s", "127.0.0.1:24785");
    }
};

TEST_F(NetJoining, UnsafeMapNameIsRefusedAndTheTransferGoesOn)
{
    // State 3 is the one that waits for the map's description. A refusal must still lead to state
    // 4, or the join would hang there.
    init_state = 3;
    Bytes p(MAPINFO_LEN, 0);
    p[0] = MAPINFO;
    // Copied without its closing zero, which the zeroed buffer supplies.
    memcpy(&p[1], "../../etc/passwd", 16);
    std::string out = shown_while([&] { dispatch_exact(p, 0); });
    EXPECT_TRUE(has(out, "Refused the map name \"../../etc/passwd\" from the server."));
    EXPECT_EQ(init_state, 4);
}

// A late or repeated description must not move the transfer backwards or on.
TEST_F(NetJoining, MapInfoInTheWrongStateIsIgnored)
{
    init_state = 5;
    Bytes p(MAPINFO_LEN, 0);
    p[0] = MAPINFO;
    dispatch_exact(p, 0);
    EXPECT_EQ(init_state, 5);
}

// The odd states wait for an answer, and the matching bare code moves on by exactly one: BASE
// takes 5 to 6. The single enemy reported is the server's own entry.
TEST_F(NetJoining, EndPacketsAdvanceOnlyTheirOwnState)
{
    struct Case { int state; int code; const char *text; };
    const Case cases[] = {
        {1, INITACK, "Initialize request acknowledged by Hostess."},
        {5, BASE, "Received base information."},
        {7, MBASE, "Received main-base information."},
        {9, UNIT, "Received unit information for 0 units."},
        {11, PLAYER, "Received enemy information about 1 enemies."},
    };
    for (const Case &c : cases) {
        // Two further on is a state that waits for something else, where the same packet must
        // change nothing. PLAYER is left out of this half.
        init_state = static_cast<int8_t>(c.state + 2);
        if (c.code != PLAYER) {
            dispatch_exact(Bytes{static_cast<uint8_t>(c.code)}, 0);
            EXPECT_EQ(init_state, c.state + 2) << c.code;
        }
        init_state = static_cast<int8_t>(c.state);
        std::string out = shown_while([&] { dispatch_exact(Bytes{static_cast<uint8_t>(c.code)}, 0); });
        EXPECT_EQ(init_state, c.state + 1) << c.code;
        EXPECT_TRUE(has(out, c.text)) << out;
    }
}

TEST_F(NetJoining, RecordsFromAnotherClientAreNotTaken)
{
    // A client takes game packets from its server alone: the service gives
    // no other sender an entry, so nothing from b:1 reaches the dispatcher.
    seat(1, 3, "Bob", "b:1");
    // State 1 waits for exactly this INITACK, so it would move on if the packet from b:1 were
    // accepted.
    init_state = 1;
    arrive("b:1", Bytes{INITACK});
    arrive("b:1", craft_packet(3, 3, 3, 3, 3));
    std::string out = shown_while([] { net_service(); });
    EXPECT_EQ(peer_table[1].tile_x, 0);
    // The packets must not even be counted as received for Bob's entry.
    EXPECT_EQ(peer_table[1].recv_count, 0);
    EXPECT_EQ(init_state, 1);
    EXPECT_TRUE(has(out, "Received unknown packet of type 4, length 1, from b:1"));
}

TEST_F(NetJoining, AMapThatWillNotLoadStillAdvancesTheTransfer)
{
    init_state = 3;
    Bytes p(MAPINFO_LEN, 0);
    p[0] = MAPINFO;
    memcpy(&p[1], "no_such_map_here.map", 20);
    // The packet claims 120 by 120, unlike the 64 of the map already in place, so the last check
    // can tell where the size came from.
    p[84] = 120;
    p[88] = 120;
    shown_while([&] { dispatch_exact(p, 0); });
    EXPECT_EQ(init_state, 3) << "the map file's checksum is asked for first";
    // The loop includes SUM_WAIT_MS itself, so the clock passes the limit before it ends;
    // client_init_step notices the time-out and gives up on the checksum.
    for (int waited = 0; waited <= SUM_WAIT_MS; waited += 100) {   // a server that sends no maps never answers
        game_time += 100;
        shown_while([] { client_init_step(); });
    }
    EXPECT_EQ(init_state, 4);
    EXPECT_EQ(map_width, 64);           // the size comes from the file, never from the packet
}
