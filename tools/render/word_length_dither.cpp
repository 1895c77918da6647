// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "word_length_dither.h"

#include "nearest_integer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

DitherKind ditherKindFromOption(const std::string& name) {
    if (name == "tpdf") return DitherKind::Tpdf;
    if (name == "shaped") return DitherKind::Shaped;
    return DitherKind::None;
}

const char* ditherKindName(DitherKind kind) {
    switch (kind) {
    case DitherKind::Tpdf:
        return "tpdf";
    case DitherKind::Shaped:
        return "shaped";
    case DitherKind::None:
        break;
    }
    return "none";
}

DitherNoise::DitherNoise(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    state_ = z ^ (z >> 31);
    if (state_ == 0) state_ = 0x9E3779B97F4A7C15ULL;
}

namespace {

// The matrix that moves a state kStretch steps on: its column i is where the state with only
// bit i set goes, and a state goes to the exclusive or of the columns of its set bits.
struct StretchMove {
    uint64_t column[64];
    StretchMove() {
        for (int bit = 0; bit < 64; ++bit) {
            uint64_t state = uint64_t(1) << bit;
            for (size_t step = 0; step < DitherNoise::kStretch; ++step)
                state = DitherNoise::advance(state);
            column[bit] = state;
        }
    }
    uint64_t operator()(uint64_t state) const {
        uint64_t moved = 0;
        for (int bit = 0; bit < 64; ++bit)
            moved ^= column[bit] & (uint64_t(0) - ((state >> bit) & 1));
        return moved;
    }
};

} // namespace

namespace {

typedef uint64_t Bits2 __attribute__((vector_size(16)));
typedef double Doubles2 __attribute__((vector_size(16)));

// uniformOf, two at a time: the processor's baseline converts no 64-bit integers in pairs, so
// the top 52 of a draw's 53 bits go into the mantissa of 2^52, which is then taken away, and the
// 53rd is added as 0 or 1 to twice that. Each step is exact, as the plain conversion is.
void uniformsOf(const uint64_t* draws, double* uniforms, size_t count) {
    const Bits2 exponentOf2To52 = {0x4330000000000000ULL, 0x4330000000000000ULL};
    const Bits2 one = {0x3FF0000000000000ULL, 0x3FF0000000000000ULL};
    const Bits2 lastBit = {1, 1};
    for (size_t i = 0; i + 2 <= count; i += 2) {
        Bits2 v;
        std::memcpy(&v, draws + i, sizeof v);
        const Doubles2 high = (Doubles2)((v >> 12) | exponentOf2To52) - 0x1p52;
        const Doubles2 low = (Doubles2)((Bits2{0, 0} - ((v >> 11) & lastBit)) & one);
        const Doubles2 u = (high * 2.0 + low) * 0x1p-53 - 0.5;
        std::memcpy(uniforms + i, &u, sizeof u);
    }
}

} // namespace

void DitherNoise::makeBatch() {
    static const StretchMove move;
    uint64_t lane[kLanes];
    lane[0] = state_;
    for (size_t l = 1; l < kLanes; ++l)
        lane[l] = move(lane[l - 1]);
    for (size_t i = 0; i < kStretch; ++i)
        for (size_t l = 0; l < kLanes; ++l) {
            lane[l] = advance(lane[l]);
            batch_[l * kStretch + i] = scramble(lane[l]);
        }
    state_ = lane[kLanes - 1];
    taken_ = 0;
    uniformsOf(batch_, uniforms_, kBatch);
}

bool shapingFitsRate(int sampleRate) {
    return sampleRate == 44100 || sampleRate == 48000;
}

WordLengthDither::WordLengthDither(DitherKind kind, int bits, int channels, uint64_t seed)
    : kind_(bits > 0 ? kind : DitherKind::None), channels_(channels),
      scale_(bits > 0 ? std::ldexp(1.0, bits - 1) : 1.0),
      stepSize_(bits > 0 ? std::ldexp(1.0, 1 - bits) : 1.0), noise_(seed),
      errors_(static_cast<size_t>(channels)) {
    for (auto& history : errors_)
        history.fill(0.0);
}

bool WordLengthDither::frameOnGrid(const double* frame) const {
    for (int c = 0; c < channels_; ++c) {
        const double steps = frame[c] * scale_;
        if (nearestInteger(steps) != steps) return false; // NaN and infinities too
    }
    return true;
}

// The error-feedback form: the filtered past errors are taken off before the rounding, so the
// written error is the rounding's own, shaped by 1 - H(z).
double WordLengthDither::shaped(double steps, size_t channel) {
    auto& past = errors_[channel];
    double feedback = 0.0;
    for (size_t k = 0; k < kShapingFilter.size(); ++k)
        feedback = feedback + kShapingFilter[k] * past[k];
    const double wanted = steps - feedback;
    const double step = nearestInteger(wanted + noise_.triangular());
    std::copy_backward(past.begin(), past.end() - 1, past.end());
    past[0] = step - wanted;
    return step;
}

void WordLengthDither::apply(double* interleaved, int64_t frames) {
    if (kind_ == DitherKind::None) return;
    int64_t f = 0;
    while (ditheredFrom_ < 0 && f < frames) {
        if (frameOnGrid(interleaved + f * channels_))
            ++f;
        else
            ditheredFrom_ = frames_ + f;
    }
    frames_ += frames;
    // A sample that is no number is written as silence by the writer; it takes no noise, and
    // must not reach the shaping filter's memory.
    if (kind_ == DitherKind::Tpdf) {
        const double scale = scale_, stepSize = stepSize_;
        const int64_t end = frames * channels_;
        for (int64_t i = f * channels_; i < end;) {
            size_t pairs = 0, used = 0;
            const double* uniforms = noise_.uniformPairsAhead(pairs);
            for (; i < end && used < pairs; ++i) {
                const double steps = interleaved[i] * scale;
                if (!std::isfinite(steps)) continue;
                const double triangular = uniforms[2 * used] + uniforms[2 * used + 1];
                ++used;
                interleaved[i] = nearestInteger(steps + triangular) * stepSize;
            }
            noise_.tookPairs(used);
        }
        return;
    }
    for (; f < frames; ++f)
        for (int c = 0; c < channels_; ++c) {
            double& sample = interleaved[f * channels_ + c];
            const double steps = sample * scale_;
            if (std::isfinite(steps)) sample = shaped(steps, static_cast<size_t>(c)) * stepSize_;
        }
}

} // namespace render
