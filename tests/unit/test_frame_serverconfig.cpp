// test_frame_serverconfig.cpp -- a server's configuration file: every key read,
// every fault refused with its line, the command line over the file.
#include "test_frame_fixture.h"
#include "frame/messages.h"
#include "frame/serverconfig.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "net/bans.h"
#include "net/service.h"
#include "net/transport.h"
#include "sim/craft.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Feeds configuration text to the parser, first from memory and then from a real file, and checks
// what reaches the program's settings. The first tests go through parse_text, which gives back 0
// for good text or the number of the faulty line, with the reason in why. The later ones write
// "test_server.cfg", name it with -config and look at globals such as settings, players_max and
// entry_message. Those globals outlive a test, so ServerConfigFileTest clears them afterwards. The
// last test turns to the player's own file, read and written by read_config and write_config.
static int parse_text(const std::string &text, ServerConfig &c, std::string *why = nullptr)
{
    // Starts empty, so a parse that writes no reason hands back an empty string and not stray
    // bytes.
    char buf[600] = "";
    int r = parse_server_config(text.data(), text.size(), "srv.cfg", c, buf, sizeof buf);
    if (why)
        *why = buf;
    return r;
}

TEST_F(FrameTest, ServerConfigEveryKeyIsRead)
{
    // Mixes the forms a line may take: an indented comment, an empty line, spaces around the
    // equals sign, a carriage return after the port, and two spaces between the maps. The # inside
    // motd follows other text, so it belongs to the value.
    const std::string text =
        "# a server of our own\n"
        "   # an indented comment\n"
        "\n"
        "name = Harbour\n"
        "motd=Welcome, # is no comment here\n"
        "port=24811\r\n"
        "bind=127.0.0.1\n"
        "password=open sesame\n"
        "maxplayers=64\n"
        "maps=islands.map  far/away.map\n"
        "bots=7\n"
        "skill=3,1,2\n"
        "timelimit=30\n"
        "secure=1\n"
        "banfile=bans.txt\n"
        "log=-\n"
        "master=lists.example.org\n"
        "master=127.0.0.1:24784\n"
        "control=ctl.sock\n";
    ServerConfig c;
    std::string why;
    ASSERT_EQ(parse_text(text, c, &why), 0) << why;
    EXPECT_STREQ(c.name, "Harbour");
    EXPECT_STREQ(c.motd, "Welcome, # is no comment here");
    EXPECT_EQ(c.port, 24811);
    EXPECT_STREQ(c.bind, "127.0.0.1");
    EXPECT_STREQ(c.password, "open sesame");
    EXPECT_EQ(c.max_players, 64);
    // The counts are asserted, not just expected, because the lines below index the lists by them.
    ASSERT_EQ(c.map_count, 2);
    EXPECT_STREQ(c.maps[0], "islands.map");
    EXPECT_STREQ(c.maps[1], "far/away.map");
    EXPECT_EQ(c.bots, 7);
    ASSERT_EQ(c.skill_count, 3) << "a list as -skill takes";
    EXPECT_EQ(c.skills[0], 3);
    EXPECT_EQ(c.skills[1], 1);
    EXPECT_EQ(c.skills[2], 2);
    EXPECT_EQ(c.time_limit, 30);
    EXPECT_EQ(c.secure, 1);
    EXPECT_STREQ(c.ban_file, "bans.txt");
    EXPECT_STREQ(c.log_file, "-");
    ASSERT_EQ(c.master_count, 2);
    EXPECT_STREQ(c.masters[0], "lists.example.org");
    EXPECT_STREQ(c.masters[1], "127.0.0.1:24784");
    EXPECT_STREQ(c.control, "ctl.sock");
    // every key of the table was in the file, so the table and the readers agree
    for (int k = 0; k < config_key_count; k++)
        EXPECT_NE(text.find(std::string(config_keys[k].key)), std::string::npos) << config_keys[k].key;
}

