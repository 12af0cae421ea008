// music.cpp -- zarvel2.mid: a type-1 MIDI file with a lead, bass, string pad and drums,
// 24 bars in A minor at 132 beats a minute (about 44 seconds), made to loop.
#include "gen.h"
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Turns the note tables into five event lists, timed in ticks from the start of the piece, and
// writes each as a MIDI track. The bar functions append notes in any convenient order; track_bytes
// later sorts them and turns absolute times into deltas. At 480 ticks a quarter note, an eighth is
// 240 and a bar 1920.
static const int PPQ = 480, EIGHTH = PPQ / 2, BAR = PPQ * 4;

struct Event { int time, order; std::vector<uint8_t> bytes; };   // order: note-offs sort first
typedef std::vector<Event> Track;

static void note(Track &t, int ch, int start, int len, int key, int vel)
{
    t.push_back({start, 1, {(uint8_t)(0x90 | ch), (uint8_t)key, (uint8_t)vel}});
    // Ending 10 ticks early leaves a gap before a repeated pitch. len must be more than 10, or the
    // note-off would sort ahead of its note-on.
    t.push_back({start + len - 10, 0, {(uint8_t)(0x80 | ch), (uint8_t)key, 0}});
}

static int key_of(const char *name)   // "A4", "G#5", "C6"
{
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G
    int k = base[name[0] - 'A'];
    const char *p = name + 1;
    if (*p == '#') { k++; p++; }
    // MIDI key 0 lies in octave -1, hence the + 1: A4 is 9 + 12 * 5 = 69 and G#5 is 8 + 12 * 6 =
    // 80.
    return k + 12 * (atoi(p) + 1);
}

// One bar per string: notes "name:eighths" separated by blanks, "r" a rest.
static const char *const melody[16] = {
    "A4:2 C5:1 E5:1 A5:2 G5:1 E5:1", "F5:3 E5:1 C5:2 A4:2", "G4:2 C5:1 E5:1 G5:3 E5:1", "D5:4 B4:2 G4:2",
    "A4:2 C5:1 E5:1 A5:2 B5:1 C6:1", "A5:3 G5:1 F5:2 C5:2", "D5:2 G5:2 F5:1 E5:1 D5:2", "B4:2 E5:2 G#5:4",
    "C5:2 F5:2 A5:3 G5:1", "B4:2 D5:2 G5:3 F5:1", "E5:2 G5:2 B5:3 A5:1", "A5:4 E5:2 C5:2",
    "D5:2 F5:2 A5:2 D6:2", "B5:3 A5:1 G5:2 D5:2", "E5:2 G5:2 C6:2 B5:1 A5:1", "G#5:4 E5:2 B4:2",
};
// Chords per bar: root, third, fifth (bass plays the root).
static const char *const chords[16] = {
    "A3 C4 E4", "F3 A3 C4", "C4 E4 G4", "G3 B3 D4", "A3 C4 E4", "F3 A3 C4", "G3 B3 D4", "E3 G#3 B3",
    "F3 A3 C4", "G3 B3 D4", "E3 G3 B3", "A3 C4 E4", "D4 F4 A4", "G3 B3 D4", "C4 E4 G4", "E3 G#3 B3",
};
static const int ORDER[24] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7};

static void lead_bar(Track &t, int bar, int at)
{
    char buf[64];
    // strtok writes into its input, so it gets a copy. The lengths in a bar must add up to 8
    // eighths, or the line leaves a gap or runs into the next bar.
    snprintf(buf, sizeof buf, "%s", melody[bar]);
    int pos = at;
    for (char *tok = strtok(buf, " "); tok; tok = strtok(nullptr, " ")) {
        // Read the length before the colon is overwritten; the cut then leaves key_of just the
        // note name.
        char *colon = strchr(tok, ':');
        int len = colon ? atoi(colon + 1) * EIGHTH : EIGHTH;
        if (colon) *colon = 0;
        if (tok[0] != 'r') note(t, 0, pos, len, key_of(tok), 96);
        pos += len;
    }
}

static void harmony_bar(Track &bass, Track &pad, int bar, int at)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%s", chords[bar]);
    int keys[3], n = 0;
    for (char *tok = strtok(buf, " "); tok && n < 3; tok = strtok(nullptr, " ")) keys[n++] = key_of(tok);
    for (int i = 0; i < n; i++) note(pad, 2, at, BAR, keys[i], 52);
    // The bass sits one octave below the chord's root, or two when that root is 60 or higher: A3
    // (57) gives 45, D4 (62) gives 38.
    int root = keys[0] - 12 - (keys[0] >= 60 ? 12 : 0), fifth = root + 7;
    const int pattern[8] = {root, root, root + 12, root, fifth, root, root + 12, fifth};
    for (int i = 0; i < 8; i++) note(bass, 1, at + i * EIGHTH, EIGHTH, pattern[i], i % 2 ? 80 : 100);
}

