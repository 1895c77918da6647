// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "output_clipper.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using corvalith2::ClipperCoefficients;
using corvalith2::OutputClipper;

namespace {

// Both upward maps have their fixed point at about this value, so repeated clipping draws a sample
// toward it.
constexpr double kThreshold = 0.9549925859;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double mapAUp(double v) {
    return v * 0.2609148 + 0.7058208;
}
double mapBUp(double v) {
    return v * 0.7390851 + 0.2491717;
}
// The downward maps mirror the upward ones: mapADown(-v) equals -mapAUp(v), and the same holds for
// map B.
double mapADown(double v) {
    return v * 0.2609148 - 0.7058208;
}
double mapBDown(double v) {
    return v * 0.7390851 - 0.2491717;
}

std::vector<double> emitted(const std::vector<double>& bandSums, double driveOutFactor = 1.0) {
    OutputClipper clipper;
    const ClipperCoefficients k{driveOutFactor};
    std::vector<double> out;
    for (double x : bandSums)
        out.push_back(clipper.step(k, x));
    return out;
}

std::vector<double> negated(std::vector<double> values) {
    for (double& v : values)
        v = -v;
    return values;
}

} // namespace

TEST(OutputClipper, DriveOutputFactorFallsAsDriveRises) {
    // The three points lie on 1.25 - 0.5 * drive.
    EXPECT_EQ(ClipperCoefficients::compute(0.0).driveOutFactor, 1.25);
    EXPECT_EQ(ClipperCoefficients::compute(0.5).driveOutFactor, 1.0);
    EXPECT_EQ(ClipperCoefficients::compute(1.0).driveOutFactor, 0.75);
}

TEST(OutputClipper, EmitsThePreviousSampleAsReshapedByTheCurrentOne) {
    struct Case {
        const char* name;
        std::vector<double> input, expected;
        double driveOutFactor;
    };
    // A clipped sample is first held as map A of the sample before it. Thus 1.0 from an empty
    // state is held as 0.7058208, and a next input of exactly that value meets the tie. In the
    // last case, 1.0 after a held -0.7058208 is itself clipped to about 0.5217 first, and map A
    // downward of that gives about -0.5697.
    const Case cases[] = {
        {"inside the thresholds: unchanged, one sample late",
         {0.3, -0.9, kThreshold, -kThreshold},
         {0.0, 0.3, -0.9, kThreshold},
         1.0},
        {"scaled by the drive output factor", {1.2, 0.0}, {0.0, 1.2 * 0.75}, 0.75},
        {"a held value above the next input takes map A of that input",
         {0.5, 1.0, 0.2, 0.0},
         {0.0, 0.5, mapAUp(0.2), 0.2},
         1.0},
        {"mirrored below", {0.5, -1.0, -0.2, 0.0}, {0.0, 0.5, mapADown(-0.2), -0.2}, 1.0},
        {"a held value equal to the next input takes map B",
         {1.0, 0.7058208},
         {0.0, mapBUp(0.7058208)},
         1.0},
        {"mirrored below, equal takes map B", {-1.0, -0.7058208}, {0.0, mapBDown(-0.7058208)}, 1.0},
        {"after a top clip, an input below the held value replaces it by map A of that input",
         {1.0, -1.0},
         {0.0, mapAUp(-1.0)},
         1.0},
        {"after a bottom clip, the comparison uses the input as the top clip replaced it",
         {-1.0, 1.0},
         {0.0, mapADown(mapAUp(-0.7058208))},
         1.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emitted(c.input, c.driveOutFactor), c.expected) << c.name;
}

TEST(OutputClipper, ConstantOneRisesTowardTheThresholdFromBelow) {
    // The first clipped value, map A of the empty state, is never emitted: the next sample
    // reshapes it by map B first.
    std::vector<double> expected = {0.0};
    // Each round holds map A of the last output, finds it below the next 1.0 and applies map B: 0
    // becomes 0.7058, then about 0.7708.
    for (int i = 0; i < 7; ++i)
        expected.push_back(mapBUp(mapAUp(expected.back())));
    const std::vector<double> up = emitted(std::vector<double>(expected.size(), 1.0));
    EXPECT_EQ(up, expected);
    EXPECT_EQ(up[1], 0.7058208 * 0.7390851 + 0.2491717);
    for (size_t i = 1; i < up.size(); ++i) {
        EXPECT_GT(up[i], up[i - 1]);
        EXPECT_LT(up[i], kThreshold);
    }
    // Negating the leading 0.0 gives -0.0, which still compares equal.
    EXPECT_EQ(emitted(std::vector<double>(expected.size(), -1.0)), negated(expected));
}

TEST(OutputClipper, AnythingBeyondFourActsAsFour) {
    // The closing 4.0, -4.0 makes the limit visible: map A of -4 is about -0.338, whereas map A of
    // -7 would be about -1.121.
    const std::vector<double> atFour = {4.0, 4.0, 0.3, -4.0, -4.0, 0.5, 4.0, -4.0};
    const std::vector<double> beyond = {4.5, kInfinity, 0.3, -1e300, -kInfinity, 0.5, 1e9, -7.0};
    EXPECT_EQ(emitted(beyond), emitted(atFour));
    // Through the drive factor: 5 × 1.25 is beyond 4 as well.
    EXPECT_EQ(emitted({5.0, 5.0, 0.0}, 1.25), emitted({4.0, 4.0, 0.0}));
}
