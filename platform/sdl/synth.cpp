/*
 * Computes the sound effects and the music loop from sine-based tones and filtered noise. A clip
 * name selects a recipe, the recipe adds overlapping tones into one float Track, and Out turns the
 * finished sum into 16-bit samples. Nothing is kept between calls and the noise seed is fixed, so
 * the same recipe and rate give the same samples again.
 */
#include "platform/sdl/synth.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine::sdl {
namespace {

constexpr float kTau = 6.28318530718f;

bool Has(const std::string& s, std::string_view w) { return s.find(w) != std::string::npos; }

// Twelve semitones double the frequency: 0 gives 440 Hz, 12 gives 880 and -9 about 261.6.
float Note(int semitonesFromA4) { return 440.f * std::pow(2.f, float(semitonesFromA4) / 12.f); }

// Float samples mixed into a buffer, then clipped softly to 16 bits.
struct Track {
    int rate;
    std::vector<float> s;
    // At least one sample is allocated, so even a tiny duration leaves a buffer that is not empty.
    Track(int r, float seconds) : rate(r), s(size_t(std::max(1.f, seconds * float(r))), 0.f) {}

    // A tone from `t0` for `dur` seconds; frequency glides f0 -> f1; shape 0 sine, 1 triangle, 2 soft square.
    void Tone(float t0, float dur, float f0, float f1, float gain, int shape, float decay, float attack = 0.004f) {
        size_t a = size_t(t0 * float(rate)), n = size_t(dur * float(rate));
        float phase = 0;
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            float t = float(i) / float(rate);
            float f = f0 + (f1 - f0) * (t / dur);
            // The phase adds up the momentary frequency. Taking sin(kTau * f * t) with a gliding f
            // would overshoot: from 330 to 620 Hz it would end near 910.
            phase += kTau * f / float(rate);
            float x = std::sin(phase);
            // The arcsine straightens the sine's curves into a triangle, still within -1 to 1.
            if (shape == 1) x = 2.f / 3.14159f * std::asin(x);
            if (shape == 2) x = std::tanh(3.f * x) * 0.7f;
            // Three factors: a linear fade-in, an exponential decay and a linear fade-out over the
            // last 10 ms. Without the fades a tone would start or stop with a click. A decay of 14
            // leaves about a quarter of the level after 0.1 s.
            float env = std::min(1.f, t / attack) * std::exp(-t * decay) * std::min(1.f, (dur - t) / 0.01f);
            s[a + i] += x * env * gain;
        }
    }
    void Noise(float t0, float dur, float gain, float decay, float smooth) {
        size_t a = size_t(t0 * float(rate)), n = size_t(dur * float(rate));
        uint32_t seed = 0x2545F491u;
        float lp = 0;
        for (size_t i = 0; i < n && a + i < s.size(); ++i) {
            // An xorshift generator: the seed must not be zero, or it would stay zero for ever.
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            // Remainders 0 to 20000 map to -1 to 1.
            float white = float(seed % 20001u) / 10000.f - 1.f;
            // A one-pole low-pass: a `smooth` of 1 leaves the noise as it is, smaller values make
            // it duller.
            lp += (white - lp) * smooth;
            float t = float(i) / float(rate);
            s[a + i] += lp * gain * std::exp(-t * decay);
        }
    }
    std::vector<int16_t> Out(float master) const {
        std::vector<int16_t> out(s.size());
        // tanh stays within -1 to 1, so loud sums bend towards 30000 and cannot overflow int16_t.
        // A sum of 1 gives about 22847.
        for (size_t i = 0; i < s.size(); ++i) out[i] = int16_t(std::tanh(s[i] * master) * 30000.f);
        return out;
    }
};

std::vector<int16_t> Music(int rate) {
    // 8 bars of 4 beats at 112 bpm: C - G - Am - F, twice.
    const float beat = 60.f / 112.f;
    const int bars = 8;
    // 32 beats of 60/112 s make a loop of about 17.1 s.
    Track t(rate, beat * 4 * float(bars));
    const int roots[4] = {-9, -2, 0, -4};  // C4, G4, A4, F4 as semitones from A4
    const int third[4] = {4, 4, 3, 4};
    for (int bar = 0; bar < bars; ++bar) {
        int root = roots[bar % 4];
        float t0 = float(bar) * 4 * beat;
        // The bar's triad as a quiet pad one octave below the root table; the third is 3 semitones
        // for the minor chord and 4 for the others.
        for (int n : {0, third[bar % 4], 7}) t.Tone(t0, 4 * beat, Note(root + n - 12), Note(root + n - 12), 0.06f, 1, 0.25f, 0.15f);
        for (int b = 0; b < 4; ++b) t.Tone(t0 + float(b) * beat, beat * 0.9f, Note(root - 24), Note(root - 24), 0.16f, 0, 2.5f);
        const int arp[8] = {0, 7, 12, third[bar % 4] + 12, 7, 12, 19, 12};
        for (int k = 0; k < 8; ++k)
            t.Tone(t0 + float(k) * beat * 0.5f, beat * 0.45f, Note(root + arp[k]), Note(root + arp[k]), 0.05f, 1, 6.f);
        // Short noise ticks fall half a beat after each bass note.
        for (int b = 0; b < 4; ++b) t.Noise(t0 + (float(b) + 0.5f) * beat, 0.05f, 0.03f, 60.f, 0.6f);
    }
    return t.Out(1.0f);
}

}  // namespace

