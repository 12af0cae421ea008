// tiles.cpp -- tile and frill graphics, the game palette and datafile pictures.
//
// A tile datafile holds its tiles first and then its palette, "ZZZ_PALETTE";
// tile_count is what lies in front of that palette. Outside 8-bit modes the
// palette is set before the file is loaded, so Allegro converts the 8-bit
// tiles through it; in 8-bit the other datafiles' bitmaps are remapped onto it.
#include "world/tiles.h"
#include "view/fastdraw.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "world/animations.h"
#include "world/datacheck.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

DATAFILE *tile_datafile = nullptr;
int tile_count = 0;
char tileset_name[256] = "";
DATAFILE *frill_gfx = nullptr;
int frill_gfx_count = 0;
int tilearea[2] = {8, 8};
int tilestride = 8;

static RGB_MAP game_rgb_table;      // the colour lookup table of the game palette

int screen_depth()
{
    return screen ? bitmap_color_depth(screen) : get_color_depth();
}

// there in any form: the check refuses what is not a plain file, with a word
static bool file_there(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0;
}

// the name that opens: as given, else with ".dat"; 1 when neither does
static int find_datafile(const char *name, char *opened, size_t cap)
{
    snprintf(opened, cap, "%s", name ? name : "");
    if (opened[0] && file_there(opened))
        return 0;
    snprintf(opened, cap, "%s.dat", name ? name : "");
    return file_there(opened) ? 0 : 1;
}

// the library's loader trusts every count and size in a file: it sees only checked ones
static bool refused_datafile(const char *kind, const char *file)
{
    char why[96];
    if (!check_datafile(file, why, sizeof why))
        return false;
    msg_printf(MSG_INFO, "Error: Unable to load %s datafile %s: %s.", kind, file, why);
    return true;
}

// The library's colour tables take components of 0 to 63 only; a palette
// from a file may hold anything in its bytes.
void use_palette(const RGB *pal)
{
    PALETTE safe;
    for (int i = 0; i < PAL_SIZE; i++) {
        safe[i].r = pal[i].r > 63 ? 63 : pal[i].r;
        safe[i].g = pal[i].g > 63 ? 63 : pal[i].g;
        safe[i].b = pal[i].b > 63 ? 63 : pal[i].b;
        safe[i].filler = 0;
    }
    set_palette(safe);
    create_rgb_table(&game_rgb_table, safe, nullptr);
    rgb_map = &game_rgb_table;
}

// outside 8-bit the file's palette is set before its pictures are converted
static void preset_palette(const char *file)
{
    if (screen_depth() == 8)
        return;
    DATAFILE *p = load_datafile_object(file, "ZZZ_PALETTE");
    if (!p) {
        msg_printf(MSG_INFO, "Error: Couldn't load palette in %s", file);
        return;
    }
    if (p->type == DAT_PALETTE)
        use_palette(static_cast<RGB *>(p->dat));
    else
        msg_printf(MSG_INFO, "Error: Couldn't load palette in %s", file);
    unload_datafile_object(p);
}

static int remap_datafile(DATAFILE *d, const RGB *from, const RGB *to)
{
    int n = 0;
    for (int i = 0; d && d[i].type != DAT_END; i++)
        if (d[i].type == DAT_BITMAP) {
            remap_bitmap(static_cast<BITMAP *>(d[i].dat), from, to);
            n++;
        }
    return n;
}

void animation_name(const char *tileset, char *out, size_t cap)
{
    snprintf(out, cap, "%s", tileset);
    char *slash = strrchr(out, '/');
    char *back = strrchr(out, '\\');
    if (back > slash)
        slash = back;
    char *dot = strrchr(slash ? slash : out, '.');
    if (dot)
        dot[1] = 0;
    size_t n = strlen(out);
    snprintf(out + n, cap - n, "ani");
}

// counts the tiles and makes the first palette current; 1 when it had one
static int take_palette(DATAFILE *d, int &count, PALETTE old_pal, PALETTE new_pal)
{
    count = 0;
    for (int i = 0; d[i].type != DAT_END; i++) {
        if (d[i].type != DAT_PALETTE) {
            count++;
            continue;
        }
        get_palette(old_pal);
        use_palette(static_cast<RGB *>(d[i].dat));
        get_palette(new_pal);
        return 1;
    }
    return 0;
}

