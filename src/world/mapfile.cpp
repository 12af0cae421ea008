// mapfile.cpp -- ".map" files.
//
// The stream inside the Allegro packfile, little-endian:
//   0 magic 314159 (i32)   4 width (i32)   8 height (i32)
//   12 description[80]     92 author[80]   172 tileset[40]
//   212 terrain, one byte per cell; then the tile indices, two bytes per cell.
// The header is built and read field by field. A load reads the whole file
// into grids of its own and checks it before anything of the running world
// is released, so a cut or broken file never costs the world anything.
#include "world/mapfile.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include <cerrno>
#include "frame/reader.h"
#include "frame/savefile.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the running map into a ".map" file and a ".map" file back into the running map. Saving
// gathers a header from the grids' globals, encodes it, then streams terrain and tile indices.
// Loading has two stages: read_map fills a MapFile that owns its own grids, and use_map then
// copies it into the world's grids and frees it. The stages can be called apart, or together
// through load_map. map_header and map_path describe the last map put to use, and a save leaves
// both alone.
MapHeader map_header;
char map_path[256] = "";
// Only the pointer is kept, so the string must still exist when a save runs. Null saves an empty
// author.
const char *save_author = nullptr;

// out must have room for MAP_HEADER_SIZE bytes. Zeroing the whole image first and then seeking
// back gives every byte a defined value, whatever the fields leave unwritten.
void encode_map_header(const MapHeader &h, uint8_t *out)
{
    Writer w = make_writer(out, MAP_HEADER_SIZE);
    put_zeros(w, MAP_HEADER_SIZE);
    seek_writer(w, 0);
    put_i32(w, h.magic);
    put_i32(w, h.width);
    put_i32(w, h.height);
    put_field(w, h.description, sizeof h.description);
    put_field(w, h.author, sizeof h.author);
    put_field(w, h.tileset, sizeof h.tileset);
}

int decode_map_header(const uint8_t *in, int len, MapHeader &h)
{
    if (!in || len < MAP_HEADER_SIZE)
        return 1;
    Reader r = make_reader(in, MAP_HEADER_SIZE);
    // Decoding goes into a local copy and r.bad is tested once after the last field, so h keeps
    // its old contents on failure.
    MapHeader got;
    got.magic = read_i32(r);
    got.width = read_i32(r);
    got.height = read_i32(r);
    read_field(r, got.description, sizeof got.description, sizeof got.description);
    read_field(r, got.author, sizeof got.author, sizeof got.author);
    read_field(r, got.tileset, sizeof got.tileset, sizeof got.tileset);
    if (r.bad)
        return 1;
    h = got;
    return 0;
}

// Edits the name in place, so the caller's buffer ends up holding the name really used. A name
// that has a dot is kept as it is; "first" becomes "first.map".
int apply_map_name_rule(char *name, size_t cap)
{
    if (!name || !name[0])
        return 1;
    if (strchr(name, '.'))
        return 0;
    size_t n = strnlen(name, cap);
    // The 5 is ".map" plus its terminator: with a cap of 256, a name of 251 characters still fits
    // and one of 252 is refused.
    if (n + 5 > cap)
        return 1;
    memcpy(name + n, ".map", 5);
    return 0;
}

static void fill_save_header(MapHeader &h)
{
    // Clearing first keeps stray stack bytes behind the short strings out of the header.
    memset(&h, 0, sizeof h);
    h.magic = MAP_MAGIC;
    h.width = map_width;
    h.height = map_height;
    snprintf(h.description, sizeof h.description, "%dx%d map saved from Zarvel2",
             (int)map_width, (int)map_height);
    // At most 15 characters of the author are saved, though the field is larger.
    snprintf(h.author, sizeof h.author, "%.15s", save_author ? save_author : "");
    snprintf(h.tileset, sizeof h.tileset, "%s", tileset_name);
}

