// input.cpp -- the pilot's input record: remote bits, and the commands.
#include "sim/input.h"
#include "frame/messages.h"
#include "frame/clocks.h"
#include "sim/bases.h"
#include "sim/craft.h"
#include "sim/editing.h"
#include "sim/pilot.h"
#include "sim/projectiles.h"
#include "sim/units.h"

// Turns a byte of held controls into a full input record and back, and carries out a record's
// one-press commands on a pilot and its craft. Every record starts from no_input, because
// pilot_commands acts on any order or buy of 0 or more, so an all-zero record would issue both.
// Commands run in a fixed sequence, ending with the editing keys.
CraftInput no_input()
{
    CraftInput in = {};
    in.order = -1;
    in.buy = -1;
    return in;
}

CraftInput input_from_bits(uint8_t bits)
{
    CraftInput in = no_input();
    in.left = bits & INPUT_LEFT;
    in.right = bits & INPUT_RIGHT;
    in.forward = bits & INPUT_FORWARD;
    in.back = bits & INPUT_BACK;
    in.afterburner = bits & INPUT_AFTERBURNER;
    return in;
}

// Packs the four directions only, so an afterburner read by input_from_bits does not survive a
// round trip.
uint8_t input_bits_of(const CraftInput &in)
{
    return static_cast<uint8_t>((in.left ? INPUT_LEFT : 0) | (in.right ? INPUT_RIGHT : 0) |
                                (in.forward ? INPUT_FORWARD : 0) | (in.back ? INPUT_BACK : 0));
}

// A weapon key turns its slot on (and another off) or off again.
struct WeaponKey { int slot, off; };
static const WeaponKey weapon_keys[6] = {
    {0, 1}, {3, 0}, {2, -1}, {3, 0}, {4, 3}, {5, -1},   // keys 1 .. 6
};

static void toggle_weapon(Pilot &p, int key)
{
    int *weapon_on = p.weapon_on;
    if (key == WEAPON_KEY_ALL) {
        for (int i = 0; i < WEAPON_SLOTS; i++)
            weapon_on[i] = 1;
        return;
    }
    if (key < 1 || key > 6)
        return;
    // Key 5 gives slot 4 and off 3: the first press sets slot 4 and clears slot 3, the next clears
    // slot 4 and leaves slot 3 off.
    const WeaponKey &k = weapon_keys[key - 1];
    if (weapon_on[k.slot]) {
        weapon_on[k.slot] = 0;
        return;
    }
    weapon_on[k.slot] = 1;
    if (k.off >= 0)
        weapon_on[k.off] = 0;
}

// Only the sign of by counts: 3 raises the limit one step, like 1. Lowering stops at 0.
static void change_speed_limit(Player &c, int by)
{
    if (by < 0 && c.max_speed > 0)
        c.max_speed -= 65536;
    if (by > 0)
        c.max_speed += 65536;
}

static void tell_recall(int guards)
{
    if (guards == 0)
        msg_printf(MSG_INFO, "No unit of yours is guarding: none can come.");
    else
        msg_printf(MSG_INFO, "%d unit%s coming", guards, guards == 1 ? " is" : "s are");
}

void pilot_commands(Pilot &p, const CraftInput &in)
{
    Player &c = *p.craft;
    if (in.pick_up)
        pick_up_or_drop(p);
    // Tested after the pick-up, so the order goes to what the craft carries by then.
    if (in.order >= 0 && c.carried)
        set_order(c.carried, in.order);
    if (in.weapon)
        toggle_weapon(p, in.weapon);
    if (in.speed_limit)
        change_speed_limit(c, in.speed_limit);
    if (in.recall && p.local)
        tell_recall(guard_count(c.id));
    if (in.recall) {    // a long recall is not made up afterwards in a burst of steps
        clock_hold();
        summon_units(c);
        clock_hold();
    }
    if (in.buy >= 0)
        order_unit(p, in.buy);
    editing_commands(p, in);
}

void apply_commands(const CraftInput &in) { pilot_commands(local_pilot, in); }
