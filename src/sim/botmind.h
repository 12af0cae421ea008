// botmind.h -- what a computer player decides, as a pilot's input record.
//
// It is given the computer player's record (its craft, its order); the other
// craft are the peer table as that pilot sees it (craft_seen). It thinks a few times a
// second, choosing a goal and a point to fly to; between thoughts its hands
// only steer toward that point.
#pragma once
#include "sim/input.h"
#include <cstdint>

struct Pilot;

enum { NEAR_WATER_CELLS = 40 };  // how far a computer player looks for water to set a stranded boat down on
enum { GOAL_OUT = 0, GOAL_HOME = 1, GOAL_FIGHT = 2, GOAL_DELIVER = 3 };

struct BotMind {
    uint32_t next_think;    // game_time of the next decision
    int goal;               // GOAL_*
    int32_t aim_x, aim_y;   // the point flown to, in absolute pixels
    bool armed;             // the weapon keys were set
    bool fire, burst;       // held until the next decision
    bool outward;           // going out (true) or coming back on patrol
    int drop_side;          // which of eight sides of the target base it sets a unit down on
    int land_drops;         // land units it set down by an enemy base: every second one is sent on at it
    bool threatened;        // its base is under an attack its guards were or are to be recalled for
    bool recall_due;        // the recall waits for the craft to be over the base
    int32_t base_health;    // its main-base's health at the last look
    int purchases;          // units it bought
    int sent_at;            // the owner of the base the last decision set a unit down at, or -1
    int32_t craft_health;   // its craft's health at the last decision
    bool hurt;              // its craft was hurt at some decision
    uint32_t hurt_at;       // game_time of the last such decision
    uint32_t rest_until;    // game_time before which it buys nothing more
    bool drop_pressed;      // the drop was pressed at the last thought; whether it took is seen at this one
    int drop_owner;         // the owner of the base that drop was by
    int approach;           // approaches that cost the craft: each changes the distance of the next
    bool refuelling;        // it turned home for fuel or repairs and stays until topped up
};

int  think_interval(int skill);     // ms between decisions
struct Raiders {
    int near_base;              // enemy units on the ground within 10 cells of the pilot's main-base
    const struct Unit *nearest; // of those within reach cells, the one nearest its craft; null when none
};
Raiders raiders_at_home(const Pilot &p, int reach);   // one walk of the units for both
int  nearest_foe(const Pilot &p, int range_cells, int &close_foes);  // peer entry of the nearest live enemy craft (its own: the local craft), or -1
const struct MainBase *target_base(const Pilot &p);    // the nearest main-base of another owner, or null
bool free_water_near(int cx, int cy, int radius, int &x, int &y);    // the free water cell nearest (cx, cy) within radius cells, or false
bool water_spot(const struct MainBase *b, int &x, int &y);   // a free water cell within a boat's reach of the base, or false
int  unit_to_buy(const Pilot &p, int skill, int purchases);   // the unit type worth buying now, after that many purchases; or -1
CraftInput bot_think(const Pilot &p, BotMind &m, int skill);  // a decision: goal, point, commands
void bot_steer(const Pilot &p, const BotMind &m, CraftInput &in);    // the held steering toward the mind's point