SoundRecipe RecipeFor(std::string_view clipName) {
    std::string n(clipName);
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // The first match wins, so the order of these tests is part of the mapping: "level_music" is
    // Music although it also contains "level".
    if (Has(n, "music") || Has(n, "theme") || Has(n, "background") || Has(n, "loop")) return SoundRecipe::Music;
    if (Has(n, "jump") || Has(n, "bounce") || Has(n, "hop")) return SoundRecipe::Bounce;
    if (Has(n, "diamond") || Has(n, "gem") || Has(n, "coin") || Has(n, "pickup")) return SoundRecipe::Diamond;
    if (Has(n, "level") || Has(n, "complete") || Has(n, "win")) return SoundRecipe::LevelCompleted;
    if (Has(n, "lose") || Has(n, "fail") || Has(n, "over") || Has(n, "death") || Has(n, "fall")) return SoundRecipe::Lose;
    if (Has(n, "button") || Has(n, "tap") || Has(n, "click") || Has(n, "ui")) return SoundRecipe::ButtonTap;
    if (Has(n, "crack") || Has(n, "break")) return SoundRecipe::Crack;
    return SoundRecipe::Blip;
}

std::vector<int16_t> Synthesize(SoundRecipe recipe, int rate) {
    switch (recipe) {
        case SoundRecipe::Bounce: {
            Track t(rate, 0.2f);
            t.Tone(0, 0.18f, 330, 620, 0.55f, 0, 14.f);
            t.Tone(0, 0.1f, 660, 1240, 0.15f, 1, 25.f);
            return t.Out(1);
        }
        case SoundRecipe::Diamond: {
            Track t(rate, 0.45f);
            t.Tone(0, 0.3f, Note(19), Note(19), 0.35f, 1, 9.f);
            t.Tone(0.08f, 0.36f, Note(24), Note(24), 0.35f, 1, 8.f);
            t.Tone(0.08f, 0.3f, Note(36), Note(36), 0.08f, 0, 14.f);
            return t.Out(1);
        }
        case SoundRecipe::LevelCompleted: {
            Track t(rate, 1.0f);
            const int notes[4] = {3, 7, 10, 15};  // C5 E5 G5 C6
            // Notes start 0.11 s apart and overlap; the last begins at 0.33 s and rings until
            // 0.93, inside the one-second track.
            for (int i = 0; i < 4; ++i) {
                float dur = i == 3 ? 0.6f : 0.14f;
                t.Tone(float(i) * 0.11f, dur, Note(notes[i]), Note(notes[i]), 0.3f, 2, i == 3 ? 4.f : 10.f);
                t.Tone(float(i) * 0.11f, dur, Note(notes[i] + 12), Note(notes[i] + 12), 0.1f, 0, 8.f);
            }
            return t.Out(1);
        }
        case SoundRecipe::Lose: {
            Track t(rate, 0.9f);
            const int notes[3] = {-2, -5, -9};  // G4 E4 C4
            for (int i = 0; i < 3; ++i) {
                float f = Note(notes[i]);
                // The last note sags to 0.8 of its pitch, from about 262 to 209 Hz.
                t.Tone(float(i) * 0.2f, i == 2 ? 0.6f : 0.22f, f, i == 2 ? f * 0.8f : f, 0.35f, 1, i == 2 ? 3.f : 6.f);
            }
            return t.Out(1);
        }
        case SoundRecipe::ButtonTap: {
            Track t(rate, 0.07f);
            t.Tone(0, 0.06f, 1100, 800, 0.45f, 0, 60.f, 0.001f);
            return t.Out(1);
        }
        case SoundRecipe::Crack: {
            Track t(rate, 0.35f);
            t.Noise(0, 0.3f, 0.8f, 14.f, 0.35f);
            t.Tone(0, 0.2f, 140, 60, 0.5f, 0, 18.f, 0.001f);
            return t.Out(1);
        }
        case SoundRecipe::Music: return Music(rate);
        case SoundRecipe::Blip: {
            Track t(rate, 0.12f);
            t.Tone(0, 0.1f, 660, 720, 0.35f, 1, 30.f);
            return t.Out(1);
        }
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return {};
}

}  // namespace engine::sdl
