// sound.cpp -- the nine game sounds, synthesised: noise bursts through filters for shots and
// blasts, sine tones for the friendly signals. 16-bit mono at 22050 Hz.
#include "datatable.h"
#include "gen.h"
#include <cmath>
#include <cstdint>
#include <cstdio>

// Builds each sound as a float wave, mixing filtered noise and swept tones, then normalises it and
// writes it as a WAV file. The noise generator's state is shared, but the noise builders reseed it
// first, so a sound comes out the same whatever was made before it. Mixing may go past 1, since
// normalise sets the final level as the last step of each sound.
static const int RATE = 22050;
static const float PI2 = 6.2831853f;

typedef std::vector<float> Wave;   // samples -1..1

static uint32_t noise_state = 12345;

static float white()               // deterministic white noise, -1..1
{
    noise_state = noise_state * 1664525u + 1013904223u;
    return (int32_t)noise_state / 2147483648.0f;
}

// Writes the low byte first, as WAV requires, whatever the machine's byte order. Masking a
// negative value yields its two's complement bytes: -32000 becomes 00 83 in hex.
static void put16(FILE *f, int v) { fputc(v & 255, f); fputc((v >> 8) & 255, f); }
static void put32(FILE *f, uint32_t v) { put16(f, v & 0xFFFF); put16(f, v >> 16); }

static int write_wav(const std::string &file, const Wave &w)
{
    FILE *f = fopen(work_path(file).c_str(), "wb");
    if (!f) return 1;
    uint32_t bytes = (uint32_t)w.size() * 2;
    fputs("RIFF", f);
    // The RIFF size leaves out its own first 8 bytes, so it is the remaining 36 header bytes plus
    // the data.
    put32(f, 36 + bytes);
    fputs("WAVEfmt ", f);
    put32(f, 16);
    put16(f, 1);           // PCM
    put16(f, 1);           // mono
    put32(f, RATE);
    put32(f, RATE * 2);
    put16(f, 2);
    put16(f, 16);
    fputs("data", f);
    put32(f, bytes);
    for (float s : w) {
        int v = (int)std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32000);
        put16(f, v);
    }
    // Closing flushes buffered data, so a write that fails only at this point is still reported.
    return fclose(f) != 0;
}

// Scales the wave so its loudest sample is at peak, with 4 ms fades at both ends.
static Wave normalise(Wave w, float peak)
{
    // The tiny start value avoids dividing by zero when the wave is silent or empty.
    float m = 1e-6f;
    for (float s : w) m = std::fmax(m, std::fabs(s));
    int fade = RATE / 250;
    for (size_t i = 0; i < w.size(); i++) {
        float k = peak / m;
        if ((int)i < fade) k *= (float)i / fade;
        // The fade is 88 samples long. The peak was measured before fading, so a loudest sample
        // inside a fade ends up below the requested level.
        if ((int)(w.size() - i) < fade) k *= (float)(w.size() - i) / fade;
        w[i] *= k;
    }
    return w;
}

// Filtered noise with an exponential decay; cutoff falls from c0 to c1 Hz.
static Wave boom(float seconds, float c0, float c1, float decay, uint32_t seed)
{
    noise_state = seed;
    int n = (int)(seconds * RATE);
    Wave w(n);
    float lp = 0, lp2 = 0;
    for (int i = 0; i < n; i++) {
        float t = (float)i / RATE;
        // The cutoff moves by equal ratios in equal times: from 6000 to 1500 Hz it passes 3000
        // halfway. Both ends must be above zero.
        float cut = c0 * std::pow(c1 / c0, t / seconds);
        float a = 1 - std::exp(-PI2 * cut / RATE);
        // Two one-pole low-pass stages in a row cut the highs more steeply than one would.
        lp += a * (white() - lp);
        lp2 += a * (lp - lp2);
        w[i] = lp2 * std::exp(-t * decay);
    }
    return w;
}

