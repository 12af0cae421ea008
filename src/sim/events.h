// events.h -- what the simulation did that others must hear of.
//
// The simulation never sends a packet, retitles a window or draws: it emits
// an event, and the layers above take it. Each event is handed to every taker
// the moment it is emitted (a packet must carry the unit as it is now, and a
// window must let go of a unit before its record is freed), so the packets
// leave in the same order and the same pass as the actions that caused them.
// The outbox keeps the pass's events in order for whoever reads them after
// the step; the pointers in them are only good while the event is handed on.
#pragma once
#include <cstdint>
#include <vector>

struct Unit;
struct Pilot;

enum EventKind {
    EV_SHOT,            // a projectile of ours: `slot`
    EV_BURST,           // a ring of our shots: `speed` and the centre
    EV_HURT,            // our shot hit the craft of peer entry `who` for `amount`
    EV_DIED,            // the local craft's death is told; `who` the killer's id
    EV_RESPAWN,         // the local craft is about to come back at home
    EV_RESPAWNED,       // ... and has come back
    EV_UNIT_MADE,       // a unit of ours was bought: `unit`
    EV_UNIT_CHANGED,    // `unit` (ours or not) changed order, place or carrier
    EV_UNIT_DESTROYED,  // `unit` leaves the list
    EV_UNIT_GONE,       // nothing may point at `unit` any more (listed or not)
    EV_ORDER_TITLE,     // the order windows' caption is now `text`
    EV_SEEN,            // the view shows another craft (`amount` 1) or none (0): peers send more or less often
    EV_SAY,             // a computer player hosted here says `text` ("<Bot 1> ...", a '%' doubled)
    EV_SOUND,           // a sound for the player: object `sound` at volume `amount`, `pan` and `freq`; `placed`: at tx, ty instead
    EV_HIT_SEEN,        // a shot fired here by craft `amount` hit the remote craft of peer entry `who`, whose game judges it
};

struct Event {
    uint8_t kind;           // EV_*
    int who;                // EV_HURT: the victim's peer entry; EV_DIED: the killer's id
    int amount;             // EV_HURT: the damage
    int slot;               // EV_SHOT: the projectile slot
    const Unit *unit;       // EV_UNIT_*: the unit (good only while the event is handed on)
    int32_t uid;            // EV_UNIT_*: its uid
    float speed;            // EV_BURST: the craft's speed
    int tx, ty, px, py;     // EV_BURST: the centre
    char text[96];          // EV_ORDER_TITLE: the caption; EV_SAY: the line
    int sound;              // EV_SOUND: the sample's object number (OBJ_SND_*)
    int pan, freq;          // EV_SOUND: as the platform plays it (pan only for a sound not placed)
    bool placed;            // EV_SOUND: heard by its distance from the local craft, from cell tx, ty
    int pilot_id;           // EV_SHOT, EV_BURST, EV_DIED, EV_RESPAWN: the id of the pilot's craft; -1 the local craft's
};

typedef void (*EventTaker)(const Event &e);
enum { EVENT_TAKERS_MAX = 8 };

extern EventTaker seat_taker;       // takes a computer pilot's events about its craft (a server's network); null drops them

Event make_event(int kind);             // an event of that kind, every other field empty
void emit(const Event &e);              // into the outbox, and to every taker in the order added
void emit_for(const Pilot &p, Event e); // an event of pilot p's steps: a computer pilot's own go to seat_taker alone
void emit_unit(int kind, const Unit *u);    // an EV_UNIT_* event for u
void emit_text(int kind, const char *text); // an event with a text (cut to fit)
void emit_text_for(const Pilot &p, int kind, const char *text);  // likewise, of pilot p's steps
void emit_sound(int object, int vol, int pan, int freq);        // an EV_SOUND heard as it is
void emit_sound_at(int object, int tx, int ty, int vol, int freq);  // an EV_SOUND from a cell
void add_event_taker(EventTaker t);     // a layer that takes events (once each)
void clear_event_takers();              // no taker (tests and shutdown)
const std::vector<Event> &outbox();     // the events since the outbox was last cleared
void clear_outbox();                    // the main loop empties it once a pass
