// main.cpp -- zarvel2's entry point.
#include "frame/control.h"
#include "frame/dedicated.h"
#include "frame/finder.h"
#include "frame/keys.h"
#include "frame/mainloop.h"
#include "frame/messages.h"
#include "frame/platform.h"
#include "frame/record.h"
#include "frame/replay.h"
#include "frame/savefile.h"
#include "frame/settings.h"
#include "frame/shutdown.h"
#include "frame/signals.h"
#include "frame/startup.h"
#include "net/master.h"
#include <cstdio>
#include <ctime>
#include <strings.h>

int main(int argc, char **argv)
{
    // progress lines reach a log file as they are printed, so a start-up that
    // stops half-way shows the last step it reached
    setvbuf(stdout, nullptr, _IOLBF, 0);
    ignore_file_size_signal();
    ignore_quiet_signals();
    if (argc >= 2 && !strncasecmp(argv[1], "-control", 8)) {
        if (argc < 3) {
            printf("-control needs the server's socket and a command: zarvel2 -control SOCKET COMMAND...\n");
            return 2;
        }
        return control_command(argv[2], argc - 3, argv + 3);
    }
    settings_defaults();
    platform_allegro();
    int r = parse_options(argc, argv);
    if (r < 0)
        return 0;
    if (r > 0)
        return r;
    if (list_service_mode)
        return run_list_service(option_given("-port") ? settings.port : MASTER_PORT);
    if (replay_name[0])
        return replay_game();
    if (settings.headless) {
        printf("-headless goes with -replay FILE.\n");
        return 1;
    }
    int leftovers = remove_save_leftovers(".");
    if (leftovers > 0)
        printf("Removed %d temporary file%s that a save cut short left behind.\n", leftovers, leftovers == 1 ? "" : "s");
    if (settings.find && find_servers())
        return 0;
    if (settings.dedicated) {
        if (record_name[0])
            printf("A dedicated server has no craft to record; -record is ignored.\n");
        initialise_dedicated();
        dedicated_loop();
        closing_report();
        return 0;
    }
    // the recording begins with the seed, before the joystick, the dialogs and a client's knock
    choose_seed();
    begin_recording(argc, argv);
    r = initialise();
    if (r < 0) {
        quit_game();
        closing_report();
        return 0;
    }
    if (r > 0)
        return 1;
    messages_echo = true;       // why a recording cannot be made is read where the game was started
    bool unrecordable = record_by_setting(time(nullptr)) || start_recording(argc, argv);
    messages_echo = false;
    if (unrecordable) {
        quit_game();
        closing_report();
        return 1;
    }
    main_loop();
    stop_recording();
    closing_report();
    return 0;
}
END_OF_MAIN()
