// replay.cpp -- reading a recording and playing it back through the seams.
//
// Rules of the reader:
// - The file is inflated as it is read; what has been inflated and not yet
//   read is kept, and each record is read through one Reader over it, so a
//   length from the file never reaches past what is there.
// - A record that cannot be read whole because the file ends (or its last
//   chunk is torn) is the end of a recording cut short; a record whose
//   lengths or values cannot be right is a damaged recording.
// - A seam takes the next record only when it is of its own kind; any other
//   kind means the game asked for something the recorded game did not.
// - A replay's time is bounded by what a live game can have done: a pass
//   moves the clocks at most PASS_MS_MAX (take_time caps it as it caps a
//   live pass), and between two passes the socket is asked at most
//   GAP_ASKS_MAX times (a live game asks once a millisecond while it waits
//   for its next frame, and a frame waits at most a second, at -fps 1): a
//   recording with more "nothing waiting" answers there is damaged. Every
//   record a seam takes first looks at the stop flag, so a stop signal ends
//   a replay in whatever loop reads it.
#include "frame/replay.h"
#include "frame/clocks.h"
#include "frame/game.h"
#include "frame/mainloop.h"
#include "frame/openfile.h"
#include "frame/platform.h"
#include "frame/reader.h"
#include "frame/record.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/signals.h"
#include "frame/startup.h"
#include "gui/windows.h"
#include "net/service.h"
#include "net/session.h"
#include "net/transport.h"
#include "sim/checksum.h"
#include "sim/pathfast.h"
#include "world/mapfile.h"
#include <allegro.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>
#include <zlib.h>

char replay_name[256] = "";
ReplayHeader replay_header;

enum { IN_CHUNK = 16384, OUT_CHUNK = 65536, KEEP_READ = 1 << 20 };
enum { HEADER_WINDOW = 1 << 20, RECORD_WINDOW = 2 + 2 + 65535 + 65535 + 16 };

// ---- the inflating stream ----

static struct {
    FILE *f;
    z_stream zs;
    bool zs_ready;
    uint8_t in[IN_CHUNK];
    std::vector<uint8_t> buf;   // inflated bytes; those from pos on are not read yet
    size_t pos;
    bool finished;              // the compressed stream came to its end
    bool broken;                // the file ended (or was damaged) before that
} rs;

static bool active = false;         // a recording stands in the seams
static Record next_rec;             // the next record, parsed
static int next_status = RECORD_NONE;
static size_t next_len = 0;         // its bytes
static bool peeked = false;         // next_rec is the record at rs.pos
static uint64_t records_taken = 0;  // records used up since the recording was opened

static size_t unread() { return rs.buf.size() - rs.pos; }

static void inflate_more()
{
    if (rs.zs.avail_in == 0) {
        size_t n = rs.f ? fread(rs.in, 1, sizeof rs.in, rs.f) : 0;
        if (n == 0) {
            rs.broken = true;
            return;
        }
        rs.zs.next_in = rs.in;
        rs.zs.avail_in = static_cast<uInt>(n);
    }
    uint8_t out[OUT_CHUNK];
    rs.zs.next_out = out;
    rs.zs.avail_out = sizeof out;
    uInt had = rs.zs.avail_in;
    int r = inflate(&rs.zs, Z_NO_FLUSH);
    size_t made = sizeof out - rs.zs.avail_out;
    rs.buf.insert(rs.buf.end(), out, out + made);
    if (r == Z_STREAM_END)
        rs.finished = true;
    else if ((r != Z_OK && r != Z_BUF_ERROR) || (made == 0 && rs.zs.avail_in == had))
        rs.broken = true;   // damaged, or a stream that no longer moves
}

// At least n unread bytes, when the file holds them.
static void fill(size_t n)
{
    if (rs.pos > KEEP_READ) {
        rs.buf.erase(rs.buf.begin(), rs.buf.begin() + static_cast<long>(rs.pos));
        rs.pos = 0;
    }
    while (unread() < n && !rs.finished && !rs.broken)
        inflate_more();
}

static Reader window(size_t n)
{
    fill(n);
    size_t have = unread();
    return make_reader(rs.buf.data() + rs.pos, have < n ? have : n);
}

static void consume(const Reader &r) { rs.pos += r.pos; }

// A text: u16 length and bytes, cut to cap - 1 and always terminated.
static void read_rec_text(Reader &r, char *out, size_t cap)
{
    size_t n = read_u16(r);
    if (n > bytes_left(r)) {
        r.bad = true;
        out[0] = 0;
        return;
    }
    size_t keep = n < cap - 1 ? n : cap - 1;
    read_bytes(r, out, keep);
    out[keep] = 0;
    skip_bytes(r, n - keep);
}

// ---- opening and the header ----

