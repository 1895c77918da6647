// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "engine.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// Two channels of one sample type, processed by an engine in one call.
template <class Sample> struct StereoBlock {
    // Both channels must have the same length: frames() reads it from the left one alone, and
    // process() passes that count to the engine for both.
    std::vector<Sample> left, right;

    explicit StereoBlock(size_t frames = 0, Sample value = 0)
        : left(frames, value), right(frames, value) {}
    StereoBlock(std::vector<Sample> l, std::vector<Sample> r)
        : left(std::move(l)), right(std::move(r)) {}

    size_t frames() const { return left.size(); }

    // Processes this block into a new one of the same length.
    StereoBlock process(corvalith2::Engine& engine, float sampleRate = 44100.0f) const {
        // The method is const and writes to a fresh, zero-filled block, so the same input can be
        // fed to several engines and their results compared.
        StereoBlock out(frames());
        const Sample* inputs[] = {left.data(), right.data()};
        Sample* outputs[] = {out.left.data(), out.right.data()};
        run(engine, inputs, outputs, static_cast<int32_t>(frames()), sampleRate);
        return out;
    }

    static void run(corvalith2::Engine& engine, const Sample* const* inputs, Sample* const* outputs,
                    int32_t frames, float sampleRate) {
        // The branch not taken is discarded at compile time, so a float block never has to match
        // the double call's pointer types.
        if constexpr (std::is_same_v<Sample, float>)
            engine.processReplacing(inputs, outputs, frames, sampleRate);
        else
            engine.processDoubleReplacing(inputs, outputs, frames, sampleRate);
    }

    // Equality is by bits, not by value: 0.0 and -0.0 differ, while two NaNs with the same bits
    // are equal.
    bool operator==(const StereoBlock& other) const {
        return bitsEqual(left, other.left) && bitsEqual(right, other.right);
    }

  private:
    static bool bitsEqual(const std::vector<Sample>& a, const std::vector<Sample>& b) {
        // The size test comes first so that memcmp stays within both vectors; empty ones skip it,
        // as their data() may be null.
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Sample)) == 0);
    }
};
