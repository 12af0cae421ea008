// record.cpp -- writing a recording (the layout is in record.h).
//
// The recorder stands in the seams rather than beside them: it wraps the
// platform's key queue and dialogs and the transport's receive, so whatever
// the game took from outside is written in the order the game took it.
#include "frame/record.h"
#include "frame/version.h"
#include "frame/replay.h"
#include "frame/clocks.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include "frame/platform.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include "frame/signals.h"
#include "net/proof.h"
#include "net/transport.h"
#include "sim/checksum.h"
#include "sim/pathfast.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include <sys/stat.h>
#include <zlib.h>

char record_name[256] = "";
const char game_version[] = ZARVEL_NAME_VERSION;

enum { FLUSH_MS = 1000, OUT_CHUNK = 16384, ARGS_MAX = 64, NAMES_MAX = 99 };
static const char REPLAY_FOLDER[] = "replays";

static bool begun = false;                  // seams wrapped and records kept (in memory until the file is made)
static PACKFILE *out = nullptr;
static z_stream zs;
static std::vector<uint8_t> pending;        // bytes not yet given to the compressor
static SeenInput last_seen;                 // what the previous pass recorded
static uint32_t last_flush = 0;
static uint32_t next_check = 0;             // game time of the next 'C' record
static uint32_t last_sum = 0;               // the world as the last recorded pass began
static bool ended = false;                  // a recording was finished in this run
static Seams plain;                         // the seams as they were before the recorder wrapped them
static bool stop_written = false;           // the 'X' of a stop signal is in
static bool named_by_setting = false;       // record_name came from record=1: a finished recording of that name is kept too

static bool write_out(int flush);

// These append to pending, low byte first: put_u32 of 0x12345678 adds 78 56 34 12.
static void put_u8(uint32_t v) { pending.push_back(static_cast<uint8_t>(v)); }
static void put_u16(uint32_t v) { put_u8(v & 255); put_u8(v >> 8 & 255); }
static void put_u32(uint32_t v) { put_u16(v & 0xffff); put_u16(v >> 16); }
static void put_bytes(const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    pending.insert(pending.end(), b, b + n);
}
static void put_text(const char *s)
{
    // The length goes first in 16 bits, so longer text is cut at 65535; no terminating zero is
    // stored. "abc" becomes 03 00 61 62 63.
    size_t n = strnlen(s, 65535);
    put_u16(static_cast<uint32_t>(n));
    put_bytes(s, n);
}

// the pending bytes through the compressor into the file
static void deflate_pending(int flush)
{
    zs.next_in = pending.data();
    zs.avail_in = static_cast<uInt>(pending.size());
    uint8_t chunk[OUT_CHUNK];
    // A completely filled chunk may mean that more output is waiting, so the loop runs until the
    // compressor leaves room in it.
    do {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        deflate(&zs, flush);
        pack_fwrite(chunk, static_cast<long>(sizeof chunk - zs.avail_out), out);
    } while (zs.avail_out == 0);
    // Cleared after the loop, because zs reads straight from this vector's memory.
    pending.clear();
}

int record_option(const char *value)
{
    if (!value[0] || strlen(value) >= sizeof record_name - 8) {
        printf("The file name after -record must have 1 to %d characters.\n", (int)sizeof record_name - 9);
        return 1;
    }
    snprintf(record_name, sizeof record_name, "%s", value);
    named_by_setting = false;
    return 0;
}

