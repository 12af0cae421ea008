// download.cpp -- the map file download.
//
// Rules:
// - Nothing is sent unasked: a client asks for the checksum (MAPSUMREQ) after
//   the server's MAPINFO, and for each part (MAPPARTREQ) by its offset; the
//   server answers each request with one packet or not at all. A server built
//   without downloads never answers, and the client, after SUM_WAIT_MS, plays
//   on its own copy as before.
// - The client trusts nothing it is told: the announced size must be one a
//   map a network game can play may have before anything is allocated, and
//   not 0; the name must pass
//   download_name_safe, a part counts only at an offset and length the
//   announcement gives and with its own CRC right, and the whole file must
//   match the announced CRC before it is saved (whole or not at all) and used.
// - Lost parts are asked for again after PART_RESEND_MS; at most PART_WINDOW
//   are out at a time. A download ends: a whole file that arrived damaged is
//   asked for again at most WHOLE_RETRIES times, no download runs longer
//   than DOWNLOAD_MAX_MS, and one whose average stays below
//   DOWNLOAD_MIN_RATE for DOWNLOAD_SLOW_MS is given up; each end says why
//   and the client plays on its own copy. A file that arrived whole but
//   cannot be saved ends the join instead: the client would play another map.
// - A server serves DOWNLOADS_AT_ONCE clients at a time from a budget of
//   parts per ms of game time, so a download never costs it its frame rate;
//   a request over the budget is dropped and the client asks again.
#include "net/download.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "frame/reader.h"
#include "frame/savefile.h"
#include "net/gaps.h"
#include "net/packets.h"
#include "net/session.h"
#include "sim/craft.h"
#include "world/mapfile.h"
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

MapDownload download;

