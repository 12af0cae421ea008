// proof.h -- this game's own peers prove who they are: a secret per session,
// handed out in the answer to the knock, and a tag over every datagram after.
#pragma once
#include "sim/craft.h"
#include <cstddef>
#include <cstdint>

enum {
    SECRET_LEN = 16,            // bytes of a session secret
    TAG_LEN = 8,                // bytes of the tag after the trailer
    KNOCK_LEN = 32,             // an extended knock's payload: the code, the mark, zeros (room for the answer)
    KNOCK_MARK_AT = 1,          // where the mark stands in a knock and after an ACCEPT's 32 bytes
    ACCEPT_EXT_LEN = 32 + 4 + SECRET_LEN,  // an ACCEPT with the mark and the secret after its 32 bytes
    SEAL_NONCE_LEN = 8          // bytes in front of a sealed value
};

struct Proof {
    bool on;                    // this peer speaks the extension: its datagrams carry tags
    uint8_t secret[SECRET_LEN];
};

extern Proof proofs[PEER_MAX];          // per peer entry
extern void (*proof_random)(uint8_t *out, size_t n);    // fills with unpredictable bytes; a test fixes it

void make_knock(uint8_t out[KNOCK_LEN]);                        // the extended CONNECT
bool knock_has_mark(const uint8_t *p, int len);                 // a CONNECT from this game's client
void put_accept_mark(uint8_t *accept_ext, const uint8_t secret[SECRET_LEN]);  // fills bytes 32.. of an ACCEPT_EXT_LEN ACCEPT
bool accept_secret(const uint8_t *p, int len, uint8_t secret[SECRET_LEN]);   // an ACCEPT that carries one; false for a plain one

void proof_tag(const uint8_t secret[SECRET_LEN], bool from_server, const uint8_t *bytes, int len,
               uint8_t out[TAG_LEN]);                           // the tag of payload and trailer
bool proof_check(const uint8_t secret[SECRET_LEN], bool from_server, const uint8_t *datagram, int len);  // its last TAG_LEN bytes are the tag of the rest
void proof_set(int entry, const uint8_t secret[SECRET_LEN]);    // the entry's peer speaks the extension with that secret
void proof_clear(int entry);                                    // it does not (a peer built without it)
bool proof_on(int entry);                                       // true: datagrams to and from it carry tags
void proof_reset();                                             // no entry has a secret (a new session, tests)

// A value sent under the session's secret (a join password): the receiver
// alone can read it. Sealed is SEAL_NONCE_LEN + len bytes. 0 on success;
// -1 when the entry has no secret or cap is too small.
int session_seal(int entry, const void *plain, int len, uint8_t *out, int cap);
int session_unseal(int entry, const uint8_t *sealed, int len, void *plain, int cap);  // the value's length, or -1
