// test_net_bots.cpp -- computer players hosted by a server, as a client sees
// them: in its player run, their craft in craft packets under their own IDs,
// its hits on them counted here, and never a datagram to one of them.
#include "test_units_world.h"
#include "test_net_fake.h"
#include "frame/console_in.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/bots.h"
#include "sim/events.h"
#include "sim/input.h"
#include "sim/match.h"
#include "net/standing.h"
#include "view/results.h"
#include <algorithm>
#include <set>

using Bytes = std::vector<uint8_t>;

// A server on land of 40 x 40 with the player's base and two computer
// players' bases, and one client that knocked and was accepted.
class HostedBots : public UnitWorld {
protected:
    int client = -1;
    const char *address = "10.2.2.2:5000";

    void SetUp() override
    {
        UnitWorld::SetUp();
        fake_network(2);
        add_event_taker(net_take_event);
        seat_taker = net_take_event;
        make_map(40, 40, TERRAIN_LAND);
        place_mainbase(4, 4, 0);
        place_mainbase(30, 30, 1);
        place_mainbase(30, 4, 2);
        place_mainbase(4, 30, 3);
        snprintf(player.name, sizeof player.name, "Hostess");
        player.id = 0;
        player.home_base = base_with_owner(0);
        player_reset();
        ASSERT_EQ(add_bots(2, 2), 2);
        plain_join(address, "Joiner");
        client = find_peer_by_address(address);
        ASSERT_GE(client, 0);
    }

    void TearDown() override
    {
        remove_bots();
        reset_peer_table();
        free_all_bases();
        clear_event_takers();
        seat_taker = nullptr;
        settings.net_role = 0;
        settings.net_driver = 0;
        net_channel = nullptr;
        fake_inbox().clear();
        fake_outbox().clear();
        UnitWorld::TearDown();
    }

    MainBase *base_with_owner(int id)
    {
        for (MainBase *b = mbases; b; b = b->next)
            if (b->owner == id)
                return b;
        return nullptr;
    }

    // The client asks for the player run and so enters the game.
    void enter()
    {
        dispatch_exact(Bytes{PLAYERSREQ}, client);
        ASSERT_EQ(peer_table[client].active, 1);
    }

    // ms of game time as a server's main loop plays it, the local craft left alone
    void play(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            play_pass(20, no_input());
            send_clock = 100;
            net_service();
        }
    }

    // The craft packets sent to the client that speak for player `id`.
    std::vector<Bytes> craft_of(int id)
    {
        std::vector<Bytes> out;
        for (const Bytes &p : sent_to(address))
            if (p.size() == static_cast<size_t>(CRAFT_LEN) && p[0] == CRAFT && p[17] == id)
                out.push_back(p);
        return out;
    }
};

TEST_F(HostedBots, AJoiningClientTakesNeitherAComputerPlayersIdNorItsBase)
{
    std::set<int> bot_ids;
    for (int k = 0; k < bot_count; k++) {
        const Player &b = peer_table[bot_entry(k)];
        bot_ids.insert(b.id);
        ASSERT_NE(b.home_base, nullptr);
        EXPECT_EQ(b.home_base->owner, b.id);
    }
    EXPECT_EQ(bot_ids, (std::set<int>{1, 2}));
    EXPECT_EQ(bot_ids.count(peer_table[client].id), 0u);
    EXPECT_NE(peer_table[client].id, player.id);
    auto a = sent_to(address);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1], (Bytes{INITACK}));
    EXPECT_EQ(a[0][0], ACCEPT);
    EXPECT_EQ(a[0][31], peer_table[client].id);
}