uint32_t crc32_of(const uint8_t *p, size_t n)
{
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t net_map_file_max()
{
    // the stream of a map (header, a terrain byte and a tile index per cell),
    // packed at worst one flag bit to every byte, behind the packfile's mark
    uint32_t stream = MAP_HEADER_SIZE + 3u * NET_MAP_SIDE * NET_MAP_SIDE;
    return 4 + stream + stream / 8 + 16;
}

bool download_name_safe(const char *name, char *save, size_t cap)
{
    if (!name[0] || !map_name_safe(name))
        return false;
    const char *base = strrchr(name, '/');
    base = base ? base + 1 : name;
    size_t n = strlen(base);
    if (n == 0 || n > 60 || base[0] == '.')
        return false;
    for (size_t i = 0; i < n; i++)
        if (!isalnum(static_cast<unsigned char>(base[i])) && !strchr("._-", base[i]))
            return false;
    bool is_map = n >= 4 && strcmp(base + n - 4, ".map") == 0;   // a file the map loader will find again
    return snprintf(save, cap, "downloads/%s%s", base, is_map ? "" : ".map") < static_cast<int>(cap);
}

// The length of the part at offset in a file of size bytes.
static uint32_t part_length(uint32_t size, uint32_t offset)
{
    const uint32_t whole = MAP_PART_BYTES;
    return size - offset < whole ? size - offset : whole;
}

// ---- the client ----

void download_reset()
{
    free(download.data);
    free(download.asked);
    free(download.got);
    memset(&download, 0, sizeof download);
}

void (*map_file_read)(const char *name) = nullptr;
void (*map_file_used)() = nullptr;

// The map in the file `name` becomes the world's, said as a start-up says it.
// The file is noted before it is read (a replay without it stops there,
// naming it), and the world's files once it is the world's.
static void use_map_file(const char *name)
{
    char n[MAP_NAME_CAP];
    snprintf(n, sizeof n, "%s", name);
    if (!apply_map_name_rule(n, sizeof n) && map_file_read)
        map_file_read(n);
    if (load_map(n, sizeof n) != 0)
        return;
    msg_printf(MSG_INFO, "Using map %s: %s created by %s", map_path, map_header.description, map_header.author);
    if (map_file_used)
        map_file_used();
}

// The transfer goes on to the bases with the map in `file`.
static void map_settled(const char *file)
{
    use_map_file(file);
    download_reset();
    if (init_state == 3)
        init_state++;
}

static void ask_sum()
{
    uint8_t p = MAPSUMREQ;
    send_packet(&p, 1, server_target);
    download.sum_asks++;
}

void map_info_received(const char *name)
{
    if ((download.data || download.waiting_sum) && strcmp(download.name, name) == 0)
        return;     // told again while it is settled: what came so far still counts
    download_reset();
    snprintf(download.name, sizeof download.name, "%s", name);
    if (!map_name_safe(name)) {
        msg_printf(MSG_INFO, "Refused the map name \"%s\" from the server.", name);
        if (init_state == 3)
            init_state++;
        return;
    }
    if (!download_name_safe(name, download.save_name, sizeof download.save_name)) {
        msg_printf(MSG_INFO, "The map name \"%s\" cannot be a download's file name; using our own copy.", name);
        map_settled(name);
        return;
    }
    download.waiting_sum = true;
    download.sum_asked = game_time;
    ask_sum();
}

// Size and CRC of a local file; false when it cannot be read whole.
static bool file_sum(const char *name, uint32_t &size, uint32_t &crc)
{
    FILE *f = open_regular(name, "rb", nullptr, 0);
    if (!f)
        return false;
    uint8_t *buf = static_cast<uint8_t *>(malloc(MAP_FILE_MAX + 1));
    size_t n = buf ? fread(buf, 1, MAP_FILE_MAX + 1, f) : 0;
    bool ok = buf && !ferror(f) && n <= MAP_FILE_MAX;
    fclose(f);
    if (ok) {
        size = static_cast<uint32_t>(n);
        crc = crc32_of(buf, n);
    }
    free(buf);
    return ok;
}

// The file `name` (".map" added as the map loader adds it) is the announced
// one. What the client finds here decides whether it downloads: the file is
// noted as read.
static bool same_file(const char *name)
{
    char file[MAP_NAME_CAP];
    snprintf(file, sizeof file, "%s", name);
    if (apply_map_name_rule(file, sizeof file))
        return false;
    if (map_file_read)
        map_file_read(file);
    uint32_t size = 0, crc = 0;
    return file_sum(file, size, crc) && size == download.size && crc == download.crc;
}

// A part asked for within PART_RESEND_MS, still awaited.
static bool part_out(uint32_t i, uint32_t now)
{
    return download.got[i] == PART_ASKED && now - download.asked[i] < PART_RESEND_MS;
}

static void ask_parts()
{
    int out = 0;
    uint32_t now = game_time;
    for (uint32_t i = 0; i < download.parts; i++)
        if (part_out(i, now))
            out++;
    for (uint32_t i = 0; i < download.parts && out < PART_WINDOW; i++) {
        if (download.got[i] == PART_HAVE || part_out(i, now))
            continue;
        uint8_t p[MAPPARTREQ_LEN];
        Writer w = make_writer(p, sizeof p);
        put_u8(w, MAPPARTREQ);
        put_u32(w, i * MAP_PART_BYTES);
        send_packet(p, MAPPARTREQ_LEN, server_target);
        download.got[i] = PART_ASKED;
        download.asked[i] = now;
        out++;
    }
}

// A download that stopped, takes too long or goes too slowly ends here,
// with the reason and the client's own copy; true when it ended.
static bool download_ended()
{
    uint32_t now = game_time, ran = now - download.started;
    char why[120] = "";
    if (now - download.last_part > DOWNLOAD_STALL_MS)
        snprintf(why, sizeof why, "stopped arriving");
    else if (ran > DOWNLOAD_MAX_MS)
        snprintf(why, sizeof why, "took more than %d s", DOWNLOAD_MAX_MS / 1000);
    else if (ran >= DOWNLOAD_SLOW_MS && static_cast<uint64_t>(download.bytes) * 1000 < static_cast<uint64_t>(ran) * DOWNLOAD_MIN_RATE)
        snprintf(why, sizeof why, "came at %u bytes a second, less than %d", static_cast<unsigned>(static_cast<uint64_t>(download.bytes) * 1000 / ran),
                 DOWNLOAD_MIN_RATE);
    if (!why[0])
        return false;
    msg_printf(MSG_INFO, "The map %s %s; using our own copy.", download.name, why);
    map_settled(download.name);
    return true;
}

void download_step()
{
    if (!download.waiting_sum && !download.data)
        return;
    transfer_heard = game_time;     // the map step is answered; the download keeps its own time
    uint32_t waited = game_time - download.sum_asked;
    if (download.waiting_sum && waited > SUM_WAIT_MS) {
        msg_printf(MSG_INFO, "The server sends no maps; using our own copy of %s.", download.name);
        map_settled(download.name);
        return;
    }
    if (download.waiting_sum && waited >= static_cast<uint32_t>(download.sum_asks) * (SUM_WAIT_MS / SUM_ASKS)) {
        ask_sum();      // the request or its answer may have been lost
        return;
    }
    if (download.data && download_ended())
        return;
    if (download.data)
        ask_parts();
}

static bool start_download()
{
    download.parts = (download.size + MAP_PART_BYTES - 1) / MAP_PART_BYTES;
    download.data = static_cast<uint8_t *>(malloc(download.size ? download.size : 1));
    download.asked = static_cast<uint32_t *>(calloc(download.parts ? download.parts : 1, sizeof(uint32_t)));
    download.got = static_cast<uint8_t *>(calloc(download.parts ? download.parts : 1, 1));
    download.received = download.bytes = 0;
    download.retries = 0;
    download.last_part = download.started = game_time;
    return download.data && download.asked && download.got;
}

void on_mapsum(const uint8_t *p, int len)
{
    if (!download.waiting_sum || init_state != 3 || len < MAPSUM_LEN)
        return;
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, 1);
    uint32_t size = read_u32(r), crc = read_u32(r);
    char name[84];
    read_field(r, name, 83, sizeof name);
    if (r.bad || strcmp(name, download.name) != 0)
        return;
    download.waiting_sum = false;
    if (size == 0) {
        msg_printf(MSG_INFO, "Refused the server's map %s: it announces an empty file, which holds no map.", name);
        map_settled(name);
        return;
    }
    if (size > net_map_file_max()) {
        msg_printf(MSG_INFO, "Refused the server's map %s: it announces %u bytes, more than the %u of the largest map "
                   "a network game plays (%d x %d cells).", name, size, net_map_file_max(), NET_MAP_SIDE, NET_MAP_SIDE);
        map_settled(name);
        return;
    }
    download.size = size;
    download.crc = crc;
    if (same_file(download.save_name)) {
        map_settled(download.save_name);
        return;
    }
    if (same_file(name)) {
        map_settled(name);
        return;
    }
    if (!start_download()) {
        msg_printf(MSG_INFO, "Not enough memory to receive the map %s.", name);
        map_settled(name);
        return;
    }
    msg_printf(MSG_INFO, "Our copy of %s is missing or differs: receiving it from the server (%u bytes)...", name, size);
    ask_parts();
}

