// match.h -- a game that can be won: who is out, who wins, and the tallies.
//
// Only a game with computer players has an end; the sandbox (no computer
// players) never reaches one. A player whose last main-base is gone is out
// at once: its craft leaves the map and its units stay as nobody's;
// main-bases of no player in the game are neutral and do not count. The
// last player with a main-base wins. A dedicated server's parked craft and
// its main-base stand outside the match.
//
// Over the network the server keeps the match: it judges itself and the
// computer players it hosts by their main-bases, takes a client in when it
// enters, and puts it out when the client says so (a peer speaks for itself:
// its own base fell in its own world) or leaves. A client judges only
// itself and takes the rest, and the end, from the server's standing.
#pragma once
#include <cstdint>

enum { TALLY_MAX = 256 };   // one a player id
enum { OFF_MAP = -100 };    // the cell a craft out of the game is moved to, on no map

struct Tally {
    bool in_game;           // a player of this game
    bool out;               // out of the game
    char name[16];          // as it was when the game began
    int units_bought, units_lost, bases_destroyed;
    uint32_t played_ms;     // game time it was in the game (until out, or the end)
    int kills, deaths;      // as its record had them when last seen (kept once the record is gone)
};

// The match as the server tells its clients: who is in, who is out, the end.
struct Standing {
    bool on;                // the game can be won
    bool over;              // somebody won (or a draw)
    uint8_t result;         // RESULT_*, once over
    uint8_t winner;         // the winner's id once over; 255 after a draw
    uint32_t elapsed_ms;    // game time since the match began
    uint8_t in[TALLY_MAX / 8], out[TALLY_MAX / 8];   // bit id % 8 of byte id / 8: a player of the match; out of it
};

enum { RESULT_WON = 0, RESULT_ON_POINTS = 1, RESULT_DRAW = 2 };   // how a match ended

extern bool match_on;           // this game can be won (computer players are in it)
extern bool match_over;         // somebody won: the result screen is up
extern char match_winner[16];   // the winner's name; empty after a draw
extern int match_result;        // RESULT_*: the last base standing, the time limit's points, or a draw
extern uint32_t match_started;  // game_time the game began
extern Tally tallies[TALLY_MAX];
extern int parked_owner;        // the owner id of a parked local craft (a dedicated server's own), or -1

bool stands_outside(int owner);     // the parked craft's owner: in no match, its main-base nobody's target, counting for no one

void start_match(bool can_end);     // every tally cleared, the players of the game taken in
void join_match(int id);            // a server: a client that entered the game plays the match from now on
bool says_out(int id);              // a server: a client says it is out; true when that put it out
Standing match_standing();          // a server: the match as its clients are told of it
void take_standing(const Standing &s);  // a client: the server's match taken as it is (out and the end told once each)
void tally_unit_bought(int owner);
void tally_unit_lost(int owner);
void tally_base_destroyed(int x, int y, int owner);    // credited to the nearest unit of another owner
bool has_mainbase(int id);          // a live main-base of that owner stands
void match_tick();                  // the out and the win, told once each
bool local_out();                   // the local player is out of this match (its craft off the map)
void result_line(char *out, int cap);   // "NAME wins!", "NAME wins on points!" or "The match is a draw."
int  match_points_cmp(int a, int b);    // the time limit's order of players a and b: > 0 when a is ahead
int  kills_of(int id);              // the player's kills and deaths as its record has them
int  deaths_of(int id);

void match_headline(char *out, int size, int number, int result, const char *winner, uint32_t ms);   // RESULT_*: "Match N: NAME wins after M.M game minutes." (or on points, or a draw)
void player_result_line(char *out, int size, int id);  // "  NAME: K kills, D deaths, B bought, L lost, X bases" of a player in the match
