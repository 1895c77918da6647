#pragma once

#include "exact_floor.h"
#include "stereo_pair.h"
#include "trend_rounding.h"

#include <cmath>
#include <cstdint>

namespace corvalith2 {

// The trend's slope sum as written: w differences of neighbouring history entries, added one
// by one in single precision. This is the reference every faster form is tested against.
inline float slopeSumLiteral(const double* h, int32_t w) {
    float slopeSum = 0.0f;
    for (int32_t i = 0; i < w; ++i)
        slopeSum = static_cast<float>((h[i + 1] - h[i]) + static_cast<double>(slopeSum));
    return slopeSum;
}

// An entry for which the sum telescopes: an integer no larger than 2^23 in magnitude.
//
// Why: if every entry h[0..w] is such an integer, each difference h[i+1] - h[i] is an exact
// integer, and by induction the running sum after i + 1 terms is exactly h[i+1] - h[0]: the
// double addition of two integers below 2^53 is exact, and the result, at most 2^24 in
// magnitude, is an integer that single precision holds exactly, so no rounding ever happens.
// The sum is therefore h[w] - h[0], rounded once (exactly) to single precision.
inline bool telescopes(double entry) {
    return entry >= -8388608.0 && entry <= 8388608.0 &&
           static_cast<double>(static_cast<int32_t>(entry)) == entry;
}

inline bool telescopes(int32_t entry) {
    return entry >= -8388608 && entry <= 8388608;
}

// The slope sum in constant time where the proof above holds, the literal loop elsewhere.
inline float slopeSumFast(const double* h, int32_t w) {
    for (int32_t i = 0; i <= w; ++i)
        if (!telescopes(h[i])) return slopeSumLiteral(h, w);
    return static_cast<float>(h[w] - h[0]);
}

// A channel's history as a window sliding down a local buffer: pushing a result moves the
// window instead of shifting w + 1 entries, and a count of the entries in h[0..w] that do not
// telescope tells in constant time whether the slope sum may be taken as h[w] - h[0].
// Entries above w + 1 of the stored history are never touched, as the literal shift leaves
// them. The window is fixed for a block, as histWindow is.
class SlidingHistory {
  public:
    static constexpr int32_t kPushesPerRecentre = 256;

    SlidingHistory(const OutputHistory& stored, int32_t w) : w_(w), pos_(kPushesPerRecentre) {
        for (int32_t k = 0; k <= w_ + 1; ++k)
            buffer_[pos_ + k] = stored[k];
        for (int32_t k = 0; k <= w_; ++k)
            nonTelescoping_ += !telescopes(stored[k]);
    }

    void storeInto(OutputHistory& stored) const {
        for (int32_t k = 0; k <= w_ + 1; ++k)
            stored[k] = buffer_[pos_ + k];
    }

    const double* entries() const { return buffer_ + pos_; }

    CORVALITH2_ALWAYS_INLINE float slopeSum() const {
        const double* h = entries();
        if (nonTelescoping_ == 0) return static_cast<float>(h[w_] - h[0]);
        return slopeSumLiteral(h, w_);
    }

    // h[k + 1] = h[k] for k = w .. 0, then h[0] = result.
    CORVALITH2_ALWAYS_INLINE void push(int32_t result) {
        if (pos_ == 0) recentre();
        nonTelescoping_ -= !telescopes(buffer_[pos_ + w_]);
        --pos_;
        buffer_[pos_] = static_cast<double>(result);
        nonTelescoping_ += !telescopes(result);
    }

  private:
    void recentre() {
        for (int32_t k = w_ + 1; k >= 0; --k)
            buffer_[kPushesPerRecentre + k] = buffer_[k];
        pos_ = kPushesPerRecentre;
    }

    double buffer_[kPushesPerRecentre + kHistorySize];
    int32_t w_;
    int32_t pos_;
    int32_t nonTelescoping_ = 0;
};

// trendRound (trend_rounding.h) on a sliding history, with floors that make no library call.
CORVALITH2_ALWAYS_INLINE int32_t trendRoundFast(double v, SlidingHistory& history, int32_t w) {
    const int32_t candLow = floorToInt32WithoutCall(v);
    const int32_t candHigh = floorToInt32WithoutCall(v + 1.0);
    const float slopeAvg = history.slopeSum() / static_cast<float>(w);
    const double predicted = static_cast<double>(slopeAvg);
    const double newest = history.entries()[0];
    const float distLow = static_cast<float>(std::fabs((newest - candLow) - predicted));
    const float distHigh = static_cast<float>(std::fabs((newest - candHigh) - predicted));
    // The choice is as good as random for audio: a mask instead of a branch the predictor
    // would miss half the time.
    const int32_t pickLow = -static_cast<int32_t>(distHigh > distLow);
    const int32_t result = (candLow & pickLow) | (candHigh & ~pickLow);
    history.push(result);
    return result;
}

} // namespace corvalith2
