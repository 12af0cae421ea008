// savefile.h -- files the game writes, whole or not at all.
#pragma once
#include <allegro.h>
#include <cstddef>

extern long save_write_calls;   // write(2) calls made for saved files since start (tests count them)
extern const char *saves_only_under;    // a replay: files are saved only under this folder ("downloads/"); null allows every name

bool save_allowed(const char *name);                 // false while saves_only_under keeps NAME from being written
PACKFILE *save_open(const char *name, bool packed);  // a packfile for NAME (LZSS-packed like "wp" when asked); null, with the message, when it cannot be made
PACKFILE *save_open_part(const char *name, bool *taken);  // unpacked, written as a new "NAME.part" (a crash leaves what was flushed), renamed to NAME by save_close; null with *taken, and nothing said, when NAME.part is there already
void save_flush(PACKFILE *f);                        // what was written so far onto the disk (a file written as it goes)
int  save_error(PACKFILE *f);                        // the first error a write met (an errno); 0 while every write went through
int  save_keep(PACKFILE *f, char *kept, size_t cap); // a file written as it goes, closed as far as its writes went and renamed to NAME even after a failed write (its name in kept: NAME, or NAME.part when the rename failed); the first error, 0 when none
int  save_close(PACKFILE *f);                        // finishes the file: 0 when NAME now holds it whole, else 1 with the message and the old file kept
void save_abandon(PACKFILE *f);                      // drops a file half made: the old file stays, nothing is said
int  save_whole(const char *name, const void *data, size_t len);  // the bytes as NAME in one go; 0 on success, else 1 with the message
int  save_picture(const char *name, BITMAP *bmp, const RGB *pal);  // a PCX picture, saved the same way; 0 on success
int  remove_save_leftovers(const char *folder);      // the temporaries killed saves left in the folder and its subfolders, removed; how many
void ignore_file_size_signal();                      // a write past the file-size limit fails instead of killing the game
