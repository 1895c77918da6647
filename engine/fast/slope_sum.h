// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "exact_floor.h"
#include "lane_values.h"
#include "trend_rounding.h"

#include <cmath>
#include <cstdint>

namespace corvalith2 {

// The trend's slope sum (slopeSumLiteral, trend_rounding.h) and history in less time.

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

// Both channels' histories as one window sliding down a local buffer, entry k holding the left
// and right h[k] in the lanes of a Pair: pushing both results moves the window instead of
// shifting w + 1 entries per channel. Whether a channel's slope sum may be taken as
// h[w] - h[0] is known in constant time from its newest entry that does not telescope:
// entries leave the window oldest first, so the window h[0..w] telescopes exactly when that
// entry has left it. Entries above w + 1 of the stored histories are never touched, as the
// literal shift leaves them. The window is fixed for a block, as histWindow is.
class SlidingHistoryLanes {
  public:
    static constexpr int32_t kPushesPerRecentre = 256;

    SlidingHistoryLanes(const OutputHistory& storedL, const OutputHistory& storedR, int32_t w)
        : divisor_(floatDivisorOf(static_cast<float>(w))), w_(w), pos_(kPushesPerRecentre),
          newestL_(newestNonTelescoping(storedL, w)), newestR_(newestNonTelescoping(storedR, w)),
          newestOfBoth_(newestL_ > newestR_ ? newestL_ : newestR_) {
        for (int32_t k = 0; k <= w_ + 1; ++k)
            buffer_[pos_ + k] = pairOf(storedL[k], storedR[k]);
    }

    void storeInto(OutputHistory& storedL, OutputHistory& storedR) const {
        for (int32_t k = 0; k <= w_ + 1; ++k) {
            storedL[k] = leftOf(buffer_[pos_ + k]);
            storedR[k] = rightOf(buffer_[pos_ + k]);
        }
    }

    CORVALITH2_ALWAYS_INLINE Pair newest() const { return buffer_[pos_]; }

    // Each channel's slope sum divided by w in single precision, as trendRound forms slopeAvg.
    CORVALITH2_ALWAYS_INLINE Pair slopeAverage() const {
        const Pair* h = buffer_ + pos_;
        Pair sum = h[w_] - h[0];
        if (pushes_ - newestOfBoth_ <= w_)
            sum = pairOf(pushes_ - newestL_ > w_ ? leftOf(sum) : literalSum(false),
                         pushes_ - newestR_ > w_ ? rightOf(sum) : literalSum(true));
        return floatQuotient(sum, divisor_);
    }

    // Both channels' h[k + 1] = h[k] for k = w .. 0, then h[0] = result; the results are
    // integers, as trendRound's are.
    CORVALITH2_ALWAYS_INLINE void push(Pair results) {
        if (pos_ == 0) recentre();
        --pos_;
        buffer_[pos_] = results;
        ++pushes_;
        const PairMask outside = absOf(results) > both(8388608.0);
        if (anyOf(outside)) {
            if (leftOf(outside)) newestL_ = pushes_;
            if (rightOf(outside)) newestR_ = pushes_;
            newestOfBoth_ = pushes_;
        }
    }

  private:
    // Pushes are counted from 0 and the stored entry h[k] counts as push -k; a window without
    // such an entry gets one that has just left it.
    static int32_t newestNonTelescoping(const OutputHistory& stored, int32_t w) {
        for (int32_t k = 0; k <= w; ++k)
            if (!telescopes(stored[k])) return -k;
        return -(w + 1);
    }

    float literalSum(bool right) const {
        double h[kHistorySize];
        for (int32_t k = 0; k <= w_; ++k)
            h[k] = right ? rightOf(buffer_[pos_ + k]) : leftOf(buffer_[pos_ + k]);
        return slopeSumLiteral(h, w_);
    }

    void recentre() {
        for (int32_t k = w_ + 1; k >= 0; --k)
            buffer_[kPushesPerRecentre + k] = buffer_[k];
        pos_ = kPushesPerRecentre;
    }

    Pair buffer_[kPushesPerRecentre + kHistorySize];
    FloatDivisor divisor_; // w in single precision
    int32_t w_;
    int32_t pos_;
    // A block has fewer than 2^31 frames, so the count cannot overflow.
    int32_t pushes_ = 0;
    int32_t newestL_, newestR_, newestOfBoth_;
};

// trendRound (trend_rounding.h) on both channels at once.
template <Floors floors = Floors::byTruncation>
CORVALITH2_ALWAYS_INLINE Pair trendRoundLanes(Pair v, SlidingHistoryLanes& history) {
    return trendRoundOf<floors>(v, history);
}

} // namespace corvalith2
