// fastdraw.h -- the two drawing operations a frame repeats most, done on the
// page's lines directly: a tile copied row by row, a sprite over it, and a
// line of text drawn from the pixels Allegro set for it the first time. Each leaves the
// very pixels Allegro's own blit and textout_ex would; any other kind of
// bitmap or font is handed to Allegro.
#pragma once
#include <allegro.h>

extern bool plain_drawing;      // true: always Allegro's own calls (for comparing pages)

void copy_block(BITMAP *src, BITMAP *dest, int x, int y, int w, int h);  // blit(src, dest, 0, 0, x, y, w, h)
void put_sprite(BITMAP *dest, BITMAP *sprite, int x, int y);           // draw_sprite(dest, sprite, x, y)
void text_out(BITMAP *bmp, FONT *f, const char *s, int x, int y, int colour);  // textout_ex(..., colour, -1)
void forget_text_runs();        // releases the text cache
int  copy_changes(BITMAP *page, int sx, int sy, BITMAP *dest, int w, int h);  // blit(page, dest, sx, sy, 0, 0, w, h)
                                // for the rows that differ; the rows blitted (dest read back: linear, same depth)
bool reads_back(BITMAP *b);     // the screen is one whose pixels are read back cheaply (a window's memory)
