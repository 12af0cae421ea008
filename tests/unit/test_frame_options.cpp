// test_frame_options.cpp -- the command line: matching, values, usage text.
#include "test_frame_fixture.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Feeds made-up command lines to parse_options and checks three things: the return value, the text
// printed and the global settings left behind. The tests expect 0 when the line is applied, -1 for
// a usage request, 1 for a missing or refused value and 2 for an unknown option. They go through
// parse(), which builds argv and captures standard output. Settings live on between parses inside
// one test, so loops whose rows would disturb each other call settings_defaults() before each row.
class OptionsTest : public FrameTest {
protected:
    // Takes the arguments by value, so argv can point at writable strings that live until the
    // return. An empty list gives argc 1, the program name alone.
    int parse(std::vector<std::string> args, std::string *out = nullptr)
    {
        std::vector<char *> argv;
        static char prog[] = "zarvel2";
        argv.push_back(prog);
        // The loop variable must be a reference: a copy would die at the end of its turn and leave
        // its pointer in argv dangling. For an empty argument &a[0] points at the terminating
        // null, so "" is passed on as an empty string.
        for (auto &a : args)
            argv.push_back(&a[0]);
        // GoogleTest allows one capture of standard output at a time, so a test must not have its
        // own open when it calls parse().
        CaptureStdout();
        int r = parse_options((int)argv.size(), argv.data());
        std::string o = GetCapturedStdout();
        if (out)
            *out = o;
        return r;
    }
};

TEST_F(OptionsTest, UsageForEachHelpSpellingAndNothingElse)
{
    // Here "-q" stands before the help spelling, so a parser that applied options as it met them
    // would already have set quick_start when it printed the usage.
    for (const char *a : {"/?", "?x", "-?", "/?foo", "--help", "-h", "-H", "--HELP"}) {
        std::string out;
        EXPECT_EQ(parse({"-q", a}, &out), -1) << a;
        // rfind with position 0 can match at the start of the text alone, so a result of 0 means
        // that the output begins with this sentence.
        EXPECT_EQ(out.rfind("Please see zarvel2.txt, and/or ", 0), 0u) << a;
        EXPECT_NE(out.find("Here is a limited list of command line parameters supported:\n\n"), std::string::npos);
        EXPECT_NE(out.find("zarvel2 -minibases 4            // Uses 4 randomly-placed mini-bases\n"), std::string::npos);
        EXPECT_FALSE(settings.quick_start) << "nothing else is parsed";
    }
}

TEST_F(OptionsTest, UsageCommentsLineUp)
{
    std::string out;
    parse({"/?"}, &out);
    size_t at = out.find("zarvel2 -connect ");
    ASSERT_NE(at, std::string::npos);
    size_t eol = out.find('\n', at);
    std::string line = out.substr(at, eol - at);
    // Column 32 counts from 0. In the -minibases example "zarvel2 -minibases 4" is 20 characters
    // long, and 12 spaces bring the comment to 32.
    EXPECT_EQ(line.find("//"), 32u);
    EXPECT_EQ(line.substr(32), "// Connects to a server");
    // after the two opening lines and the empty one, every line is an example
    // whose comment starts in the same column: the classic nine, then the rest
    std::vector<std::string> lines;
    // Splits at each newline and leaves the newline out. An empty line is kept as "", and text
    // after the last newline would be dropped.
    for (size_t from = 0, to; (to = out.find('\n', from)) != std::string::npos; from = to + 1)
        lines.push_back(out.substr(from, to - from));
    // At least 13 lines are needed: three of heading, the nine classic examples and one more.
    // Being an ASSERT, it also guards the access to lines[2] below.
    ASSERT_GT(lines.size(), 3u + 9u);
    EXPECT_EQ(lines[2], "");
    for (size_t i = 3; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].rfind("zarvel2 ", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i].find("//"), 32u) << lines[i];
    }
}

TEST_F(OptionsTest, NoArgumentsKeepsDefaults)
{
    EXPECT_EQ(parse({}), 0);
    EXPECT_FALSE(settings.quick_start);
    EXPECT_EQ(settings.num_units, 50);
    EXPECT_EQ(settings.net_role, 0);
    EXPECT_EQ(settings.fps, 120);
}

