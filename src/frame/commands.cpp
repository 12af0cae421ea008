// commands.cpp -- the console commands typed after "/".
//
// A command line is split at every single space (two spaces give an empty
// word). A line of more than 40 words, or with a word of more than 79
// characters, is refused whole with a message. Names compare without case;
// each command exists for one number of words only, and a wrong count or an
// unknown name does nothing.
#include "frame/commands.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/help.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/settings.h"
#include "frame/startup.h"
#include "gui/editor.h"
#include "gui/windows.h"
#include "net/packets.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/pathfind.h"
#include "sim/units.h"
#include "view/mapview.h"
#include "world/datacheck.h"
#include "world/grid.h"
#include "world/mapfile.h"
#include "world/random.h"
#include "world/stamps.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Runs a typed console line: run_command splits it into words and picks a handler by their number,
// one_word or two_words, with loadvista also taking three or four. The handlers compare the first
// word with the known names and act directly on the game's shared state, such as the local player,
// the peer table, the map and the tile set. Commands that replace the map from a file check the
// file before destroying units, so a bad name costs nothing. Changes to the map or its pictures
// made here set map_dirty.
enum { CMD_MAX_WORDS = 40, CMD_WORD = 80 };

struct Words {
    int count;
    char w[CMD_MAX_WORDS][CMD_WORD];
};

// 0 on success; 1 when the line has too many words or too long a word.
int split_words(const char *text, Words &out)
{
    // An empty line still gives one word, the empty one, so w[0] can be read after success. On
    // refusal the words copied so far remain in out.
    out.count = 0;
    const char *p = text;
    for (;;) {
        const char *end = strchr(p, ' ');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        // A word of 79 characters is the longest that leaves room for its closing zero.
        if (out.count >= CMD_MAX_WORDS || len >= CMD_WORD)
            return 1;
        memcpy(out.w[out.count], p, len);
        out.w[out.count][len] = 0;
        out.count++;
        if (!end)
            return 0;
        p = end + 1;
    }
}

static bool is(const char *word, const char *name) { return !strcasecmp(word, name); }

static void destroy_units()
{
    destroy_all_units();
    player.carried = nullptr;   // nothing is left to carry
}

static void ping_entry(int entry)
{
    if (entry < 0 || entry >= PEER_MAX || peer_table[entry].local)
        return;                 // a computer player hosted here has nobody to answer
    uint8_t code = PING;
    send_packet(&code, 1, peer_table[entry].address);
    uint32_t now = game_time.load();
    peer_table[entry].ping_sent = now ? now : 1;    // 0: no ping of the player's waits
    msg_printf(MSG_INFO, "Pinging %s...", peer_table[entry].name);
}

static void clone_player()
{
    if (peer_count >= PEER_MAX)
        return;
    msg_printf(MSG_INFO, "Created clone #%d", peer_count);
    Player &clone = peer_table[peer_count];
    // Copies the whole local player, name and address included, and then resets what must differ.
    // The entry counts as used only once peer_count goes up below.
    clone = player;
    clone.active = 1;
    clone.carried = nullptr;    // pointers are the local craft's own: a clone shares none
    clone.home_base = nullptr;
    peer_count++;
}

static void show_gfx_mode()
{
    int bw = screen ? screen->w : 0, bh = screen ? screen->h : 0;
    if (settings.double_buffering)
        msg_printf(MSG_INFO, "%dx%d (virtual %dx%d) using double buffering", scr_w(), scr_h(), bw, bh);
    else
        msg_printf(MSG_INFO, "%dx%d (virtual %dx%d) using page flipping", scr_w(), scr_h(), bw, bh);
}

static bool one_word(const char *c)
{
    if (is(c, "clone")) clone_player();
    else if (is(c, "tt") || is(c, "terraintype")) {
        show_terrain = !show_terrain;
        msg_printf(MSG_INFO, "Toggled display of terrain types.");
    } else if (is(c, "grid")) {
        show_grid = !show_grid;
        msg_printf(MSG_INFO, "Toggled display of tile grid.");
    } else if (is(c, "showpath")) {
        show_path = !show_path;
        msg_printf(MSG_INFO, "Toggled display of path debug info.");
    } else if (is(c, "fill")) {
        fill_map();
        map_dirty = 1;
    } else if (is(c, "render")) render_world();
    else if (is(c, "invert")) {
        msg_printf(MSG_INFO, "Terrain inverted.");
        invert_terrain();
        map_dirty = 1;
        destroy_units();
    } else if (is(c, "la") || is(c, "lastattacker"))
        msg_printf(MSG_INFO, "Last attacker had ID #: %d", player.lastattacker);
    else if (is(c, "ss") || is(c, "screenshot"))
        take_screenshot();
    else if (is(c, "baseregen")) {
        if (player.home_base)
            player.home_base->health = BASE_HEALTH;
    } else if (is(c, "razehome")) {     // to see what losing is like
        if (player.home_base)
            player.home_base->health = 0;
    } else if (is(c, "razebases")) {
        for (MainBase *b = mbases; b; b = b->next)
            if (b != player.home_base)
                b->health = 0;
    } else if (is(c, "numunits"))
        msg_printf(MSG_INFO, "Number of units in existence: %d", unit_list_length());
    else if (is(c, "selfdestruct")) player.health = 0;
    else if (is(c, "killemall") || is(c, "killunits")) destroy_units();
    else if (is(c, "killwindows")) close_all_windows();
    else if (is(c, "gfx_mode")) show_gfx_mode();
    else if (is(c, "ping")) {
        if (settings.net_role != 0)
            ping_entry(0);
    } else if (is(c, "goto")) {
        if (player.carried)
            player.carried->order = ORDER_TRAVEL;
    } else
        return false;
    return true;
}

