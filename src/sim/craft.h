// craft.h -- the player's craft: the Player record, steering, fuel, death and respawn.
#pragma once
#include <allegro.h>
#include <atomic>
#include <cstdint>

struct Unit;
struct MainBase;
struct CraftInput;
struct Pilot;

enum { PLAYER_IMAGE_SIZE = 208 };
enum { INPUT_LEFT = 1, INPUT_RIGHT = 2, INPUT_FORWARD = 4, INPUT_BACK = 8, INPUT_AFTERBURNER = 16 };

// One craft: the local player, or an entry of the peer table (which also uses
// the network fields). Its 208-byte image is the wire format.
struct Player {
    uint8_t input_bits;     // controls held in the last steering step (INPUT_*)
    int32_t speed;          // 16.16 px per 20 ms step; negative when reversing
    int32_t max_speed;      // 16.16 speed limit
    uint8_t sprite;         // craft picture in ship_datafile
    int32_t tile_x, tile_y; // cell
    int32_t pix_x, pix_y;   // pixel inside the cell
    float fpix_x, fpix_y;   // pixel inside the cell with fraction
    int32_t health;         // 0..100; 0 or less is dead
    int32_t fuel;           // 0..10000
    int16_t income;         // funds added every 5000 ms
    int32_t funds;          // money for units
    int32_t dir;            // facing, binary angle
    uint8_t dead;           // peer entries: between a died and a respawn packet
    Unit *carried;          // the unit carried, or null (not sent)
    MainBase *home_base;    // the own main-base, or null (not sent)
    char name[16];          // player name, at most 15 characters
    uint8_t id;             // player ID: the owner value of units, bases, shots
    uint8_t active;         // peer entries: 0 free, 1 in the game, 2 joining
    char address[82];       // peer entries: transport address "a.b.c.d:port"
    uint32_t last_heard;    // peer entries: game_time of the last datagram
    uint8_t probes;         // peer entries: keep-alive probes sent since
    int16_t kills;          // players this one killed
    int16_t deaths;         // times this one died
    uint8_t lastattacker;   // who hit this craft last; 255 a unit
    uint32_t ping_sent;     // peer entries: game_time of the last ping
    int32_t seq_out;        // peer entries: sequence number of the next datagram out
    int32_t recv_count;     // peer entries: datagrams received
    int32_t seq_in;         // peer entries: sequence number of the last datagram in
    uint8_t local;          // peer entries: a computer player flown here; nothing is sent to it (not sent)
};

// The other players as the simulation knows them; the network keeps the
// entries (addresses, sequence numbers) up to date.
enum { PEER_MAX = 64 };
extern Player peer_table[PEER_MAX]; // a client: the server in entry 0; a server: one entry per client
extern int peer_count;              // entries in use or used before
int  peers_used();                  // peer_count held to 0 .. PEER_MAX: the entries to scan

extern Player player;               // the local craft
enum { PARK_X = 11, PARK_Y = 15, DEATH_FRILL_TICKS = 2, DYING_TICKS = 54 };  // dying: about 3 s of explosions and spin

void encode_player(const Player &p, uint8_t out[PLAYER_IMAGE_SIZE]);     // the wire image; pointers as 0
int  decode_player(const uint8_t *in, int len, Player &p);              // 0 on success, 1 when short; pointers null
void pilot_tick(Pilot &p, const CraftInput &in);  // the whole per-pass update of a pilot's craft, as the pilot asks
void player_tick(const CraftInput &in);     // pilot_tick for the local pilot
void reset_craft(Pilot &p);         // a pilot's craft on its home cell in spawn condition
void player_reset();                // reset_craft for the local pilot
void pilot_stand(Pilot &p);         // the pass of a standing craft: income, and its step clocks drop their whole steps
void player_stand();                // pilot_stand for the local pilot
void drop_steps(std::atomic<uint32_t> &clock, uint32_t step);   // a step clock loses its whole steps
void remote_craft_step();           // moves every other player's craft one 20 ms step
void steer_classic(Pilot &p, const CraftInput &in);  // the classic steering scheme
void steer_rotate(Pilot &p, const CraftInput &in);   // the rotating steering scheme
void speed_step(int32_t &speed, bool forward, bool back);  // one 40 ms step of every craft's speed law
int  remote_steer(int entry);       // a peer entry's craft steered by its input bits; returns its dir
void turn_toward(int &angle, int target, int step); // along the shorter way; snaps within one step
void fix_position(int32_t &tx, int32_t &ty, int32_t &px, int32_t &py);  // pixel parts back to 0..31
int  round_fix(int32_t v);          // a 16.16 value rounded half up to an integer
