// savefile.cpp -- files the game writes, whole or not at all.
//
// The rules every saved file follows:
//   - The bytes go to a temporary file beside the target ("NAME.saving-XXXXXX"
//     in the same folder), which is flushed to the disk, closed and then
//     renamed over the target. A rename within one folder is atomic, so the
//     target holds either the old file or the whole new one, even when the
//     game is killed half way. The temporary is locked (flock) while it is
//     written; one left by a game that was killed is unlocked, and the next
//     start removes it (remove_save_leftovers).
//   - A file written as it goes (a recording) is "NAME.part" instead, so a
//     crash leaves a named, readable part up to its last flush. The part is
//     always a new file: one already there (another game's, or a killed
//     game's) is never truncated. Such a file may be kept as far as its
//     writes went when the disk fills (save_keep).
//   - Only a regular file or a new name is replaced that way. A symbolic link
//     to a regular file is followed (not for a part): its target is replaced
//     whole the same way, its temporary beside it, and the link stays. A
//     device (such as /dev/full), or a link to one or to nothing, is written
//     in place.
//   - Every write(2), the fsync and the close are checked. The first failure
//     sticks: later writes are dropped without touching the disk, so a
//     library writer that keeps going (or retries) costs nothing more, and
//     the file is given up at the end with "Could not save NAME: reason".
//   - A packed file is LZSS-packed here, chunk for chunk as the library's own
//     "wp" writer does, so its bytes are the same as before.
#include "frame/savefile.h"
#include "frame/messages.h"
#include "frame/openfile.h"
#include <allegro/lzss.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

long save_write_calls = 0;

static const char TEMP_MARK[] = ".saving-";    // a temporary: the saved file's name, this and six characters

enum { SAVE_BUFFER = 65536, PACK_CHUNK = 4096, PACK_MAGIC = 0x736C6821 };   // "slh!"

struct SaveState {
    char target[256];       // the name the file is saved as
    char dest[PATH_MAX];    // the file that is replaced: the target, or the file a link to it names
    char temp[PATH_MAX + 16];   // the temporary beside dest; empty when writing in place
    int fd;                 // open on the temporary (or the target in place)
    char refusal[80];       // why the target was refused, when it is a FIFO, socket or folder
    int error;              // the first errno met; 0 while all went well
    size_t used;            // bytes waiting in buf
    uint8_t buf[SAVE_BUFFER];
    bool packed;            // the stream goes through the packer
    PACKFILE *raw;          // what the packer writes into: buf and the disk
    LZSS_PACK_DATA *lzss;   // the packer's state
    int chunk_used;         // bytes waiting in chunk
    unsigned char chunk[PACK_CHUNK];
};