static void reset_stream()
{
    if (rs.zs_ready)
        inflateEnd(&rs.zs);
    if (rs.f)
        fclose(rs.f);
    rs.f = nullptr;
    rs.zs = z_stream{};
    rs.zs_ready = false;
    rs.buf.clear();
    rs.pos = 0;
    rs.finished = rs.broken = false;
    peeked = false;
}

static bool reached_end = false;    // the end record was met with the world as recorded

// A closed replay has no end to tell of (its checksum is not the next game's).
void close_replay()
{
    reset_stream();
    active = false;
    reached_end = false;
    saves_only_under = nullptr;
}

int replay_option(const char *value)
{
    if (!value[0] || strlen(value) >= sizeof replay_name) {
        printf("The file name after -replay must have 1 to %d characters.\n", (int)sizeof replay_name - 1);
        return 1;
    }
    snprintf(replay_name, sizeof replay_name, "%s", value);
    return 0;
}

static const char *shown_name() { return replay_name[0] ? replay_name : "The recording"; }

static int read_files(Reader &r, ReplayHeader &h)
{
    h.files = read_u8(r);
    if (h.files > REPLAY_FILES_MAX)
        return 1;
    for (int i = 0; i < h.files; i++) {
        read_rec_text(r, h.file_name[i], sizeof h.file_name[i]);
        h.file_size[i] = read_u32(r);
        h.file_crc[i] = read_u32(r);
    }
    return 0;
}

static int read_header()
{
    ReplayHeader &h = replay_header;
    memset(&h, 0, sizeof h);
    Reader r = window(HEADER_WINDOW);
    char magic[8];
    read_bytes(r, magic, sizeof magic);
    if (r.bad || memcmp(magic, "ZRV2REC", 8) != 0) {
        printf("%s is not a recording of this game.\n", shown_name());
        return 1;
    }
    h.format = read_u16(r);
    if (h.format < RECORD_FORMAT_OLDEST || h.format > RECORD_FORMAT) {
        printf("%s is a recording of format %d; this game replays formats %d to %d.\n", shown_name(), h.format,
               RECORD_FORMAT_OLDEST, RECORD_FORMAT);
        return 1;
    }
    read_rec_text(r, h.version, sizeof h.version);
    h.seed = read_u32(r);
    h.argc = read_u8(r);
    bool too_many = h.argc > REPLAY_ARGS_MAX;
    for (int i = 0; i < h.argc && !too_many; i++)
        read_rec_text(r, h.args[i], sizeof h.args[i]);
    h.has_config = read_u8(r) == 1;
    if (h.has_config)
        read_rec_text(r, h.config, sizeof h.config);
    bool files_bad = !too_many && read_files(r, h);
    if (r.bad || too_many || files_bad) {
        printf("%s is cut short or damaged in its header.\n", shown_name());
        return 1;
    }
    consume(r);
    if (strcmp(h.version, game_version) != 0)
        printf("%s was recorded by %s, not %s: it may go its own way.\n", shown_name(), h.version, game_version);
    return 0;
}

static int begin_reading()
{
    if (inflateInit(&rs.zs) != Z_OK) {
        printf("The decompressor did not start.\n");
        return 1;
    }
    rs.zs_ready = true;
    if (read_header()) {
        close_replay();
        return 1;
    }
    return 0;
}

int open_replay(const char *name)
{
    reset_stream();
    char why[80];
    rs.f = open_regular(name, "rb", why, sizeof why);
    if (!rs.f) {
        printf("Could not open %s: %s.\n", name, why);
        return 1;
    }
    return begin_reading();
}

int open_replay_bytes(const void *p, size_t n)
{
    reset_stream();
    rs.f = n ? fmemopen(const_cast<void *>(p), n, "rb") : nullptr;
    return begin_reading();
}

// Names in a recording come from whoever made it: a replay reads only files
// in the game's folder.
static bool outside_folder(const char *name)
{
    if (map_name_safe(name))
        return false;
    printf("The recording names the file %s, outside the game's folder: it is not replayed.\n", name);
    return true;
}

// The copy here against the recorded size and CRC-32: 0 when the same, else
// 1 with what differs said.
static int same_file(const char *name, uint32_t recorded_size, uint32_t recorded_crc)
{
    uint32_t size, crc;
    file_signature(name, &size, &crc);
    if (size == recorded_size && crc == recorded_crc)
        return 0;
    if (recorded_size == static_cast<uint32_t>(MISSING_FILE))
        printf("The recorded game had no %s, and there is one here: the replay would go its own way.\n", name);
    else if (size == static_cast<uint32_t>(MISSING_FILE))
        printf("The recording needs %s, which is not here.\n", name);
    else
        printf("%s here differs from the recorded one (%u bytes, CRC-32 %08x; here %u bytes, %08x).\n", name,
               (unsigned)recorded_size, (unsigned)recorded_crc, (unsigned)size, (unsigned)crc);
    return 1;
}

