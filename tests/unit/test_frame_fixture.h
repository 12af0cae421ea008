// test_frame_fixture.h -- a quiet game for the program frame's tests: its own
// scratch folder (the log, the configuration file and screenshots land there),
// pages of a 640 x 480 mode in memory, and a small world built in memory.
#pragma once
#include "fixture.h"
#include <string>
#include <vector>

class FrameTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void make_world(int w, int h, int terrain_code, int tile);  // grids of one terrain and tile
    void open_messages();               // start_messages in the scratch folder
    void type_line(const char *line);   // the line typed on the console and submitted
    std::string file_text(const char *name);                   // whole file, empty when missing
    std::vector<std::string> listed();  // texts of the on-screen list, oldest first
    int window_count();                 // windows in window_list
    int parse_line(std::vector<std::string> args, std::string *out = nullptr);  // parse_options on "zarvel2" and args; what it printed into out

    char scratch[64];
    std::string home;
    BITMAP *fake_screen = nullptr;
    uint16_t *own_map = nullptr;
    uint8_t *own_terrain = nullptr, *own_unit_at = nullptr;
    uint16_t *own_overlay = nullptr;
};
