// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace render {

enum class DitherKind { None, Tpdf, Shaped };

// "tpdf", "shaped", "none" as a kind; None for anything else.
DitherKind ditherKindFromOption(const std::string& name);
const char* ditherKindName(DitherKind kind);

// The renderer's own noise, the same on every machine: xorshift64* (S. Vigna, "An
// experimental exploration of Marsaglia's xorshift generators, scrambled", 2016), its state
// started by one splitmix64 step so that every seed, 0 too, gives a sound state.
//
// Each draw waits on the one before for six operations, so the draws are made ahead, a batch
// at a time, in kLanes stretches of the sequence side by side: each stretch's first state is the
// one before's moved kStretch steps on at once (xorshift is linear in the bits, so the move is a
// fixed 64 x 64 bit matrix). The draws come out in the sequence's order all the same: next() is
// the sequence drawn one by one, which the batches are tested against.
class DitherNoise {
  public:
    explicit DitherNoise(uint64_t seed);
    static uint64_t advance(uint64_t state) {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state;
    }
    static uint64_t scramble(uint64_t state) { return state * 0x2545F4914F6CDD1DULL; }
    // The next draw of the sequence, made on its own.
    uint64_t next() {
        state_ = advance(state_);
        return scramble(state_);
    }
    // The next draw, from the batch.
    uint64_t draw() {
        if (taken_ == kBatch) makeBatch();
        return batch_[taken_++];
    }
    // Uniform in [-0.5, 0.5), a multiple of 2^-53: the top 53 bits, converted exactly.
    static double uniformOf(uint64_t draw) { return double(draw >> 11) * 0x1p-53 - 0.5; }
    double uniform() { return uniformOf(draw()); }
    // Triangular in (-1, 1), the sum of two uniforms: the noise that makes the rounding
    // error's mean and power independent of the signal.
    double triangular() { return uniform() + uniform(); }
    // Draws taken in place as uniforms, two at a time (so that a loop keeps its place in a
    // register): the next of the batch, made first if it has none left, and how many pairs
    // it holds; then how many pairs were used. Their sums are triangular().
    const double* uniformPairsAhead(size_t& pairs) {
        if (taken_ + 2 > kBatch) makeBatch(); // every draw is taken in a pair: kBatch is even
        pairs = (kBatch - taken_) / 2;
        return uniforms_ + taken_;
    }
    void tookPairs(size_t pairs) { taken_ += 2 * pairs; }

    static constexpr size_t kLanes = 4, kStretch = 256, kBatch = kLanes * kStretch;
    static_assert(kBatch % 2 == 0, "draws are taken in pairs");

  private:
    void makeBatch();

    uint64_t state_;        // after the last draw made, by next() or into the batch
    size_t taken_ = kBatch; // of the batch
    uint64_t batch_[kBatch];
    double uniforms_[kBatch]; // uniformOf each of batch_
};

// The noise-shaping filter of `shaped`: the 9-tap error filter that S. P. Lipshitz,
// J. Vanderkooy and R. A. Wannamaker designed for 44.1 kHz with a weighting after the ear's
// threshold ("Minimally Audible Noise Shaping", J. Audio Eng. Soc. 39(11), 836-852, 1991, its
// 9-coefficient E-weighted design), coefficients as published there. The written error is
// e[n] - sum h[k] e[n-1-k]: 12 to 25 dB less noise than plain TPDF below 5 kHz, deepest
// around 3 to 4 kHz where the ear is most sensitive, and 20 dB and more above 17 kHz.
constexpr std::array<double, 9> kShapingFilter = {2.412,  -3.370, 3.937,  -4.174, 3.353,
                                                  -2.205, 1.281,  -0.569, 0.0847};
// The rates the filter is meant for (its shape scales with the rate).
bool shapingFitsRate(int sampleRate);

// Shortens a stream to the output's word length: each sample becomes a step of a `bits`-bit
// integer format (the writer then only clips), with triangular noise of +-1 step added first,
// its error spectrally shaped for DitherKind::Shaped. While every sample of the stream has sat
// on the output's grid (the plug-in's own 24-bit modes written at 24 bits, a 16-bit file passed
// through unchanged) nothing is added, since shortening loses nothing; from the first sample
// off the grid every sample is dithered.
class WordLengthDither {
  public:
    WordLengthDither(DitherKind kind, int bits, int channels, uint64_t seed);

    void apply(double* interleaved, int64_t frames);

    DitherKind kind() const { return kind_; }
    // The first frame that took noise, or -1 while none has.
    int64_t ditheredFrom() const { return ditheredFrom_; }

  private:
    bool frameOnGrid(const double* frame) const;
    double shaped(double steps, size_t channel);

    const DitherKind kind_;
    const int channels_;
    const double scale_, stepSize_;
    DitherNoise noise_;
    std::vector<std::array<double, kShapingFilter.size()>> errors_; // per channel, newest first
    int64_t frames_ = 0;
    int64_t ditheredFrom_ = -1;
};

} // namespace render
