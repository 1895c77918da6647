// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The three texts per parameter that a host shows in its generic panel, written into the
// host's 8-character field with its zero byte and nothing beyond.
#include "corvalith2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// Stands in for the host: 2400 when asked for its version, 0 for anything else.
intptr_t VST2_CALLBACK host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Longer than the nine bytes of a full field and its zero byte, so at least seven bytes remain to
// show a write beyond them.
constexpr size_t kBufferSize = 16;
constexpr char kUntouched = '#';

// The whole host buffer after a call: the written text, its zero byte, the untouched rest.
template <class Call> std::string bufferAfter(Call call) {
    // Filled before the call, and turned into a string by length, so that zero bytes and leftover
    // fill characters both survive for the comparison.
    char buffer[kBufferSize];
    std::memset(buffer, kUntouched, sizeof buffer);
    call(buffer);
    return std::string(buffer, sizeof buffer);
}

// Glue, for example, becomes four letters, a zero byte and eleven fill characters. The text must
// be at most 15 characters long, or the resize would cut off its zero byte.
std::string bufferHolding(const char* text) {
    std::string expected(text);
    expected.push_back('\0');
    expected.resize(kBufferSize, kUntouched);
    return expected;
}

// Differs from bufferHolding with an empty text, which has a zero byte in front.
const std::string kNothingWritten(kBufferSize, kUntouched);

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Makes zero bytes visible in failure messages.
std::string printable(const std::string& buffer) {
    std::string shown;
    for (char c : buffer)
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(ParameterDisplay, NumberTextIsTruncatedToEightCharacters) {
    struct Case {
        float value;
        const char* text;
    };
    // The text is cut to eight characters, sign and point included: 12.5 with six decimals is
    // 12.500000 and loses its last zero. Huge! appears once the integer part and its sign need
    // nine characters, as for 1.0e8 and -1.0e7. A tiny negative number keeps its minus although
    // its digits are all zero.
    const Case cases[] = {
        {0.0f, "0.000000"},
        {0.5f, "0.500000"},
        {1.0f, "1.000000"},
        {0.123456789f, "0.123456"},
        {0.25f, "0.250000"},
        {0.7f, "0.699999"},        // the stored float is 0.699999988
        {0.99999994f, "0.999999"}, // truncated, never rounded up to 1
        {-0.25f, "-0.25000"},
        {12.5f, "12.50000"},
        {999999.9375f, "999999.9"},
        {1234567.0f, "1234567."},
        {1234567.5f, "1234567."},
        {-123456.5f, "-123456."},
        // An integer part that fills the field is shown whole, without the point.
        {12345678.0f, "12345678"},
        {99999992.0f, "99999992"},
        {-1234567.0f, "-1234567"},
        {-9999999.0f, "-9999999"},
        {1.0e8f, "Huge!"},
        {-1.0e7f, "Huge!"},
        {3.0e38f, "Huge!"},
        {-3.0e38f, "Huge!"},
        {1.0e-30f, "0.000000"},
        {-1.0e-30f, "-0.00000"},
        {-0.0f, "0.000000"}, // zero is not below zero, whatever its sign bit
    };
    Corvalith2 plugin(host);
    for (const Case& c : cases) {
        // Index 6 is left out because Dither shows a mode label instead of a number.
        for (int32_t index = 0; index < 6; ++index) {
            plugin.setParameter(index, c.value);
            const std::string written =
                bufferAfter([&](char* text) { plugin.getParameterDisplay(index, text); });
            EXPECT_EQ(written, bufferHolding(c.text))
                << "value " << c.value << " at index " << index << " gave " << printable(written);
        }
    }
}

TEST(ParameterDisplay, DitherShowsTheModeItsValueSelectsOnBothSidesOfEachBoundary) {
    // Mode m begins at m / 5.999; each pair is the last float below a boundary and the first
    // at or above it.
    struct Case {
        float dither;
        const char* label; // null: no mode, nothing written
    };
    // The mode is the value times 5.999 without its fraction: 0.5 gives 2.9995, so mode 2, and 1.0
    // gives 5.999, so mode 5. Dropping the fraction also puts values just below zero in mode 0.
    const Case cases[] = {
        {floatFromBits(0xBE2AB1F4), nullptr}, // -0.166694462, mode -1
        {floatFromBits(0xBE2AB1F3), "Mulv"},  // -0.166694447, truncated toward zero
        {-0.1f, "Mulv"},
        {0.0f, "Mulv"},
        {floatFromBits(0x3E2AB1F3), "Mulv"}, // 0.166694447
        {floatFromBits(0x3E2AB1F4), "Quorvane"},
        {floatFromBits(0x3EAAB1F3), "Quorvane"}, // 0.333388895
        {floatFromBits(0x3EAAB1F4), "Trisell"},
        {0.5f, "Trisell"},
        {floatFromBits(0x3F000576), "Trisell"}, // 0.500083327
        {floatFromBits(0x3F000577), "Brevant"},
        {floatFromBits(0x3F2AB1F3), "Brevant"}, // 0.66677779
        {floatFromBits(0x3F2AB1F4), "Zell"},
        {floatFromBits(0x3F555E6F), "Zell"},   // 0.833472192
        {floatFromBits(0x3F555E70), "Bypass"}, // 0.833472252, above 5 / 5.999 already
        {1.0f, "Bypass"},
        {floatFromBits(0x3F800576), "Bypass"}, // 1.00016665
        {floatFromBits(0x3F800577), nullptr},  // mode 6
        {1.5f, nullptr},                       // unchanged
    };
    Corvalith2 plugin(host);
    for (const Case& c : cases) {
        // setParameter stores finite values outside 0 to 1 as they are, so the display has to cope
        // with modes -1 and 6.
        plugin.setParameter(6, c.dither);
        const std::string written =
            bufferAfter([&](char* text) { plugin.getParameterDisplay(6, text); });
        EXPECT_EQ(written, c.label ? bufferHolding(c.label) : kNothingWritten)
            << "Dither " << c.dither << " gave " << printable(written);
    }
}

TEST(ParameterDisplay, ANonFiniteValueIsNotStoredAndTheDisplayKeepsTheLastValue) {
    Corvalith2 plugin(host);
    for (int32_t index = 0; index < 7; ++index) {
        // 0.25 times 5.999 is about 1.5, which is mode 1, hence Quorvane at index 6. It is no
        // parameter's default, so falling back to the default would show too.
        plugin.setParameter(index, 0.25f);
        for (float value : {kNaN, -kNaN, kInf, -kInf}) {
            plugin.setParameter(index, value);
            EXPECT_EQ(plugin.getParameter(index), 0.25f) << value << " at index " << index;
            EXPECT_EQ(bufferAfter([&](char* text) { plugin.getParameterDisplay(index, text); }),
                      bufferHolding(index == 6 ? "Quorvane" : "0.250000"))
                << value << " at index " << index;
        }
    }
}

TEST(ParameterTexts, EachParameterHasItsNameAndAnEmptyLabel) {
    const char* names[] = {"Sidepas", "Glue", "Scope", "Skronk", "Girth", "Drive", "Dither"};
    Corvalith2 plugin(host);
    for (int32_t index = 0; index < 7; ++index) {
        EXPECT_EQ(bufferAfter([&](char* text) { plugin.getParameterName(index, text); }),
                  bufferHolding(names[index]));
        // An empty label is still written: its zero byte goes into the first position, which tells
        // it from a call that writes nothing.
        EXPECT_EQ(bufferAfter([&](char* text) { plugin.getParameterLabel(index, text); }),
                  bufferHolding(""));
    }
}

TEST(ParameterTexts, IndexOutsideTheSevenWritesNothing) {
    Corvalith2 plugin(host);
    // 7 is the first index past the end; the negative ones catch a check of the upper bound alone.
    for (int32_t index : {7, 8, -1, 1000, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(bufferAfter([&](char* text) { plugin.getParameterName(index, text); }),
                  kNothingWritten)
            << index;
        EXPECT_EQ(bufferAfter([&](char* text) { plugin.getParameterLabel(index, text); }),
                  kNothingWritten)
            << index;
        EXPECT_EQ(bufferAfter([&](char* text) { plugin.getParameterDisplay(index, text); }),
                  kNothingWritten)
            << index;
    }
}