// The whole file arrived but cannot be kept (a full disk): our own copy,
// if any, is another map, and playing it while the server plays its own
// would be two games. The join ends, the server told as Esc tells it.
static void leave_unsaved(const char *save)
{
    msg_printf(MSG_INFO, "The server's map %s cannot be kept as %s: leaving the server, whose map we cannot play.",
               download.name, save);
    uint8_t killcl[KILLCL_LEN] = {KILLCL, player.id};
    send_packet(killcl, KILLCL_LEN, server_target);
    download_reset();
    game_state = STATE_QUIT;
}

// The whole file arrived: checked, saved whole and used.
static void download_complete()
{
    if (crc32_of(download.data, download.size) != download.crc) {
        if (download.retries >= WHOLE_RETRIES) {
            msg_printf(MSG_INFO, "The map %s arrived damaged %d times; using our own copy.", download.name,
                       download.retries + 1);
            map_settled(download.name);
            return;
        }
        download.retries++;
        msg_printf(MSG_INFO, "The map %s arrived damaged; receiving it again (%d of %d).", download.name,
                   download.retries, WHOLE_RETRIES);
        memset(download.got, 0, download.parts);
        memset(download.asked, 0, download.parts * sizeof(uint32_t));
        download.received = 0;
        return;
    }
    mkdir("downloads", 0755);
    char save[128];
    snprintf(save, sizeof save, "%s", download.save_name);
    if (save_whole(save, download.data, download.size)) {
        leave_unsaved(save);
        return;
    }
    msg_printf(MSG_INFO, "Received the map %s from the server as %s.", download.name, save);
    map_settled(save);
}