TEST_F(HostedBots, TheClientsPlayerRunListsBothAndTheirCraftMove)
{
    fake_outbox().clear();
    enter();
    std::set<std::string> names;
    for (const Bytes &p : sent_to(address)) {
        if (p.size() != static_cast<size_t>(PLAYER_LEN) || p[0] != PLAYER)
            continue;
        Player img;
        ASSERT_EQ(decode_player(p.data() + 1, PLAYER_LEN - 1, img), 0);
        names.insert(img.name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Hostess", "Bot 1", "Bot 2"}));
    play(4000);
    for (int id : {1, 2}) {
        auto c = craft_of(id);
        ASSERT_GE(c.size(), 2u) << "Bot " << id;
        EXPECT_NE(c.front(), c.back()) << "Bot " << id << " stood still";
    }
    // the player's own craft still goes out as player 0, unchanged in form
    for (const Bytes &p : craft_of(0))
        EXPECT_EQ(p[17], 0);
}

TEST_F(HostedBots, AClientsHitOnAComputerPlayersCraftHurtsItHere)
{
    enter();
    int victim = bot_entry(1);
    Player &b = peer_table[victim];
    int before = b.health;
    uint8_t cid = peer_table[client].id;
    peer_table[client].tile_x = b.tile_x + 3;      // the client flies beside it
    peer_table[client].tile_y = b.tile_y;
    struct Case { int victim_id; int damage; int expected; };
    const Case cases[] = {
        {b.id, 5, before - 5},      // a hit the Parts allow
        {b.id, 40, before - 5},     // impossible damage: dropped
        {b.id, 3, before - 8},
    };
    int32_t seq = 1;
    for (const Case &c : cases) {
        fake_outbox().clear();
        arrive(address, Bytes{HURT, static_cast<uint8_t>(c.victim_id), cid, 0,
                              static_cast<uint8_t>(c.damage), 0}, seq++);
        net_receive();
        EXPECT_EQ(b.health, c.expected) << c.damage;
        for (const FakeDatagram &d : fake_outbox())
            EXPECT_EQ(d.address, address);      // nothing went to the computer player
    }
    EXPECT_EQ(b.lastattacker, cid);
    EXPECT_EQ(peer_table[bot_entry(0)].health, 100);
}

TEST_F(HostedBots, NoDatagramIsEverAddressedToAComputerPlayer)
{
    enter();
    // the client's craft beside the first computer player's base, for it to fight
    Player &c = peer_table[client];
    const Player &b = peer_table[bot_entry(0)];
    c.tile_x = b.tile_x + 2;
    c.tile_y = b.tile_y;
    c.health = 100;
    c.last_heard = game_time;
    play(15000);
    bool shot_at_client = false;
    for (const FakeDatagram &d : fake_outbox()) {
        EXPECT_EQ(d.address, address) << "datagram of type " << int(d.bytes[0]);
        if (d.bytes[0] == PROJECTILE && (d.bytes[13] == 1 || d.bytes[13] == 2))
            shot_at_client = true;
    }
    EXPECT_TRUE(shot_at_client) << "no computer player's shot reached the client";
    // a minute and more of silence drops the client, never a computer player
    fake_outbox().clear();
    advance_clocks(peer_timeout_ms + 1000);
    net_service();
    EXPECT_EQ(c.active, 0);
    for (int k = 0; k < bot_count; k++)
        EXPECT_EQ(peer_table[bot_entry(k)].active, 1);
    for (const FakeDatagram &d : fake_outbox())
        EXPECT_EQ(d.address, address);
}

TEST_F(HostedBots, TheServerSpeaksForItsComputerPlayer)
{
    enter();
    fake_outbox().clear();
    Event e = make_event(EV_SAY);
    snprintf(e.text, sizeof e.text, "<Bot 1> Hostess, your base is next");
    emit(e);
    auto out = sent_to(address);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], TEXT);
    EXPECT_EQ(text_in(out[0]), "<Bot 1> Hostess, your base is next");
    settings.net_role = 1;      // a client speaks for no computer player
    fake_outbox().clear();
    emit(e);
    EXPECT_TRUE(fake_outbox().empty());
}

// ---- the match over the network, as the server keeps it ----

static bool bit_set(const uint8_t *bits, int id) { return (bits[id / 8] >> (id % 8)) & 1; }

// The standings a server sent to `to`, decoded, in order.
static std::vector<Standing> standings_to(const std::string &to)
{
    std::vector<Standing> out;
    for (const Bytes &p : sent_to(to)) {
        Standing s;
        if (!p.empty() && p[0] == STANDING && decode_standing(p.data(), static_cast<int>(p.size()), s))
            out.push_back(s);
    }
    return out;
}

