// game.cpp -- the shared globals of the program frame.
#include "frame/game.h"

// Keeps the frame's shared state and turns object numbers into typed pointers. A missing datafile,
// a negative number, one past the end or an object of another kind all give null, so callers test
// just the pointer.
uint8_t game_state = STATE_PLAY;
long alloc_tally = 0;
uint32_t last_rx_time = 0;
bool sound_started = false;
bool diagnostics = false;
bool debug_overlay = false;
BITMAP *draw_page = nullptr;
BITMAP *shown_page = nullptr;
bool show_lower_next = true;
DATAFILE *main_datafile = nullptr;
DATAFILE *ship_datafile = nullptr;
int ship_count = 0;
PALETTE white_palette;
char driver_name[100] = "";
char driver_desc[256] = "";

DATAFILE *main_object(int index)
{
    if (!main_datafile || index < 0)
        return nullptr;
    // The array has no stored length, just a closing DAT_END entry, so the walk must meet it
    // before indexing further; index 2 tests entries 0, 1 and 2.
    for (int i = 0; i <= index; i++)
        if (main_datafile[i].type == DAT_END)
            return nullptr;
    return &main_datafile[index];
}

SAMPLE *main_sample(int index)
{
    DATAFILE *d = main_object(index);
    return d && d->type == DAT_SAMPLE ? static_cast<SAMPLE *>(d->dat) : nullptr;
}

BITMAP *main_bitmap(int index)
{
    DATAFILE *d = main_object(index);
    return d && d->type == DAT_BITMAP ? static_cast<BITMAP *>(d->dat) : nullptr;
}

BITMAP *ship_bitmap(int index)
{
    if (!ship_datafile || index < 0)
        return nullptr;
    // Entry `index` itself is not tested here: if it is DAT_END, the bitmap check below already
    // yields null.
    for (int i = 0; i < index; i++)
        if (ship_datafile[i].type == DAT_END)
            return nullptr;
    DATAFILE *d = &ship_datafile[index];
    return d->type == DAT_BITMAP ? static_cast<BITMAP *>(d->dat) : nullptr;
}

int debug_text_colour() { return makecol(223, 207, 239); }
