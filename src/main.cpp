// main.cpp -- zarvel2's entry point.
#include "frame/mainloop.h"
#include "frame/platform.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/startup.h"

int main(int argc, char **argv)
{
    settings_defaults();
    platform_allegro();
    int r = parse_options(argc, argv);
    if (r < 0)
        return 0;
    if (r > 0)
        return 1;
    if (initialise())
        return 1;
    main_loop();
    closing_report();
    return 0;
}
END_OF_MAIN()
