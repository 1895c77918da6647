// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace render {

// The K-weighting filter of ITU-R BS.1770-4 for one rate: its high shelf, then its high-pass,
// each a biquad (b0, b1, b2, a1, a2, with a0 = 1). Both are derived from the analogue filters
// the recommendation's 48 kHz coefficients come from, so every rate gets the same curve.
struct KWeighting {
    double shelf[5];
    double highPass[5];
    static KWeighting forRate(int sampleRate);
};

// Integrated loudness, short-term loudness and loudness range of one or two channels, as
// ITU-R BS.1770-4 and EBU Tech 3342 define them: K-weighted mean squares over 400 ms blocks a
// 100 ms step apart, gated at -70 LUFS and 10 LU below the mean of what passes that, and the
// spread of the 3-second short-term loudness taken every second, gated at -70 LUFS and 20 LU
// below, between its 10th and 95th percentiles. The figures are libebur128's, gate for gate and
// percentile for percentile; the work is not. Both channels are filtered in one pass and the
// squares are summed once, into 100 ms parts, from which every block is put together, where
// libebur128 sums each 400 ms block and each 3-second window sample by sample again.
// A single channel is one channel, or with dualMono mono played on both loudspeakers.
class GatedLoudness {
  public:
    // shortTermAnywhere keeps each frame's energy for the last 3 seconds, so that shortTerm()
    // may be read after any frame; without it, read it only at the end of a 100 ms part.
    GatedLoudness(int channels, int sampleRate, bool dualMono, bool shortTermAnywhere = true);

    // Interleaved frames of the meter's channels, in order.
    void add(const double* interleaved, int64_t frames);

    // In LUFS; minus infinity with no block above the gates.
    double integrated() const;
    // The last three seconds given (silence before the first frame); minus infinity in silence.
    double shortTerm() const;
    // In LU; 0 without short-term loudness above the gates.
    double range() const;

    // False from the first NaN or infinite sample on: the filter holds it for good.
    bool finite() const;

    // Frees all but the integrated loudness's blocks; nothing but integrated() and
    // combinedIntegrated() may be asked after.
    void keepOnlyIntegrated();
    // The integrated loudness of several meters' material taken as one programme.
    static double combinedIntegrated(const std::vector<const GatedLoudness*>& meters);

  private:
    void filterPairs(const double* pairs, int64_t frames);
    template <bool kKeepFrames> void filterPart(const double* pairs, int64_t frames);
    void endPart();

    static constexpr int kPartsInBlock = 4;      // 400 ms
    static constexpr int kPartsInShortTerm = 30; // 3 s
    static constexpr int kPartsBetweenShortTerms = 10;

    const int channels_;
    // Whether the second lane's squares count: a single channel runs in both lanes, the second
    // counting only for dual mono.
    const bool countsSecondLane_;
    const bool keepFrames_;
    const int64_t partFrames_; // 100 ms, rounded
    KWeighting k_;
    // Each lane's last two inputs and outputs of each biquad.
    double shelfIn_[2][2] = {}, shelfOut_[2][2] = {}, passOut_[2][2] = {};
    // The sum of squares of the part being filled, each lane, and its frames so far.
    double partSum_[2] = {};
    int64_t partFilled_ = 0;
    int64_t partsDone_ = 0;
    // The last 30 parts' energies (the weighted sum of both lanes' squares), oldest first once
    // full, and each frame's of the last 3 seconds, for a short-term window that starts inside
    // a part.
    std::vector<double> partEnergy_;
    std::vector<double> frameEnergy_;
    int64_t framesDone_ = 0;
    // The mean squares of the blocks above -70 LUFS: 400 ms blocks, and 3-second windows.
    std::vector<double> blocks_;
    std::vector<double> shortTerms_;
    std::vector<double> monoPairs_;
};

} // namespace render
