// units.cpp -- units and orders.
#include "sim/units.h"

Unit *units = nullptr;
int unit_serial = 0;
const char *const order_names[6] = {"Guarding", "SEIZURE!", "Moving", "Hunting Player", "Waiting", "Attacking Base"};

void encode_unit(const Unit &, uint8_t *) {}
int decode_unit(const uint8_t *, int, Unit &, bool &) { return 1; }
Unit *unit_create(int, int, int, int, int) { return nullptr; }
void units_step() {}
void set_order(Unit *, int) {}
void free_path(Unit *) {}
int plan_path(Unit *, int, int) { return 1; }
void pick_up_or_drop() {}
void summon_units() {}
void unit_destroy(Unit *) {}
void destroy_all_units() {}
Unit *find_unit_by_uid(int32_t uid)
{
    for (Unit *u = units; u; u = u->next)
        if (u->uid == uid)
            return u;
    return nullptr;
}
int unit_list_length()
{
    int n = 0;
    for (Unit *u = units; u; u = u->next)
        n++;
    return n;
}
