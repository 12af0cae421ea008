// test_view_hints.cpp -- a first game's hints: each told once, at its moment,
// one at a time; none while hints are off; hints= cleared once a match ends.
#include "test_frame_fixture.h"
#include "frame/bindings.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/match.h"
#include "sim/pilot.h"
#include "sim/units.h"
#include "view/hints.h"
#include "view/results.h"
#include "world/grid.h"
#include <allegro.h>
#include <cstring>
#include <functional>
#include <string>

// Words that only the one hint says: how a test tells them apart in the log.
static const char *const marks_of[HINT_COUNT] = {
    "Hint: Up flies, Down brakes, Left and Right turn; hold Ctrl to fire, Alt for a ring of shots.",
    "Hint: land on the pad in the middle of your home base to refuel",
    "Hint: give the unit its order while you carry it: Alt+T travel, Alt+A attack",
    "Hint: your unit is ready: fly over the pad in the middle of your home base and press Space.",
    "Hint: at your base, Enter opens the order window",
    "Hint: the other main-bases are the coloured blocks on the Mini-Map (bottom right): Bot 1's is magenta.",
};

class Hints : public FrameTest {
public:     // the cases' set-ups reach them
    MainBase *home = nullptr;
    Unit *carried = nullptr;
    void SetUp() override
    {
        FrameTest::SetUp();
        carried = nullptr;
        make_world(100, 100, TERRAIN_LAND, 26);
        open_messages();
        home = place_mainbase(10, 10, 0);
        player.id = 0;
        player.home_base = home;
        player.health = 100;
        player.fuel = 10000;
        player.tile_x = 30;     // away from home, flying
        player.tile_y = 30;
        settings.hints = true;
        game_time = 1000;
        start_match(false);     // the sandbox: no marks to tell
    }
    void TearDown() override
    {
        player.carried = nullptr;
        if (carried)
            unit_destroy(carried);
        carried = nullptr;
        FrameTest::TearDown();
    }
    // a computer player with a main-base, and the game a match
    void add_rival()
    {
        Player &bot = peer_table[0];
        bot = Player{};
        bot.active = 1;
        bot.local = 1;
        bot.id = 1;
        snprintf(bot.name, sizeof bot.name, "Bot 1");
        peer_count = 1;
        place_mainbase(40, 40, 1);
        start_match(true);
    }
    void carry()
    {
        carried = unit_create(UNIT_TANK, player.tile_x, player.tile_y, 0, player.id);
        player.carried = carried;
    }
    // ms later, one watch; how often the log says what
    int pass(uint32_t ms, HintId id)
    {
        game_time += ms;
        watch_hints();
        return told(id);
    }
    int told(HintId id) { return times_said(file_text("msg.log"), marks_of[id]); }
    int hints_in_log() { return times_said(file_text("msg.log"), "Hint: "); }
};

// Each hint comes at its moment, once a game: the first one a moment into
// the game, then each as what it speaks of happens, one a gap after the last.
TEST_F(Hints, EachIsToldOnceAtItsMoment)
{
    struct Case {
        const char *moment;
        HintId id;
        std::function<void(Hints &)> make;      // brings its moment about
        std::function<void(Hints &)> unmake;    // and ends it
    } cases[] = {
        {"the tank runs low", HINT_FUEL, [](Hints &) { player.fuel = 1999; }, [](Hints &) { player.fuel = 10000; }},
        {"a unit is carried", HINT_CARRY, [](Hints &t) { t.carry(); },
         [](Hints &t) {
             player.carried = nullptr;
             unit_destroy(t.carried);
             t.carried = nullptr;
         }},
        {"a bought unit waits", HINT_COLLECT,
         [](Hints &) {
             local_pilot.pending_type = UNIT_TRUCK;
             local_pilot.order_ready = 1;
         },
         [](Hints &) {
             local_pilot.pending_type = -1;
             local_pilot.order_ready = 0;
         }},
        {"over the home base with money", HINT_BUY,
         [](Hints &t) {
             player.tile_x = t.home->tile_x + 4;
             player.tile_y = t.home->tile_y + 1;
             player.funds = unit_types[UNIT_TRUCK].price;
         },
         [](Hints &) { player.tile_x = 30; }},
        {"a match with a rival's base on the Mini-Map", HINT_MARKS,
         [](Hints &t) {
             if (!match_on)
                 t.add_rival();
             peer_table[0].active = 1;
         },
         [](Hints &) { peer_table[0].active = 0; }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.moment);
        TearDown();
        SetUp();
        EXPECT_EQ(pass(HINT_FIRST_MS - 1, HINT_FLY), 0) << "not in the game's first moment";
        EXPECT_EQ(pass(1, HINT_FLY), 1) << "how to fly and fire, a moment into the game";
        c.make(*this);
        if (c.id == HINT_MARKS) {   // a new game: its first hint, then the marks at their time
            EXPECT_EQ(pass(HINT_FIRST_MS, HINT_FLY), 2);
            EXPECT_EQ(pass(HINT_MARKS_MS - HINT_FIRST_MS - 1, c.id), 0) << "not yet: early in the match";
            EXPECT_EQ(pass(1, c.id), 1);
        } else {
            EXPECT_EQ(pass(HINT_GAP_MS - 1, c.id), 0) << "not within the gap after the last hint";
            EXPECT_EQ(pass(1, c.id), 1);
        }
        EXPECT_EQ(hints_in_log(), c.id == HINT_MARKS ? 3 : 2) << "nothing else was due";
        c.unmake(*this);
        pass(HINT_GAP_MS, c.id);
        c.make(*this);
        EXPECT_EQ(pass(HINT_GAP_MS, c.id), 1) << "its moment again: not told twice";
        EXPECT_TRUE(hint_told(c.id));
    }
}