static void flush_buffer(SaveState &s)
{
    size_t done = 0;
    while (!s.error && done < s.used) {
        save_write_calls++;
        ssize_t n = write(s.fd, s.buf + done, s.used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            s.error = n < 0 ? errno : EIO;
        else
            done += (size_t)n;
    }
    s.used = 0;
}

static void put_raw(SaveState &s, const void *p, size_t n)
{
    const uint8_t *from = static_cast<const uint8_t *>(p);
    while (n > 0 && !s.error) {
        if (s.used == SAVE_BUFFER)
            flush_buffer(s);
        size_t room = SAVE_BUFFER - s.used;
        size_t take = n < room ? n : room;
        memcpy(s.buf + s.used, from, take);
        s.used += take;
        from += take;
        n -= take;
    }
}

// the packer holds back a full chunk until more comes, as the library's
// writer does, so the last chunk is the one packed with `last` set
static void put_packed(SaveState &s, const void *p, size_t n)
{
    const unsigned char *from = static_cast<const unsigned char *>(p);
    while (n > 0 && !s.error) {
        if (s.chunk_used == PACK_CHUNK) {
            if (lzss_write(s.raw, s.lzss, s.chunk_used, s.chunk, FALSE) && !s.error)
                s.error = EIO;
            s.chunk_used = 0;
        }
        size_t room = PACK_CHUNK - s.chunk_used;
        size_t take = n < room ? n : room;
        memcpy(s.chunk + s.chunk_used, from, take);
        s.chunk_used += (int)take;
        from += take;
        n -= take;
    }
}

static void put_stream(SaveState &s, const void *p, size_t n)
{
    if (s.packed)
        put_packed(s, p, n);
    else
        put_raw(s, p, n);
}

// ---- the packfile interfaces: the stream the caller writes, and the raw
// bytes the packer writes ----

static int no_close(void *) { return 0; }
static int no_getc(void *) { return EOF; }
static int no_ungetc(int, void *) { return EOF; }
static long no_fread(void *, long, void *) { return 0; }
static int no_seek(void *, int) { return -1; }
static int no_eof(void *) { return 1; }
static int state_error(void *u) { return static_cast<SaveState *>(u)->error; }

// a failed file still answers "written": the caller's writer goes on at no
// cost and learns of the failure from pack_ferror or save_close; Put is the
// layer the bytes go to (the packer's stream or the raw file)
typedef void (*PutBytes)(SaveState &, const void *, size_t);

template <PutBytes Put> static int put_char(int c, void *u)
{
    unsigned char b = (unsigned char)c;
    Put(*static_cast<SaveState *>(u), &b, 1);
    return b;
}

template <PutBytes Put> static long put_block(const void *p, long n, void *u)
{
    if (n > 0)
        Put(*static_cast<SaveState *>(u), p, (size_t)n);
    return n;
}

static PACKFILE_VTABLE stream_vtable = {no_close, no_getc, no_ungetc, no_fread, put_char<put_stream>,
                                        put_block<put_stream>, no_seek, no_eof, state_error};
static PACKFILE_VTABLE raw_vtable = {no_close, no_getc, no_ungetc, no_fread, put_char<put_raw>,
                                     put_block<put_raw>, no_seek, no_eof, state_error};

// ---- opening and finishing ----

static void say_failure(const char *name, int error)
{
    msg_printf(MSG_INFO, "Could not save %s: %s", name, strerror(error));
}

static mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The file a save replaces: the target, or the regular file a link names
// when links are followed (false for anything else, which is written in place).
static bool replaced_file(SaveState &s, struct stat &st, bool &exists, bool follow)
{
    snprintf(s.dest, sizeof s.dest, "%s", s.target);
    exists = lstat(s.target, &st) == 0;
    if (!exists || S_ISREG(st.st_mode))
        return true;
    char resolved[PATH_MAX];
    if (!follow || !S_ISLNK(st.st_mode) || !realpath(s.target, resolved) || stat(resolved, &st) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    snprintf(s.dest, sizeof s.dest, "%s", resolved);
    return true;
}

// the temporary beside the file replaced, or the target itself when that is
// no regular file (a device, a link to one or to nothing: a FIFO, socket or
// folder is refused, and a recording goes to plain files only); -1 with
// errno set when neither opens
static int open_target(SaveState &s, bool part)
{
    const int part_flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    struct stat st;
    bool exists = false;
    if (!replaced_file(s, st, exists, !part)) {
        s.temp[0] = 0;
        int fd = open_in_place(s.target, !part, s.refusal, sizeof s.refusal);
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
            int err = errno;
            close(fd);
            errno = err;
            return -1;
        }
        return fd;
    }
    if (snprintf(s.temp, sizeof s.temp, part ? "%s.part" : "%s%sXXXXXX", s.dest, TEMP_MARK) >= (int)sizeof s.temp) {
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = part ? open(s.temp, part_flags, 0666) : mkostemp(s.temp, O_CLOEXEC);
    if (fd >= 0) {
        fchmod(fd, exists ? (st.st_mode & 07777) : new_file_mode());
        if (!part)
            flock(fd, LOCK_EX);     // a live save's: the clean-up at start leaves it be
    } else
        s.temp[0] = 0;
    return fd;
}

static void free_state(SaveState *s)
{
    if (s->raw)
        pack_fclose(s->raw);
    if (s->lzss)
        free_lzss_pack_data(s->lzss);
    free(s);
}

// the file given up: the temporary goes, the target is left as it was
static void discard(SaveState *s)
{
    close(s->fd);
    if (s->temp[0])
        unlink(s->temp);
    free_state(s);
}

const char *saves_only_under = nullptr;

bool save_allowed(const char *name)
{
    return !saves_only_under ||
           (strncmp(name, saves_only_under, strlen(saves_only_under)) == 0 && !strstr(name, ".."));
}

static PACKFILE *open_save(const char *name, bool packed, bool part, bool *taken = nullptr)
{
    if (!name || !name[0]) {
        msg_printf(MSG_INFO, "Could not save a file without a name.");
        return nullptr;
    }
    // A replay's keys come from a file: they may save what the recorded game
    // received, never a file of the watcher's.
    if (!save_allowed(name)) {
        msg_printf(MSG_INFO, "A replay saves no files: %s was not written.", name);
        return nullptr;
    }
    SaveState *s = static_cast<SaveState *>(calloc(1, sizeof(SaveState)));
    if (!s) {
        say_failure(name, ENOMEM);
        return nullptr;
    }
    if (snprintf(s->target, sizeof s->target, "%s", name) >= (int)sizeof s->target) {
        say_failure(name, ENAMETOOLONG);
        free(s);
        return nullptr;
    }
    s->fd = open_target(*s, part);
    if (s->fd < 0 && taken && errno == EEXIST) {
        *taken = true;
        free(s);
        return nullptr;
    }
    if (s->fd < 0) {
        if (refused_as_not_regular(errno))
            msg_printf(MSG_INFO, "Could not save %s: %s", name, s->refusal);
        else
            say_failure(name, errno);
        free(s);
        return nullptr;
    }
    s->packed = packed;
    s->raw = pack_fopen_vtable(&raw_vtable, s);
    s->lzss = packed ? create_lzss_pack_data() : nullptr;
    PACKFILE *f = s->raw && (s->lzss || !packed) ? pack_fopen_vtable(&stream_vtable, s) : nullptr;
    if (!f) {
        say_failure(name, ENOMEM);
        discard(s);
        return nullptr;
    }
    if (packed) {
        uint8_t magic[4] = {(uint8_t)(PACK_MAGIC >> 24), (uint8_t)(PACK_MAGIC >> 16),
                            (uint8_t)(PACK_MAGIC >> 8), (uint8_t)PACK_MAGIC};
        put_raw(*s, magic, 4);
    }
    return f;
}

PACKFILE *save_open(const char *name, bool packed) { return open_save(name, packed, false); }
PACKFILE *save_open_part(const char *name, bool *taken)
{
    *taken = false;
    return open_save(name, false, true, taken);
}

void save_flush(PACKFILE *f)
{
    if (f)
        flush_buffer(*static_cast<SaveState *>(f->userdata));
}

// every byte out and flushed, a temporary onto the disk; the first failure in s.error
static void finish_writing(SaveState &s)
{
    if (s.packed && !s.error && lzss_write(s.raw, s.lzss, s.chunk_used, s.chunk, TRUE) && !s.error)
        s.error = EIO;
    flush_buffer(s);
    if (s.temp[0] && !s.error && fsync(s.fd) != 0)
        s.error = errno;
}

// the descriptor closed, its failure kept as the first if none came before
static void close_file(SaveState &s)
{
    if (close(s.fd) != 0 && !s.error)
        s.error = errno;
}

int save_close(PACKFILE *f)
{
    if (!f)
        return 1;
    SaveState *s = static_cast<SaveState *>(f->userdata);
    pack_fclose(f);
    finish_writing(*s);
    // renamed while still open, and so locked: a start's clean-up never takes it
    if (s->temp[0] && !s->error && rename(s->temp, s->dest) != 0)
        s->error = errno;
    close_file(*s);
    if (s->error && s->temp[0])
        unlink(s->temp);
    int failed = s->error != 0;
    if (failed)
        say_failure(s->target, s->error);
    free_state(s);
    return failed;
}

int save_error(PACKFILE *f)
{
    return f ? static_cast<SaveState *>(f->userdata)->error : EBADF;
}

int save_keep(PACKFILE *f, char *kept, size_t cap)
{
    if (!f)
        return EBADF;
    SaveState *s = static_cast<SaveState *>(f->userdata);
    pack_fclose(f);
    finish_writing(*s);
    close_file(*s);
    const char *name = s->target;
    if (s->temp[0] && rename(s->temp, s->target) != 0) {
        if (!s->error)
            s->error = errno;
        name = s->temp;
    }
    snprintf(kept, cap, "%s", name);
    int error = s->error;
    free_state(s);
    return error;
}

void save_abandon(PACKFILE *f)
{
    if (!f)
        return;
    SaveState *s = static_cast<SaveState *>(f->userdata);
    pack_fclose(f);
    discard(s);
}

int save_whole(const char *name, const void *data, size_t len)
{
    PACKFILE *f = save_open(name, false);
    if (!f)
        return 1;
    if (len > 0)
        pack_fwrite(data, (long)len, f);
    return save_close(f);
}

int save_picture(const char *name, BITMAP *bmp, const RGB *pal)
{
    PACKFILE *f = save_open(name, false);
    if (!f)
        return 1;
    save_pcx_pf(f, bmp, const_cast<RGB *>(pal));
    return save_close(f);
}

void ignore_file_size_signal()
{
    signal(SIGXFSZ, SIG_IGN);
}

// ---- what a killed save left ----

// "NAME.saving-" and the six characters mkstemp fills in
static bool is_save_temp(const char *name)
{
    const char *mark = strstr(name, TEMP_MARK);
    if (!mark || mark == name)
        return false;
    const char *tail = mark + strlen(TEMP_MARK);
    if (strlen(tail) != 6)
        return false;
    for (const char *c = tail; *c; c++)
        if (!(*c >= 'a' && *c <= 'z') && !(*c >= 'A' && *c <= 'Z') && !(*c >= '0' && *c <= '9'))
            return false;
    return true;
}

// The temporary, when it is a regular file nobody holds locked: a save that
// was killed. True when it was removed.
static bool remove_if_left(int dir, const char *name)
{
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool left = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    bool removed = left && unlinkat(dir, name, 0) == 0;
    close(fd);
    return removed;
}

static int remove_leftovers_in(const char *folder, bool deeper)
{
    DIR *d = opendir(folder);
    if (!d)
        return 0;
    int removed = 0;
    for (dirent *e = readdir(d); e; e = readdir(d)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
            continue;
        if (is_save_temp(e->d_name)) {
            removed += remove_if_left(dirfd(d), e->d_name);
            continue;
        }
        struct stat st;
        char path[PATH_MAX];
        if (deeper && snprintf(path, sizeof path, "%s/%s", folder, e->d_name) < (int)sizeof path &&
            lstat(path, &st) == 0 && S_ISDIR(st.st_mode))
            removed += remove_leftovers_in(path, false);
    }
    closedir(d);
    return removed;
}

int remove_save_leftovers(const char *folder)
{
    return remove_leftovers_in(folder, true);
}