TEST_F(FrameTest, ServerConfigUnsetKeysStayUnsetAndLaterLinesWin)
{
    ServerConfig c;
    // Empty text is a good file. Numbers stay at -1 and not 0, so that a written bots=0 or
    // secure=0 can be told from a key that was left out.
    ASSERT_EQ(parse_text("", c), 0);
    EXPECT_EQ(c.port, -1);
    EXPECT_EQ(c.bots, -1);
    EXPECT_EQ(c.skill_count, 0);
    EXPECT_EQ(c.max_players, -1);
    EXPECT_EQ(c.time_limit, -1);
    EXPECT_EQ(c.secure, -1);
    EXPECT_EQ(c.map_count, 0);
    EXPECT_STREQ(c.name, "");
    // A repeated key starts over and does not add: after "maps=a b" and "maps=c" the list holds
    // one map, not three. An empty bind= is accepted, while an empty name= is a fault.
    ASSERT_EQ(parse_text("port=1\nport=2\nmaps=a b\nmaps=c\nbind=\n", c), 0);
    EXPECT_EQ(c.port, 2);
    EXPECT_EQ(c.map_count, 1);
    EXPECT_STREQ(c.maps[0], "c");
    EXPECT_STREQ(c.bind, "");
}

// Each fault names the file, the line and why; nothing of the file is taken.
TEST_F(FrameTest, ServerConfigFaultsNameTheirLine)
{
    // line is both the expected return value and the line the message must name; said need only be
    // a part of that message.
    struct Case { const char *text; int line; const char *said; };
    const Case cases[] = {
        {"name=A\n\ncolour=red\n", 3, "srv.cfg, line 3: unknown key \"colour\"."},
        {"just words\n", 1, "line 1: this line is no key=value pair."},
        {"Port=1\n", 1, "unknown key \"Port\""},
        {"port=0\n", 1, "line 1: bad value for port: it must be the UDP port, from 1 to 65535."},
        {"port=65536\n", 1, "bad value for port"},
        {"port=80x\n", 1, "bad value for port"},
        {"port=\n", 1, "bad value for port"},
        {"maxplayers=65\n", 1, "bad value for maxplayers"},
        {"maxplayers=0\n", 1, "bad value for maxplayers"},
        {"bots=8\n", 1, "bad value for bots"},
        {"skill=0\n", 1, "bad value for skill"},
        {"skill=3,,1\n", 1, "bad value for skill"},
        {"timelimit=1441\n", 1, "bad value for timelimit"},
        {"secure=yes\n", 1, "bad value for secure"},
        {"bind=localhost\n", 1, "bad value for bind"},
        {"bind=1.2.3.4.5\n", 1, "bad value for bind"},
        {"name=\n", 1, "bad value for name"},
        {"name=   \n", 1, "bad value for name"},
        {"name=SixteenCharsLong\n", 1, "bad value for name"},
        {"name=Eve\x1b[2J\n", 1, "bad value for name"},
        {"maps=\n", 1, "bad value for maps"},
        {"maps=../outside.map\n", 1, "bad value for maps"},
        {"maps=/etc/passwd\n", 1, "bad value for maps"},
        {"maps=a b c d e f g h i j k l m n o p q\n", 1, "bad value for maps"},
        {"master=\n", 1, "bad value for master"},
        {"master=host:0\n", 1, "bad value for master"},
        {"master=host:port\n", 1, "bad value for master"},
        {"master=a b\n", 1, "bad value for master"},
        {"master=a\nmaster=b\nmaster=c\nmaster=d\nmaster=e\n", 5, "bad value for master"},
        {"log=\n", 1, "bad value for log"},
        {"banfile=two words\n", 1, "bad value for banfile"},
        {"password=123456789012345678901234567890123\n", 1, "bad value for password"},
        {"port=1\n# fine\nport=2\nport=x\n", 4, "line 4:"},
    };
    for (const Case &k : cases) {
        ServerConfig c;
        clear_server_config(c);
        c.port = 77;
        std::string why;
        EXPECT_EQ(parse_text(k.text, c, &why), k.line) << k.text;
        EXPECT_NE(why.find(k.said), std::string::npos) << k.text << " said: " << why;
        EXPECT_EQ(c.port, 77) << "a refused file changes nothing: " << k.text;
    }
}

