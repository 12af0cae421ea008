// events.cpp -- the outbox and its takers.
#include "sim/events.h"
#include "sim/pilot.h"
#include "sim/units.h"
#include <cstdio>
#include <cstring>

static std::vector<Event> pass_events;
static EventTaker takers[EVENT_TAKERS_MAX];
static int taker_count = 0;

enum { OUTBOX_MAX = 4096 };     // a pass that emits more keeps only the first ones

Event make_event(int kind)
{
    Event e;
    memset(&e, 0, sizeof e);
    e.kind = static_cast<uint8_t>(kind);
    e.who = -1;
    e.pilot_id = -1;
    return e;
}

EventTaker seat_taker = nullptr;

// The events of a computer pilot that are about its own craft and order,
// not the local craft's: the units' events still go to everyone, for
// nothing may keep pointing at a unit.
static bool about_the_seat(int kind)
{
    return kind == EV_SHOT || kind == EV_BURST || kind == EV_HURT || kind == EV_DIED || kind == EV_RESPAWN ||
           kind == EV_RESPAWNED || kind == EV_ORDER_TITLE || kind == EV_SEEN;
}

void emit_for(const Pilot &p, Event e)
{
    if (p.local) {
        emit(e);
        return;
    }
    if (!about_the_seat(e.kind)) {
        emit(e);
        return;
    }
    e.pilot_id = p.craft->id;
    if (seat_taker && e.kind != EV_ORDER_TITLE && e.kind != EV_SEEN)
        seat_taker(e);      // what the view shows is the player's own: never the computer pilot's
}

void emit(const Event &e)
{
    if (pass_events.size() < OUTBOX_MAX)
        pass_events.push_back(e);
    for (int i = 0; i < taker_count; i++)
        takers[i](e);
}

void emit_unit(int kind, const Unit *u)
{
    Event e = make_event(kind);
    e.unit = u;
    e.uid = u ? u->uid : 0;
    emit(e);
}

static Event text_event(int kind, const char *text)
{
    Event e = make_event(kind);
    snprintf(e.text, sizeof e.text, "%s", text ? text : "");
    return e;
}

void emit_text(int kind, const char *text) { emit(text_event(kind, text)); }

void emit_text_for(const Pilot &p, int kind, const char *text) { emit_for(p, text_event(kind, text)); }

void emit_sound(int object, int vol, int pan, int freq)
{
    Event e = make_event(EV_SOUND);
    e.sound = object;
    e.amount = vol;
    e.pan = pan;
    e.freq = freq;
    emit(e);
}

void emit_sound_at(int object, int tx, int ty, int vol, int freq)
{
    Event e = make_event(EV_SOUND);
    e.sound = object;
    e.amount = vol;
    e.freq = freq;
    e.placed = true;
    e.tx = tx;
    e.ty = ty;
    emit(e);
}

void add_event_taker(EventTaker t)
{
    for (int i = 0; i < taker_count; i++)
        if (takers[i] == t)
            return;
    if (t && taker_count < EVENT_TAKERS_MAX)
        takers[taker_count++] = t;
}

void clear_event_takers() { taker_count = 0; }

const std::vector<Event> &outbox() { return pass_events; }

void clear_outbox() { pass_events.clear(); }