// Frees by the slot's type, since each kind of picture has its own destroy call. A null dat
// afterwards means the slot is empty; one still set tells the caller that it held something else.
static void free_tile_picture(DATAFILE *d)
{
    if (!d->dat)
        return;
    if (d->type == DAT_BITMAP) destroy_bitmap(static_cast<BITMAP *>(d->dat));
    else if (d->type == DAT_RLE_SPRITE) destroy_rle_sprite(static_cast<RLE_SPRITE *>(d->dat));
    else if (d->type == DAT_C_SPRITE || d->type == DAT_XC_SPRITE)
        destroy_compiled_sprite(static_cast<COMPILED_SPRITE *>(d->dat));
    else
        return;     // not a picture: left as it is
    d->dat = nullptr;
}

// Replaces the picture of the tile under the craft with a 32 x 32 picture file.
static void load_tile_picture(const char *name)
{
    if (!tile_datafile || tile_count <= 0)
        return;
    PALETTE pal, current;
    BITMAP *b = load_checked_picture(name, pal, MAP_MAX_SIDE);
    if (!b) {
        msg_printf(MSG_INFO, "Couldn't load that file.");
        return;
    }
    // -1 stands for no map or a craft outside it; map[c] is read only after that case has
    // returned.
    int c = map && cell_inside(player.tile_x, player.tile_y)
        ? cell_index(player.tile_x, player.tile_y) : -1;
    if (c < 0 || b->w != 32 || b->h != 32) {
        if (c >= 0)
            msg_printf(MSG_INFO, "A tile picture must be 32 x 32 pixels.");
        destroy_bitmap(b);
        return;
    }
    get_palette(current);
    // The file's pixels index its own palette, so they are matched to the current colours before
    // the sprite is compiled from them.
    remap_bitmap(b, pal, current);
    // A compiled sprite draws only on the kind of bitmap it was made for, planar or linear, so the
    // screen decides.
    bool planar = screen && is_planar_bitmap(screen);
    COMPILED_SPRITE *sprite = get_compiled_sprite(b, planar);
    destroy_bitmap(b);
    if (!sprite)
        return;
    // The slot belongs to the tile number, not the cell, so every cell with this tile changes. The
    // remainder keeps the index in range: tile 30 in a set of 28 uses slot 2.
    DATAFILE *d = &tile_datafile[map[c] % tile_count];
    free_tile_picture(d);
    if (d->dat) {   // the slot held something that is not a picture
        destroy_compiled_sprite(sprite);
        return;
    }
    d->dat = sprite;
    // Must agree with the sprite just stored, because free_tile_picture chooses its destroy call
    // by this type.
    d->type = planar ? DAT_XC_SPRITE : DAT_C_SPRITE;
    map_dirty = 1;
}

// Takes only the colours from the picture; its pixels are thrown away.
static void load_palette_file(const char *name)
{
    PALETTE pal;
    BITMAP *b = load_checked_picture(name, pal, MAP_MAX_SIDE);
    if (!b) {
        msg_printf(MSG_INFO, "Couldn't load that file.");
        return;
    }
    set_palette(pal);
    build_rgb_map();
    destroy_bitmap(b);
}

// The file is noted (a replay checks it is the recorded one, in the game's
// folder) under the name read_map will open, before it is opened.
static void load_map_command(const char *name)
{
    char file[CMD_WORD + 8];
    snprintf(file, sizeof file, "%s", name);
    apply_map_name_rule(file, sizeof file);
    record_file(file);
    MapFile m;
    bool bad = read_map(file, sizeof file, m);
    if (bad)
        return;     // the world, its units and bases stay
    msg_printf(MSG_INFO, "All units have been destroyed.");
    destroy_units();
    use_map(m);     // a map that names a tile set loads it and takes its palette
}

static void attack_command(int n)
{
    Unit *u = player.carried;
    if (!u)
        return;
    // A unit with the same owner as the target base is moved to the next owner number, so it does
    // not arrive as a friend. This happens even if no such base is found.
    if (u->owner == n)
        u->owner = (uint8_t)(n + 1);
    MainBase *b = mbases;
    while (b && b->owner != n)
        b = b->next;
    if (!b)
        return;
    // Aims two cells right and down of the base's own tile. The travel order is given only when
    // plan_path returns 0; otherwise the unit keeps its old order.
    if (plan_path(u, b->tile_x + 2, b->tile_y + 2) == 0)
        set_order(u, ORDER_TRAVEL);
}