int check_replay_files()
{
    const ReplayHeader &h = replay_header;
    for (int i = 0; i < h.files; i++)
        if (outside_folder(h.file_name[i]) || same_file(h.file_name[i], h.file_size[i], h.file_crc[i]))
            return 1;
    return 0;
}

// Options a replay leaves out, with the words they take: it writes no
// recording, spoils no datagram (it sends none), lists no servers (the one
// picked is in the recording) and is no dedicated server. Matched as the
// command line matches them, by their first letters.
static const struct { const char *name; int words; } left_out[] = {
    {"-record", 2}, {"-replay", 2}, {"-lossy", 2}, {"-headless", 1}, {"-find", 1}, {"-dedicated", 1},
};

static int skipped_option(const char *a)
{
    for (const auto &o : left_out)
        if (!strncasecmp(a, o.name, strlen(o.name)))
            return o.words;
    return 0;
}

int apply_recorded_options()
{
    ReplayHeader &h = replay_header;
    bool headless = settings.headless, quiet = !settings.sound;    // the watcher's own: neither changes the game
    char *argv[REPLAY_ARGS_MAX];
    int argc = 0;
    for (int i = 0; i < h.argc; i++) {
        int skip = i == 0 ? 0 : skipped_option(h.args[i]);
        if (skip) {
            i += skip - 1;
            continue;
        }
        argv[argc++] = h.args[i];
    }
    settings_defaults();
    char replaying_name[sizeof replay_name];
    snprintf(replaying_name, sizeof replaying_name, "%s", replay_name);
    int r = parse_options(argc, argv);
    snprintf(replay_name, sizeof replay_name, "%s", replaying_name);
    record_name[0] = 0;
    if (r != 0) {
        printf("The options of the recorded game do not read here.\n");
        return 1;
    }
    if (settings.map_name[0] && outside_folder(settings.map_name))
        return 1;
    settings.seed = h.seed;
    settings.seeded = true;
    settings.headless = headless;
    settings.sound = settings.sound && !quiet;
    config_kept = h.has_config ? h.config : "";
    return 0;
}

// ---- records ----

static void read_pass_fields(Reader &r, Record &rec, int &status)
{
    rec.ms = read_u32(r);
    rec.ticks = read_u16(r);
    rec.bits = read_u8(r);
    if (rec.bits & REC_MOUSE) {
        rec.x = read_i16(r);
        rec.y = read_i16(r);
    }
    rec.buttons = rec.bits & REC_BUTTONS ? read_u8(r) : 0;
    rec.shifts = rec.bits & REC_SHIFTS ? read_u16(r) : 0;
    rec.stick = rec.bits & REC_STICK ? read_u8(r) : 0;
    rec.toggles = rec.bits & REC_KEYS ? read_u8(r) : 0;
    read_bytes(r, rec.toggled, static_cast<size_t>(rec.toggles));
    for (int i = 0; i < rec.toggles; i++)
        if (rec.toggled[i] >= KEY_MAX)
            status = RECORD_DAMAGED;
    if (rec.bits & ~(REC_MOUSE | REC_BUTTONS | REC_SHIFTS | REC_STICK | REC_KEYS))
        status = RECORD_DAMAGED;
}

static void read_dialog_fields(Reader &r, Record &rec, int &status)
{
    rec.a = read_u32(r);
    rec.items = read_u8(r);
    for (int i = 0; i < rec.items; i++) {
        rec.what[i] = read_u8(r);
        if (rec.what[i] & ~(DIALOG_SELECTED | DIALOG_TEXT))
            status = RECORD_DAMAGED;
        rec.item_len[i] = 0;
        rec.item_text[i] = nullptr;
        if (!(rec.what[i] & DIALOG_TEXT))
            continue;
        rec.item_len[i] = read_u16(r);
        rec.item_text[i] = r.p + r.pos;
        skip_bytes(r, rec.item_len[i]);
    }
}

static void read_datagram_fields(Reader &r, Record &rec, int &status)
{
    rec.length = read_u16(r);
    read_rec_text(r, rec.text, sizeof rec.text);
    if (rec.length > DATAGRAM_MAX)
        status = RECORD_DAMAGED;
    rec.bytes = r.p + r.pos;
    skip_bytes(r, static_cast<size_t>(rec.length));
}

