// test_world_helpers.h -- small worlds, tile sets and scratch folders for the world and view tests.
#pragma once
#include <allegro.h>
#include <string>
#include <vector>

// A w x h map of one terrain code and one tile, everything else empty.
void make_world(int w, int h, int terrain_code = 0, int tile = 0);

// terrain of a map drawn as text rows: '.' water, '#' land, 's' shore, 'x' blocked
void paint_terrain(const std::vector<std::string> &rows);

// Main-bases at full health, one per (owner, corner cell), linked in that
// order as mbases; keep holds them for the test's lifetime.
struct MainBase;
struct BaseAt { int owner, x, y; };
void stand_bases(std::vector<MainBase> &keep, const std::vector<BaseAt> &at);

// An in-memory tile set of n solid 32 x 32 tiles, tile i in colour i + 1,
// installed as tile_datafile for the test's lifetime.
struct TestTiles {
    explicit TestTiles(int n);
    ~TestTiles();
    DATAFILE *objects;
    int count;
};

// A scratch folder that the test works in; removed with its files at the end.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    std::string path(const char *name) const;    // a file inside it
    std::string dir;
    std::string old_cwd;
};

// an 8-bit PCX of the given pixel values (rows of equal length), grey palette
void write_picture(const std::string &file, const std::vector<std::vector<int>> &pixels);

// a datafile made with Allegro's dat tool from n coloured 32 x 32 tiles and, when
// with_palette, a palette object named ZZZ_PALETTE after them; 0 when built
int make_tile_datafile(const std::string &file, int n, bool with_palette, bool palette_first = false);