// Encodes through a fixed buffer, so a save needs no memory that grows with the map. A 100x100 map
// goes out as 4096, 4096 and 1808 cells, the last write being 3616 bytes.
static void write_tiles(PACKFILE *f)
{
    enum { CHUNK = 4096 };
    uint8_t buf[CHUNK * 2];
    long cells = (long)map_width * map_height;
    for (long start = 0; start < cells; start += CHUNK) {
        long n = cells - start < (long)CHUNK ? cells - start : (long)CHUNK;
        Writer w = make_writer(buf, sizeof buf);
        for (long i = 0; i < n; i++)
            put_u16(w, map[start + i]);
        pack_fwrite(buf, n * 2, f);
    }
}

int save_map(char *name, size_t cap)
{
    if (apply_map_name_rule(name, cap)) {
        msg_printf(MSG_INFO, "Error: that map name is empty or too long.");
        return 1;
    }
    if (!map || !terrain) {
        msg_printf(MSG_INFO, "Error: there is no map to save.");
        return 1;
    }
    // snprintf in fill_save_header would cut a longer name without notice, and the map would then
    // ask for a different tile set when loaded. With a 40-byte field, 39 characters is the longest
    // name accepted.
    if (strlen(tileset_name) >= sizeof map_header.tileset) {
        msg_printf(MSG_INFO, "Error: the tileset name %s is longer than a map file can hold (%d characters); map not saved.",
                   tileset_name, (int)sizeof map_header.tileset - 1);
        return 1;
    }
    MapHeader h;
    fill_save_header(h);
    PACKFILE *f = save_open(name, true);
    if (!f)
        return 1;
    uint8_t image[MAP_HEADER_SIZE];
    encode_map_header(h, image);
    pack_fwrite(image, MAP_HEADER_SIZE, f);
    pack_fwrite(terrain, (long)map_width * map_height, f);
    write_tiles(f);
    // The description is shown as the success message only once the close has reported no error.
    if (save_close(f))
        return 1;
    msg_printf(MSG_INFO, "%s", h.description);
    return 0;
}

// Accepts relative names only. Each part between slashes of either kind is compared with "..", so
// "a/../b" is refused while "a/..b" passes; a colon anywhere is refused, which covers drive
// letters.
bool map_name_safe(const char *name)
{
    if (!name[0] || name[0] == '/' || name[0] == '\\' || strchr(name, ':'))
        return false;
    const char *part = name;
    for (;;) {
        size_t n = strcspn(part, "/\\");
        if (n == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!part[n])
            return true;
        part += n + 1;
    }
}

// Frees the grids but leaves header and name usable, which use_map relies on. The nulled pointers
// make a second call harmless.
void drop_map(MapFile &m)
{
    free(m.terrain);
    free(m.tiles);
    m.terrain = nullptr;
    m.tiles = nullptr;
}

// exactly n bytes of the stream into buf; 1 when the file ends first
static int read_block(PACKFILE *f, void *buf, long n)
{
    return pack_fread(buf, n, f) != n;
}

// the header, checked; 1 with the message when it is unusable
static int read_header(PACKFILE *f, const char *name, MapHeader &h)
{
    uint8_t image[MAP_HEADER_SIZE];
    if (read_block(f, image, MAP_HEADER_SIZE) || decode_map_header(image, MAP_HEADER_SIZE, h)) {
        msg_printf(MSG_INFO, "Opened %s for reading, but reading failed!", name);
        return 1;
    }
    if (h.magic != MAP_MAGIC) {
        msg_printf(MSG_INFO, "Error: %s is not a valid Zarvel2 map file.", name);
        return 1;
    }
    // This must pass before read_blocks sizes its buffers. It bounds the cell count to 25 through
    // 16777216, so the byte counts there stay positive and the tile block is at most 32 MiB.
    if (!map_size_ok(h.width, h.height)) {
        msg_printf(MSG_INFO, "Error: %s has an unusable map size of %dx%d.", name, (int)h.width, (int)h.height);
        return 1;
    }
    return 0;
}

