// gen.cpp -- the work folder, saving pictures and the pack lists.
#include "gen.h"
#include "datatable.h"
#include "palette.h"
#include <cstdio>

// Holds the output folder and palette the generators share, and turns their pictures and lists
// into files there. main sets both before a generator runs, since the paths and the saved colours
// depend on them. The writers return nonzero on failure.
std::string work_dir = ".";
PALETTE game_pal;

std::string work_path(const std::string &file)
{
    return work_dir + "/" + file;
}

int save_picture(const std::string &file, BITMAP *bmp)
{
    int bad = save_pcx(work_path(file).c_str(), bmp, game_pal) != 0;
    // Freed whether or not the write worked, so the caller must not use bmp afterwards.
    destroy_bitmap(bmp);
    if (bad) printf("Cannot write %s\n", work_path(file).c_str());
    return bad;
}

int save_image(const std::string &file, const Image &im, bool dither)
{
    return save_picture(file, to_bitmap(im, game_pal, dither));
}

int save_palette_pcx(const std::string &file, const PALETTE pal)
{
    BITMAP *b = create_bitmap_ex(8, 1, 1);
    clear_to_color(b, 0);
    int bad = save_pcx(work_path(file).c_str(), b, (RGB *)pal) != 0;
    destroy_bitmap(b);
    return bad;
}

int write_pack_list(const std::string &file, const std::vector<PackLine> &lines)
{
    FILE *f = fopen(work_path(file).c_str(), "w");
    if (!f) return 1;
    for (const PackLine &l : lines)
        fprintf(f, "%s %s%s%s\n", l.type.c_str(), l.file.c_str(), l.name.empty() ? "" : " ", l.name.c_str());
    // Buffered text may reach the disk only at the close, so a failed close counts as a failed
    // write.
    return fclose(f) != 0;
}

int write_text(const std::string &file, const std::string &text)
{
    FILE *f = fopen(work_path(file).c_str(), "w");
    if (!f) return 1;
    fputs(text.c_str(), f);
    return fclose(f) != 0;
}

int make_main_list()
{
    // Indexed by DataObject::type, so the order must match the OBJ_ enum.
    static const char *const types[] = {"BMP", "PAL", "FONT", "SAMP"};
    PALETTE title;
    build_title_palette(title);
    if (save_palette_pcx("titlepal.pcx", title) || save_palette_pcx("gamepal.pcx", game_pal)) return 1;
    std::vector<PackLine> lines;
    for (const DataObject &o : main_objects)
        lines.push_back({types[o.type], o.file, ""});
    return write_pack_list("zarvel2.lst", lines);
}