static void drum_bar(Track &t, int bar, int at)
{
    for (int i = 0; i < 8; i++) note(t, 9, at + i * EIGHTH, EIGHTH, 42, i % 2 ? 50 : 70);   // closed hat
    note(t, 9, at, EIGHTH, 36, 110);                                                        // kick
    note(t, 9, at + 4 * EIGHTH, EIGHTH, 36, 100);
    note(t, 9, at + 5 * EIGHTH, EIGHTH, 36, 80);
    note(t, 9, at + 2 * EIGHTH, EIGHTH, 38, 100);                                           // snare
    note(t, 9, at + 6 * EIGHTH, EIGHTH, 38, 100);
    if (bar % 8 == 0) note(t, 9, at, PPQ * 2, 49, 90);                                      // crash on a new phrase
    // The fill takes the bar's last quarter note in four steps of 120 ticks, at 1440, 1560, 1680
    // and 1800, on keys 47, 47, 45, 45.
    if (bar % 8 == 7) for (int i = 0; i < 4; i++) note(t, 9, at + 6 * EIGHTH + i * EIGHTH / 2, EIGHTH / 2, 45 + (i < 2 ? 2 : 0), 90);
}

// Writes a MIDI variable-length number: groups of 7 bits, highest first, with the top bit set on
// all but the last byte. The groups come out lowest first, so tmp reverses them; 1920 becomes 8F
// 00.
static void put_var(std::vector<uint8_t> &out, uint32_t v)
{
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = v & 0x7F;
    while (v >>= 7) tmp[n++] = 0x80 | (v & 0x7F);
    while (n) out.push_back(tmp[--n]);
}

static std::vector<uint8_t> track_bytes(Track t)
{
    // The stable sort keeps events of equal time and order as they were added, and sorted times
    // keep the deltas from going negative.
    std::stable_sort(t.begin(), t.end(), [](const Event &a, const Event &b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    std::vector<uint8_t> out;
    int now = 0;
    for (const Event &e : t) {
        put_var(out, e.time - now);
        now = e.time;
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    put_var(out, 0);
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
}

static void put_be(FILE *f, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--) fputc((v >> (8 * i)) & 255, f);
}

int make_music()
{
    Track meta, lead, bass, pad, drums;
    // Microseconds a quarter note, 454545 here, stored below as three bytes, high byte first.
    const uint32_t tempo = 60000000 / 132;
    meta.push_back({0, 0, {0xFF, 0x51, 0x03, (uint8_t)(tempo >> 16), (uint8_t)(tempo >> 8), (uint8_t)tempo}});
    meta.push_back({0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}});
    lead.push_back({0, 0, {0xC0, 80}});     // square lead
    bass.push_back({0, 0, {0xC1, 38}});     // synth bass
    pad.push_back({0, 0, {0xC2, 48}});      // strings
    for (int i = 0; i < 24; i++) {
        int bar = ORDER[i], at = i * BAR;
        lead_bar(lead, bar, at);
        harmony_bar(bass, pad, bar, at);
        // Takes the running bar i, not the table index, so crashes fall on bars 0, 8 and 16 and
        // fills on 7, 15 and 23.
        drum_bar(drums, i, at);
    }
    // The last notes stop 10 ticks early; this empty text event carries the meta track to tick
    // 46080, the full 24 bars.
    meta.push_back({24 * BAR, 1, {0xFF, 0x01, 0x00}});   // marks the loop length
    FILE *f = fopen(work_path("zarvel2.mid").c_str(), "wb");
    if (!f) return 1;
    fputs("MThd", f);
    put_be(f, 6, 4);
    put_be(f, 1, 2);
    put_be(f, 5, 2);
    put_be(f, PPQ, 2);
    for (Track *t : {&meta, &lead, &bass, &pad, &drums}) {
        std::vector<uint8_t> b = track_bytes(*t);
        fputs("MTrk", f);
        put_be(f, (uint32_t)b.size(), 4);
        fwrite(b.data(), 1, b.size(), f);
    }
    return fclose(f) != 0;
}