// One record from r, by the layout of record.h: RECORD_WHOLE, RECORD_TORN
// when r ends within it, RECORD_DAMAGED when it cannot be a record.
static int parse_record(Reader &r, Record &rec)
{
    int status = RECORD_WHOLE;
    rec.tag = read_u8(r);
    switch (rec.tag) {
    case 'P': read_pass_fields(r, rec, status); break;
    case 'W':
        rec.a = read_u8(r);
        status = rec.a > 1 ? RECORD_DAMAGED : status;
        break;
    case 'K': case 'J': case 'G': rec.a = read_u32(r); break;
    case 'X': rec.a = read_u8(r); break;
    case 'A':
        rec.a = read_u32(r);
        read_rec_text(r, rec.text, sizeof rec.text);
        break;
    case 'Q': read_dialog_fields(r, rec, status); break;
    case 'M':
        for (int &m : rec.mode)
            m = read_i32(r);
        break;
    case 'N': break;
    case 'D': read_datagram_fields(r, rec, status); break;
    case 'S':
        rec.length = read_u8(r);
        rec.bytes = r.p + r.pos;
        skip_bytes(r, static_cast<size_t>(rec.length));
        break;
    case 'F':
        read_rec_text(r, rec.text, sizeof rec.text);
        rec.a = read_u32(r);
        rec.b = read_u32(r);
        break;
    case 'T': case 'C': case 'E':
        rec.a = read_u32(r);
        rec.b = read_u32(r);
        break;
    default: return RECORD_DAMAGED;
    }
    if (status == RECORD_DAMAGED)
        return status;
    return r.bad ? RECORD_TORN : RECORD_WHOLE;
}

int peek_record(const Record **rec)
{
    *rec = &next_rec;
    if (peeked)
        return next_status;
    Reader r = window(RECORD_WINDOW);
    next_status = bytes_left(r) == 0 ? RECORD_NONE : parse_record(r, next_rec);
    next_len = r.pos;
    peeked = true;
    return next_status;
}

void take_record()
{
    if (peeked && next_status == RECORD_WHOLE) {
        rs.pos += next_len;
        records_taken++;
    }
    peeked = false;
}

int scan_recording(int *passes)
{
    *passes = 0;
    for (;;) {
        const Record *rec;
        int s = peek_record(&rec);
        if (s == RECORD_NONE || s == RECORD_TORN)
            return REPLAY_CUT_SHORT;
        if (s == RECORD_DAMAGED)
            return REPLAY_REFUSED;
        take_record();
        *passes += rec->tag == 'P';
        if (rec->tag == 'E')
            return REPLAY_PLAYED;
    }
}

// the tag of the next whole record, or 0
static int next_tag()
{
    const Record *rec;
    return peek_record(&rec) == RECORD_WHOLE ? rec->tag : 0;
}

// ---- how a replay ends early ----

static uint32_t seconds_now() { return game_time.load() / 1000; }

static void say_last_word(const char *text);

// A replay that ends before its end record: the reason shown (on screen
// until a key), the log closed with the closing report, the reason printed
// last, and the status.
[[noreturn]] static void end_replay(const char *text, int status)
{
    say_last_word(text);
    closing_report();
    printf("%s\n", text);
    fflush(stdout);
    exit(status);
}

// A replay that cannot go on: the reason, status 1.
[[noreturn]] static void stop_at(const char *what, uint32_t seconds)
{
    char text[80];
    snprintf(text, sizeof text, "%s at %d seconds.", what, static_cast<int>(seconds));
    end_replay(text, 1);
}

[[noreturn]] static void gone_its_own_way(uint32_t seconds) { stop_at("The replay went its own way", seconds); }
[[noreturn]] static void damaged() { stop_at("The recording is damaged", seconds_now()); }

[[noreturn]] static void cut_short()
{
    char text[80];
    snprintf(text, sizeof text, "The recording ends at %d seconds; it was cut short.", static_cast<int>(seconds_now()));
    end_replay(text, REPLAY_CUT_SHORT);
}

// A stop signal arrived while a seam was answering: the replay ends there.
[[noreturn]] static void stopped_in_seam()
{
    int status = replay_ended_early();
    closing_report();
    fflush(stdout);
    exit(status);
}

// The next record, which must be of this kind; taken.
static const Record &expect(int tag)
{
    if (stop_requested())
        stopped_in_seam();
    const Record *rec;
    int s = peek_record(&rec);
    if (s == RECORD_NONE || s == RECORD_TORN)
        cut_short();
    if (s == RECORD_DAMAGED)
        damaged();
    if (rec->tag != tag)
        gone_its_own_way(seconds_now());
    take_record();
    return *rec;
}

// ---- the seams ----

static Platform watcher;            // the real keyboard and screen, for the watcher's own keys