void load_tile_datafile(const char *name)
{
    char opened[256];
    if (find_datafile(name, opened, sizeof opened)) {
        msg_printf(MSG_INFO, "Error: Unable to open tile datafile %s", opened);
        return;     // the name stays: a later save still names the map's tile set
    }
    if (refused_datafile("tile", opened))
        return;
    preset_palette(opened);
    DATAFILE *d = load_datafile(opened);
    if (!d) {
        msg_printf(MSG_INFO, "Error: Unable to load tile datafile %s", opened);
        return;
    }
    snprintf(tileset_name, sizeof tileset_name, "%s", opened);
    PALETTE old_pal, new_pal;
    int count;
    if (take_palette(d, count, old_pal, new_pal)) {
        msg_printf(MSG_INFO, "Color depth is %dbpp", screen_depth());
        int n = 0;
        if (screen_depth() == 8) {
            n += remap_datafile(main_datafile, old_pal, new_pal);
            n += remap_datafile(ship_datafile, old_pal, new_pal);
        }
        msg_printf(MSG_INFO, "Loaded tile datafile %s, remapped %d bitmaps", opened, n);
    } else {
        msg_printf(MSG_INFO, "Error: Loaded tile datafile %s, but it didn't have a palette", opened);
    }
    if (count > 50)
        set_tile_sheet_layout(16, 28, 16);
    unload_tile_datafile();
    tile_datafile = d;
    tile_count = count;
    char ani[256];
    animation_name(tileset_name, ani, sizeof ani);
    read_animations(ani, tile_datafile);
}

void set_tile_sheet_layout(int w, int h, int stride)
{
    tilearea[0] = w;
    tilearea[1] = h;
    tilestride = stride;
}

void unload_tile_datafile()
{
    if (!tile_datafile)
        return;
    drop_cycles_of(tile_datafile);
    unload_datafile(tile_datafile);
    tile_datafile = nullptr;
    tile_count = 0;
}

void load_frill_gfx(const char *name)
{
    char opened[256];
    if (find_datafile(name, opened, sizeof opened)) {
        msg_printf(MSG_INFO, "Error: Unable to open frill gfx datafile %s", opened);
        unload_frill_gfx();
        return;
    }
    if (refused_datafile("frill gfx", opened)) {
        unload_frill_gfx();
        return;
    }
    preset_palette(opened);
    DATAFILE *d = load_datafile(opened);
    if (!d) {
        msg_printf(MSG_INFO, "Error: Unable to load frill gfx datafile %s", opened);
        unload_frill_gfx();
        return;
    }
    msg_printf(MSG_INFO, "Loaded frill gfx datafile %s", opened);
    unload_frill_gfx();
    frill_gfx = d;
    for (int i = 0; d[i].type != DAT_END; i++)
        if (d[i].type != DAT_PALETTE)
            frill_gfx_count++;
}

void unload_frill_gfx()
{
    if (frill_gfx) {
        drop_cycles_of(frill_gfx);
        unload_datafile(frill_gfx);
    }
    frill_gfx = nullptr;
    frill_gfx_count = 0;
}

void remap_bitmap(BITMAP *bmp, const RGB *from, const RGB *to)
{
    if (!bmp || !from || !to || bitmap_color_depth(bmp) != 8)
        return;
    int cache[256];
    for (int &c : cache)
        c = -1;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++) {
            int c = bmp->line[y][x];
            if (cache[c] < 0) {
                int best = 10000, k_best = 0;
                for (int k = 0; k < 256; k++) {
                    int d = abs(from[c].r - to[k].r) + abs(from[c].g - to[k].g) + abs(from[c].b - to[k].b);
                    if (d < best) {
                        best = d;
                        k_best = k;
                    }
                }
                cache[c] = k_best;
            }
            bmp->line[y][x] = (unsigned char)cache[c];
        }
}

void replace_color(BITMAP *bmp, int from, int to)
{
    if (!bmp)
        return;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (getpixel(bmp, x, y) == from)
                putpixel(bmp, x, y, to);
}

static int target_depth()
{
    return settings.color_depth > 0 ? settings.color_depth : get_color_depth();
}

static BITMAP *converted_copy(BITMAP *old, int depth)
{
    BITMAP *b = create_bitmap_ex(depth, old->w, old->h);
    if (!b)
        return nullptr;
    clear_to_color(b, bitmap_mask_color(b));
    blit(old, b, 0, 0, 0, 0, old->w, old->h);
    replace_color(b, 0, bitmap_mask_color(b));
    return b;
}

