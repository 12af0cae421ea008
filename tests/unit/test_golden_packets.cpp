// test_golden_packets.cpp -- a scripted network game whose every datagram is
// compared with a log kept in the tree: a change in what the game sends, in
// which order or in which pass of the main loop shows as the first line that
// differs.
//
// The script plays both ends in turn: first this machine as a server that a
// client joins, flies with, shoots and buys units beside; then this machine
// as that client. The other end is played by packets the script queues.
// After a deliberate change of packets, write the log again with
// ZARVEL_GOLDEN_WRITE=1 and read the difference before committing it.
#include "test_combat_world.h"
#include "test_net_fake.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "gui/windows.h"
#include "net/dispatch.h"
#include "world/mapfile.h"
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

using Bytes = std::vector<uint8_t>;

static const char *const golden_path = ZARVEL_SOURCE_DIR "/tests/unit/golden_packets.log";
static const char *const server_address = "10.0.0.1:24785";
static const char *const client_address = "10.0.0.2:24785";

static std::string hex_of(const std::vector<uint8_t> &b)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// A CRAFT payload as the other end sends it.
static Bytes craft_packet(int tx, int ty, int px, int py, int32_t speed, int dir, int health, int bits, int id)
{
    return craft_payload(tx, ty, px, py, speed, dir, health, bits, id);
}

// A UNEW payload for a unit of the other end.
static Bytes unit_packet(int32_t uid, int type, int x, int y, int owner, int health)
{
    Unit u = {};
    u.uid = uid;
    u.type = static_cast<uint8_t>(type);
    u.owner = static_cast<uint8_t>(owner);
    u.tile_x = x;
    u.tile_y = y;
    u.pix_x = u.pix_y = 15;
    u.health = health;
    u.max_health = 500;
    u.carrier = 255;
    u.dest_x = u.dest_y = -1;
    u.fire_ms = 1000;
    Bytes p(UNEW_LEN, 0);
    p[0] = UNEW;
    encode_unit(u, p.data() + 1);
    return p;
}

static Bytes hurt_packet(int victim, int attacker, int damage)
{
    return Bytes{HURT, static_cast<uint8_t>(victim), static_cast<uint8_t>(attacker), 0,
                 static_cast<uint8_t>(damage), static_cast<uint8_t>(damage >> 8)};
}

static Bytes text_packet(const char *text)
{
    Bytes p(strlen(text) + 2, 0);
    p[0] = TEXT;
    memcpy(p.data() + 1, text, strlen(text));
    return p;
}

using Script = std::map<int, std::function<void()>>;

class GoldenGame : public CombatWorld {
protected:
    std::vector<std::string> log;
    std::string last_state[PEER_MAX];   // what the log said last of each entry's craft
    BITMAP *pages[2] = {nullptr, nullptr};
    int slow_ms = 0;
    int seq_in = 0;
    MainBase *home = nullptr;

    void SetUp() override
    {
        CombatWorld::SetUp();
        make_map(40, 40, TERRAIN_LAND);
        snprintf(map_path, sizeof map_path, "%s", "golden.map");
        use_fake_transport();
        typed_max = 80;
        first_service = false;
        settings.net_driver = 1;
        settings.screen_w = 640;
        settings.screen_h = 480;
        settings.virtual_w = 704;
        settings.virtual_h = 544;
        settings.double_buffering = true;
        pages[0] = create_bitmap(704, 544);
        pages[1] = create_bitmap(704, 544);
        draw_page = pages[0];
        shown_page = pages[1];
        net_channel = channel_open(0);
        game_state = STATE_PLAY;
    }

    void TearDown() override
    {
        for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
        key_shifts = 0;
        while (test_key_count() > 0)
            platform.key_read();
        close_all_windows();
        destroy_all_units();
        player.carried = nullptr;
        player.home_base = nullptr;
        for (Player &p : peer_table)
            p.carried = nullptr, p.home_base = nullptr;
        draw_page = shown_page = nullptr;
        destroy_bitmap(pages[0]);
        destroy_bitmap(pages[1]);
        reset_peer_table();
        settings.net_role = 0;
        settings.net_driver = 0;
        net_channel = nullptr;
        CombatWorld::TearDown();
    }

    // A main-base of our own making, not stamped into the overlay.
    MainBase *base_at(int x, int y, int owner)
    {
        MainBase *b = static_cast<MainBase *>(calloc(1, sizeof(MainBase)));   // released the world's way
        *b = MainBase{x, y, static_cast<uint8_t>(owner), BASE_HEALTH, mbases};
        mbases = b;
        return b;
    }

    void advance(int ms)
    {
        for (int i = 0; i < ms; i++) {
            on_millisecond();
            if (++slow_ms == 55) {
                slow_ms = 0;
                on_slow_tick();
            }
        }
    }

    void from_other_end(const char *address, Bytes payload) { arrive(address, std::move(payload), seq_in++); }