int record_by_setting(time_t now)
{
    if (record_name[0] || !settings.record_games)
        return 0;
    struct stat st;
    if (mkdir(REPLAY_FOLDER, 0777) != 0 && (stat(REPLAY_FOLDER, &st) != 0 || !S_ISDIR(st.st_mode))) {
        msg_printf(MSG_INFO, "Could not make the folder %s for recordings: %s.", REPLAY_FOLDER,
                   errno == EEXIST ? "a file of that name is in the way" : strerror(errno));
        return 1;
    }
    struct tm t;
    localtime_r(&now, &t);
    snprintf(record_name, sizeof record_name, "%s/%04d-%02d-%02d_%02d-%02d-%02d.rec", REPLAY_FOLDER,
             t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    named_by_setting = true;
    return 0;
}

void unique_record_name(char *name, size_t cap, int n)
{
    char base[256];
    snprintf(base, sizeof base, "%s", name);
    const char *slash = strrchr(base, '/');
    char *dot = strrchr(base, '.');
    if (dot && slash && dot < slash)
        dot = nullptr;
    if (dot == base || (slash && dot == slash + 1))
        dot = nullptr;      // ".rec" alone is a name, not an extension
    const char *ext = "";
    if (dot) {
        ext = dot + 1;
        *dot = 0;
    }
    snprintf(name, cap, dot ? "%s-%d.%s" : "%s-%d%s", base, n, ext);
}

bool file_signature(const char *name, uint32_t *size, uint32_t *crc)
{
    *size = static_cast<uint32_t>(MISSING_FILE);
    *crc = 0;
    FILE *f = open_regular(name, "rb", nullptr, 0);     // a device or a FIFO would be read for ever
    if (!f)
        return false;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size > SIGNED_FILE_MAX) {
        fclose(f);
        return false;
    }
    uLong sum = crc32(0L, Z_NULL, 0);
    uint32_t n_total = 0;
    uint8_t buf[8192];
    size_t n;
    while (n_total <= SIGNED_FILE_MAX && (n = fread(buf, 1, sizeof buf, f)) > 0) {
        sum = crc32(sum, buf, static_cast<uInt>(n));
        n_total += static_cast<uint32_t>(n);
    }
    fclose(f);
    if (n_total > SIGNED_FILE_MAX)
        return false;
    *size = n_total;
    *crc = static_cast<uint32_t>(sum);
    return true;
}

static void put_file(const char *name)
{
    put_text(name);
    uint32_t size, crc;
    file_signature(name, &size, &crc);
    put_u32(size);
    put_u32(crc);
}

// zarvel2.cfg as the game found it, so a replay starts from the same settings
static void put_config()
{
    char text[CONFIG_KEPT_MAX];
    FILE *f = open_regular(CONFIG_FILE, "rb", nullptr, 0);
    if (!f) {
        put_u8(0);
        return;
    }
    size_t n = fread(text, 1, sizeof text, f);
    fclose(f);
    put_u8(1);
    put_u16(static_cast<uint32_t>(n));
    put_bytes(text, n);
}

static void put_header(int argc, char **argv)
{
    // Seven letters and the string's own zero make the 8 bytes.
    put_bytes("ZRV2REC", 8);
    put_u16(RECORD_FORMAT);
    put_text(game_version);
    put_u32(settings.seed);
    // a server picked from -find's list is joined as -connect would join it
    bool found = settings.find && settings.net_role == 1;
    // Two places are held back for -connect and its address: of 70 arguments 62 are kept, and the
    // count written is at most 64.
    int args = argc < ARGS_MAX - 2 ? argc : ARGS_MAX - 2;
    put_u8(static_cast<uint32_t>(args + (found ? 2 : 0)));
    for (int i = 0; i < args; i++)
        put_text(argv[i]);
    if (found) {
        put_text("-connect");
        put_text(settings.server_address);
    }
    put_config();
    const char *map = settings.map_name[0] ? settings.map_name : "islands.map";
    const char *files[4] = {"zarvel2.dat", "ships.dat", tileset_name, map};
    // The count goes out before the files, so it must match what the loop below does not skip. The
    // tileset's name is the one entry that can be empty, since the map falls back to islands.map.
    int count = tileset_name[0] ? 4 : 3;
    put_u8(static_cast<uint32_t>(count));
    for (const char *f : files)
        if (f[0])
            put_file(f);
}

// ---- the wrapped seams ----

// an answer the game took: its tag and value, written; the answer, returned
static int put_answer(int tag, int v)
{
    // The plain call was made as this function's argument, so the record follows anything that was
    // recorded while it ran, for instance during a dialog.
    put_u8(static_cast<uint32_t>(tag));
    put_u32(static_cast<uint32_t>(v));
    return v;
}

static int recorded_key_waiting()
{
    int v = plain.key_waiting();
    put_u8('W');
    put_u8(v ? 1 : 0);
    return v;
}

static int recorded_key_read() { return put_answer('K', plain.key_read()); }