// Moments that pass in the gap wait for the next; of two due at once the
// table's first is told, the other a gap later.
TEST_F(Hints, OneAtATimeInTheTablesOrder)
{
    pass(HINT_FIRST_MS, HINT_FLY);
    player.fuel = 100;
    carry();
    EXPECT_EQ(pass(HINT_GAP_MS, HINT_FUEL), 1);
    EXPECT_EQ(told(HINT_CARRY), 0);
    player.carried = nullptr;       // dropped within the gap: its hint waits
    EXPECT_EQ(pass(HINT_GAP_MS, HINT_CARRY), 0);
    player.carried = carried;
    EXPECT_EQ(pass(1, HINT_CARRY), 1) << "the next carry, once the gap is over";
}

// No hint while hints are off, whatever happens; on again, the untold ones
// come. Nor while the help screen is up, the craft is dead or the player is out.
TEST_F(Hints, NoneWhileHintsAreOffOrThePlayerCannotSee)
{
    struct Case {
        const char *why;
        std::function<void()> stop, go;
    } cases[] = {
        {"hints off", [] { settings.hints = false; }, [] { settings.hints = true; }},
        {"the help screen", [] { game_state = STATE_HELP; }, [] { game_state = STATE_PLAY; }},
        {"the craft dead", [] { player.health = 0; }, [] { player.health = 100; }},
        {"the result screen", [] { match_over = true; }, [] { match_over = false; }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.why);
        TearDown();
        SetUp();
        c.stop();
        player.fuel = 100;
        carry();
        for (int i = 0; i < 10; i++)
            pass(HINT_GAP_MS, HINT_FLY);
        EXPECT_EQ(hints_in_log(), 0);
        c.go();
        EXPECT_EQ(pass(1, HINT_FLY), 1);
        EXPECT_EQ(pass(HINT_GAP_MS, HINT_FUEL), 1);
        EXPECT_EQ(pass(HINT_GAP_MS, HINT_CARRY), 1);
    }
}

// A new game tells its hints again.
TEST_F(Hints, ANewGameTellsThemAgain)
{
    EXPECT_EQ(pass(HINT_FIRST_MS, HINT_FLY), 1);
    EXPECT_EQ(pass(HINT_GAP_MS, HINT_FLY), 1);
    start_match(false);
    EXPECT_FALSE(hint_told(HINT_FLY));
    EXPECT_EQ(pass(HINT_FIRST_MS, HINT_FLY), 2);
}

// The words name the keys and the other players' colours as the game has them.
TEST_F(Hints, TheWordsNameTheKeysAndTheColours)
{
    struct { const char *action, *key; } keys[] = {
        {"thrust", "Up"}, {"brake", "Down"}, {"fire", "Ctrl"}, {"burst", "Alt"}, {"buy", "Enter"},
        {"collect", "Space"}, {"travel", "Alt+T"}, {"attack", "Alt+A"}, {"guard", "Alt+G"},
    };
    for (auto &k : keys)
        EXPECT_STREQ(hint_key_name(k.action), k.key);
    char why[120], out[400];
    ASSERT_EQ(bind_key(ACT_FIRE, KEY_F, why, sizeof why), BIND_OK) << why;
    ASSERT_EQ(bind_key(ACT_BUY, KEY_B, why, sizeof why), BIND_OK) << why;
    expand_hint(hint_texts[HINT_FLY].text, out, sizeof out);
    EXPECT_NE(strstr(out, "hold F to fire, Alt for a ring of shots"), nullptr) << "a rebound key as bound: " << out;
    expand_hint(hint_texts[HINT_BUY].text, out, sizeof out);
    EXPECT_STREQ(out, "Hint: at your base, B opens the order window: click a unit to buy it.");
    default_bindings();
    for (const HintText &h : hint_texts) {
        expand_hint(h.text, out, sizeof out);
        EXPECT_EQ(strchr(out, '{'), nullptr) << out;
        EXPECT_EQ(strstr(out, "?"), nullptr) << "every key it names is one the game has: " << out;
    }
    add_rival();
    for (int id = 2; id <= 4; id++) {
        Player &bot = peer_table[id - 1];
        bot = Player{};
        bot.active = 1;
        bot.id = static_cast<uint8_t>(id);
        snprintf(bot.name, sizeof bot.name, "Bot %d", id);
        place_mainbase(10 * id, 60, id);
    }
    peer_count = 4;
    place_mainbase(80, 80, 1);      // a second base of one player: named once
    expand_hint(hint_texts[HINT_MARKS].text, out, sizeof out);
    EXPECT_STREQ(out, "Hint: the other main-bases are the coloured blocks on the Mini-Map (bottom right): "
                      "Bot 1's is magenta, Bot 2's light cyan, Bot 3's orange; F1 lists every colour.");
    char tiny[20];
    expand_hint(hint_texts[HINT_MARKS].text, tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny), std::string(out).substr(0, 19)) << "cut short, still ended";
}

