// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The parameter table as every binding reads it: each display text reads back as a value that
// shows the same text, and a text that stands for no value in range is refused.
#include "parameter_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvalith2::kDither;
using corvalith2::kNumParameters;
using corvalith2::kParameterTable;
using corvalith2::valueFromText;
using corvalith2::writeValueText;

constexpr int32_t kShownWidth = 8; // what a VST 2.4 host gives a display text

// The buffer is one longer than the width and starts zeroed, so the text ends in a null even when
// all eight characters are used. The check is EXPECT, not ASSERT, because ASSERT cannot be used in
// a function that returns a value.
std::string shown(int32_t index, float value) {
    char text[kShownWidth + 1] = {};
    EXPECT_TRUE(writeValueText(index, value, text, kShownWidth)) << index << " " << value;
    return text;
}

TEST(ParameterTable, EveryDisplayTextReadsBackAsAValueShowingTheSameText) {
    for (const auto& parameter : kParameterTable) {
        SCOPED_TRACE(parameter.name);
        for (int step = 0; step <= 1000; ++step) {
            const float value = static_cast<float>(step) / 1000.0f;
            const std::string text = shown(parameter.index, value);
            // Starts below the range, so a read that reported success without writing would fail
            // the minimum check.
            float readBack = -1.0f;
            ASSERT_TRUE(valueFromText(parameter.index, text.c_str(), readBack)) << text;
            // The texts are compared, not the values: eight characters cannot hold each float
            // exactly, so readBack may differ slightly from value.
            EXPECT_EQ(shown(parameter.index, readBack), text) << value;
            EXPECT_GE(readBack, parameter.minimum);
            EXPECT_LE(readBack, parameter.maximum);
        }
    }
}

TEST(ParameterTable, ModeLabelsReadInAnyCaseAndSelectTheirMode) {
    for (const char* label : corvalith2::kOutputModeLabels) {
        std::string lower = label, upper = label;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& text : {std::string(label), lower, upper, "  " + lower + " "}) {
            float value = -1.0f;
            ASSERT_TRUE(valueFromText(kDither, text.c_str(), value)) << text;
            EXPECT_EQ(shown(kDither, value), label) << text;
        }
    }
    float value = -1.0f;
    // A plain number is accepted here as well as a label.
    EXPECT_TRUE(valueFromText(kDither, "1", value));
    EXPECT_EQ(value, kParameterTable[kDither].defaultValue);
}

TEST(ParameterTable, TextsStandingForNoValueInRangeAreRefused) {
    // Blank, just outside the range at either end, not finite, or a number with something after
    // it: 0.5x is refused whole, not read as 0.5 up to the first bad character.
    const char* const refused[] = {"",    " ",   "-0.001", "1.0001", "2",       "nan",
                                   "inf", "abc", "0.5x",   "Mulv2",  "Bypass!", "1e3"};
    for (int32_t index = 0; index < kNumParameters; ++index) {
        for (const char* text : refused) {
            float value = 0.25f;
            EXPECT_FALSE(valueFromText(index, text, value)) << index << " '" << text << "'";
            EXPECT_EQ(value, 0.25f) << "a refused text leaves the value alone";
        }
    }
    // Mode labels are Dither's alone.
    float value = 0.25f;
    EXPECT_FALSE(valueFromText(corvalith2::kDrive, "Zell", value));
    // One below the first index and one past the last. The braces give both entries the type
    // int32_t, since the list needs a single element type.
    for (int32_t index : {-1, int32_t{kNumParameters}}) {
        EXPECT_FALSE(valueFromText(index, "0.5", value));
        char text[kShownWidth + 1] = "unset";
        EXPECT_FALSE(writeValueText(index, 0.5f, text, kShownWidth));
        EXPECT_STREQ(text, "unset");
        EXPECT_EQ(corvalith2::describeParameter(index), nullptr);
    }
    // A null text is refused even though the index is valid.
    EXPECT_FALSE(valueFromText(kDither, nullptr, value));
}

} // namespace