// How a replay on screen ended, in a box over its last picture, until the
// watcher presses a key or a few seconds pass: the window does not just vanish.
static void say_last_word(const char *text)
{
    if (!active || settings.headless || !screen || !font)
        return;
    if (bitmap_color_depth(screen) == 8)
        set_game_palette();     // a recorded game that quit faded it out
    // on a narrow screen the words after the first ", " or "; " take a second line
    char lines[2][80] = {"", ""};
    snprintf(lines[0], sizeof lines[0], "%s", text);
    const char *cut = strpbrk(text, ",;");
    if (text_length(font, text) + 16 > scr_w() && cut && cut[1] == ' ') {
        lines[0][cut - text + 1] = 0;
        snprintf(lines[1], sizeof lines[1], "%s", cut + 2);
    }
    int rows = lines[1][0] ? 2 : 1, th = text_height(font);
    int w = std::max(text_length(font, lines[0]), text_length(font, lines[1])) + 16, h = rows * (th + 2) + 10;
    int x = (scr_w() - w) / 2, y = (scr_h() - h) / 2;
    // the page on show: at the top left when double buffered, else either flipped page
    int shown[2][2] = {{0, 0}, {PAGE_MARGIN, PAGE_MARGIN}};
    int pages = settings.double_buffering ? 1 : 2;
    if (!settings.double_buffering)
        shown[0][0] = PAGE_MARGIN, shown[0][1] = settings.virtual_h + PAGE_MARGIN;
    watcher.lock_screen();
    for (int i = 0; i < pages; i++) {
        int px = x + shown[i][0], py = y + shown[i][1];
        rectfill(screen, px, py, px + w, py + h, makecol(0, 0, 0));
        rect(screen, px, py, px + w, py + h, makecol(255, 255, 0));
        for (int r = 0; r < rows; r++)
            textout_ex(screen, font, lines[r], px + 8, py + 6 + r * (th + 2), makecol(255, 255, 0), -1);
    }
    watcher.unlock_screen();
    uint64_t until = monotonic_ms() + LAST_WORD_MS;
    while (monotonic_ms() < until && !stop_requested()) {
        if (watcher.key_waiting()) {
            watcher.key_read();
            return;
        }
        system_rest(20);
    }
}
static SeenInput replay_seen;       // the devices as the recording has them
static bool pass_read = false;      // this pass's 'P' record was read
static uint32_t last_sum = 0;       // the world as the last pass began
static uint32_t pass_ms = 0;        // game time the last pass moved on
static bool watcher_ended = false;  // Esc or a stop signal while watching
static bool stop_taken = false;     // the recorded game's stop signal was met
static int screen_w_now = 0, screen_h_now = 0;   // headless: the mode set
static BITMAP *memory_screen = nullptr;

static int replay_key_waiting() { return static_cast<int>(expect('W').a); }
static int replay_key_read() { return static_cast<int>(expect('K').a); }

static int replay_dialog(DIALOG *d, int)
{
    const Record &rec = expect('Q');
    int here = 0;
    while (here < 255 && d[here].proc)
        here++;
    if (rec.items != here)
        gone_its_own_way(seconds_now());
    for (int i = 0; i < rec.items; i++) {
        d[i].flags = rec.what[i] & DIALOG_SELECTED ? d[i].flags | D_SELECTED : d[i].flags & ~D_SELECTED;
        if (!(rec.what[i] & DIALOG_TEXT))
            continue;
        if (d[i].proc != d_edit_proc)
            gone_its_own_way(seconds_now());
        if (d[i].dp && d[i].d1 >= 0)
            snprintf(static_cast<char *>(d[i].dp), static_cast<size_t>(d[i].d1) + 1, "%.*s",
                     static_cast<int>(rec.item_len[i]), reinterpret_cast<const char *>(rec.item_text[i]));
    }
    return static_cast<int>(rec.a);
}

static int replay_mode(int *card, int *w, int *h, int *depth)
{
    const Record &rec = expect('M');
    *card = rec.mode[1];
    *w = rec.mode[2];
    *h = rec.mode[3];
    if (depth)
        *depth = rec.mode[4];
    return rec.mode[0];
}

static int replay_pick_mode(int *card, int *w, int *h) { return replay_mode(card, w, h, nullptr); }
static int replay_joystick() { return static_cast<int>(expect('J').a); }

// The server's address as the recorded game found it: no name is looked up here.
static int replay_resolve(const char *, int, char *out, int cap)
{
    const Record &rec = expect('A');
    if (out && cap > 0)
        snprintf(out, static_cast<size_t>(cap), "%s", rec.text);
    return static_cast<int>(rec.a);
}

static void replay_read_input(SeenInput &s) { s = replay_seen; }
static int no_timers() { return 0; }
static void no_rest(unsigned) {}
static void no_keys() {}

// Headless, the screen is a memory bitmap of the mode the recording set.
static int memory_mode(int, int w, int h, int vw, int vh)
{
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || vw > 4096 || vh > 8192)
        return 1;
    destroy_pages();
    if (memory_screen)
        destroy_bitmap(memory_screen);
    memory_screen = create_bitmap(w > vw ? w : vw, h > vh ? h : vh);
    screen = memory_screen;
    if (!screen)
        return 1;
    clear_bitmap(screen);
    screen_w_now = w;
    screen_h_now = h;
    return 0;
}
static int (*own_set_mode)(int card, int w, int h, int vw, int vh);   // the watcher's: a memory screen headless