// The options dialog's Hints box: ticked the first time, kept as hints=.
static int hints_box = -1;      // how the box started: 1 ticked, 0 not
static int hints_set = -1;      // 1 tick it, 0 untick it, -1 leave it
static int hints_dialog(DIALOG *d, int)
{
    int i = 0;
    while (d[i].proc && !(d[i].dp && !strcmp(static_cast<const char *>(d[i].dp), "H&ints")))
        i++;
    EXPECT_NE(d[i].proc, nullptr) << "the dialog has the box";
    if (!d[i].proc)
        return 2;
    EXPECT_EQ(d[i].proc, d_check_proc);
    EXPECT_EQ(d[i].key, 'i');
    EXPECT_EQ(d[i].x - d[0].x, 168) << "beside the dialog's corner (it is centred)";
    EXPECT_EQ(d[i].y - d[0].y, 64);
    EXPECT_EQ(d[i].w, 136);
    EXPECT_EQ(d[i].h, 12);
    hints_box = (d[i].flags & D_SELECTED) != 0;
    if (hints_set == 1)
        d[i].flags |= D_SELECTED;
    if (hints_set == 0)
        d[i].flags &= ~D_SELECTED;
    return 2;
}

TEST_F(Hints, TheBoxStartsTickedAndIsKept)
{
    remove("zarvel2.cfg");
    platform.run_dialog = hints_dialog;
    struct { int set; int shown; bool hints; const char *line; } starts[] = {
        {-1, 1, true, "hints=1\n"},     // the first time
        {0, 1, false, "hints=0\n"},
        {-1, 0, false, "hints=0\n"},
        {1, 0, true, "hints=1\n"},
    };
    for (auto &s : starts) {
        settings_defaults();
        hints_set = s.set;
        run_options_dialog(player.name, sizeof player.name);
        EXPECT_EQ(hints_box, s.shown) << s.line;
        EXPECT_EQ(settings.hints, s.hints) << s.line;
        EXPECT_NE(file_text("zarvel2.cfg").find(s.line), std::string::npos) << file_text("zarvel2.cfg");
    }
    hints_set = -1;
}

// "/hints off" and "/hints on" switch them and keep the choice in the file;
// a quick start has no file and no hints unless asked.
TEST_F(Hints, TheHintsCommandSwitchesThemAndKeepsTheChoice)
{
    settings_defaults();
    EXPECT_FALSE(settings.hints) << "a quick start reads no zarvel2.cfg: no hints";
    type_line("/hints on");
    EXPECT_TRUE(settings.hints);
    EXPECT_EQ(listed().back(), "Hints on for this game (a quick start keeps no zarvel2.cfg).");
    EXPECT_EQ(file_text("zarvel2.cfg"), "") << "no file written";
    platform.run_dialog = hints_dialog;
    run_options_dialog(player.name, sizeof player.name);
    struct { const char *line; bool on; const char *said, *kept; } steps[] = {
        {"/hints off", false, "Hints off.", "hints=0\n"},
        {"/HINTS ON", true, "Hints on.", "hints=1\n"},
        {"/hints maybe", true, "Type /hints on or /hints off.", "hints=1\n"},
    };
    for (auto &s : steps) {
        type_line(s.line);
        EXPECT_EQ(settings.hints, s.on) << s.line;
        EXPECT_EQ(listed().back(), s.said) << s.line;
        EXPECT_NE(file_text("zarvel2.cfg").find(s.kept), std::string::npos) << s.line;
    }
}

// Once a match ends for the player (won, drawn or lost, out), hints= is 0 in
// the file and the next game has none; a game that goes on keeps them.
TEST_F(Hints, AnEndedMatchClearsThemForTheNextGame)
{
    struct Case { const char *how; std::function<void()> end; bool cleared; } cases[] = {
        {"still playing", [] {}, false},
        {"won", [] { match_over = true; }, true},
        {"out", [] { tallies[player.id].out = true; }, true},
    };
    platform.run_dialog = hints_dialog;
    for (Case &c : cases) {
        SCOPED_TRACE(c.how);
        remove("zarvel2.cfg");
        run_options_dialog(player.name, sizeof player.name);
        ASSERT_TRUE(settings.hints);
        if (!match_on)
            add_rival();
        c.end();
        game_pass();
        EXPECT_EQ(settings.hints, !c.cleared);
        EXPECT_NE(file_text("zarvel2.cfg").find(c.cleared ? "hints=0\n" : "hints=1\n"), std::string::npos)
            << file_text("zarvel2.cfg");
        match_over = false;
        tallies[player.id].out = false;
        follow_out();
    }
}