// Mixes a tone into the wave from second at onwards, lengthening the wave with silence if needed.
// Tones can therefore overlap, and an empty wave is a valid start.
static void add_tone(Wave &w, float at, float seconds, float f0, float f1, float amp, float decay, int shape = 0)
{
    float phase = 0;
    int start = (int)(at * RATE), n = (int)(seconds * RATE);
    if ((int)w.size() < start + n) w.resize(start + n, 0);
    for (int i = 0; i < n; i++) {
        float t = (float)i / RATE;
        float f = f0 * std::pow(f1 / f0, t / seconds);
        // Phase is summed sample by sample, so the pitch can slide without jumps in the waveform.
        phase += PI2 * f / RATE;
        float s = std::sin(phase);
        if (shape == 1) s = s > 0 ? 0.6f : -0.6f;                        // square
        if (shape == 2) s = std::sin(phase) + 0.3f * std::sin(3 * phase);   // bright
        // The second factor ramps up over the first 2.5 ms, which avoids a click at the start.
        float env = std::exp(-t * decay) * std::fmin(1.0f, t * 400);
        w[start + i] += amp * s * env;
    }
}

static Wave hit()
{
    Wave w = boom(0.16f, 6000, 1500, 28, 11);
    add_tone(w, 0, 0.14f, 1400, 900, 0.5f, 30, 2);
    return normalise(w, 0.8f);
}

static Wave small_blast()
{
    Wave w = boom(0.55f, 3000, 250, 7, 22);
    add_tone(w, 0, 0.3f, 120, 50, 0.6f, 10);
    return normalise(w, 0.9f);
}

static Wave death()
{
    Wave w = boom(1.6f, 2500, 120, 2.2f, 33);
    Wave b = boom(1.6f, 900, 60, 1.8f, 34);
    // Both bursts have the same length, so one index serves both. Their different seeds keep the
    // noise from being identical.
    for (size_t i = 0; i < w.size(); i++) w[i] += 1.4f * b[i];
    add_tone(w, 0, 1.2f, 420, 60, 0.35f, 2.5f, 1);
    return normalise(w, 0.95f);
}

static Wave cannon()
{
    Wave w = boom(0.22f, 8000, 600, 22, 44);
    add_tone(w, 0, 0.12f, 300, 90, 0.9f, 25);
    return normalise(w, 0.85f);
}

static Wave unit_gun()
{
    Wave w = boom(0.13f, 9000, 1800, 35, 55);
    add_tone(w, 0, 0.08f, 600, 200, 0.7f, 40);
    return normalise(w, 0.75f);
}

static Wave missile()
{
    noise_state = 66;
    int n = (int)(0.7f * RATE);
    Wave w(n);
    float lp = 0, bp = 0;
    for (int i = 0; i < n; i++) {
        float t = (float)i / RATE;
        // Here the cutoff rises in a straight line from 500 to 4000 Hz, while the envelope takes
        // 50 ms to open.
        float cut = 500 + 3500 * t / 0.7f;
        float a = 1 - std::exp(-PI2 * cut / RATE);
        lp += a * (white() - lp);
        bp += 0.5f * (lp - bp);
        float env = std::fmin(1.0f, t * 20) * std::exp(-t * 2.5f);
        w[i] = (lp - bp * 0.5f) * env;
    }
    add_tone(w, 0, 0.7f, 220, 880, 0.15f, 3, 1);
    return normalise(w, 0.7f);
}

static Wave respawn()
{
    Wave w;
    static const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f, 1318.5f};
    // Notes start 0.08 s apart but last 0.7 s, so they pile up into a chord that ends at about
    // 1.02 s.
    for (int i = 0; i < 5; i++) add_tone(w, i * 0.08f, 0.7f, notes[i], notes[i] * 1.003f, 0.4f, 4, 2);
    add_tone(w, 0, 1.0f, 261.6f, 261.6f, 0.25f, 3);
    return normalise(w, 0.8f);
}

static Wave chat()
{
    Wave w;
    add_tone(w, 0, 0.07f, 1318.5f, 1318.5f, 0.6f, 20);
    // Starts just as the first tone ends, giving two separate beeps.
    add_tone(w, 0.07f, 0.12f, 1760, 1760, 0.6f, 25);
    return normalise(w, 0.6f);
}

static Wave quit()
{
    Wave w;
    static const float notes[] = {783.99f, 659.25f, 523.25f, 392.0f};
    for (int i = 0; i < 4; i++) add_tone(w, i * 0.14f, 0.45f, notes[i], notes[i], 0.5f, 6, 2);
    return normalise(w, 0.8f);
}

int make_sounds()
{
    // The order must match the sample entries from FIRST_SAMPLE on, since the position alone
    // decides which file a sound is written to.
    Wave (*make[9])() = {hit, small_blast, death, cannon, unit_gun, missile, respawn, chat, quit};
    for (int i = 0; i < 9; i++)
        if (write_wav(main_objects[FIRST_SAMPLE + i].file, make[i]())) return 1;
    return 0;
}
