// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-demo-mix: writes a short stereo mix (drums, bass, chords) made from nothing but
// arithmetic, for demonstrating the renderer without any downloaded audio.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr double kTempo = 120.0;
constexpr double kBeatSeconds = 60.0 / kTempo;
constexpr double kBarSeconds = 4 * kBeatSeconds;
constexpr double kPi = 3.14159265358979323846;
// The mix peaks here, leaving the mastering stage room to drive it.
constexpr double kPeakDbfs = -6.0;

// Equal temperament around note 69 at 440 Hz, doubling every 12 notes: 57 gives 220 Hz and 33
// gives 55 Hz.
double noteFrequency(int midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A deterministic noise source, so that every run writes the same file.
class Noise {
  public:
    // A xorshift step on 32 bits, then a scaling of the unsigned state to between -1 and 1.
    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 2147483648.0 - 1.0;
    }

  private:
    // Must not be zero, since the shifts and exclusive ors would then yield zero for ever.
    uint32_t state_ = 0x9E3779B9u;
};

// A sawtooth summed from its harmonics below a ceiling, so it does not alias.
double bandLimitedSaw(double phase, double frequency) {
    double sum = 0.0;
    // The count of 24 ends the loop for the chords played here: their highest voice is near 331
    // Hz, and 24 * 331 = 7944 is still below the ceiling. Higher notes would lose harmonics
    // instead of passing 8000 Hz.
    for (int harmonic = 1; harmonic * frequency < 8000.0 && harmonic <= 24; ++harmonic)
        sum += std::sin(2.0 * kPi * harmonic * phase) / harmonic;
    // The full series of sin(n x) / n peaks at pi / 2, so this factor brings the wave to about -1
    // .. 1.
    return sum * (2.0 / kPi);
}

struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(size_t frames) : left(frames), right(frames) {}
    // Constant-power panning: the squares of the two gains add up to 1, so a centred sound gets
    // about 0.707 on each side. A pan outside -1 .. 1 would take the root of a negative number.
    void add(size_t frame, double value, double pan) { // pan -1 left .. +1 right
        left[frame] += value * std::sqrt(0.5 * (1.0 - pan));
        right[frame] += value * std::sqrt(0.5 * (1.0 + pan));
    }
};

// Am, F, C, G: chord tones and bass root per bar.
const int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
// Indexed by the same bar number as kChords, so the two tables must keep the same order.
const int kBassRoots[4] = {33, 29, 36, 31};

void addDrums(Stereo& mix, size_t frames) {
    Noise noise;
    double hatLowpass = 0.0, snareLowpass = 0.0;
    for (size_t frame = 0; frame < frames; ++frame) {
        const double t = double(frame) / kSampleRate;
        const double beatTime = std::fmod(t, kBeatSeconds);
        // Beats count from 0 here, so beats 1 and 3 of the bar are 0 and 2. At t = 1.3 s, beatTime
        // is 0.3, beat is 2 and eighthTime is 0.05.
        const int beat = static_cast<int>(t / kBeatSeconds) % 4;
        const double eighthTime = std::fmod(t, kBeatSeconds / 2);
        const double white = noise.next();

        // Kick on beats 1 and 3, and a pickup on the last eighth of each second bar.
        double kickTime = -1.0;
        if (beat == 0 || beat == 2) kickTime = beatTime;
        const int bar = static_cast<int>(t / kBarSeconds);
        if (bar % 2 == 1 && beat == 3 && beatTime >= kBeatSeconds / 2)
            kickTime = beatTime - kBeatSeconds / 2;
        if (kickTime >= 0.0) {
            // The integral of a pitch falling from 155 Hz to 45 Hz.
            const double phase =
                45.0 * kickTime + 110.0 * (1.0 - std::exp(-kickTime * 30.0)) / 30.0;
            mix.add(frame, 0.9 * std::sin(2.0 * kPi * phase) * std::exp(-kickTime * 7.0), 0.0);
        }

        // Snare on beats 2 and 4: a tone and filtered noise.
        snareLowpass += 0.35 * (white - snareLowpass);
        // The noise filter above runs on every frame, outside this test, so that a hit starts from
        // a current filter state and not one left over from the previous hit.
        if (beat == 1 || beat == 3) {
            const double body = std::sin(2.0 * kPi * 185.0 * beatTime) * std::exp(-beatTime * 30.0);
            const double rattle = snareLowpass * std::exp(-beatTime * 16.0);
            mix.add(frame, 0.35 * body + 0.45 * rattle, -0.1);
        }

        // Closed hi-hat on every eighth: noise with its low part taken away.
        hatLowpass += 0.2 * (white - hatLowpass);
        const double hat = (white - hatLowpass) * std::exp(-eighthTime * 70.0);
        // In the first half of a beat the two times are equal; in the second half eighthTime has
        // started again from 0 and is the smaller, which marks the louder offbeat hat.
        const bool offbeat = eighthTime < beatTime;
        mix.add(frame, (offbeat ? 0.22 : 0.14) * hat, 0.45);
    }
}

