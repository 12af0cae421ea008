// gen.h -- shared by the data generators: the work folder, the palette, saving pictures
// and the pack lists that tell pack_data.sh what goes into each datafile.
#pragma once
#include "canvas.h"
#include <string>
#include <vector>

struct PackLine {
    std::string type;    // BMP, PAL, FONT or SAMP, as dat's -t takes it
    std::string file;    // in the work folder
    std::string name;    // new object name, or empty to keep the name dat gives
};

extern std::string work_dir;   // where the generators write their files
extern PALETTE game_pal;       // the game palette, built once

std::string work_path(const std::string &file);                         // work_dir + "/" + file
int  save_picture(const std::string &file, BITMAP *bmp);                 // PCX with the game palette; frees bmp
int  save_image(const std::string &file, const Image &im, bool dither);  // quantise and save
int  save_palette_pcx(const std::string &file, const PALETTE pal);       // a 1 x 1 PCX carrying pal
int  write_pack_list(const std::string &file, const std::vector<PackLine> &lines);
int  write_text(const std::string &file, const std::string &text);       // a plain text file

// The generators, one per concern; each returns 0 on success.
int make_effects();     // explosions, projectiles, pointers, the small spare pictures
int make_title();       // the title picture
int make_units();       // the four unit pictures
int make_ships();       // ships.dat pictures and its pack list
int make_tiles();       // tiles.dat pictures, pack list and tiles.ani
int make_bases();       // frill.dat pictures, pack list and frill.ani
int make_font();        // the glyph grid
int make_sounds();      // the nine samples
int make_music();       // zarvel2.mid
int make_main_list();   // zarvel2.dat pack list and its two palettes
int make_sheets(const std::string &run_dir);   // contact sheets of the built datafiles
