// shutdown.h -- releasing everything at exit, and the closing report.
#pragma once

void shutdown();                // releases what exists; safe before, during and after the library's exit
void release_library_objects(); // the bitmaps, datafiles and music, while the library is still up
void destroy_pages();           // both drawing pages (before any mode change)
void closing_report();          // the closing log line and the report on standard output