void on_mappart(const uint8_t *p, int len)
{
    if (!download.data || len < MAPPART_HEAD)
        return;
    Reader r = make_reader(p, static_cast<size_t>(len));
    seek_to(r, 1);
    uint32_t offset = read_u32(r);
    uint32_t n = read_u16(r);
    uint32_t crc = read_u32(r);
    if (r.bad || offset % MAP_PART_BYTES || offset >= download.size)
        return;
    uint32_t part = offset / MAP_PART_BYTES;
    uint32_t expected = part_length(download.size, offset);
    if (n != expected || bytes_left(r) < n || download.got[part] == PART_HAVE)
        return;
    if (crc32_of(p + MAPPART_HEAD, n) != crc)
        return;     // damaged on the way: asked for again when its time is up
    memcpy(download.data + offset, p + MAPPART_HEAD, n);
    download.got[part] = PART_HAVE;
    download.last_part = game_time;
    download.bytes += n;
    if (++download.received == download.parts)
        download_complete();
}

// ---- the server ----

static uint8_t *served = nullptr;       // the map file as last read
static uint32_t served_len = 0, served_crc = 0;
static char served_path[256] = "";      // the name it was read from

struct Downloader { int entry; uint32_t last; };
static Downloader downloaders[DOWNLOADS_AT_ONCE];
static uint32_t budget = PART_BURST, budget_time = 0;

// The file of the map in use, read when its name changed or when asked
// afresh (each checksum request: a joining client gets the file as it is
// now); false when unreadable.
static bool read_served(bool afresh)
{
    if (!afresh && served && strcmp(served_path, map_path) == 0)
        return true;
    free(served);
    served = nullptr;
    FILE *f = open_regular(map_path, "rb", nullptr, 0);
    if (!f)
        return false;
    uint8_t *buf = static_cast<uint8_t *>(malloc(MAP_FILE_MAX + 1));
    size_t n = buf ? fread(buf, 1, MAP_FILE_MAX + 1, f) : 0;
    fclose(f);
    if (!buf || n == 0 || n > MAP_FILE_MAX) {
        free(buf);
        return false;
    }
    served = buf;
    served_len = static_cast<uint32_t>(n);
    served_crc = crc32_of(buf, n);
    snprintf(served_path, sizeof served_path, "%s", map_path);
    return true;
}

void on_mapsumreq(int s)
{
    if (!read_served(true))
        return;
    uint8_t p[MAPSUM_LEN];
    Writer w = make_writer(p, sizeof p);
    put_u8(w, MAPSUM);
    put_u32(w, served_len);
    put_u32(w, served_crc);
    put_field(w, map_path, 83);
    send_packet(p, MAPSUM_LEN, peer_table[s].address);
}

// A download slot for entry s: its own, a free one, or one idle for 2 s.
static bool slot_for(int s)
{
    uint32_t now = game_time;
    Downloader *free_slot = nullptr;
    for (Downloader &d : downloaders) {
        if (d.last && d.entry == s) {
            d.last = now ? now : 1;
            return true;
        }
        if (!d.last || now - d.last > 2000)
            free_slot = &d;
    }
    if (!free_slot)
        return false;
    free_slot->entry = s;
    free_slot->last = now ? now : 1;
    return true;
}

static bool take_budget()
{
    uint32_t now = game_time;
    uint32_t earned = (now - budget_time) / 4 * PARTS_PER_MS_X4;
    if (earned) {
        const uint32_t most = PART_BURST;
        budget = budget + earned > most ? most : budget + earned;
        budget_time = now;
    }
    if (budget == 0)
        return false;
    budget--;
    return true;
}

void on_mappartreq(const uint8_t *in, int len, int s)
{
    if (len < MAPPARTREQ_LEN || !read_served(false))
        return;
    Reader r = make_reader(in, static_cast<size_t>(len));
    seek_to(r, 1);
    uint32_t offset = read_u32(r);
    if (r.bad || offset % MAP_PART_BYTES || offset >= served_len)
        return;
    if (!slot_for(s) || !take_budget())
        return;
    uint32_t n = part_length(served_len, offset);
    static uint8_t p[MAPPART_LEN];
    Writer w = make_writer(p, sizeof p);
    put_u8(w, MAPPART);
    put_u32(w, offset);
    put_u16(w, static_cast<uint16_t>(n));
    put_u32(w, crc32_of(served + offset, n));
    put_bytes(w, served + offset, n);
    send_packet(p, MAPPART_HEAD + static_cast<int>(n), peer_table[s].address);
}
