// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "engine.h"

#include <gtest/gtest.h>

using corvalith2::Engine;

TEST(Parameters, NewEngineHasTheDefaults) {
    const Engine engine;
    // One value for each of the seven indexes; all are exact in binary, so plain equality holds.
    const float expected[] = {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(engine.getParameter(i), expected[i]) << "index " << i;
}

TEST(Parameters, OutOfRangeIndexReadsZeroAndWritesNothing) {
    Engine engine;
    for (int index : {7, -1, 1000, INT32_MIN, INT32_MAX}) {
        engine.setParameter(index, 0.75f);
        EXPECT_EQ(engine.getParameter(index), 0.0f) << "index " << index;
    }
    // No default is 0.75, so finding it would mean a refused write had landed in a real parameter.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(engine.getParameter(i), 0.75f);
}

TEST(Parameters, ValuesAreStoredUnchangedEvenOutsideTheRange) {
    Engine engine;
    // Nothing is clamped on the way in; engineAtMode(1.5f) in the frame tests relies on that.
    engine.setParameter(2, 1.5f);
    EXPECT_EQ(engine.getParameter(2), 1.5f);
    engine.setParameter(0, -3.25f);
    EXPECT_EQ(engine.getParameter(0), -3.25f);
}
