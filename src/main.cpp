// main.cpp -- zarvel2's entry point.
#include "frame/startup.h"

int main(int argc, char **argv)
{
    return 0;
    (void)argc; (void)argv;
}
