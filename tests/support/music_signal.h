// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// A deterministic, music-like stereo signal: a chord of partials with slow envelopes and a
// stereo spread, gated noise bursts, decaying kick-like transients, loud passages that drive
// the output clipper, and short stretches of exact silence for the input guard. Frequencies
// are in hertz, so the same second of music is generated at every rate.
struct MusicSignal {
    std::vector<double> left, right;

    MusicSignal(double sampleRate, size_t frames) : left(frames), right(frames) {
        const double twoPi = 6.283185307179586;
        const double partialsHz[] = {55.0, 110.0, 164.8, 277.2, 440.0, 880.0, 1760.0, 5274.0};
        const double partialsLevel[] = {0.20, 0.18, 0.12, 0.10, 0.08, 0.05, 0.03, 0.02};
        uint32_t noise = 0x9E3779B9u;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / sampleRate;
            double l = 0.0, r = 0.0;
            for (int p = 0; p < 8; ++p) {
                const double envelope = 0.6 + 0.4 * std::sin(twoPi * (0.3 + 0.17 * p) * t);
                const double phase = twoPi * partialsHz[p] * t;
                l += partialsLevel[p] * envelope * std::sin(phase);
                r += partialsLevel[p] * envelope * std::sin(phase + 0.35 * p);
            }
            // Noise bursts: 30 ms every 250 ms.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double white = static_cast<double>(noise) / 4294967295.0 - 0.5;
            if (std::fmod(t, 0.25) < 0.03) {
                l += 0.4 * white;
                r -= 0.3 * white;
            }
            // A kick every half second: a falling sine sweep with a fast decay.
            const double sinceKick = std::fmod(t, 0.5);
            const double kick =
                0.7 * std::exp(-sinceKick * 18.0) *
                std::sin(twoPi * (50.0 + 90.0 * std::exp(-sinceKick * 30.0)) * sinceKick);
            l += kick;
            r += kick;
            // Every other second is a loud passage that drives the clipper.
            const double gain = std::fmod(t, 2.0) < 1.0 ? 1.0 : 2.6;
            l *= gain;
            r *= gain;
            // 5 ms of digital silence every 1.5 s.
            if (std::fmod(t, 1.5) < 0.005) l = r = 0.0;
            left[i] = l;
            right[i] = r;
        }
    }

    std::vector<float> leftAsFloat() const { return toFloat(left); }
    std::vector<float> rightAsFloat() const { return toFloat(right); }

  private:
    static std::vector<float> toFloat(const std::vector<double>& v) {
        return std::vector<float>(v.begin(), v.end());
    }
};