TEST_F(FrameTest, ServerConfigLongLinesAndZeroBytesAreRefused)
{
    ServerConfig c;
    std::string why;
    std::string longer = "motd=" + std::string(CONFIG_LINE_MAX, 'x') + "\n";
    EXPECT_EQ(parse_text("port=5\n" + longer, c, &why), 2);
    EXPECT_NE(why.find("line 2: the line is longer than"), std::string::npos) << why;
    // The length of 8 is given because a string built from the bare literal would end at the zero
    // byte and the parser would never see it.
    EXPECT_EQ(parse_text(std::string("port=5\0\n", 8), c, &why), 1);
    std::string motd_too_long = "motd=" + std::string(MOTD_MAX + 1, 'x') + "\n";
    EXPECT_EQ(parse_text(motd_too_long, c, &why), 1);
    // Exactly MOTD_MAX characters is the longest message accepted; the case above has one more.
    EXPECT_EQ(parse_text("motd=" + std::string(MOTD_MAX, 'x'), c, &why), 0) << "a last line needs no line end";
    EXPECT_EQ(strlen(c.motd), static_cast<size_t>(MOTD_MAX));
}

// Gives each test a real file to name with -config, and puts the program's globals back when the
// test ends.
class ServerConfigFileTest : public FrameTest {
protected:
    std::string path = "test_server.cfg";
    // Opening with "wb" empties the file, so each call replaces the whole text. A failed
    // ASSERT_TRUE leaves this helper but not the test that called it.
    void write(const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    int parse(std::vector<std::string> args) { return parse_line(args); }
    // The configuration is cleared before take_log_setting runs, so a log= line from the test is
    // gone by then. Without these resets a port, address or message would leak into the next test.
    void TearDown() override
    {
        remove(path.c_str());
        clear_server_config(server_config);
        server_config_path[0] = 0;
        listen_address[0] = 0;
        players_max = 0;
        entry_message[0] = 0;
        take_log_setting();
        FrameTest::TearDown();
    }
};

// The command line says last, whichever comes first on it.
TEST_F(ServerConfigFileTest, TheCommandLineOverridesTheFile)
{
    // port and skill are also given on the command line below, with other values, so 24999 must
    // win over 24811 and 3 over 1. The remaining keys have no rival and must come through from the
    // file.
    write("port=24811\nbots=3\nskill=1\nmaps=a.map b.map\nmaxplayers=5\nmotd=Hello\nbind=127.0.0.1\ntimelimit=9\n"
          "secure=1\nbanfile=kept.bans\n");
    ASSERT_EQ(parse({"-dedicated", "-port", "24999", "-config", path, "-skill", "3"}), 0);
    EXPECT_EQ(settings.port, 24999);
    EXPECT_EQ(settings.skill, 3);
    EXPECT_EQ(settings.bots, 3);
    EXPECT_STREQ(settings.map_name, "a.map");
    EXPECT_EQ(settings.time_limit, 9);
    EXPECT_EQ(players_max, 5);
    EXPECT_STREQ(entry_message, "Hello");
    EXPECT_STREQ(listen_address, "127.0.0.1");
    EXPECT_TRUE(settings.secure);
    EXPECT_STREQ(ban_file, "kept.bans");
    // Puts the settings back first, so the second parse cannot pass on values left by the first.
    // This time -config stands before the options that override it.
    settings_defaults();
    ASSERT_EQ(parse({"-config", path, "-map", "c.map", "-bots", "1", "-timelimit", "4"}), 0);
    EXPECT_STREQ(settings.map_name, "c.map");
    EXPECT_EQ(settings.bots, 1);
    EXPECT_EQ(settings.skill, 1);
    EXPECT_EQ(settings.time_limit, 4);
    EXPECT_EQ(settings.port, 24811);
    settings_defaults();
    // This file has no banfile line, so ban_file must also go back from "kept.bans" to its
    // default.
    write("secure=0\n");
    ASSERT_EQ(parse({"-secure", "-config", path}), 0);
    EXPECT_TRUE(settings.secure) << "-secure over secure=0";
    EXPECT_STREQ(ban_file, "bans.txt");
}

TEST_F(ServerConfigFileTest, ReloadTakesAGoodFileAndKeepsTheOldOneOverABadOne)
{
    write("bots=2\nmotd=First\nmaps=a.map b.map\n");
    ASSERT_EQ(parse({"-dedicated", "-config", path}), 0);
    EXPECT_EQ(settings.bots, 2);
    write("bots=4\nmotd=Second\nmaps=x.map\n");
    EXPECT_EQ(reload_server_config(), 0);
    EXPECT_EQ(settings.bots, 4);
    EXPECT_STREQ(entry_message, "Second");
    EXPECT_STREQ(settings.map_name, "a.map") << "the map in play stays; the rotation changes";
    // "a.map" is no longer in the list, so the rotation begins at the new list's first map.
    EXPECT_STREQ(next_rotation_map("a.map"), "x.map");
    // The first line is good and the second is not. bots must stay at 4, not become 5, which shows
    // that a reload takes the whole file or nothing.
    write("bots=5\nwhat=ever\n");
    EXPECT_NE(reload_server_config(), 0);
    EXPECT_EQ(settings.bots, 4);
    EXPECT_STREQ(entry_message, "Second");
}

TEST_F(ServerConfigFileTest, TheRotationGoesRound)
{
    write("maps=a.map b.map c.map\n");
    ASSERT_EQ(parse({"-config", path}), 0);
    // The map after the one named is given, and after the last comes the first. Names match
    // whatever their case, a map outside the list leads to the first, and an empty list gives
    // null.
    EXPECT_STREQ(next_rotation_map("a.map"), "b.map");
    EXPECT_STREQ(next_rotation_map("C.MAP"), "a.map");
    EXPECT_STREQ(next_rotation_map("elsewhere.map"), "a.map");
    clear_server_config(server_config);
    EXPECT_EQ(next_rotation_map("a.map"), nullptr);
}

TEST_F(ServerConfigFileTest, LogGoesToItsFileOrStandardOutputAlone)
{
    write("log=server.log\n");
    ASSERT_EQ(parse({"-config", path}), 0);
    EXPECT_STREQ(log_path, "server.log");
    write("log=-\n");
    ASSERT_EQ(reload_server_config(), 0);
    EXPECT_EQ(log_path, nullptr);
    append_log("nowhere\n");   // no file: nothing written, nothing opened
    // Leaving log= out is not the same as "log=-": it brings back the default file, where the dash
    // leaves log_path null.
    write("port=5\n");
    ASSERT_EQ(reload_server_config(), 0);
    EXPECT_STREQ(log_path, "msg.log");
}

// The player's "zarvel2.cfg" names list services for -find; writing the file
// again (the options dialog does) keeps them, and a bad one is left out.
TEST_F(FrameTest, ThePlayersListServicesSurviveTheFileWrittenAgain)
{
    FILE *f = fopen("zarvel2.cfg", "w");
    ASSERT_TRUE(f);
    // The first line is the player's name, not a setting. The last address has a space in it, so
    // it is the one line counted as no setting.
    fputs("Ann\nwindowed=1\nmaster=lists.example.org\nmaster=127.0.0.1:24784\nmaster=bad host\n", f);
    fclose(f);
    char name[16];
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_config("zarvel2.cfg", name, sizeof name), 0);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("1 line of zarvel2.cfg is no setting"), std::string::npos) << said;
    ASSERT_EQ(list_service_count, 2);
    EXPECT_STREQ(list_services[1], "127.0.0.1:24784");
    ASSERT_EQ(write_config("zarvel2.cfg", name), 0);
    std::string text = file_text("zarvel2.cfg");
    EXPECT_NE(text.find("\nmaster=lists.example.org\nmaster=127.0.0.1:24784\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("bad host"), std::string::npos);
    // The two services are still in memory here, so a read that added to the list without emptying
    // it first would give 4.
    ASSERT_EQ(read_config("zarvel2.cfg", name, sizeof name), 0);
    EXPECT_EQ(list_service_count, 2) << "read again, not added twice";
    // The list is a global, so it is emptied for the tests that follow.
    list_service_count = 0;
}