// A mode is set here only where the recorded game set it: a mode that failed
// there fails here too, whatever this screen could take. A recording of the
// oldest format did not say, and the watcher's screen answers.
static int replay_set_mode(int card, int w, int h, int vw, int vh)
{
    if (replay_header.format < 3)
        return own_set_mode(card, w, h, vw, vh);
    int recorded = static_cast<int>(expect('G').a);
    if (recorded != 0)
        return recorded;
    if (own_set_mode(card, w, h, vw, vh) == 0)
        return 0;
    printf("This screen cannot show the recorded game's %dx%d mode.\n", w, h);
    stop_at("The replay stops", seconds_now());
}

static int memory_width() { return screen_w_now; }
static int memory_height() { return screen_h_now; }

// ---- the transport: received datagrams from the recording, sends go nowhere ----

static int channel_token;
static int quiet_start() { return 0; }
static bool quiet_select() { return true; }
static void quiet_stop() {}
static Channel *quiet_open(int) { return reinterpret_cast<Channel *>(&channel_token); }
static void quiet_close(Channel *) {}
static void quiet_send(Channel *, const char *, const void *, int) {}
static void quiet_broadcast(Channel *, int, const void *, int) {}

static bool replay_waiting(Channel *)
{
    int t = next_tag();
    if (t == 'N')
        take_record();
    return t == 'D';
}

static int replay_receive(Channel *, void *buf, int cap, char *from, int from_cap)
{
    if (next_tag() != 'D')
        return -1;
    const Record &rec = expect('D');
    if (rec.length > cap)
        damaged();
    memcpy(buf, rec.bytes, static_cast<size_t>(rec.length));
    if (from_cap > 0)
        snprintf(from, static_cast<size_t>(from_cap), "%s", rec.text);
    return rec.length;
}

// The secret the recorded server drew, so its clients' tags check out again.
static void replay_random(uint8_t *out, size_t n)
{
    const Record &rec = expect('S');
    if (static_cast<size_t>(rec.length) != n)
        damaged();
    memcpy(out, rec.bytes, n);
}

static bool no_console_key() { return false; }
static void no_console_flush() {}

// The budget runs out at the step the recording says, in the search it names.
static bool replay_time_up(uint32_t, uint32_t step)
{
    const Record *rec;
    if (next_tag() != 'T' || (peek_record(&rec), rec->a != path_searches || rec->b != step))
        return false;
    take_record();
    return true;
}

void replay_seams(bool headless)
{
    if (headless)
        platform_dedicated();
    else
        platform_allegro();
    watcher = platform;
    transport = Transport{quiet_start, quiet_select, quiet_stop, quiet_open, quiet_close,
                          nullptr, nullptr, quiet_send, quiet_broadcast, nullptr};
    own_set_mode = headless ? memory_mode : platform.set_mode;
    set_seams(Seams{replay_key_waiting, replay_key_read, replay_dialog, replay_mode, replay_pick_mode,
                    replay_set_mode, replay_joystick, replay_waiting, replay_receive, replay_time_up, replay_resolve,
                    replay_random});
    platform.clear_keys = no_keys;
    platform.install_timers = no_timers;
    platform.read_input = replay_read_input;
    platform.rest_ms = no_rest;
    if (headless) {
        platform.screen_width = memory_width;
        platform.screen_height = memory_height;
    }
    console_key_waiting = no_console_key;
    console_flush = no_console_flush;
    path_searches = 0;      // as when the recording began
    saves_only_under = "downloads/";    // a map the recorded client received is saved again; nothing else is
    replay_seen = SeenInput{};
    pass_read = reached_end = watcher_ended = stop_taken = false;
    last_sum = 0;
    active = true;
}

bool replaying() { return active; }

// ---- passes ----

static void read_pass()
{
    const Record &rec = expect('P');
    if (rec.bits & REC_MOUSE) {
        replay_seen.mouse_x = rec.x;
        replay_seen.mouse_y = rec.y;
    }
    if (rec.bits & REC_BUTTONS)
        replay_seen.mouse_b = rec.buttons;
    if (rec.bits & REC_SHIFTS)
        replay_seen.shifts = rec.shifts;
    if (rec.bits & REC_STICK)
        replay_seen.stick = static_cast<uint8_t>(rec.stick);
    for (int i = 0; i < rec.toggles; i++)
        replay_seen.keys[rec.toggled[i]] = !replay_seen.keys[rec.toggled[i]];
    pending_ms = rec.ms;        // take_time caps them as a live pass's
    pending_ticks = rec.ticks;
    pass_ms = std::min<uint32_t>(rec.ms, PASS_MS_MAX);
    pass_read = true;
}