    // Every datagram sent in this pass, then what the other craft look like
    // here (dead reckoning sends nothing, but a peer sees its result).
    void note_pass(const char *phase, int pass)
    {
        char head[64];
        for (const FakeDatagram &d : fake_outbox()) {
            snprintf(head, sizeof head, "%s %d %s ", phase, pass, d.address.c_str());
            log.push_back(head + hex_of(d.bytes));
        }
        fake_outbox().clear();
        for (int i = 0; i < peers_used(); i++) {
            const Player &e = peer_table[i];
            if (e.active != 1)
                continue;
            char state[120];
            snprintf(state, sizeof state, "craft %d at %d,%d %d,%d speed %d dir %d health %d", e.id, e.tile_x,
                     e.tile_y, e.pix_x, e.pix_y, e.speed, e.dir, e.health);
            if (last_state[i] == state)
                continue;
            last_state[i] = state;
            snprintf(head, sizeof head, "%s %d ", phase, pass);
            log.push_back(head + last_state[i]);
        }
    }

    void run(const char *phase, int passes, Script &script)
    {
        for (int pass = 0; pass < passes && game_state != STATE_QUIT; pass++) {
            auto action = script.find(pass);
            if (action != script.end())
                action->second();
            advance(20);
            said([] { main_loop_pass(); });
            note_pass(phase, pass);
        }
    }

    void hold(int k, bool down) { key[k] = down ? 1 : 0; }
    void type_line(Script &s, int from, const char *text)
    {
        s[from] = [] { test_key_push(KEY_T << 8 | 't'); };
        int pass = from + 1;
        for (const char *c = text; *c; c++, pass++) {
            char ch = *c;
            s[pass] = [ch] { test_key_push(ch); };
        }
        s[pass] = [] { test_key_push(KEY_ENTER << 8 | 13); };
    }

    void server_phase()
    {
        settings.net_role = 2;
        player.id = 0;
        snprintf(player.name, sizeof player.name, "%s", "Hostess");
        home = base_at(5, 20, 0);
        player.home_base = home;
        player_reset();
        player.funds = 1000;
        Script s;
        s[1] = [] { arrive(client_address, Bytes{CONNECT}); };
        s[2] = [this] {
            Bytes p(INITREQ_LEN, 0);
            p[0] = INITREQ;
            memcpy(p.data() + 1, "Guest", 5);
            from_other_end(client_address, p);
        };
        s[3] = [this] { from_other_end(client_address, Bytes{MAPREQ}); };
        s[4] = [this] { from_other_end(client_address, Bytes{CHUNKREQ, 0, 0, 0}); };
        s[5] = [this] {
            from_other_end(client_address, Bytes{BASESREQ});
            from_other_end(client_address, Bytes{MBASESREQ});
            from_other_end(client_address, Bytes{UNITSREQ});
        };
        s[6] = [this] { from_other_end(client_address, Bytes{PLAYERSREQ}); };
        s[7] = [this] {
            from_other_end(client_address, Bytes{RESPAWN, 1});
            from_other_end(client_address, craft_packet(7, 15, 11, 15, 0, 192, 100, 0, 1));
        };
        // buying a truck at home; it is ready 4 s later
        s[8] = [] { order_unit(local_pilot, UNIT_TRUCK); };
        // the client flies toward us, turning, and then drifts
        s[10] = [this] { from_other_end(client_address, craft_packet(7, 15, 11, 15, 2 << 16, 64, 100, INPUT_FORWARD | INPUT_RIGHT, 1)); };
        s[30] = [this] { from_other_end(client_address, craft_packet(7, 17, 11, 15, 3 << 16, 64, 100, INPUT_BACK | INPUT_AFTERBURNER, 1)); };
        s[45] = [this] { from_other_end(client_address, craft_packet(7, 15, 11, 15, 0, 64, 100, 0, 1)); };
        s[50] = [this] { from_other_end(client_address, unit_packet(1001, UNIT_TANK, 7, 12, 1, 1)); };
        type_line(s, 60, "hi");
        s[70] = [this] { from_other_end(client_address, text_packet("<Guest> hello%% there")); };
        s[215] = [this] { hold(KEY_SPACE, true); };
        s[217] = [this] { hold(KEY_SPACE, false); };
        // fly north firing, the client's craft and tank ahead
        s[220] = [this] { hold(KEY_UP, true); key_shifts = KB_CTRL_FLAG; };
        s[232] = [this] { hold(KEY_UP, false); };
        s[240] = [this] { key_shifts = 0; };
        s[242] = [this] { hold(KEY_SPACE, true); };
        s[244] = [this] { hold(KEY_SPACE, false); };
        s[246] = [] { test_key_push(KEY_2 << 8 | '2'); };
        s[248] = [this] { key_shifts = KB_CTRL_FLAG; hold(KEY_LEFT, true); };
        s[256] = [this] { hold(KEY_LEFT, false); };
        s[270] = [this] { key_shifts = KB_ALT_FLAG | KB_SHIFT_FLAG; hold(KEY_UP, true); };
        s[280] = [this] { key_shifts = 0; hold(KEY_UP, false); hold(KEY_DOWN, true); };
        s[290] = [this] { hold(KEY_DOWN, false); };
        // the client shoots us down; we go home and come back
        // (twenty hits of 5 in one pass: a hit on a craft does 5, more is refused)
        s[300] = [this] { for (int i = 0; i < 20; i++) from_other_end(client_address, hurt_packet(0, 1, 5)); };
        s[330] = [this] { from_other_end(client_address, Bytes{SEEN}); };
        run("server", 700, s);
    }

