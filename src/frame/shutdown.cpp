// shutdown.cpp -- shutdown and the closing report.
#include "frame/shutdown.h"

void shutdown() {}
void release_library_objects() {}
void closing_report() {}