void replay_pass()
{
    pass_read = false;
    if (!active || stop_requested())
        return;     // stopped by the watcher: this pass only ends the game, and reads nothing
    if (next_tag() == 'E') {
        game_state = STATE_QUIT;    // the recorded game ended here (a signal, say): so does its replay
        return;
    }
    read_pass();
}

// Whether the recorded game ended after this pass: the records after it are
// read ahead, up to the next pass or the end, and left unread.
static bool last_pass_ahead()
{
    static Record ahead;
    size_t at = 0;
    int tag = 0;
    for (;;) {
        fill(at + RECORD_WINDOW);
        size_t have = unread();
        if (at >= have)
            break;
        size_t n = have - at < RECORD_WINDOW ? have - at : static_cast<size_t>(RECORD_WINDOW);
        Reader r = make_reader(rs.buf.data() + rs.pos + at, n);
        if (parse_record(r, ahead) != RECORD_WHOLE)
            break;
        if (ahead.tag == 'P' || ahead.tag == 'E') {
            tag = ahead.tag;
            break;
        }
        at += r.pos;
    }
    peeked = false;     // the bytes may have moved: the next record is read again
    return tag == 'E';
}

// The world's checksum costs more than a short pass: it is taken where a
// check is due and on the last pass, whose checksum the end record holds.
void replay_check()
{
    if (!pass_read)
        return;
    if (next_tag() != 'C') {
        if (last_pass_ahead())
            last_sum = world_checksum();
        return;
    }
    last_sum = world_checksum();
    const Record &rec = expect('C');
    if (rec.b != last_sum)
        gone_its_own_way(rec.a);
}

bool replayed_stop()
{
    if (stop_taken)
        return true;
    if (next_tag() != 'X')
        return false;
    take_record();
    stop_taken = true;
    return true;
}

void replay_file(const char *name)
{
    const Record &rec = expect('F');
    if (strcmp(rec.text, name) != 0)
        gone_its_own_way(seconds_now());
    if (!outside_folder(name) && !same_file(name, rec.a, rec.b))
        return;
    stop_at("The replay stops", seconds_now());     // why said above; nothing opened a file outside
}

// ---- watching: the pace and the watcher's keys ----

static double speed = 1;            // times real time
static double reached = 0;          // times real time the last whole second played; 0 before one has
static uint64_t next_second = 0;    // when the frame rate is counted next, on the system's clock
static uint32_t second_began = 0;   // the game time then
static bool paused = false;
static uint64_t due_us = 0;         // when the next pass is due, on the system's clock

static void watch_keys()
{
    while (watcher.key_waiting()) {
        int k = watcher.key_read() >> 8;
        if (k == KEY_P || k == KEY_RIGHT || k == KEY_LEFT) {
            reached = 0;    // a second from now tells anew
            next_second = 0;
        }
        if (k == KEY_P)
            paused = !paused;
        else if (k == KEY_RIGHT && speed < REPLAY_SPEED_MAX)
            speed *= 2;
        else if (k == KEY_LEFT && speed > 0.25)
            speed /= 2;
        else if (k == KEY_ESC)
            watcher_ended = true;
    }
}

// "REPLAY  4x  1:23": the speed (or PAUSED) and the game time watched
static void state_text(char *out, size_t cap)
{
    char how[16];
    if (paused)
        snprintf(how, sizeof how, "PAUSED");
    else if (speed >= 1 && reached > 0 && reached < speed * 0.9)    // a crowded game may not keep it: the truth
        snprintf(how, sizeof how, "%dx of %dx", static_cast<int>(reached + 0.5), static_cast<int>(speed));
    else if (speed >= 1)
        snprintf(how, sizeof how, "%dx", static_cast<int>(speed));
    else
        snprintf(how, sizeof how, "1/%dx", static_cast<int>(1 / speed + 0.5));
    uint32_t s = seconds_now();
    snprintf(out, cap, "REPLAY  %-6s %2u:%02u", how, static_cast<unsigned>(s / 60 % 100), static_cast<unsigned>(s % 60));
}

static void draw_state_on(BITMAP *page)
{
    if (!page)
        return;
    char text[40];
    state_text(text, sizeof text);
    int w = text_length(font, "REPLAY  15x of 16x 00:00") + 8;
    int x = PAGE_MARGIN + scr_w() - w - 4, y = PAGE_MARGIN + 14;     // under the frame rate
    rectfill(page, x, y, x + w, y + text_height(font) + 5, makecol(0, 0, 0));
    textout_ex(page, font, text, x + 4, y + 3, makecol(255, 255, 0), -1);
}

