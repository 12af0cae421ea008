// fuzz_common.h -- the quiet, headless game every fuzz target runs against.
#pragma once
#include <cstddef>
#include <cstdint>

void fuzz_init();   // once: Allegro without a screen, memory pages, a 100 x 100 map, messages on, log off, a private folder
int  fuzz_packfile(const char *name, const uint8_t *data, size_t size);  // writes the input as a packfile (first byte odd: packed, even: plain); 0 when written
