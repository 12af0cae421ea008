// test_regressions.cpp -- inputs the fuzzers found harmful, kept as cases.
//
// File names and texts from outside (typed lines, map names from the server)
// may hold any byte. The library once read them as UTF-8, and a byte such as
// 0xff sent it past the text's end (a crash inside pack_fopen for the name
// "/loadmap \xff..."). Every byte is now one character.
#include "test_frame_fixture.h"
#include "test_net_fake.h"
#include "test_world_helpers.h"
#include "frame/commands.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "net/dispatch.h"
#include "net/packets.h"
#include "net/session.h"
#include "sim/effects.h"
#include "sim/projectiles.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Names with bytes above 127 that are no valid UTF-8, and one that is.
const char *const odd_names[] = {
    "a\xff.map",
    "\xff",
    "(_v.dl\xffns",
    "\xc3",                 // a lead byte with nothing after it
    "\xe2\x82",             // cut inside a sequence
    "\xf8\x88\x80\x80\x80", // a five-byte form
    "caf\xc3\xa9",          // valid UTF-8
};

class Regressions : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        ASSERT_EQ(resize_map_grids(20, 20), 0);     // the world's own grids: an import may replace them
        for (int i = 0; i < 400; i++) {
            map[i] = 3;
            terrain[i] = 1;
        }
        open_messages();
    }
};

TEST_F(Regressions, EveryByteIsOneCharacter)
{
    EXPECT_EQ(get_uformat(), U_ASCII);
    EXPECT_EQ(ustrlen("a\xff\xc3"), 3);
}

TEST_F(Regressions, OddFileNamesAreRefusedAndTheWorldStays)
{
    std::string tileset_before = tileset_name;
    for (const char *n : odd_names) {
        char name[MAP_NAME_CAP];
        snprintf(name, sizeof name, "%s", n);
        EXPECT_EQ(load_map(name, sizeof name), 1) << n;
        EXPECT_EQ(map_width, 20);
        EXPECT_EQ(map_height, 20);
        EXPECT_EQ(map[0], 3);
        EXPECT_EQ(import_picture(n, 1, 0), 1) << n;
        EXPECT_EQ(map_width, 20);
        DATAFILE d[2];
        memset(d, 0, sizeof d);
        d[0].type = DAT_END;
        EXPECT_EQ(read_animations(n, d), 1) << n;
        load_tile_datafile(n);
        EXPECT_EQ(tile_datafile, nullptr);
        EXPECT_EQ(tileset_name, tileset_before) << "a failed load keeps the name a save writes";
        load_frill_gfx(n);
        EXPECT_EQ(frill_gfx, nullptr);
    }
    std::string log = file_text("msg.log");
    EXPECT_NE(log.find("Unable to open a\xff.map for reading!"), std::string::npos) << log;
}

TEST_F(Regressions, OddNamesTypedAfterFileCommandsDoNoHarm)
{
    const char *const commands[] = {"loadmap", "loadpic", "loadpal", "loadgfx", "lv", "loadvista"};
    for (const char *c : commands)
        for (const char *n : odd_names) {
            std::string line = std::string(c) + " " + n;
            if (!strcmp(c, "lv") || !strcmp(c, "loadvista"))
                line += " 1";
            run_command(line.c_str());
            EXPECT_EQ(map_width, 20) << line;
            EXPECT_EQ(map_height, 20) << line;
        }
    // The line the fuzzer found, typed as the player types it.
    const char found[] = "/loadmap \xff\x01\x00`@\x00" "B(_v.dl\xffns";
    memcpy(typed_line, found, sizeof found - 1);
    typed_len = static_cast<int>(sizeof found - 1);
    typing = true;
    submit_console_line();
    EXPECT_FALSE(typing);
    EXPECT_EQ(map_width, 20);
}

TEST_F(Regressions, TextsWithHighBytesAreListedAndDrawnWithinThemselves)
{
    // Each text ends its allocation with a byte that would start a long
    // UTF-8 sequence: reading past it shows under the address sanitizer.
    for (const char *n : odd_names)
        msg_printf(MSG_CHAT, "%s", n);
    for (const std::string &t : listed())
        EXPECT_FALSE(t.empty());
    draw_messages();
    std::string typed(60, 'x');
    typed += "\xff";
    memcpy(typed_line, typed.c_str(), typed.size() + 1);
    typed_len = static_cast<int>(typed.size());
    typing = true;
    draw_messages();
    typing = false;
    EXPECT_EQ(text_length(font, "\xff\xc3"), 2 * text_length(font, "a"));
}

