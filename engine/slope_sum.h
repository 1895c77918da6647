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

// floor(x) in the lanes inInt32Range, as the value of the integer (other lanes undefined). The
// integer 0 is +0.0: the rounding instruction keeps the sign of -0.0, and adding +0.0 drops it,
// unless the caller knows x is never -0.0.
template <Floors floors, bool mayBeNegativeZero = true>
CORVALITH2_ALWAYS_INLINE Pair wholeFloorInInt32Range(Pair x) {
    if constexpr (floors == Floors::byTruncation)
        return floorInInt32Range(x);
    else if constexpr (mayBeNegativeZero)
        return floorByRoundingInstruction(x) + both(0.0);
    else
        return floorByRoundingInstruction(x);
}

// floorToInt32 (int_conversion.h) in both lanes, as the value of the integer.
template <Floors floors = Floors::byTruncation>
CORVALITH2_ALWAYS_INLINE Pair floorToInt32Lanes(Pair x) {
    return select(inInt32Range(x), wholeFloorInInt32Range<floors>(x), both(-2147483648.0));
}

// trendRound (trend_rounding.h) on both channels at once. The candidates are kept as the
// doubles that trendRound converts them to; the distances are rounded to single precision as
// there, and comparing the widened values compares the floats.
template <Floors floors = Floors::byTruncation>
CORVALITH2_ALWAYS_INLINE Pair trendRoundLanes(Pair v, SlidingHistoryLanes& history) {
    const Pair vPlusOne = v + both(1.0);
    Pair candLow, candHigh;
    // |v| below 2^31 - 1 puts v + 1 in the range too, which is nearly always; v + 1 is never
    // -0.0.
    if (allOf(absOf(v) < both(2147483647.0))) {
        candLow = wholeFloorInInt32Range<floors>(v);
        candHigh = wholeFloorInInt32Range<floors, false>(vPlusOne);
    } else {
        candLow = floorToInt32Lanes<floors>(v);
        candHigh = floorToInt32Lanes<floors>(vPlusOne);
    }
    const Pair predicted = history.slopeAverage();
    const Pair newest = history.newest();
    const Pair distLow = roundedToFloat(absOf((newest - candLow) - predicted));
    const Pair distHigh = roundedToFloat(absOf((newest - candHigh) - predicted));
    const Pair result = select(distHigh > distLow, candLow, candHigh);
    history.push(result);
    return result;
}

} // namespace corvalith2