// The answer and what the player left in the dialog: its ticks and typed texts.
static int recorded_dialog(DIALOG *d, int focus)
{
    int v = put_answer('Q', plain.run_dialog(d, focus));
    int items = 0;
    // A DIALOG array ends at the item without a proc. The count is written as one byte, hence the
    // stop at 255.
    while (items < 255 && d[items].proc)
        items++;
    put_u8(static_cast<uint32_t>(items));
    for (int i = 0; i < items; i++) {
        // Text is kept for items whose proc is d_edit_proc itself; any other kind of item leaves
        // just its selected bit.
        bool edit = d[i].proc == d_edit_proc;
        put_u8((d[i].flags & D_SELECTED ? DIALOG_SELECTED : 0) | (edit ? DIALOG_TEXT : 0));
        if (edit)
            put_text(d[i].dp ? static_cast<const char *>(d[i].dp) : "");
    }
    return v;
}

static int recorded_set_mode(int card, int w, int h, int vw, int vh)
{
    return put_answer('G', plain.set_mode(card, w, h, vw, vh));
}

static void put_mode(int answer, int card, int w, int h, int depth)
{
    put_u8('M');
    put_u32(static_cast<uint32_t>(answer));
    put_u32(static_cast<uint32_t>(card));
    put_u32(static_cast<uint32_t>(w));
    put_u32(static_cast<uint32_t>(h));
    put_u32(static_cast<uint32_t>(depth));
}

static int recorded_select_mode(int *card, int *w, int *h, int *depth)
{
    // The numbers are read through the pointers after the call, so they are the mode as the player
    // left it.
    int v = plain.select_mode(card, w, h, depth);
    put_mode(v, *card, *w, *h, *depth);
    return v;
}

static int recorded_pick_mode(int *card, int *w, int *h)
{
    int v = plain.pick_mode(card, w, h);
    put_mode(v, *card, *w, *h, 0);
    return v;
}

static int recorded_start_joystick() { return put_answer('J', plain.start_joystick()); }

static bool recorded_waiting(Channel *c)
{
    bool v = plain.waiting(c);
    // A true answer leaves no record of its own; the packet then taken is written by
    // recorded_receive.
    if (!v)
        put_u8('N');
    return v;
}

static int recorded_receive(Channel *c, void *buf, int cap, char *from, int from_cap)
{
    int n = plain.receive(c, buf, cap, from, from_cap);
    // A negative result means no packet and leaves no record, while 0 is written as a packet
    // without bytes.
    if (n < 0)
        return n;
    put_u8('D');
    put_u16(static_cast<uint32_t>(n));
    put_text(from_cap > 0 ? from : "");
    put_bytes(buf, static_cast<size_t>(n));
    return n;
}

static bool recorded_time_up(uint32_t started, uint32_t step)
{
    bool v = plain.time_up(started, step);
    // Only a search that ran out of time is written, with its number and the step at which it was
    // stopped.
    if (v) {
        put_u8('T');
        put_u32(path_searches);
        put_u32(step);
    }
    return v;
}

static int recorded_resolve(const char *text, int default_port, char *out, int cap)
{
    int v = plain.resolve(text, default_port, out, cap);
    put_u8('A');
    put_u32(static_cast<uint32_t>(v));
    // The address is written on success alone, as out need not hold text after a failure.
    put_text(v == 0 && cap > 0 ? out : "");
    return v;
}

static void recorded_random(uint8_t *out, size_t n)
{
    n = n > 255 ? 255 : n;
    plain.random(out, n);
    put_u8('S');
    put_u8(static_cast<uint32_t>(n));
    put_bytes(out, n);
}

Seams current_seams()
{
    return Seams{platform.key_waiting, platform.key_read, platform.run_dialog, platform.select_mode,
                 platform.pick_mode, platform.set_mode, platform.start_joystick, transport.waiting, transport.receive, search_time_up,
                 resolve_address, proof_random};
}

void set_seams(const Seams &s)
{
    resolve_address = s.resolve;
    platform.key_waiting = s.key_waiting;
    platform.key_read = s.key_read;
    platform.run_dialog = s.run_dialog;
    platform.select_mode = s.select_mode;
    platform.pick_mode = s.pick_mode;
    platform.set_mode = s.set_mode;
    platform.start_joystick = s.start_joystick;
    transport.waiting = s.waiting;
    transport.receive = s.receive;
    search_time_up = s.time_up;
    proof_random = s.random;
}

static const Seams recorded_seams = {recorded_key_waiting, recorded_key_read, recorded_dialog,
                                     recorded_select_mode, recorded_pick_mode, recorded_set_mode,
                                     recorded_start_joystick,
                                     recorded_waiting, recorded_receive, recorded_time_up, recorded_resolve,
                                     recorded_random};

