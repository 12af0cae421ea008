// session.cpp -- session start.
#include "net/session.h"

char server_target[96] = "";
int8_t init_state = 0;
int units_received = 0;

void network_start() {}
void network_connect() {}
void client_init_step() {}
void clear_world_for_client() {}