void draw_replay_state()
{
    if (active && !settings.headless)
        draw_state_on(draw_page);
}

// While paused the last frame stays, with the state drawn on the page in view.
static void show_paused()
{
    if (!settings.double_buffering) {
        draw_state_on(shown_page);
        return;
    }
    draw_state_on(draw_page);
    if (draw_page && screen) {
        watcher.lock_screen();
        blit(draw_page, screen, PAGE_MARGIN, PAGE_MARGIN, 0, 0, settings.virtual_w, settings.virtual_h);
        watcher.unlock_screen();
    }
}

static uint64_t shown_us = 0;       // when a frame was last shown, on the system's clock

int replay_fade_speed(int fade)
{
    if (!active || speed <= 1)
        return fade;
    int faster = static_cast<int>(fade * speed);
    return faster < 64 ? faster : 0;   // a fade of one step still waits for the screen
}

// The speed shown is kept by passes drawn unseen: a -fps 0 game took
// thousands of passes a second, each drawn, and no screen shows them all. A
// frame is shown at most every SHOW_MIN_MS, and while the replay is behind
// its speed every SHOW_EVERY_MS.
bool replay_hurries()
{
    if (!active)
        return false;
    if (settings.headless)
        return true;
    uint64_t now = monotonic_ms() * 1000;
    bool behind = now > due_us + BEHIND_MS * 1000;
    uint64_t since = now - shown_us;
    if (paused || since >= SHOW_EVERY_MS * 1000 || (!behind && since >= SHOW_MIN_MS * 1000)) {
        shown_us = now;
        return false;
    }
    return true;
}

static void keep_pace()
{
    uint64_t now = monotonic_ms() * 1000;
    if (now >= next_second) {
        on_second();    // the frame rate the HUD shows, as the timer would count it
        uint32_t t = game_time.load();
        reached = next_second ? (t - second_began) / (1000.0 + (now - next_second) / 1000.0) : 0;
        second_began = t;
        next_second = now + 1000000;
    }
    due_us += static_cast<uint64_t>(pass_ms * 1000 / speed);
    if (due_us + 250000 < now || due_us > now + 2000000)
        due_us = now;   // fallen behind (or a pause): no hurry to catch up
    if (due_us > now)
        system_rest(static_cast<unsigned>((due_us - now) / 1000));
}

bool replay_between_passes()
{
    // what the recorded game took from the socket while it waited for its next frame
    int asks = 0;
    for (int t = next_tag(); (t == 'N' || t == 'D') && !stop_requested(); t = next_tag()) {
        if (++asks > GAP_ASKS_MAX)
            damaged();
        uint64_t before = records_taken;
        net_receive();
        if (records_taken == before)
            break;
    }
    if (stop_requested())
        watcher_ended = true;
    if (settings.headless || watcher_ended)
        return !watcher_ended;
    watch_keys();
    bool was_paused = paused;
    while (paused && !watcher_ended && !stop_requested()) {
        show_paused();
        system_rest(20);
        watch_keys();
    }
    if (was_paused)
        due_us = monotonic_ms() * 1000;
    keep_pace();
    return !watcher_ended && !stop_requested();
}

// ---- the end ----

int replay_ended_early()
{
    if (stop_requested())
        printf("The replay was ended by signal %d at %d seconds.\n", static_cast<int>(stop_signal),
               static_cast<int>(seconds_now()));
    else
        printf("The replay was ended at %d seconds.\n", static_cast<int>(seconds_now()));
    fflush(stdout);
    return REPLAY_STOPPED;
}

int finish_replay()
{
    if (watcher_ended || stop_requested())
        return replay_ended_early();
    const Record &rec = expect('E');
    uint32_t ms = rec.a, sum = rec.b;
    if (sum != last_sum)
        gone_its_own_way(ms / 1000);
    reached_end = true;
    char text[80];
    snprintf(text, sizeof text, "The replay came to the recording's end at %d seconds, every check equal.",
             static_cast<int>(ms / 1000));
    printf("%s\n", text);
    fflush(stdout);
    say_last_word(text);
    return REPLAY_PLAYED;
}

bool replayed_checksum(uint32_t *sum)
{
    *sum = last_sum;
    return reached_end;
}

int replay_game()
{
    printf("Replaying %s%s.\n", replay_name, settings.headless ? " without a display" : "");
    if (open_replay(replay_name) || check_replay_files() || apply_recorded_options())
        return REPLAY_REFUSED;
    replay_seams(settings.headless);
    int r = initialise();
    if (r != 0) {
        printf("The recorded game ended before it began.\n");
        return REPLAY_PLAYED;
    }
    due_us = monotonic_ms() * 1000;
    while (main_loop_pass() && replay_between_passes()) {
    }
    int status = finish_replay();

    closing_report();
    return status;
}
