// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "fast/lane_values.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace corvalith2 {

struct InputCoefficients {
    double driveGain;
    double sidepasCoef;
    double sidepasRetain; // 1 - sidepasCoef, shared by all three low-passes

    static InputCoefficients compute(double drive, double sidepas, double rateScale) {
        const double driveAmount = drive - 0.5;
        // The cube is rounded to single precision before it scales the coefficient.
        const double cube = static_cast<double>(static_cast<float>(std::pow(sidepas, 3.0)));
        const double sidepasCoef = cube * (0.1 / rateScale);
        return {driveAmount + 1.0, sidepasCoef, 1.0 - sidepasCoef};
    }
};

// Drive gain, mid/side, and the sine of a twice low-passed side subtracted from the side.
// The first low-pass alternates between two members from sample to sample. Both channels
// meet here, so both chains run it on doubles; the value type is open for the benchmark's
// recording of the sines (bench/chain_bench.cpp).
template <class V> struct InputStageOf {
    V sideLowA{};
    V sideLowB{};
    V sideLow2{};
    bool sideLowFlip = true;

    template <class Visit, class... Self>
    static constexpr void forEachField(Visit&& visit, Self&... s) {
        visit(s.sideLowA...);
        visit(s.sideLowB...);
        visit(s.sideLow2...);
        visit(s.sideLowFlip...);
    }

    void step(const InputCoefficients& k, V inputL, V inputR, V& splitInL, V& splitInR) {
        stepWith(k, inputL, inputR, splitInL, splitInR, [](V x) { return sinOf(x); });
    }

    // The step with the sine taken by `sine` (see RepeatedArgumentSine).
    template <class Sine>
    CORVALITH2_ALWAYS_INLINE void stepWith(const InputCoefficients& k, V inputL, V inputR,
                                           V& splitInL, V& splitInR, Sine&& sine) {
        const V l = inputL * k.driveGain;
        const V r = inputR * k.driveGain;
        const V mid = l + r;
        const V side = l - r;
        const V s = side * k.sidepasCoef;
        V first;
        if (sideLowFlip) {
            sideLowA = sideLowA * k.sidepasRetain + s;
            first = sideLowA;
        } else {
            sideLowB = sideLowB * k.sidepasRetain + s;
            first = sideLowB;
        }
        sideLow2 = sideLow2 * k.sidepasRetain + first * k.sidepasCoef;
        const V sideOut = side - sine(sideLow2);
        sideLowFlip = !sideLowFlip;
        splitInL = (sideOut + mid) * 0.5;
        splitInR = (mid - sideOut) * 0.5;
    }
};

using InputStage = InputStageOf<double>;

// An argument's bits and its sine, kept from one call to the next so that a call need not
// take the sine again; at first those of +0.0, whose sine is +0.0 in every C library.
struct CachedSine {
    uint64_t argumentBits = 0;
    double sine = 0.0;
};

// The sine of the input stage's argument, evaluated again only when the argument's bits
// moved: with Sidepas 0 the argument stays put for ever.
class RepeatedArgumentSine {
  public:
    explicit RepeatedArgumentSine(double argument)
        : argumentBits_(bitsOf(argument)), sine_(std::sin(argument)) {}
    explicit RepeatedArgumentSine(const CachedSine& cached)
        : argumentBits_(cached.argumentBits), sine_(cached.sine) {}

    CachedSine cached() const { return {argumentBits_, sine_}; }

    CORVALITH2_ALWAYS_INLINE double operator()(double argument) {
        const uint64_t bits = bitsOf(argument);
        if (bits != argumentBits_) {
            argumentBits_ = bits;
            sine_ = std::sin(argument);
        }
        return sine_;
    }

  private:
    static uint64_t bitsOf(double x) {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        return bits;
    }

    uint64_t argumentBits_;
    double sine_;
};

} // namespace corvalith2
