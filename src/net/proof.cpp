// proof.cpp -- the session secret and the datagram tags.
//
// This game's client marks its knock (a CONNECT padded to KNOCK_LEN bytes,
// "Z2P" and a version after the code, which a server that knows nothing of
// it never reads); the server answers it with an ACCEPT that carries, after
// its usual 32 bytes, the same mark and a random secret for this session.
// From then on every datagram between the two ends with a tag: the first
// TAG_LEN bytes of HMAC-SHA256 under the secret over a direction byte, the
// payload and the trailer. Datagrams from that address without a good tag
// are dropped on both sides, so a stranger who forges the address speaks
// for nobody.
//
// The secret crosses the wire once, in the clear, in the ACCEPT. That is
// enough for what it proves: an address. A forger who is not on the path
// between the two never sees the ACCEPT, so cannot tag; one who can read the
// traffic could read anything else too. Peers without the mark (an older
// client, or one built elsewhere) play on untagged unless the server is
// -secure.
#include "net/proof.h"
#include <cstring>
#include <nettle/hmac.h>
#include <sys/random.h>

Proof proofs[PEER_MAX];

static const uint8_t mark[4] = {'Z', '2', 'P', 1};     // the extension and its version

static void system_random(uint8_t *out, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t k = getrandom(out + got, n - got, 0);
        if (k <= 0)
            break;
        got += static_cast<size_t>(k);
    }
    for (; got < n; got++)      // never without a kernel that has getrandom; zeros would be guessable
        out[got] = 0;
}

void (*proof_random)(uint8_t *, size_t) = system_random;

void make_knock(uint8_t out[KNOCK_LEN])
{
    memset(out, 0, KNOCK_LEN);
    out[0] = 1;                 // CONNECT
    memcpy(out + KNOCK_MARK_AT, mark, sizeof mark);
}

bool knock_has_mark(const uint8_t *p, int len)
{
    return p && len >= KNOCK_LEN && memcmp(p + KNOCK_MARK_AT, mark, sizeof mark) == 0;
}

void put_accept_mark(uint8_t *accept_ext, const uint8_t secret[SECRET_LEN])
{
    memcpy(accept_ext + 32, mark, sizeof mark);
    memcpy(accept_ext + 32 + sizeof mark, secret, SECRET_LEN);
}

bool accept_secret(const uint8_t *p, int len, uint8_t secret[SECRET_LEN])
{
    if (!p || len < ACCEPT_EXT_LEN || memcmp(p + 32, mark, sizeof mark) != 0)
        return false;
    memcpy(secret, p + 32 + sizeof mark, SECRET_LEN);
    return true;
}

static void keyed_hash(const uint8_t secret[SECRET_LEN], uint8_t first, const uint8_t *bytes, size_t len,
                       uint8_t *out, size_t out_len)
{
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, SECRET_LEN, secret);
    hmac_sha256_update(&ctx, 1, &first);
    hmac_sha256_update(&ctx, len, bytes);
    hmac_sha256_digest(&ctx, out_len, out);
}

void proof_tag(const uint8_t secret[SECRET_LEN], bool from_server, const uint8_t *bytes, int len,
               uint8_t out[TAG_LEN])
{
    keyed_hash(secret, from_server ? 'S' : 'C', bytes, len > 0 ? static_cast<size_t>(len) : 0, out, TAG_LEN);
}

// Compared in time that does not depend on where the first difference is.
bool proof_check(const uint8_t secret[SECRET_LEN], bool from_server, const uint8_t *datagram, int len)
{
    if (!datagram || len < TAG_LEN + 1)
        return false;
    uint8_t want[TAG_LEN];
    proof_tag(secret, from_server, datagram, len - TAG_LEN, want);
    uint8_t diff = 0;
    for (int i = 0; i < TAG_LEN; i++)
        diff |= static_cast<uint8_t>(want[i] ^ datagram[len - TAG_LEN + i]);
    return diff == 0;
}

void proof_set(int entry, const uint8_t secret[SECRET_LEN])
{
    if (entry < 0 || entry >= PEER_MAX)
        return;
    proofs[entry].on = true;
    memcpy(proofs[entry].secret, secret, SECRET_LEN);
}

void proof_clear(int entry)
{
    if (entry >= 0 && entry < PEER_MAX)
        proofs[entry] = Proof{};
}

bool proof_on(int entry) { return entry >= 0 && entry < PEER_MAX && proofs[entry].on; }

void proof_reset() { memset(proofs, 0, sizeof proofs); }

// The keystream is HMAC-SHA256 under the secret over "V", the nonce and a
// block counter: a pseudo-random function in counter mode. The nonce is
// random, so neither end ever uses a stream twice.
static void apply_stream(const uint8_t secret[SECRET_LEN], const uint8_t *nonce, const uint8_t *in, uint8_t *out,
                         int len)
{
    uint8_t block_in[SEAL_NONCE_LEN + 4];
    memcpy(block_in, nonce, SEAL_NONCE_LEN);
    for (int at = 0, block = 0; at < len; block++) {
        for (int i = 0; i < 4; i++)
            block_in[SEAL_NONCE_LEN + i] = static_cast<uint8_t>(block >> (8 * i));
        uint8_t stream[SHA256_DIGEST_SIZE];
        keyed_hash(secret, 'V', block_in, sizeof block_in, stream, sizeof stream);
        for (int i = 0; i < SHA256_DIGEST_SIZE && at < len; i++, at++)
            out[at] = static_cast<uint8_t>(in[at] ^ stream[i]);
    }
}

int session_seal(int entry, const void *plain, int len, uint8_t *out, int cap)
{
    if (!proof_on(entry) || !plain || !out || len < 0 || cap < SEAL_NONCE_LEN + len)
        return -1;
    proof_random(out, SEAL_NONCE_LEN);
    apply_stream(proofs[entry].secret, out, static_cast<const uint8_t *>(plain), out + SEAL_NONCE_LEN, len);
    return 0;
}

int session_unseal(int entry, const uint8_t *sealed, int len, void *plain, int cap)
{
    int n = len - SEAL_NONCE_LEN;
    if (!proof_on(entry) || !sealed || !plain || n < 0 || cap < n)
        return -1;
    apply_stream(proofs[entry].secret, sealed, sealed + SEAL_NONCE_LEN, static_cast<uint8_t *>(plain), n);
    return n;
}