TEST_F(Regressions, MalformedCommandLinesDoNothing)
{
    const std::string long_word(80, 'g');
    std::string many_words = "grid";
    for (int i = 0; i < 40; i++)
        many_words += " x";
    struct Case { std::string line; bool refused; };
    const std::vector<Case> cases = {
        {"", false}, {" ", false}, {"nosuchcommand", false}, {"grid on", false},
        {"grid  ", false}, {"loadmap", false}, {"lv", false}, {"lv a b c d", false},
        {"toss", false}, {"goto 1", false}, {"\xff", false},
        {long_word, true}, {"loadmap " + long_word, true}, {many_words, true},
    };
    bool grid_before = show_grid;
    for (const Case &c : cases) {
        size_t before = listed().size();
        run_command(c.line.c_str());
        std::vector<std::string> now = listed();
        if (c.refused) {
            ASSERT_EQ(now.size(), before + 1) << c.line;
            EXPECT_NE(now.back().find("That command is too long"), std::string::npos) << now.back();
        } else {
            EXPECT_EQ(now.size(), before) << c.line;
        }
        EXPECT_EQ(show_grid, grid_before) << c.line;
        EXPECT_EQ(map_width, 20) << c.line;
    }
    std::string exactly(79, 'g');
    run_command(exactly.c_str());           // the longest word taken: unknown, so nothing
    EXPECT_EQ(listed().back().find(exactly), std::string::npos);
}

TEST_F(Regressions, PercentSignsInTypedLinesAreShownAsTyped)
{
    const char line[] = "100% %s %n %d%%";
    memcpy(typed_line, line, sizeof line);
    typed_len = static_cast<int>(sizeof line - 1);
    typing = true;
    submit_console_line();
    ASSERT_FALSE(listed().empty());
    EXPECT_EQ(listed().back(), std::string("> ") + line);
}

// "/lv p.pcx 1 700000000" smoothed a picture 700 million times: the game
// hung. An import takes at most 255 passes and refuses more with a message.
TEST_F(Regressions, SmoothingPassesHaveALimit)
{
    std::vector<std::vector<int>> rows(8, std::vector<int>(8, 0));
    for (int y = 2; y < 6; y++)
        for (int x = 2; x < 6; x++)
            rows[y][x] = 200;
    write_picture("p.pcx", rows);
    run_command("lv p.pcx 1 700000000");
    EXPECT_EQ(map_width, 20);
    EXPECT_NE(listed().back().find("Error: at most 255 smoothing passes."), std::string::npos) << listed().back();
    EXPECT_EQ(import_picture("p.pcx", 1, IMPORT_MAX_PASSES + 1), 1);
    EXPECT_EQ(map_width, 20);
    EXPECT_EQ(import_picture("p.pcx", 1, IMPORT_MAX_PASSES), 0);
    EXPECT_EQ(map_width, 8);
}

// "/lv missing.pcx" said "All units have been destroyed." and destroyed them
// before finding there was no picture: the world was lost for nothing. Only a
// picture that becomes the map takes the units with it.
TEST_F(Regressions, AnImportThatFailsKeepsTheUnits)
{
    std::vector<std::vector<int>> rows(8, std::vector<int>(8, 0));
    write_picture("p.pcx", rows);
    write_picture("tiny.pcx", {{0, 0}, {0, 0}});
    for (const char *line : {"lv missing.pcx", "lv tiny.pcx", "loadvista p.pcx 1 900"}) {
        SCOPED_TRACE(line);
        unit_create(2, 5, 5, 0, 0);
        run_command(line);
        EXPECT_NE(units, nullptr);
        EXPECT_EQ(map_width, 20);
        EXPECT_EQ(listed().back().find("All units"), std::string::npos) << listed().back();
    }
    run_command("lv p.pcx");
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(map_width, 8);
    EXPECT_NE(std::find(listed().begin(), listed().end(), "All units have been destroyed."), listed().end());
}

// The soak's sanitizer build: a craft partly off the page's left edge was
// drawn through the library's rotate_sprite, which shifts the negative
// position left (undefined). draw_rotated draws the same without it.
TEST(RegressionsDrawing, RotatedSpritesOffTheEdgeAndMatchingTheLibrary)
{
    headless_allegro();
    BITMAP *s = create_bitmap(10, 6);
    clear_to_color(s, 5);
    putpixel(s, 0, 0, 9);
    BITMAP *a = create_bitmap(40, 40), *b = create_bitmap(40, 40);
    for (int angle : {0, 32, 64, 100, 192}) {
        clear_bitmap(a);
        clear_bitmap(b);
        draw_rotated(a, s, 12, 7, itofix(angle));
        rotate_sprite(b, s, 12, 7, itofix(angle));
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 40; x++)
                ASSERT_EQ(getpixel(a, x, y), getpixel(b, x, y)) << angle << " at " << x << "," << y;
    }
    clear_bitmap(a);
    draw_rotated(a, s, -5, -2, 0);
    EXPECT_EQ(getpixel(a, 0, 0), 5);
    EXPECT_EQ(getpixel(a, 4, 3), 5);
    EXPECT_EQ(getpixel(a, 5, 3), 0);
    EXPECT_EQ(getpixel(a, 4, 4), 0);
    draw_rotated(a, s, -40000, 0, 0);     // beyond 16.16: nothing
    draw_rotated(nullptr, s, 0, 0, 0);
    destroy_bitmap(a);
    destroy_bitmap(b);
    destroy_bitmap(s);
}