// the terrain and tile blocks into new grids of m; 1 with the message when either is short
static int read_blocks(PACKFILE *f, const char *name, MapFile &m)
{
    long cells = (long)m.header.width * m.header.height;
    m.terrain = static_cast<uint8_t *>(malloc(cells));
    m.tiles = static_cast<uint16_t *>(malloc(cells * 2));
    // The tile bytes are decoded from a separate buffer, so the indices come out right whatever
    // the machine's byte order.
    uint8_t *bytes = static_cast<uint8_t *>(malloc(cells * 2));
    int failed = 0;
    if (!m.terrain || !m.tiles || !bytes) {
        msg_printf(MSG_INFO, "Error: not enough memory for the %dx%d map in %s.", (int)m.header.width,
                   (int)m.header.height, name);
        failed = 1;
    } else if (read_block(f, m.terrain, cells)) {
        msg_printf(MSG_INFO, "Opened %s for reading, failed while reading terrain data!", name);
        failed = 1;
    } else if (read_block(f, bytes, cells * 2)) {
        msg_printf(MSG_INFO, "Opened %s for reading, failed while reading tile index data!", name);
        failed = 1;
    } else {
        Reader r = make_reader(bytes, cells * 2);
        for (long i = 0; i < cells; i++)
            m.tiles[i] = read_u16(r);
    }
    free(bytes);
    if (failed)
        drop_map(m);
    return failed;
}

// On success m owns two grids, to be handed to use_map or drop_map. On failure it owns none.
int read_map(char *name, size_t cap, MapFile &m)
{
    // Overwrites the pointers without freeing them, so m must not own grids on entry.
    m = MapFile{};
    if (apply_map_name_rule(name, cap)) {
        msg_printf(MSG_INFO, "Error: that map name is empty or too long.");
        return 1;
    }
    char why[80];
    // errno has to be examined right after check_regular, before another call can change it. Other
    // failures fall through to pack_fopen, which decides.
    if (check_regular(name, why, sizeof why) && refused_as_not_regular(errno)) {
        msg_printf(MSG_INFO, "Unable to open %s for reading: %s.", name, why);
        return 1;
    }
    PACKFILE *f = pack_fopen(name, "rp");
    if (!f) {
        msg_printf(MSG_INFO, "Unable to open %s for reading!", name);
        return 1;
    }
    // The blocks are read only after the header passed, since their sizes come from it.
    int failed = read_header(f, name, m.header) || read_blocks(f, name, m);
    pack_fclose(f);
    if (failed)
        return 1;
    snprintf(m.name, sizeof m.name, "%s", name);
    return 0;
}

// The map's tile set, when it names one that stays inside the game's folder;
// otherwise the tiles in use stay, as for a tile set that is missing.
static void take_tileset(const MapHeader &h, const char *map_name)
{
    if (!h.tileset[0]) {
        // An empty name also clears tileset_name, so a later save writes an empty name again.
        tileset_name[0] = 0;
        msg_printf(MSG_INFO, "Loaded %s by %s (using internal tileset)", h.description, h.author);
        return;
    }
    if (!map_name_safe(h.tileset)) {
        msg_printf(MSG_INFO, "Refused the tile set \"%s\" named by %s: only files in the game's folder are loaded.",
                   h.tileset, map_name);
        return;
    }
    snprintf(tileset_name, sizeof tileset_name, "%s", h.tileset);
    char tiles[256];
    snprintf(tiles, sizeof tiles, "%s", h.tileset);
    load_tile_datafile(tiles);
}

// Uses up m: its grids are freed on success and on failure alike.
int use_map(MapFile &m)
{
    // The only step that can fail comes first, while the old grids are still in place.
    if (resize_map_grids(m.header.width, m.header.height)) {
        msg_printf(MSG_INFO, "Error: not enough memory for the %dx%d map in %s.", (int)m.header.width,
                   (int)m.header.height, m.name);
        drop_map(m);
        return 1;
    }
    long cells = (long)map_width * map_height;
    memcpy(terrain, m.terrain, cells);
    memcpy(map, m.tiles, cells * 2);
    // memcpy goes round set_terrain, so the count must be bumped here for region labels to notice
    // the new terrain.
    terrain_changes++;
    drop_map(m);
    take_tileset(m.header, m.name);
    map_header = m.header;
    snprintf(map_path, sizeof map_path, "%s", m.name);
    map_dirty = 1;
    return 0;
}

int load_map(char *name, size_t cap)
{
    MapFile m;
    // No drop_map is needed here, as a failed read_map leaves nothing to free.
    if (read_map(name, cap, m))
        return 1;
    return use_map(m);
}
