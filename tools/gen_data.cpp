// gen_data.cpp -- the data generator: "gen_data art WORK" draws, synthesises and writes every
// source file and pack list into WORK; "gen_data sheets RUN" draws contact sheets of the
// datafiles built in RUN.
#include "gen.h"
#include "palette.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

static int make_art()
{
    struct { const char *what; int (*make)(); } steps[] = {
        {"pack list", make_main_list}, {"effects", make_effects}, {"title", make_title},
        {"units", make_units},         {"ships", make_ships},     {"tiles", make_tiles},
        {"bases", make_bases},         {"font", make_font},       {"sounds", make_sounds},
        {"music", make_music},
    };
    for (auto &s : steps) {
        if (s.make()) {
            printf("gen_data: making the %s failed\n", s.what);
            return 1;
        }
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "art") && strcmp(argv[1], "sheets"))) {
        printf("usage: gen_data art WORK_DIR | gen_data sheets RUN_DIR\n");
        return 1;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        printf("gen_data: cannot start Allegro\n");
        return 1;
    }
    build_game_palette(game_pal);
    work_dir = argv[2];
    int bad = strcmp(argv[1], "art") == 0 ? make_art() : make_sheets(argv[2]);
    allegro_exit();
    return bad;
}
