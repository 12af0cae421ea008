// fuzz_replay.cpp -- arbitrary bytes as a recording to replay. An input that
// begins as a zlib stream does (0x78, as every recording) is the file as it
// is; any other first byte is followed by what a file inflates to, compressed
// here, so that changes fall on the records rather than on the compressed
// stream. The header is read and the recorded command line applied as a
// replay does; then the replay's seams take the records one by one, each by
// the seam that asks for its kind (a seam that finds another kind ends its
// try as a game gone its own way would, and the next seam is tried), until
// the recording is used up, cut short or damaged, or no seam takes what
// comes next.
//
// A replay ends a game that went its own way, or a damaged recording, with
// exit(); this target is linked with exit wrapped, so that such an end comes
// back here and the fuzzer goes on. A "no datagram waiting" record is taken
// without a word, so a round in which nothing else was taken may have taken
// one or nothing: after QUIET_ROUNDS such rounds in a row the input is over.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <zlib.h>
#include "frame/game.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/settings.h"
#include "fuzz_common.h"
#include "net/transport.h"

static jmp_buf stopped;
static bool trying = false;     // a seam's try is under way: its exit comes back here
static int stop_status = 0;

extern "C" void __real_exit(int status);
extern "C" void __wrap_exit(int status)
{
    if (!trying)
        __real_exit(status);
    trying = false;
    stop_status = status;
    longjmp(stopped, 1);
}

enum { NO_RECORD, TOOK_RECORD, REPLAY_OVER };
enum { QUIET_ROUNDS = 256 };
enum { ZLIB_FIRST = 0x78 };     // the first byte of a zlib stream of the default window

static Seams seams;

static int take_pass()
{
    replay_pass();
    if (game_state == STATE_QUIT) {     // the end record is next
        finish_replay();
        return REPLAY_OVER;
    }
    replay_check();
    return TOOK_RECORD;
}

static int take_keys()
{
    if (seams.key_waiting())
        seams.key_read();
    return TOOK_RECORD;
}

static int take_dialog()
{
    seams.run_dialog(options_dialog, 6);
    return TOOK_RECORD;
}

static int take_mode()
{
    int card, w, h, depth;
    seams.select_mode(&card, &w, &h, &depth);
    return TOOK_RECORD;
}

static int take_joystick()
{
    seams.start_joystick();
    return TOOK_RECORD;
}

// whether the next record is whole and of this kind: the seams below take
// none from a recording that has no such records (the oldest format)
static bool next_is(int tag)
{
    const Record *next;
    return peek_record(&next) == RECORD_WHOLE && next->tag == tag;
}

static int take_set_mode()
{
    if (!next_is('G') || replay_header.format < 3)
        return NO_RECORD;   // the oldest format's replay asks the screen, and reads no record
    seams.set_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0);
    return TOOK_RECORD;
}

// a stop signal's record (once one is taken, the replay answers "stopped"
// without reading)
static int take_stop()
{
    if (!next_is('X'))
        return NO_RECORD;
    replayed_stop();
    return TOOK_RECORD;
}

static int take_file()
{
    replay_file("islands.map");
    return TOOK_RECORD;
}

static int take_datagram()
{
    if (!seams.waiting(nullptr))
        return NO_RECORD;   // a "none waiting" record, if one was next, is taken
    char buf[DATAGRAM_MAX], from[ADDRESS_MAX];
    seams.receive(nullptr, buf, sizeof buf, from, sizeof from);
    return TOOK_RECORD;
}

static int (*const takers[])() = {take_datagram, take_pass, take_keys, take_dialog, take_mode, take_joystick,
                                  take_file, take_set_mode, take_stop};

// One try of one seam; REPLAY_OVER when it ended the replay for good.
static int try_seam(int (*take)())
{
    if (setjmp(stopped)) {
        // gone its own way (1) leaves the record for the next seam; cut short
        // or damaged means nothing more can be read
        return stop_status == 1 ? NO_RECORD : REPLAY_OVER;
    }
    trying = true;
    int r = take();
    trying = false;
    return r;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quietened = false;
    if (!quietened) {
        fuzz_init();
        quietened = freopen("/dev/null", "w", stdout) != nullptr;  // each seam that finds another kind says so
    }
    if (size < 1)
        return 0;
    std::vector<uint8_t> packed;
    if (data[0] != ZLIB_FIRST) {
        uLongf n = compressBound(static_cast<uLong>(size - 1));
        packed.resize(n);
        if (compress(packed.data(), &n, data + 1, static_cast<uLong>(size - 1)) != Z_OK)
            return 0;
        packed.resize(n);
    } else {
        packed.assign(data, data + size);
    }
    settings.headless = true;   // replayed as -headless replays: no last word waits on a screen
    if (open_replay_bytes(packed.data(), packed.size()))
        return 0;
    volatile bool options_read = false;     // set after the setjmp below
    if (!setjmp(stopped)) {
        trying = true;
        check_replay_files();   // the game's files are not here: only the names are tried
        options_read = apply_recorded_options() == 0;
    }
    trying = false;
    replay_seams(true);
    seams = current_seams();
    game_state = STATE_PLAY;
    int quiet = 0;
    while (options_read && quiet < QUIET_ROUNDS) {
        int r = NO_RECORD;
        for (int (*take)() : takers)
            if ((r = try_seam(take)) != NO_RECORD)
                break;
        if (r == REPLAY_OVER)
            break;
        quiet = r == TOOK_RECORD ? 0 : quiet + 1;
    }
    close_replay();
    return 0;
}