static void wrap_seams()
{
    // Saved before the wrappers go in. Doing this twice would store the wrappers in plain and make
    // them call themselves; begun prevents that.
    plain = current_seams();
    set_seams(recorded_seams);
}

static void unwrap_seams() { set_seams(plain); }

void begin_recording(int argc, char **argv)
{
    if (begun)
        return;
    pending.clear();
    put_header(argc, argv);
    wrap_seams();
    path_searches = 0;      // a search is named by its number since the recording began
    stop_written = false;
    begun = true;
}

// What was kept since begin_recording is let go: this game is not recorded.
static void drop_recording()
{
    // Without this test the seams would be set from a plain that was never filled, leaving null
    // pointers in them.
    if (begun)
        unwrap_seams();
    begun = false;
    pending.clear();
}

static bool file_exists(const char *name)
{
    struct stat st;
    return lstat(name, &st) == 0;
}

// FILE.part made new; on a clash with a game recording (or killed while
// recording) under that name, FILE-2 and so on, and record_name is the one
// taken. A name from record=1 also passes over a finished recording.
static PACKFILE *open_unique()
{
    char asked[sizeof record_name];
    snprintf(asked, sizeof asked, "%s", record_name);
    for (int n = 1; n <= NAMES_MAX; n++) {
        snprintf(record_name, sizeof record_name, "%s", asked);
        if (n > 1)
            unique_record_name(record_name, sizeof record_name, n);
        if (named_by_setting && file_exists(record_name))
            continue;
        bool taken = false;
        PACKFILE *f = save_open_part(record_name, &taken);
        if (taken)
            continue;
        if (f && n > 1)
            msg_printf(MSG_INFO, "%s is taken: this game is recorded in %s.", asked, record_name);
        return f;
    }
    msg_printf(MSG_INFO, "Could not record to %s: it and the next %d names are taken.", asked, NAMES_MAX - 1);
    snprintf(record_name, sizeof record_name, "%s", asked);
    return nullptr;
}

int start_recording(int argc, char **argv)
{
    if (!record_name[0]) {
        drop_recording();
        return 0;
    }
    begin_recording(argc, argv);
    out = open_unique();
    if (!out) {
        drop_recording();
        return 1;
    }
    zs = z_stream{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) {
        save_abandon(out);
        out = nullptr;
        drop_recording();
        msg_printf(MSG_INFO, "Could not record to %s: the compressor did not start.", record_name);
        return 1;
    }
    if (!write_out(Z_SYNC_FLUSH))
        return 0;   // the game goes on unrecorded, as after any failed write
    last_seen = SeenInput{};
    last_flush = game_time;
    next_check = game_time + CHECK_EVERY_MS;
    ended = false;
    return 0;
}

void record_file(const char *name)
{
    // During a replay the name goes to replay_file instead, so callers need not know which of the
    // two is running.
    if (replaying()) {
        replay_file(name);
        return;
    }
    if (!begun)
        return;
    put_u8('F');
    put_file(name);
}

void record_world_files()
{
    if (map_path[0])
        record_file(map_path);
    if (tileset_name[0]) {
        char ani[256];
        animation_name(tileset_name, ani, sizeof ani);
        record_file(tileset_name);
        record_file(ani);
    }
    record_file("frill.dat");
    record_file("frill.ani");
}

// A recording of the oldest format noted no map a client read as the server's.
static bool noted_client_maps() { return !replaying() || replay_header.format > RECORD_FORMAT_OLDEST; }

void record_client_map(const char *name)
{
    if (noted_client_maps())
        record_file(name);
}

void record_client_world()
{
    if (noted_client_maps())
        record_world_files();
}

static uint32_t input_changes(const SeenInput &s, std::vector<uint8_t> &toggled)
{
    uint32_t bits = 0;
    if (s.mouse_x != last_seen.mouse_x || s.mouse_y != last_seen.mouse_y)
        bits |= REC_MOUSE;
    bits |= s.mouse_b != last_seen.mouse_b ? REC_BUTTONS : 0;
    bits |= s.shifts != last_seen.shifts ? REC_SHIFTS : 0;
    bits |= s.stick != last_seen.stick ? REC_STICK : 0;
    // A key is listed by number alone, as a change means it flipped between 0 and 1. The list
    // stops at 255 because its length is written as one byte.
    for (int k = 0; k < KEY_MAX && toggled.size() < 255; k++)
        if (s.keys[k] != last_seen.keys[k])
            toggled.push_back(static_cast<uint8_t>(k));
    return bits | (toggled.empty() ? 0 : REC_KEYS);
}