// A compiled sprite is drawn onto a scratch bitmap of its own depth (not the
// screen, which need not exist), converted like a bitmap and compiled again.
static COMPILED_SPRITE *converted_sprite(COMPILED_SPRITE *old, int depth)
{
    BITMAP *scratch = create_bitmap_ex(old->color_depth, old->w, old->h);
    if (!scratch)
        return nullptr;
    clear_to_color(scratch, bitmap_mask_color(scratch));
    draw_compiled_sprite(scratch, old, 0, 0);
    BITMAP *b = converted_copy(scratch, depth);
    destroy_bitmap(scratch);
    if (!b)
        return nullptr;
    COMPILED_SPRITE *s = get_compiled_sprite(b, 0);
    destroy_bitmap(b);
    return s;
}

void convert_datafile_depth(DATAFILE *d)
{
    int depth = target_depth();
    for (int i = 0; d && i < 45 && d[i].type != DAT_END; i++) {
        if (d[i].type == DAT_BITMAP) {
            BITMAP *b = converted_copy(static_cast<BITMAP *>(d[i].dat), depth);
            if (!b)
                continue;
            destroy_bitmap(static_cast<BITMAP *>(d[i].dat));
            d[i].dat = b;
        } else if (is_compiled(&d[i])) {
            COMPILED_SPRITE *s = converted_sprite(static_cast<COMPILED_SPRITE *>(d[i].dat), depth);
            if (!s)
                continue;
            destroy_compiled_sprite(static_cast<COMPILED_SPRITE *>(d[i].dat));
            d[i].dat = s;
        }
    }
}

bool is_compiled(const DATAFILE *obj)
{
    return obj && (obj->type == DAT_XC_SPRITE || obj->type == DAT_C_SPRITE);
}

static void picture_size(const DATAFILE *obj, int &w, int &h)
{
    w = h = 0;
    if (!obj->dat)
        return;
    if (obj->type == DAT_BITMAP) {
        const BITMAP *b = static_cast<const BITMAP *>(obj->dat);
        w = b->w;
        h = b->h;
    } else if (is_compiled(obj)) {
        const COMPILED_SPRITE *s = static_cast<const COMPILED_SPRITE *>(obj->dat);
        w = s->w;
        h = s->h;
    }
}

// Callers draw on draw_page, screen width + 64 wide and screen height + 64
// high: every picture that touches the page is drawn (a bitmap clipped by the
// library, a compiled sprite only when it fits whole).
void draw_sprite_clipped(BITMAP *dest, DATAFILE *obj, int x, int y)
{
    if (!dest || !obj || !obj->dat || x < 0 || y < 0)
        return;
    int w, h;
    picture_size(obj, w, h);
    if (w == 0 || x >= dest->w || y >= dest->h)
        return;
    if (obj->type == DAT_BITMAP) {
        draw_sprite(dest, static_cast<BITMAP *>(obj->dat), x, y);   // clipped by the library
        return;
    }
    if (x > dest->w - w || y > dest->h - h)
        return;     // a compiled sprite is not clipped: it must fit whole
    draw_compiled_sprite(dest, static_cast<COMPILED_SPRITE *>(obj->dat), x, y);
}

// A tile is drawn only when it covers its whole cell: a smaller picture (or
// none, or an object that is not a picture) would leave the page's stale pixels.
bool draw_tile(BITMAP *dest, int index, int x, int y)
{
    if (!dest || !tile_datafile || tile_count <= 0)
        return false;
    DATAFILE *obj = &tile_datafile[(unsigned)(uint16_t)index % tile_count];
    int w, h;
    picture_size(obj, w, h);
    if (!obj->dat || w < 32 || h < 32)
        return false;
    if (is_compiled(obj))
        draw_compiled_sprite(dest, static_cast<COMPILED_SPRITE *>(obj->dat), x, y);
    else
        copy_block(static_cast<BITMAP *>(obj->dat), dest, x, y, 32, 32);
    return true;
}

// The library's rotate_sprite shifts x and y left by 16, which is undefined
// for a sprite left of or above the page's edge; this multiplies instead.
// Positions beyond what 16.16 fixed point holds draw nothing.
void draw_rotated(BITMAP *dest, BITMAP *sprite, int x, int y, fixed angle)
{
    if (!dest || !sprite || x < -30000 || x > 30000 || y < -30000 || y > 30000)
        return;
    dest->vtable->pivot_scaled_sprite_flip(dest, sprite, x * 65536 + (sprite->w * 0x10000) / 2,
                                           y * 65536 + (sprite->h * 0x10000) / 2,
                                           sprite->w << 15, sprite->h << 15, angle, 0x10000, FALSE);
}
