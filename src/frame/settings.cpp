// settings.cpp -- option values, the configuration file and the options dialog.
#include "frame/settings.h"
#include <cstring>

Settings settings;

void settings_defaults()
{
    memset(&settings, 0, sizeof settings);
    settings.color_depth = 8;
    settings.sound = true;
    settings.locator = true;
    settings.double_buffering = true;
    settings.num_units = 50;
    settings.num_mainbases = 4;
    settings.num_minibases = 8;
    settings.send_interval = 75;
    settings.port = 31337;
    settings.gfx_card = 2362;
    settings.screen_w = 320;
    settings.screen_h = 240;
    settings.virtual_w = 384;
    settings.virtual_h = 304;
    settings.sample_volume = 255;
    settings.midi_volume = 255;
}

void run_options_dialog() {}