// One command line and the condition it must leave behind. holds is called after the parse and
// reads the globals at that moment; what names the row when it fails.
struct OptionCase {
    std::vector<std::string> args;
    std::function<bool()> holds;
    const char *what;
};

TEST_F(OptionsTest, EachOptionAndItsMatchingRule)
{
    // An option is compared over its own length, ignoring case, so "-quiet" counts as "-q". Rows
    // with two options pin down precedence: -mainbases 6 beats -bases 3 in either order, while a
    // repeated -units takes the later value, 9. A value is also tried as an option, which is why
    // "-map -q" sets both the map name and quick_start.
    const OptionCase cases[] = {
        {{"-q"}, [] { return settings.quick_start; }, "-q"},
        {{"-Q"}, [] { return settings.quick_start; }, "case-insensitive"},
        {{"-quiet"}, [] { return settings.quick_start; }, "prefix of -q"},
        {{"-JOYSTICK"}, [] { return settings.joystick; }, "prefix match"},
        {{"-delay", "5"}, [] { return settings.color_depth == 8; }, "-delay takes its value"},
        {{"-depth", "16"}, [] { return settings.color_depth == 16; }, "-depth"},
        {{"-alt"}, [] { return settings.classic_controls; }, "-alt"},
        {{"-classic"}, [] { return settings.classic_controls; }, "-classic"},
        {{"-nosound"}, [] { return !settings.sound; }, "-nosound"},
        {{"-slide"}, [] { return settings.window_sliding; }, "-slide"},
        {{"-locator"}, [] { return !settings.locator; }, "-locator clears"},
        {{"-buffer"}, [] { return settings.double_buffering; }, "-buffer"},
        {{"-map", "ice"}, [] { return !strcmp(settings.map_name, "ice"); }, "-map"},
        {{"-units", "0"}, [] { return settings.num_units == 0; }, "-units 0"},
        {{"-units", "  12x"}, [] { return settings.num_units == 12; }, "atoi rules"},
        {{"-units", "abc"}, [] { return settings.num_units == 0; }, "no digits give 0"},
        {{"-bases", "3", "-mainbases", "6"}, [] { return settings.num_mainbases == 6; }, "-mainbases wins"},
        {{"-mainbases", "6", "-bases", "3"}, [] { return settings.num_mainbases == 6; }, "table order, not argument order"},
        {{"-minibases", "2"}, [] { return settings.num_minibases == 2; }, "-minibases"},
        {{"-wsock"}, [] { return settings.net_driver == 1 && settings.net_role == 0; }, "-wsock"},
        {{"-listen"}, [] { return settings.net_driver == 1 && settings.net_role == 2; }, "-listen"},
        {{"-server"}, [] { return settings.net_driver == 1 && settings.net_role == 2; }, "-server"},
        {{"-listen", "-connect", "far"},
         [] { return settings.net_role == 1 && settings.net_driver == 1 && !strcmp(settings.server_address, "far"); },
         "-connect wins over -listen"},
        {{"-sendfreq", "50"}, [] { return settings.send_interval == 50; }, "-sendfreq"},
        {{"-port", "1234"}, [] { return settings.port == 1234; }, "-port"},
        {{"-windows"}, [] { return timer_catch_up; }, "-windows"},
        {{"-map", "-q"}, [] { return settings.quick_start && !strcmp(settings.map_name, "-q"); }, "a value is an option too"},
        {{"-units", "5", "-units", "9"}, [] { return settings.num_units == 9; }, "later match wins"},
        {{"-fps", "0"}, [] { return settings.fps == 0; }, "-fps 0: unpaced"},
        {{"--windowed"}, [] { return settings.windowed && !timer_catch_up; }, "--windowed"},
        {{"-windowed"}, [] { return !settings.windowed && timer_catch_up; }, "-windowed is -win"},
        {{"-fps", "60"}, [] { return settings.fps == 60; }, "-fps 60"},
        {{"-FPS", "1000"}, [] { return settings.fps == 1000; }, "-fps at its highest"},
        {{"-dedicated"},
         [] { return settings.dedicated && settings.net_role == 2 && settings.net_driver == 1 && !settings.sound &&
                     settings.quick_start; },
         "-dedicated: a server with no sound or dialog"},
        {{"-bots", "7", "-skill", "3"}, [] { return settings.bots == 7 && settings.skill == 3; }, "-bots and -skill"},
        {{"-seed", "42"}, [] { return settings.seeded && settings.seed == 42u; }, "-seed"},
        {{}, [] { return settings.bots == 0 && settings.skill == 2 && !settings.seeded; }, "the sandbox by default"},
        {{"-fast", "-duration", "30"}, [] { return settings.fast && settings.duration == 30 && !settings.dedicated; },
         "-fast and -duration"},
        {{"-find"}, [] { return settings.find && !settings.fast && settings.net_role == 0; }, "-find, not -fast"},
        {{"-fast"}, [] { return settings.fast && !settings.find; }, "-fast, not -find"},
    };
    for (const OptionCase &c : cases) {
        settings_defaults();
        // timer_catch_up is a global outside settings, so it is cleared by hand. The "-windows"
        // row sets it, and the later "--windowed" row requires it to be false.
        timer_catch_up = false;
        EXPECT_EQ(parse(c.args), 0) << c.what;
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

TEST_F(OptionsTest, ValueMissingAtTheEndIsRefused)
{
    // Each option stands last on the line with nothing after it, and the message has to name it.
    for (const char *opt : {"-map", "-units", "-connect", "-depth", "-delay"}) {
        std::string out;
        EXPECT_EQ(parse({"-q", opt}, &out), 1) << opt;
        EXPECT_NE(out.find(opt), std::string::npos) << out;
    }
}

TEST_F(OptionsTest, OverlongTextValuesAreRefused)
{
    std::string out;
    // Both sides of each limit are tried: 79 characters pass and 80 are refused for a map name, 95
    // and 96 for an address. The strlen check shows that the longest name is stored uncut.
    EXPECT_EQ(parse({"-map", std::string(79, 'm')}), 0);
    EXPECT_EQ(strlen(settings.map_name), 79u);
    EXPECT_EQ(parse({"-map", std::string(80, 'm')}, &out), 1);
    EXPECT_NE(out.find("-map"), std::string::npos);
    EXPECT_EQ(parse({"-connect", std::string(95, 'h')}), 0);
    EXPECT_EQ(parse({"-connect", std::string(96, 'h')}, &out), 1);
    EXPECT_NE(out.find("-connect"), std::string::npos);
}

TEST_F(OptionsTest, ANumberOutOfItsRangeIsRefusedAndTheDefaultKept)
{
    // field points into the global settings, and kept is the default that must still be there
    // after the refusal.
    struct Case { const char *option; std::vector<const char *> bad; const char *said; int *field; int kept; };
    const Case cases[] = {
        {"-fps", {"-1", "1001", "abc", "12x", "", " "}, "The value after -fps must be", &settings.fps, 120},
        {"-port", {"0", "65536", "-5", "abc", "80x", ""}, "The value after -port must be a port number",
         &settings.port, 24785},
        {"-duration", {"0", "-1", "9999999", "1m"}, "The value after -duration must be a number of seconds",
         &settings.duration, 0},
        {"-bots", {"-1", "8", "two", "3x", ""}, "The value after -bots must be a whole number from 0 to 7",
         &settings.bots, 0},
        {"-skill", {"0", "4", "hard", ""}, "The value after -skill must be a whole number from 1 to 3",
         &settings.skill, 2},
    };
    // Settings are not reset between the bad values, so a value stored in spite of its refusal
    // shows up at once in the kept check. These options want the whole text to be a number: "12x"
    // is refused for -fps, although -units reads the same digits as 12.
    for (const Case &c : cases)
        for (const char *v : c.bad) {
            std::string out;
            EXPECT_EQ(parse({"-q", c.option, v}, &out), 1) << c.option << " " << v;
            EXPECT_NE(out.find(c.said), std::string::npos) << out;
            EXPECT_EQ(*c.field, c.kept) << c.option << " " << v;
        }
    // The highest port is accepted, next to the refused 65536 in the table.
    EXPECT_EQ(parse({"-port", "65535"}), 0);
    EXPECT_EQ(settings.port, 65535);
}

// An argument that begins with '-' and matches no option over that option's
// compared length, and is no option's value, is named with the usage, and
// nothing of the line is applied.
TEST_F(OptionsTest, UnknownOptionsAreNamedWithTheUsage)
{
    struct Case { std::vector<std::string> args; const char *named; };
    const Case cases[] = {
        {{"-q", "-delayed", "7"}, "-delayed"},           // -delay must match whole
        {{"-help"}, "-help"},                            // no usage request, no option either
        {{"-dedicated", "--port", "30510"}, "--port"},
        {{"-prot", "30510"}, "-prot"},
        {{"--dedicated"}, "--dedicated"},
        {{"-"}, "-"},
        {{"-map", "x", "-units", "3", "-conect", "h"}, "-conect"},
    };
    for (const Case &c : cases) {
        settings_defaults();
        std::string out;
        int r = parse(c.args, &out);
        EXPECT_EQ(r, 2) << c.named;
        // The full stop and newline after the name pin the whole argument: a message naming
        // "-delay" would not pass for "-delayed".
        EXPECT_EQ(out.rfind(std::string("Unknown option ") + c.named + ".\n", 0), 0u) << out;
        EXPECT_NE(out.find("Here is a limited list of command line parameters"), std::string::npos) << c.named;
        // Some rows put "-q" or "-dedicated" before the unknown option, so this fails if the line
        // is applied up to the point of the error.
        EXPECT_FALSE(settings.quick_start || settings.dedicated) << "nothing is applied: " << c.named;
    }
}

TEST_F(OptionsTest, ValuesThatLookLikeOptionsAreNoUnknownOptions)
{
    // The second word of a row is either a value that may begin with '-' or, as in "-q
    // notanoption", a plain word, which is passed over without complaint.
    const std::vector<std::vector<std::string>> lines = {
        {"-map", "-ice"}, {"-connect", "-host"}, {"-units", "-5"}, {"-q", "notanoption"},
        {"-fpss", "60"},    // -fps is compared over its own 4 characters: a prefix stays that option
    };
    for (const auto &args : lines) {
        settings_defaults();
        EXPECT_EQ(parse(args), 0) << args[0] << " " << args[1];
    }
    // This looks at what the last row left. That row has no -map, so the name is still empty; a
    // -map row moved to the end of the list would break the check.
    EXPECT_STREQ(settings.map_name, "");
    settings_defaults();
    EXPECT_EQ(parse({"-map", "-ice"}), 0);
    EXPECT_STREQ(settings.map_name, "-ice");
}

TEST_F(OptionsTest, ASkillForAllOrAListInTurnAndATimeLimit)
{
    ASSERT_EQ(parse({"-skill", "3,1,2", "-timelimit", "45"}), 0);
    EXPECT_EQ(settings.skill_count, 3);
    EXPECT_EQ(settings.skills[0], 3);
    EXPECT_EQ(settings.skills[1], 1);
    EXPECT_EQ(settings.skills[2], 2);
    EXPECT_EQ(settings.time_limit, 45);
    // Parsed on top of the three-entry list without a reset: the count must fall from 3 to 1, so a
    // new value replaces the old list.
    ASSERT_EQ(parse({"-skill", "1"}), 0);
    EXPECT_EQ(settings.skill, 1);
    EXPECT_EQ(settings.skill_count, 1);
    // The bad lists cover a number outside 1 to 3, an empty entry in the middle or at the end, a
    // wrong separator and a list of eight entries.
    for (const char *bad : {"4", "0", "1,,2", "1,2,", "x", "1,2,3,1,2,3,1,2", "2;3"}) {
        std::string out;
        EXPECT_EQ(parse({"-skill", bad}, &out), 1) << bad;
        EXPECT_NE(out.find("The value after -skill must be a whole number from 1 to 3, or a list"), std::string::npos) << bad;
    }
    EXPECT_EQ(parse({"-timelimit", "-5"}), 1);
}