// Said on the screen, in the log and where the game was started.
static void say_kept(int error, const char *kept)
{
    msg_printf(MSG_INFO, "Recording stopped: %s; the game so far is kept in %s.", strerror(error), kept);
    if (messages_ready && !messages_echo)
        printf("Recording stopped: %s; the game so far is kept in %s.\n", strerror(error), kept);
}

// The file closed as far as its writes went, kept under its name; said once.
static void keep_what_was_written(int error)
{
    unwrap_seams();
    begun = false;
    deflateEnd(&zs);
    pending.clear();
    PACKFILE *f = out;
    out = nullptr;
    char kept[300];
    save_keep(f, kept, sizeof kept);
    say_kept(error, kept);
}

// The compressor's output written; false (and the recording stopped, the
// game going on unrecorded) when a write failed.
static bool write_out(int flush)
{
    deflate_pending(flush);
    if (flush != Z_NO_FLUSH)
        save_flush(out);
    int error = save_error(out);
    if (error)
        keep_what_was_written(error);
    return error == 0;
}

bool stop_this_pass()
{
    if (replaying())
        return replayed_stop() || stop_requested();
    if (!stop_requested())
        return false;
    if (begun && !stop_written) {
        put_u8('X');
        put_u8(static_cast<uint32_t>(stop_signal));
        stop_written = true;
    }
    return true;
}

void record_pass(uint32_t ms, uint32_t ticks)
{
    if (!out)
        return;     // passes begin only once the file is made
    std::vector<uint8_t> toggled;
    uint32_t bits = input_changes(seen, toggled);
    put_u8('P');
    put_u32(ms);
    put_u16(ticks > 0xffff ? 0xffff : ticks);
    put_u8(bits);
    if (bits & REC_MOUSE) {
        put_u16(static_cast<uint16_t>(seen.mouse_x));
        put_u16(static_cast<uint16_t>(seen.mouse_y));
    }
    if (bits & REC_BUTTONS)
        put_u8(static_cast<uint32_t>(seen.mouse_b));
    if (bits & REC_SHIFTS)
        put_u16(static_cast<uint32_t>(seen.shifts));
    if (bits & REC_STICK)
        put_u8(seen.stick);
    if (bits & REC_KEYS) {
        put_u8(static_cast<uint32_t>(toggled.size()));
        put_bytes(toggled.data(), toggled.size());
    }
    for (uint8_t k : toggled)
        last_seen.keys[k] = seen.keys[k];
    uint8_t keys[KEY_MAX];
    memcpy(keys, last_seen.keys, sizeof keys);
    last_seen = seen;
    memcpy(last_seen.keys, keys, sizeof keys);     // keys past the 255 toggled wait for the next pass
    last_sum = world_checksum();
    if (static_cast<int32_t>(game_time - next_check) >= 0) {
        next_check += CHECK_EVERY_MS;
        put_u8('C');
        put_u32(game_time / 1000);
        put_u32(last_sum);
    }
    if (game_time - last_flush < FLUSH_MS) {
        if (pending.size() >= OUT_CHUNK)
            write_out(Z_NO_FLUSH);
        return;
    }
    last_flush = game_time;
    write_out(Z_SYNC_FLUSH);
}

bool recording() { return out != nullptr; }

void forget_recording()
{
    // Goes first because it may set ended and write last_sum; clearing them earlier would be
    // undone or spoil the closing record.
    stop_recording();
    ended = false;
    last_sum = 0;
    record_name[0] = 0;
}

bool recorded_checksum(uint32_t *sum)
{
    *sum = last_sum;
    return ended;
}

void stop_recording()
{
    if (!out) {
        drop_recording();
        return;
    }
    unwrap_seams();
    begun = false;
    put_u8('E');
    put_u32(game_time);
    put_u32(last_sum);
    if (!write_out(Z_FINISH))
        return;
    deflateEnd(&zs);
    PACKFILE *f = out;
    out = nullptr;
    char kept[300];
    int error = save_keep(f, kept, sizeof kept);
    ended = error == 0;
    if (!ended)
        say_kept(error, kept);
    else
        printf("The game was recorded in %s.\n", record_name);
}