static void ping_named(const char *name)
{
    if (settings.net_role == 0)
        return;
    int found = -1;
    // The search runs on after a match, so of several players with one name, such as clones, the
    // last is pinged.
    for (int i = 0; i < peers_used(); i++)
        if (!strcasecmp(peer_table[i].name, name))
            found = i;
    if (found >= 0)
        ping_entry(found);
}

// A picture that cannot become a map leaves the units where they are.
static void import_vista(const char *name, int a, int b)
{
    BITMAP *pic = check_import_picture(name, b);
    if (!pic)
        return;
    msg_printf(MSG_INFO, "All units have been destroyed.");
    destroy_units();
    apply_import_picture(pic, a, b);
}

// "/hints on" and "/hints off", kept in "zarvel2.cfg" (a quick start keeps no file: for this game alone).
static void hints_command(const char *arg)
{
    if (!is(arg, "on") && !is(arg, "off")) {
        msg_printf(MSG_INFO, "Type /hints on or /hints off.");
        return;
    }
    keep_hints(is(arg, "on"));
    msg_printf(MSG_INFO, "Hints %s%s", settings.hints ? "on" : "off",
               config_in_use ? "." : " for this game (a quick start keeps no zarvel2.cfg).");
}

static bool two_words(const char *c, char *arg)
{
    if (is(c, "loadpic") || is(c, "loadpal") || is(c, "loadvista") || is(c, "lv") || is(c, "loadgfx"))
        record_file(arg);
    if (is(c, "loadpic")) load_tile_picture(arg);
    else if (is(c, "loadpal")) load_palette_file(arg);
    else if (is(c, "savemap")) {
        char file[CMD_WORD + 8];
        snprintf(file, sizeof file, "%s", arg);
        save_map(file, sizeof file);
    } else if (is(c, "loadmap")) load_map_command(arg);
    else if (is(c, "loadvista") || is(c, "lv")) import_vista(arg, 1, 0);
    else if (is(c, "loadgfx")) load_tile_datafile(arg);
    else if (is(c, "attack")) attack_command(atoi(arg));
    else if (is(c, "toss") || is(c, "random")) toss_stamps(atoi(arg));
    else if (is(c, "ping")) ping_named(arg);
    else if (is(c, "hints")) hints_command(arg);
    else
        return false;
    return true;
}

void run_command(const char *text)
{
    // Being static, it is overwritten by each command, and the handlers' name and argument
    // pointers lead into it; a handler must not call run_command and then go on using them.
    static Words words;     // 3 KB: kept off the stack
    if (split_words(text, words)) {
        msg_printf(MSG_INFO, "That command is too long: at most 40 words of 79 characters.");
        return;
    }
    const char *c = words.w[0];
    if (words.count == 1)
        one_word(c);
    else if (words.count == 2)
        two_words(c, words.w[1]);
    else if ((words.count == 3 || words.count == 4) && (is(c, "loadvista") || is(c, "lv"))) {
        // The two-word form passes 1 and 0 for the numbers; here the third word replaces the 1 and
        // a fourth, if given, the 0. atoi turns a word that is no number into 0.
        record_file(words.w[1]);
        import_vista(words.w[1], atoi(words.w[2]), words.count == 4 ? atoi(words.w[3]) : 0);
    }
}

// tile before -> tile after; 26 (plain land) becomes water tile 0 or 1 at random
static const int invert_from[] = {0, 1, 2, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28};
// Read in step with invert_from, so both need the same length and order. Most pairs go both ways:
// 2 becomes 20 and 20 becomes 2. Tiles 27 and 28 do not come back: 27 becomes 21, and a second
// inversion makes that 11.
static const int invert_to[]   = {26, 26, 20, 21, 18, 19, 17, 16, 15, 14, 12, 13, 2, 11, 23, 22, 25, 24, 21, 21};

int inverted_tile(int tile)
{
    // Two tiles, 0 and 1, lead to 26, so the way back has to choose; inverting twice can therefore
    // swap one for the other.
    if (tile == 26)
        return sim_rand() % 2 == 0 ? 1 : 0;
    for (size_t i = 0; i < sizeof invert_from / sizeof invert_from[0]; i++)
        if (invert_from[i] == tile)
            return invert_to[i];
    // A tile in neither case keeps its picture.
    return tile;
}

void invert_terrain()
{
    if (!map || !terrain)
        return;
    for (int y = 0; y < map_height; y++)
        for (int x = 0; x < map_width; x++) {
            int c = cell_index(x, y);
            // The else matters: with two separate tests, water just made land could be turned
            // straight back. Any other terrain kind is left alone, though its tile number still
            // goes through inverted_tile.
            if (terrain[c] == TERRAIN_WATER)
                set_terrain(x, y, TERRAIN_LAND);
            else if (terrain[c] == TERRAIN_LAND)
                set_terrain(x, y, TERRAIN_WATER);
            map[c] = (uint16_t)inverted_tile(map[c]);
        }
}