// The map name of a MAPINFO is the server's text: odd bytes in it are refused
// or fail to load, and the transfer goes on.
class RegressionsNet : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        settings.net_role = 1;
        seat(0, 0, "server", "127.0.0.1:24785");
        init_state = 3;
    }
};

TEST_F(RegressionsNet, MapInfoWithOddBytesInItsName)
{
    for (const char *n : odd_names) {
        init_state = 3;
        std::vector<uint8_t> p(MAPINFO_LEN, 0);
        p[0] = MAPINFO;
        memcpy(p.data() + 1, n, strlen(n));
        p[84] = 64;
        p[88] = 64;
        dispatch_exact(p, 0);
        EXPECT_NE(init_state, 3) << n;      // the transfer went on
    }
    // The datagram the fuzzer found (a client in state 3, from entry 2).
    const uint8_t found[] = {
        0x0b, 0x04, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0x68, 0xbe,
        0xbe, 0xbe, 0xbe, 0xbe, 0xbf, 0xc6, 0xff, 0xa3, 0xff, 0xff, 0x7e, 0xfc, 0xa2, 0x45, 0x2e, 0x40,
        0x54, 0x0f, 0x99, 0x99, 0x3e, 0x20, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf,
        0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xbf, 0xa9, 0xa9, 0xa9, 0xa9, 0xa9, 0xa9, 0xa9, 0xa9, 0xa9, 0xbf,
        0xbf, 0xbf, 0xbf, 0x69, 0x60, 0x45, 0xa2, 0xfc, 0x7f, 0x00, 0x00, 0xbf, 0xbf, 0xbf, 0xbf, 0x2f,
        0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x5d, 0x99, 0x99, 0x99,
        0x99, 0x00, 0x00, 0x00, 0x01, 0x99, 0x99, 0x00, 0x02, 0x00, 0x00, 0x99, 0x99, 0x0f, 0x00, 0x00,
        0x00, 0x99, 0x99, 0x99, 0x99, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe, 0xbe,
    };
    seat(2, 3, "other", "127.0.0.1:30002");
    init_state = 3;
    dispatch_exact(std::vector<uint8_t>(found, found + sizeof found), 2);
    dispatch_exact(std::vector<uint8_t>(found, found + sizeof found), 0);
    EXPECT_NE(init_state, 3);
}

// A peer record from the wire may carry any sequence counter; the next
// datagram to that peer wraps round instead of overflowing.
TEST_F(RegressionsNet, SequenceNumbersWrapRound)
{
    Player &e = seat(1, 2, "other", "127.0.0.1:30001");
    e.seq_out = INT32_MAX;
    uint8_t code = PING;
    send_packet(&code, 1, "127.0.0.1:30001");
    send_packet(&code, 1, "127.0.0.1:30001");
    ASSERT_EQ(fake_outbox().size(), 2u);
    EXPECT_EQ(trailer_of(fake_outbox()[0]), INT32_MAX);
    EXPECT_EQ(trailer_of(fake_outbox()[1]), INT32_MIN);
    EXPECT_EQ(peer_table[1].seq_out, INT32_MIN + 1);
}

// A PROJECTILE that finds the table full is still relayed but creates
// nothing and sets no targets: every slot stays as it was.
TEST_F(RegressionsNet, ProjectileIntoAFullTableChangesNoSlot)
{
    settings.net_role = 2;
    seat(0, 1, "one", "127.0.0.1:30000");
    seat(1, 2, "two", "127.0.0.1:30001");
    clear_projectiles();
    for (int i = 0; i < PROJECTILE_SLOTS; i++) {
        projectiles[i].kind = KIND_SHOT;
        projectiles[i].owner = 7;
        projectiles[i].tile_x = i % 50;
        projectiles[i].target_unit = nullptr;
        projectiles[i].target_craft = TARGET_NONE;
    }
    projectile_count = PROJECTILE_SLOTS;
    std::vector<Projectile> before(projectiles, projectiles + PROJECTILE_SLOTS);
    std::vector<uint8_t> p(PROJECTILE_LEN, 0);
    p[0] = PROJECTILE;
    p[1] = KIND_MISSILE;
    p[2] = 10; p[3] = 11;
    p[14] = p[15] = 0;          // a target unit uid
    p[16] = 1;                  // and a target craft
    dispatch_exact(p, 1);
    EXPECT_EQ(sent_to("127.0.0.1:30000").size(), 1u);     // relayed to the other client
    for (int i = 0; i < PROJECTILE_SLOTS; i++) {
        EXPECT_EQ(projectiles[i].kind, before[i].kind) << i;
        EXPECT_EQ(projectiles[i].owner, before[i].owner) << i;
        EXPECT_EQ(projectiles[i].tile_x, before[i].tile_x) << i;
        EXPECT_EQ(projectiles[i].target_craft, TARGET_NONE) << i;
        EXPECT_EQ(projectiles[i].target_unit, nullptr) << i;
    }
    EXPECT_EQ(projectile_count, PROJECTILE_SLOTS);
    clear_projectiles();
}

}  // namespace
