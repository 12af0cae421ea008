// claims.h -- what a server believes of what a joined peer tells it.
#pragma once
#include <cstddef>
#include <cstdint>

struct Unit;

enum {
    UID_BLOCK = 1000,           // a peer's unit ids start at its player id times this
    INCOME_MS = 5000,           // funds come in once every this long
    INCOME_FUNDS = 100,         // ... this much (a craft starts with none)
    HURT_REACH_CELLS = 12,      // a shot's reach plus the way a craft goes between two CRAFT packets
    BURST_HITS_MAX = 8,         // shots of one ring that can hit one craft
    KILL_CREDIT_MS = 8000,      // a kill counts for a player that hurt the victim this recently
    CHAT_LINES_PER_S = 5,       // chat lines a peer may send a second ...
    CHAT_LINES_BURST = 10,      // ... and at once after a quiet while
    DEATHS_KEPT = 1024,         // units the server saw die, remembered by uid
    NO_KILLER = 255,            // the killer byte of a death nobody is credited with
    NAME_CHARS_MAX = 15         // the longest player name a server takes
};

void claims_reset();                        // no peer known, no death seen (a new session, tests)
void claims_joined(int s);                  // entry s asked to join: its budgets start now, unless it is the same peer back
bool claim_ukill(int s, int32_t uid);       // the sender may have that unit removed: its own, or one the server saw die
bool claim_ustate(int s, const Unit &img, const Unit *u);   // the unit (u: ours, if any) is the sender's own
int  claim_unew(int s, const Unit &img);    // 0 accepted (its price spent); else why not (the UNEW_* below)
bool claim_hurt(int s, int victim_id, int damage);  // within reach and the attacker's rate; the hit is noted
int  credited_killer(int victim_id, int killer_id); // killer_id when it hurt the victim lately, else NO_KILLER
bool claim_chat(int s);                     // one more chat line is within the sender's rate
void note_hit(int attacker_id, int victim_id);      // a hit the server made itself (its craft, its computer players)
void saw_unit_die(int32_t uid);             // the server's own world lost that unit
int  hurt_per_second();                     // the damage one craft's weapons and ring can deal in a second
int32_t purchase_budget(int s);             // the funds entry s can have earned since it joined
bool name_refused(const char *name, int s, char *why, size_t cap);  // a name entry s may not take; why: the TEXT saying so

enum { UNEW_OK = 0, UNEW_UID_TAKEN, UNEW_UID_BELOW, UNEW_OVER_BUDGET };