// A client that enters a match plays it and is told so; its base falling in
// the server's world is not its game: it is out on its own word alone, and
// a word for anyone else counts for nothing. Every client hears the
// standing when it changes, and again now and then while it does not.
TEST_F(HostedBots, AClientIsOutOnItsOwnWordAndHearsTheStanding)
{
    start_match(true);
    fake_outbox().clear();
    enter();
    const uint8_t cid = peer_table[client].id;
    ASSERT_TRUE(tallies[cid].in_game);
    auto told = standings_to(address);
    ASSERT_EQ(told.size(), 1u) << "the standing as it enters";
    for (int id : {0, 1, 2, static_cast<int>(cid)})
        EXPECT_TRUE(bit_set(told[0].in, id)) << id;
    EXPECT_TRUE(told[0].on);
    EXPECT_FALSE(told[0].over);

    MainBase *its = base_with_owner(cid);
    ASSERT_NE(its, nullptr);
    its->health = 0;
    play(200);
    EXPECT_FALSE(tallies[cid].out) << "its base fell in the server's world only";

    struct Case { uint8_t id; bool out; size_t standings; const char *what; };
    const Case cases[] = {
        {1, false, 0, "a word for a computer player"},
        {0, false, 0, "a word for the server's player"},
        {cid, true, 1, "its own word: told at once"},
        {cid, true, 0, "said again: nothing new"},
    };
    int32_t seq = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fake_outbox().clear();
        arrive(address, Bytes{OUT, c.id}, seq++);
        net_receive();
        net_service();
        EXPECT_EQ(tallies[c.id].out, c.out);
        EXPECT_FALSE(match_over);
        auto now = standings_to(address);
        ASSERT_EQ(now.size(), c.standings);
        for (const Standing &st : now)
            EXPECT_TRUE(bit_set(st.out, cid));
    }
    EXPECT_FALSE(tallies[1].out);
    EXPECT_FALSE(tallies[0].out);

    fake_outbox().clear();
    play(2 * STANDING_EVERY_MS + 100);
    size_t again = standings_to(address).size();
    EXPECT_GE(again, 2u) << "a lost standing is made good";
    EXPECT_LE(again, 3u) << "not one a frame";
}

// A client that leaves is out of the match; the server's players and its
// computer players go on. When the last rival's base falls the server's
// player wins, and every client is told the end before its game is ended.
TEST_F(HostedBots, AClientThatLeavesIsOutAndTheEndIsToldBeforeTheGameEnds)
{
    start_match(true);
    enter();
    const uint8_t cid = peer_table[client].id;
    arrive(address, Bytes{LEAVE}, 1);
    net_receive();
    play(40);
    EXPECT_TRUE(tallies[cid].out);
    EXPECT_FALSE(match_over);

    plain_join("10.3.3.3:5000", "Second");
    int second = find_peer_by_address("10.3.3.3:5000");
    ASSERT_GE(second, 0);
    dispatch_exact(Bytes{PLAYERSREQ}, second);
    base_with_owner(1)->health = 0;
    base_with_owner(2)->health = 0;
    arrive("10.3.3.3:5000", Bytes{OUT, peer_table[second].id}, 1);
    net_receive();
    fake_outbox().clear();
    play(40);
    ASSERT_TRUE(match_over);
    EXPECT_STREQ(match_winner, "Hostess");
    end_match_for_clients();
    auto got = sent_to("10.3.3.3:5000");
    auto ended = std::find_if(got.begin(), got.end(), [](const Bytes &b) { return !b.empty() && b[0] == KILLCL; });
    ASSERT_NE(ended, got.end());
    bool end_told = false;
    for (auto it = got.begin(); it != ended; ++it) {
        Standing st;
        if ((*it)[0] == STANDING && decode_standing(it->data(), static_cast<int>(it->size()), st))
            end_told = st.over && st.winner == 0 && st.result == RESULT_WON;
    }
    EXPECT_TRUE(end_told) << "the standing that tells the end came before the game was ended";
}

// A server's player who is out: Enter does not start everyone's new game
// while the match goes on; it watches, and the new game begins once the
// match is over.
TEST_F(HostedBots, AServersPlayerOutWaitsForTheEndBeforeANewGame)
{
    settings.num_units = 0;
    settings.bots = 2;
    start_match(true);
    enter();
    const uint8_t cid = peer_table[client].id;
    player.home_base->health = 0;
    ASSERT_TRUE(game_pass());
    ASSERT_TRUE(local_out());
    ASSERT_EQ(out_view, OUT_RESULT);
    test_key_push(KEY_ENTER << 8);
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(game_pass());
    EXPECT_EQ(out_view, OUT_WATCHING);
    EXPECT_TRUE(new_game_waits);
    EXPECT_TRUE(local_out()) << "no new game mid-match";
    EXPECT_EQ(peer_table[client].active, 1) << "the client plays on";

    arrive(address, Bytes{OUT, cid}, 1);
    net_receive();
    base_with_owner(1)->health = 0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(game_pass());
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(new_game_waits);
    EXPECT_FALSE(match_over) << "a new game once Bot 2 won";
    EXPECT_FALSE(local_out());
    EXPECT_EQ(peer_table[client].active, 0) << "the client was told to join the next game";
    remove_bots();
    settings.bots = 0;
}