    void client_phase()
    {
        fresh_world();      // this machine starts again, as the other end
        settings.net_role = 1;
        settings.classic_controls = true;
        make_map(40, 40, TERRAIN_LAND);
        snprintf(map_path, sizeof map_path, "%s", "golden.map");
        use_fake_transport();
        typed_max = 80;
        first_service = false;
        draw_page = pages[0];
        shown_page = pages[1];
        net_channel = channel_open(0);
        main_datafile = fake_main;
        player.id = 1;
        snprintf(player.name, sizeof player.name, "%s", "Guest");
        Player &server = peer_table[0];
        snprintf(server.name, sizeof server.name, "%s", "Hostess");
        snprintf(server.address, sizeof server.address, "%s", server_address);
        snprintf(server_target, sizeof server_target, "%s", server_address);
        server.active = 1;
        server.id = 0;
        server.health = 100;
        server.tile_x = 7;
        server.tile_y = 22;
        peer_count = 1;
        home = base_at(5, 10, 1);
        base_at(5, 20, 0);
        player.home_base = home;
        player_reset();
        player.funds = 1000;
        local_pilot.weapon_on[0] = 0;   // this pilot flies with missiles alone
        local_pilot.weapon_on[3] = 1;
        send_code(RESPAWN);
        Script s;
        s[2] = [this] { from_other_end(server_address, craft_packet(7, 22, 11, 15, 1 << 16, 192, 100, INPUT_FORWARD, 0)); };
        s[4] = [] { order_unit(local_pilot, UNIT_TRUCK); };
        s[6] = [this] { hold(KEY_DOWN, true); hold(KEY_RIGHT, true); key_shifts = KB_CTRL_FLAG; };
        s[20] = [this] { hold(KEY_RIGHT, false); };
        s[30] = [this] { hold(KEY_DOWN, false); key_shifts = KB_ALT_FLAG; };
        s[34] = [this] { key_shifts = 0; };
        s[40] = [this] { from_other_end(server_address, unit_packet(17, UNIT_TRUCK, 9, 14, 0, 500)); };
        s[50] = [this] { for (int i = 0; i < 20; i++) from_other_end(server_address, hurt_packet(1, 0, 5)); };
        type_line(s, 60, "gg");
        s[200] = [this] { from_other_end(server_address, Bytes{UKILL, 17, 0, 0, 0}); };
        // home again after the respawn: collect the truck, fly off with it, drop it
        s[320] = [this] { hold(KEY_SPACE, true); };
        s[322] = [this] { hold(KEY_SPACE, false); hold(KEY_UP, true); };
        s[332] = [this] { hold(KEY_UP, false); };
        s[350] = [this] { hold(KEY_SPACE, true); };
        s[352] = [this] { hold(KEY_SPACE, false); };
        s[360] = [] { test_key_push(KEY_ESC << 8 | 27); };
        run("client", 380, s);
    }
};

static std::vector<std::string> read_lines(const char *path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST_F(GoldenGame, PacketsOfAScriptedGameMatchTheKeptLog)
{
    server_phase();
    client_phase();

    // the script reaches every kind of packet it is meant to: a shortened
    // script would compare equal with a shortened log and prove nothing
    std::string all;
    for (const std::string &l : log)
        all += l + "\n";
    const char *codes[] = {"ACCEPT", "INITACK", "MAPINFO", "CHUNK", "MBASE", "PLAYER", "CRAFT", "PROJECTILE",
                           "BURST", "HURT", "DIED", "RESPAWN", "UNEW", "USTATE", "UKILL", "TEXT", "SEEN", "KILLCL"};
    const int values[] = {ACCEPT, INITACK, MAPINFO, CHUNK, MBASE, PLAYER, CRAFT, PROJECTILE,
                          BURST, HURT, DIED, RESPAWN, UNEW, USTATE, UKILL, TEXT, SEEN, KILLCL};
    for (int i = 0; i < static_cast<int>(sizeof values / sizeof values[0]); i++) {
        char code[16];
        snprintf(code, sizeof code, ":24785 %02x", static_cast<unsigned>(values[i]) & 255);
        EXPECT_NE(all.find(code), std::string::npos) << "the script sends no " << codes[i];
    }

    if (getenv("ZARVEL_GOLDEN_WRITE")) {
        std::ofstream out(golden_path);
        out << all;
        ASSERT_TRUE(out.good()) << "cannot write " << golden_path;
        return;
    }
    std::vector<std::string> kept = read_lines(golden_path);
    ASSERT_FALSE(kept.empty()) << "no log at " << golden_path;
    size_t n = kept.size() < log.size() ? kept.size() : log.size();
    for (size_t i = 0; i < n; i++)
        ASSERT_EQ(log[i], kept[i]) << "first difference at line " << i + 1 << " of " << golden_path;
    EXPECT_EQ(log.size(), kept.size()) << "the game sent more or fewer lines than the log keeps";
}