void addBass(Stereo& mix, size_t frames) {
    double phase = 0.0, lowpass = 0.0;
    for (size_t frame = 0; frame < frames; ++frame) {
        const double t = double(frame) / kSampleRate;
        const int bar = static_cast<int>(t / kBarSeconds) % 4;
        const double eighthTime = std::fmod(t, kBeatSeconds / 2);
        const int eighth = static_cast<int>(t / (kBeatSeconds / 2)) % 8;
        const int note = kBassRoots[bar] + (eighth == 6 ? 12 : 0); // an octave jump before the turn
        const double frequency = noteFrequency(note);
        phase += frequency / kSampleRate;
        // Keeping just the fraction holds the phase in 0 .. 1. It is not reset between notes, so a
        // change of pitch causes no jump in the wave, and the saw and the sine below stay locked
        // together.
        phase -= std::floor(phase);
        const double saw = 2.0 * phase - 1.0;
        // The second factor reaches 1 after 2.5 ms, a short attack that avoids a click where each
        // eighth begins.
        const double envelope = std::exp(-eighthTime * 5.0) * std::min(1.0, eighthTime * 400.0);
        // A one-pole filter coefficient that falls from 0.12 towards 0.02, so each note starts
        // bright and darkens.
        const double cutoff = 0.02 + 0.1 * std::exp(-eighthTime * 12.0);
        lowpass += cutoff * (saw - lowpass);
        const double sub = std::sin(2.0 * kPi * phase);
        mix.add(frame, 0.5 * envelope * (0.6 * lowpass + 0.5 * sub), 0.0);
    }
}

void addChords(Stereo& mix, size_t frames) {
    // Each chord tone as two slightly detuned voices, one leaning to each side.
    const double detune[2] = {0.9965, 1.0035};
    // One phase for each bar's chord, tone and voice: bar 2, tone 1, voice 0 uses (2 * 3 + 1) * 2
    // + 0 = 14 of the 24. A phase stands still while other bars play and resumes when its chord
    // returns.
    std::vector<double> phases(4 * 3 * 2, 0.0);
    for (size_t frame = 0; frame < frames; ++frame) {
        const double t = double(frame) / kSampleRate;
        const int bar = static_cast<int>(t / kBarSeconds) % 4;
        const double barTime = std::fmod(t, kBarSeconds);
        // Rises over a quarter of a second, sinks towards 0.7 and closes in the last 50 ms. Being
        // zero at the bar line, it hides the switch from one chord's phases to the next.
        const double envelope = std::min(1.0, barTime / 0.25) *
                                (0.7 + 0.3 * std::exp(-barTime * 2.0)) *
                                std::min(1.0, (kBarSeconds - barTime) / 0.05);
        for (int tone = 0; tone < 3; ++tone) {
            for (int voice = 0; voice < 2; ++voice) {
                const double frequency = noteFrequency(kChords[bar][tone]) * detune[voice];
                double& phase = phases[static_cast<size_t>((bar * 3 + tone) * 2 + voice)];
                phase += frequency / kSampleRate;
                phase -= std::floor(phase);
                const double value = bandLimitedSaw(phase, frequency);
                mix.add(frame, 0.07 * envelope * value, voice == 0 ? -0.6 : 0.6);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // A first argument starting with a dash prints the usage, so a mistyped option does not become
    // a file name.
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: corvalith2-demo-mix OUT.wav [SECONDS]\n"
                             "Writes a stereo demo mix (drums, bass, chords) as a 32-bit float "
                             "WAV file, 8 seconds unless SECONDS says otherwise.\n");
        return 2;
    }
    // The default is one round of the four chords. atof() gives 0 for text that is not a number,
    // which the range check then refuses.
    const double seconds = argc == 3 ? std::atof(argv[2]) : 4 * kBarSeconds;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(seconds > 0.0 && seconds <= 600.0)) {
        std::fprintf(stderr, "corvalith2-demo-mix: SECONDS must be above 0 and at most 600\n");
        return 2;
    }
    const size_t frames = static_cast<size_t>(seconds * kSampleRate);
    Stereo mix(frames);
    addDrums(mix, frames);
    addBass(mix, frames);
    addChords(mix, frames);

    double peak = 0.0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    // Scales the larger channel's peak to the target: -6 dBFS is about 0.501, so a peak of 1.25
    // gives a gain of about 0.401. A silent mix keeps a gain of 1, which avoids dividing by zero.
    const double gain = peak > 0.0 ? std::pow(10.0, kPeakDbfs / 20.0) / peak : 1.0;
    const size_t fade = std::min(frames, static_cast<size_t>(0.05 * kSampleRate));
    std::vector<float> interleaved(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        // A linear fade over the last 50 ms, 2205 frames: the final frame is scaled by 1 / 2205,
        // and frames further from the end are held at 1. A mix shorter than that fades over its
        // whole length.
        const double edge = std::min(1.0, double(frames - i) / double(fade ? fade : 1));
        interleaved[2 * i] = static_cast<float>(mix.left[i] * gain * edge);
        interleaved[2 * i + 1] = static_cast<float>(mix.right[i] * gain * edge);
    }

    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "corvalith2-demo-mix: cannot write %s: %s\n", argv[1],
                     sf_strerror(nullptr));
        return 1;
    }
    const sf_count_t written =
        sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames));
    // The close stands first in the test so that it also happens after a short write, and its own
    // failure counts as a failed write.
    if (sf_close(file) != 0 || written != static_cast<sf_count_t>(frames)) {
        std::fprintf(stderr, "corvalith2-demo-mix: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
