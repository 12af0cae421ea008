// mapfile.cpp -- ".map" files.
//
// The stream inside the Allegro packfile, little-endian:
//   0 magic 314159 (i32)   4 width (i32)   8 height (i32)
//   12 description[80]     92 author[80]   172 tileset[40]
//   212 terrain, one byte per cell; then the tile indices, two bytes per cell.
// The header is built and read field by field; a size that no map may have is
// refused before the old grids are touched, so a bad file never costs the
// running world anything.
#include "world/mapfile.h"
#include "frame/messages.h"
#include "frame/reader.h"
#include "frame/savefile.h"
#include "sim/craft.h"
#include "world/grid.h"
#include "world/tiles.h"
#include <allegro.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

MapHeader map_header;
char map_path[256] = "";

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

int apply_map_name_rule(char *name, size_t cap)
{
    if (!name || !name[0])
        return 1;
    if (strchr(name, '.'))
        return 0;
    size_t n = strnlen(name, cap);
    if (n + 5 > cap)
        return 1;
    memcpy(name + n, ".map", 5);
    return 0;
}

static void fill_save_header(MapHeader &h)
{
    memset(&h, 0, sizeof h);
    h.magic = MAP_MAGIC;
    h.width = map_width;
    h.height = map_height;
    snprintf(h.description, sizeof h.description, "%dx%d map saved from Zarvel2",
             (int)map_width, (int)map_height);
    snprintf(h.author, sizeof h.author, "%.*s", (int)sizeof player.name, player.name);
    snprintf(h.tileset, sizeof h.tileset, "%s", tileset_name);
}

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
    if (save_close(f))
        return 1;
    msg_printf(MSG_INFO, "%s", h.description);
    return 0;
}

// the tile block as far as it goes; 0 when it was complete
static int read_tiles(PACKFILE *f)
{
    long cells = (long)map_width * map_height;
    uint8_t *buf = static_cast<uint8_t *>(malloc(cells * 2));
    if (!buf)
        return 1;
    long got = pack_fread(buf, cells * 2, f);
    if (got < 0)
        got = 0;
    Reader r = make_reader(buf, got);
    for (long i = 0; i < got / 2; i++)
        map[i] = read_u16(r);
    free(buf);
    return got < cells * 2;
}

int load_map(char *name, size_t cap)
{
    if (apply_map_name_rule(name, cap)) {
        msg_printf(MSG_INFO, "Error: that map name is empty or too long.");
        return 1;
    }
    PACKFILE *f = pack_fopen(name, "rp");
    if (!f) {
        msg_printf(MSG_INFO, "Unable to open %s for reading!", name);
        return 1;
    }
    uint8_t image[MAP_HEADER_SIZE];
    long got = pack_fread(image, MAP_HEADER_SIZE, f);
    MapHeader h;
    if (got < MAP_HEADER_SIZE || decode_map_header(image, (int)got, h)) {
        msg_printf(MSG_INFO, "Opened %s for reading, but reading failed!", name);
        pack_fclose(f);
        return 1;
    }
    if (h.magic != MAP_MAGIC) {
        msg_printf(MSG_INFO, "Error: %s is not a valid Zarvel2 map file.", name);
        pack_fclose(f);
        return 1;
    }
    if (!map_size_ok(h.width, h.height)) {
        msg_printf(MSG_INFO, "Error: %s has an unusable map size of %dx%d.", name, (int)h.width, (int)h.height);
        pack_fclose(f);
        return 1;
    }
    if (resize_map_grids(h.width, h.height)) {
        msg_printf(MSG_INFO, "Error: not enough memory for the %dx%d map in %s.", (int)h.width, (int)h.height, name);
        pack_fclose(f);
        return 1;
    }
    snprintf(tileset_name, sizeof tileset_name, "%s", h.tileset);
    long cells = (long)map_width * map_height;
    got = pack_fread(terrain, cells, f);
    terrain_changes++;
    if (got < cells) {
        msg_printf(MSG_INFO, "Opened %s for reading, failed while reading terrain data!", name);
        pack_fclose(f);
        return 1;
    }
    if (read_tiles(f)) {
        msg_printf(MSG_INFO, "Opened %s for reading, failed while reading tile index data!", name);
        pack_fclose(f);
        return 1;
    }
    pack_fclose(f);
    if (tileset_name[0]) {
        char tiles[256];
        snprintf(tiles, sizeof tiles, "%s", tileset_name);
        load_tile_datafile(tiles);
    } else {
        msg_printf(MSG_INFO, "Loaded %s by %s (using internal tileset)", h.description, h.author);
    }
    map_header = h;
    snprintf(map_path, sizeof map_path, "%s", name);
    map_dirty = 1;
    return 0;
}
