// test_net_standing.cpp -- the match as a client of a server keeps it: it
// takes who is in, who is out and the end from the server's standing, judges
// only itself, says so until the server has it, and keeps the result screen
// up once the server ends its game.
#include "test_units_world.h"
#include "test_net_fake.h"
#include "frame/settings.h"
#include "net/standing.h"
#include "sim/input.h"
#include "sim/match.h"

using Bytes = std::vector<uint8_t>;

// A client (ID 3, no name of its own) of a server "Hostess" (ID 0) that
// hosts "Bot 1" (ID 1); a main-base each on land of 40 x 40.
class ClientMatch : public UnitWorld {
protected:
    const char *server = "10.0.0.1:24785";
    int32_t seq = 1;

    void SetUp() override
    {
        UnitWorld::SetUp();
        fake_network(1);
        snprintf(server_target, sizeof server_target, "%s", server);
        make_map(40, 40, TERRAIN_LAND);
        place_mainbase(4, 4, 0);
        place_mainbase(30, 30, 1);
        place_mainbase(4, 30, 3);
        player.id = 3;
        player.name[0] = 0;
        player.home_base = base_of(3);
        player_reset();
        seat_peer(0, 0, "Hostess", server);
        seat_peer(1, 1, "Bot 1", "");
        peer_count = 2;
        start_match(false);     // as a client's own start has it: no computer players of its own
    }

    void TearDown() override
    {
        reset_peer_table();
        free_all_bases();
        settings.net_role = 0;
        settings.net_driver = 0;
        net_channel = nullptr;
        server_target[0] = 0;
        game_state = STATE_PLAY;
        fake_inbox().clear();
        fake_outbox().clear();
        UnitWorld::TearDown();
    }

    void seat_peer(int entry, int id, const char *name, const char *address)
    {
        Player &e = peer_table[entry];
        e = Player{};
        e.id = static_cast<uint8_t>(id);
        e.active = 1;
        e.health = 100;
        e.last_heard = game_time;
        snprintf(e.name, sizeof e.name, "%s", name);
        snprintf(e.address, sizeof e.address, "%s", address);
    }

    MainBase *base_of(int id)
    {
        for (MainBase *b = mbases; b; b = b->next)
            if (b->owner == id)
                return b;
        return nullptr;
    }

    // The server's standing: players `in`, those of them `out`, over with a winner (255 none).
    Bytes standing(std::vector<int> in, std::vector<int> out, bool over = false, int winner = 255)
    {
        Standing s = {};
        s.on = true;
        s.over = over;
        s.winner = static_cast<uint8_t>(winner);
        s.result = winner == 255 ? RESULT_DRAW : RESULT_WON;
        s.elapsed_ms = 61000;
        for (int id : in)
            s.in[id / 8] |= static_cast<uint8_t>(1 << (id % 8));
        for (int id : out)
            s.out[id / 8] |= static_cast<uint8_t>(1 << (id % 8));
        Bytes p(STANDING_LEN);
        encode_standing(s, p.data());
        return p;
    }

    void from_server(const Bytes &p)
    {
        arrive(server, p, seq++);
        net_receive();
    }

    // ms of a client's play, its network served every frame
    void play(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            play_pass(20, no_input());
            net_service();
        }
    }

    size_t outs_sent()
    {
        size_t n = 0;
        for (const Bytes &p : sent_to(server))
            n += p == Bytes{OUT, 3};
        return n;
    }
};

TEST_F(ClientMatch, ItTakesTheServersMatchAndJudgesOnlyItself)
{
    base_of(1)->health = 0;
    play(100);
    EXPECT_FALSE(match_on) << "no match until the server says so";
    EXPECT_FALSE(local_out());

    from_server(standing({0, 1, 3}, {}));
    ASSERT_TRUE(match_on);
    EXPECT_EQ(game_time - match_started, 61000u) << "its clock as the server's";
    const char *names[] = {"Hostess", "Bot 1", "", "Player 3"};
    for (int id : {0, 1, 3}) {
        EXPECT_TRUE(tallies[id].in_game) << id;
        EXPECT_STREQ(tallies[id].name, names[id]) << "the name every peer gives it";
    }
    EXPECT_FALSE(tallies[2].in_game);
    play(200);
    EXPECT_FALSE(tallies[1].out) << "Bot 1's base fell in this world only: the server judges it";

    base_of(3)->health = 0;
    fake_outbox().clear();
    play(100);
    ASSERT_TRUE(local_out()) << "its own last base fell";
    EXPECT_TRUE(player.tile_x == OFF_MAP && player.tile_y == OFF_MAP) << "its craft left the map";
    EXPECT_EQ(outs_sent(), 1u) << "it says so";
    play(OUT_EVERY_MS + 100);
    EXPECT_EQ(outs_sent(), 2u) << "and again, while the server does not have it";
    from_server(standing({0, 1, 3}, {3}));
    fake_outbox().clear();
    play(3 * OUT_EVERY_MS);
    EXPECT_EQ(outs_sent(), 0u) << "the server has it";
    EXPECT_FALSE(match_over);

    from_server(standing({0, 1, 3}, {1, 3}, true, 0));
    EXPECT_TRUE(tallies[1].out);
    ASSERT_TRUE(match_over);
    EXPECT_STREQ(match_winner, "Hostess");

    from_server(Bytes{KILLCL, 3});
    EXPECT_EQ(game_state, STATE_PLAY) << "the result screen stays up until the player leaves it";
    int lost = tallies[1].units_lost;
    unit_destroy(unit_create(0, 20, 20, 0, 1));
    EXPECT_EQ(tallies[1].units_lost, lost) << "the tallies are the match's: they stand still after its end";
    EXPECT_EQ(peer_table[0].active, 0) << "nothing more goes to the server";
    fake_outbox().clear();
    rejoin_server();
    EXPECT_TRUE(fake_outbox().empty()) << "a server that started its next game is not joined again";
    fake_outbox().clear();
    play(SERVER_GONE_MS + 1000);
    EXPECT_EQ(game_state, STATE_PLAY) << "a server that ended the game is not waited for";
    EXPECT_TRUE(fake_outbox().empty());
}

// What is no standing of its server changes nothing; without a result up,
// the server ending its game still ends it.
TEST_F(ClientMatch, OnlyAWholeStandingFromItsServerCounts)
{
    Bytes whole = standing({0, 1, 3}, {3});
    Bytes cut(whole.begin(), whole.begin() + STANDING_LEN - 1);
    struct Case { Bytes p; int sender; int role; const char *what; };
    const Case cases[] = {
        {cut, 0, 1, "one byte short"},
        {whole, 1, 1, "from another player"},
        {whole, 0, 2, "to a server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings.net_role = static_cast<uint8_t>(c.role);
        dispatch_exact(c.p, c.sender);
        settings.net_role = 1;
        EXPECT_FALSE(match_on);
        EXPECT_FALSE(tallies[3].out);
    }
    from_server(Bytes{OUT, 0});
    EXPECT_FALSE(tallies[0].out) << "a client hears no player's word but its server's standing";
    from_server(Bytes{KILLCL, 3});
    EXPECT_EQ(game_state, STATE_QUIT);
}
