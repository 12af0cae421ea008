// password.cpp -- the join password.
//
// Rules: the password never crosses in the clear. Only a client that this
// game's server gave a session secret (its marked knock's ACCEPT) sends it,
// sealed under that secret, in a JOINPASS of fixed size (the password padded
// with zeros, so its length does not show) right after each INITREQ. A
// server with a password keeps a joiner's INITREQ unanswered until the
// password came and was right; a wrong or empty one is refused with a TEXT
// saying so and the joiner's KILLCL. A client that cannot prove who it is
// cannot send one and is refused at its knock (service.cpp).
#include "net/password.h"
#include "frame/messages.h"
#include "net/packets.h"
#include "net/proof.h"
#include "net/service.h"
#include "sim/craft.h"
#include <cstdio>
#include <cstring>

char join_password[JOIN_PASSWORD_MAX + 1];

static bool password_seen[PEER_MAX];
static uint8_t kept_initreq[PEER_MAX][INITREQ_LEN];
static int kept_len[PEER_MAX];

bool password_needed() { return is_server() && join_password[0] != 0; }

void password_forget(int entry)
{
    if (entry < 0 || entry >= PEER_MAX)
        return;
    password_seen[entry] = false;
    kept_len[entry] = 0;
}

void send_join_password()
{
    if (!is_client() || !proof_on(0))
        return;     // a server built without the extension asks for no password
    uint8_t plain[JOIN_PASSWORD_MAX + 1] = {};
    memcpy(plain, join_password, strlen(join_password));
    uint8_t p[1 + JOINPASS_SEALED];
    p[0] = JOINPASS;
    if (session_seal(0, plain, sizeof plain, p + 1, JOINPASS_SEALED) == 0)
        send_packet(p, sizeof p, peer_table[0].address);
}

bool password_pending(int entry)
{
    return password_needed() && entry >= 0 && entry < PEER_MAX && !password_seen[entry];
}

bool password_holds(int entry, const uint8_t *initreq, int len)
{
    if (!password_needed() || entry < 0 || entry >= PEER_MAX || password_seen[entry])
        return false;
    kept_len[entry] = len < INITREQ_LEN ? len : INITREQ_LEN;
    memcpy(kept_initreq[entry], initreq, static_cast<size_t>(kept_len[entry]));
    return true;
}

// The same length and bytes, looked at whole whatever differs first.
static bool same_secret(const char *a, const char *b)
{
    uint8_t diff = 0;
    for (int i = 0; i <= JOIN_PASSWORD_MAX; i++)
        diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    return diff == 0;
}

bool take_join_password(int entry, const uint8_t *p, int len, const uint8_t **initreq, int *initreq_len)
{
    if (!password_needed() || entry < 0 || entry >= peers_used() || peer_table[entry].active != 2 ||
        password_seen[entry] || len < 1 + JOINPASS_SEALED)
        return false;
    char given[JOIN_PASSWORD_MAX + 1];
    if (session_unseal(entry, p + 1, JOINPASS_SEALED, given, sizeof given) != JOIN_PASSWORD_MAX + 1)
        return false;
    given[JOIN_PASSWORD_MAX] = 0;
    char padded[JOIN_PASSWORD_MAX + 1] = {};
    memcpy(padded, join_password, strlen(join_password));
    char text[160];
    if (!given[0] || !same_secret(given, padded)) {
        snprintf(text, sizeof text, "%s %s", player.name,
                 given[0] ? "refused the password: it is not this game's." :
                            "asks for a password: join again with -password WORD.");
        msg_printf(MSG_INFO, "Refused %s: %s password.", peer_table[entry].address, given[0] ? "a wrong" : "no");
        refuse_join(entry, text);
        return false;
    }
    password_seen[entry] = true;
    *initreq = kept_initreq[entry];
    *initreq_len = kept_len[entry];
    return kept_len[entry] > 0;
}
