// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The setting as the host stores it with a project: seven little-endian floats, and the one
// program name beside them.
#include "corvalith2.h"
#include "state_bits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

intptr_t VST2_CALLBACK host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

// The same seeds for every instance, so that two instances given the same values and input
// write the same bits in every output mode, the noisy ones included.
int fixedSeedDraw() {
    return 12345;
}

using Values = std::array<float, 7>;
using Bytes = std::vector<uint8_t>;

float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Shifting takes the lowest byte first whatever the byte order of the machine: 1.0 is 0x3F800000
// and becomes 00 00 80 3F.
Bytes littleEndianChunk(const Values& values) {
    Bytes bytes;
    for (float value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bitsOf(value) >> shift));
    return bytes;
}

// Copies the block at once, because it belongs to the plug-in and the next getChunk writes to it
// again. data starts as null so that a call that leaves it unset is noticed.
Bytes chunkOf(Corvalith2& plugin, bool isPreset = false) {
    void* data = nullptr;
    const int32_t size = plugin.getChunk(&data, isPreset);
    EXPECT_EQ(size, 28);
    EXPECT_NE(data, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return Bytes(bytes, bytes + size);
}

// Bit patterns rather than floats, because 0.0 == -0.0 holds and a not-a-number equals nothing,
// not even itself.
std::array<uint32_t, 7> storedBits(Corvalith2& plugin) {
    std::array<uint32_t, 7> bits;
    for (int32_t i = 0; i < 7; ++i)
        bits[i] = bitsOf(plugin.getParameter(i));
    return bits;
}

// The :: inside is needed: in this namespace the new overload hides the one for a single float.
std::array<uint32_t, 7> bitsOf(const Values& values) {
    std::array<uint32_t, 7> bits;
    for (int32_t i = 0; i < 7; ++i)
        bits[i] = ::bitsOf(values[i]);
    return bits;
}

const Values kDefaults = {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f};

// Runs one block of a fixed test signal in place and returns left followed by right. Blocks of
// equal length join up: with 300 frames, block 1 starts at sample 300.
std::vector<float> processed(Corvalith2& plugin, int32_t frames, int block) {
    std::vector<float> left(frames), right(frames);
    for (int32_t i = 0; i < frames; ++i) {
        const double t = block * frames + i;
        left[i] = static_cast<float>(0.6 * std::sin(0.021 * t));
        right[i] = static_cast<float>(0.5 * std::cos(0.017 * t) - 0.1);
    }
    float* io[] = {left.data(), right.data()};
    plugin.processReplacing(io, io, frames);
    // Done after processing, since growing left may move its samples and leave io pointing at
    // freed memory.
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(StateChunk, NewInstanceGivesTheDefaultsAsLittleEndianFloats) {
    Corvalith2 plugin(host);
    const Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x3F,
                            0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(chunkOf(plugin), expected);
    EXPECT_EQ(chunkOf(plugin, true), expected) << "bank and program requests get the same chunk";
}

TEST(StateChunk, SetChunkClampsOutOfRangeValuesSkipsNotANumberAndKeepsTheRestBitForBit) {
    struct Case {
        const char* what;
        Values given;
        Values stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nanWithPayload = floatFromBits(0x7FC01234);
    const float negativeNaN = floatFromBits(0xFFC00001);
    const float denormal = std::numeric_limits<float>::denorm_min();
    // Of the numbers, just those below 0 or above 1 change: -0.0 is not below 0 and keeps its sign
    // bit, whereas the smallest negative denormal becomes 0.0. Infinities clamp to the nearer end
    // here, although setParameter ignores them.
    const Case cases[] = {
        {"mixed",
         {-0.5f, 2.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f},
         {0.0f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f}},
        // A not-a-number leaves its parameter as it was (0.3 and 0.6 below).
        {"not a number",
         {nanWithPayload, negativeNaN, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f},
         {0.3f, 0.6f, 0.25f, 0.5f, 0.75f, 1.0f, 0.0f}},
        {"infinities and edges",
         {inf, -inf, -0.0f, denormal, -denormal, 1.0000001f, 0.99999994f},
         {1.0f, 0.0f, -0.0f, denormal, 0.0f, 1.0f, 0.99999994f}},
    };
    for (const Case& c : cases) {
        Corvalith2 plugin(host);
        // Neither value is a default, so a skipped parameter can be told from one that was reset.
        plugin.setParameter(0, 0.3f);
        plugin.setParameter(1, 0.6f);
        Bytes chunk = littleEndianChunk(c.given);
        // The return value is 0 for accepted and rejected chunks alike, so the stored values are
        // what shows whether a chunk was taken.
        EXPECT_EQ(plugin.setChunk(chunk.data(), 28, false), 0) << c.what;
        EXPECT_EQ(storedBits(plugin), bitsOf(c.stored)) << c.what;
        EXPECT_EQ(chunkOf(plugin), littleEndianChunk(c.stored)) << c.what;
    }
}

TEST(StateChunk, GetChunkSavesStoredValuesUnclamped) {
    Corvalith2 plugin(host);
    // setParameter does not clamp and neither does saving; loading does. A project saved with 1.5
    // here therefore comes back with 1.0.
    plugin.setParameter(2, 1.5f);
    plugin.setParameter(6, -3.0f);
    Values expected = kDefaults;
    expected[2] = 1.5f;
    expected[6] = -3.0f;
    EXPECT_EQ(chunkOf(plugin), littleEndianChunk(expected));
}

TEST(StateChunk, HandedOutBlockStaysUnchangedUntilTheNextGetChunk) {
    Corvalith2 plugin(host);
    void* first = nullptr;
    ASSERT_EQ(plugin.getChunk(&first, false), 28);
    const Bytes saved(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + 28);

    plugin.setParameter(0, 0.75f);
    Bytes other = littleEndianChunk({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f});
    plugin.setChunk(other.data(), 28, true);
    // Neither setParameter nor setChunk may write to the block the host holds; getChunk alone
    // refills it.
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + 28), saved);

    void* second = nullptr;
    ASSERT_EQ(plugin.getChunk(&second, true), 28);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(second), static_cast<uint8_t*>(second) + 28), other);
    void* third = nullptr;
    plugin.getChunk(&third, false);
    EXPECT_EQ(third, second) << "a fixed block inside the instance, nothing allocated";
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(third), static_cast<uint8_t*>(third) + 28), other);
}

TEST(StateChunk, IncompleteChunkChangesNothingAndIsNotReadBeyondItsEnd) {
    // Each value differs from the default in its place, so taking over even one of them would
    // show.
    const Values given = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.0f};
    const Bytes whole = littleEndianChunk(given);
    // 27 is one byte short and 24 holds six whole values, yet neither may be applied in part. The
    // negative sizes would become huge if they were converted to unsigned before the check.
    for (int32_t size : {27, 24, 4, 1, 0, -1, -28, std::numeric_limits<int32_t>::min()}) {
        Corvalith2 plugin(host);
        // Exactly the bytes the host claims, so a sanitizer sees any read past them.
        std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
        std::memcpy(block.get(), whole.data(), size > 0 ? size : 0);
        EXPECT_EQ(plugin.setChunk(block.get(), size, false), 0) << size;
        EXPECT_EQ(storedBits(plugin), bitsOf(kDefaults)) << size;
    }
    Corvalith2 plugin(host);
    EXPECT_EQ(plugin.setChunk(nullptr, 28, false), 0);
    EXPECT_EQ(storedBits(plugin), bitsOf(kDefaults));
}

TEST(StateChunk, BytesAfterTheSeventhValueAreIgnored) {
    const Values given = {0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.0f};
    Bytes longer = littleEndianChunk(given);
    // Three more floats make the chunk 40 bytes long; none of them equals a given value, so one
    // that slipped in would show.
    for (float extra : {2.0f, -1.0f, 0.9f})
        for (int shift = 0; shift < 32; shift += 8)
            longer.push_back(static_cast<uint8_t>(bitsOf(extra) >> shift));
    Corvalith2 plugin(host);
    EXPECT_EQ(plugin.setChunk(longer.data(), static_cast<int32_t>(longer.size()), false), 0);
    EXPECT_EQ(storedBits(plugin), bitsOf(given));
    EXPECT_EQ(chunkOf(plugin), littleEndianChunk(given));
}

TEST(StateChunk, HostBlockIsReadAtAnyAlignment) {
    const Values given = {0.125f, 0.875f, 0.3f, 0.4f, 0.6f, 0.7f, 0.2f};
    const Bytes chunk = littleEndianChunk(given);
    // Offsets 1 to 3 put the floats off their four-byte boundary, where reading through a float
    // pointer would be undefined behaviour. The 0xAA filler exposes a read from the wrong start.
    for (size_t offset = 1; offset < 4; ++offset) {
        Bytes shifted(offset, 0xAA);
        shifted.insert(shifted.end(), chunk.begin(), chunk.end());
        Corvalith2 plugin(host);
        plugin.setChunk(shifted.data() + offset, 28, false);
        EXPECT_EQ(storedBits(plugin), bitsOf(given)) << "offset " << offset;
    }
}

TEST(StateChunk, RestoredValuesTakeEffectWithTheNextBlockAndTheStateCarriesOn) {
    const Values given = {0.8f, 1.5f, 0.2f, 0.9f, -0.1f, 0.7f, 0.5f};
    const Values clamped = {0.8f, 1.0f, 0.2f, 0.9f, 0.0f, 0.7f, 0.5f};
    Bytes chunk = littleEndianChunk(given);

    Corvalith2 restored(host, fixedSeedDraw), automated(host, fixedSeedDraw);
    // Both instances process the same block first, so they enter the comparison with equal filter
    // and noise state that is no longer that of a new instance.
    const std::vector<float> firstBlock = processed(restored, 300, 0);
    ASSERT_TRUE(sameBits(firstBlock, processed(automated, 300, 0)));

    restored.setChunk(chunk.data(), 28, false);
    // The second instance gets the clamped values, because setParameter would store 1.5 and -0.1
    // as given.
    for (int32_t i = 0; i < 7; ++i)
        automated.setParameter(i, clamped[i]);
    const std::vector<float> afterRestore = processed(restored, 300, 1);
    EXPECT_TRUE(sameBits(afterRestore, processed(automated, 300, 1)));
    EXPECT_TRUE(sameBits(processed(restored, 77, 2), processed(automated, 77, 2)));

    // The counter-check: this instance gets the same chunk and input but skipped block 0. Had the
    // chunk reset the state, its output would match that of the restored instance.
    Corvalith2 fresh(host, fixedSeedDraw);
    fresh.setChunk(chunk.data(), 28, false);
    EXPECT_FALSE(sameBits(afterRestore, processed(fresh, 300, 1)))
        << "a restored chunk must not reset the filters, clipper or noise";
}

TEST(ProgramName, KeepsAtMostTwentyFourCharacters) {
    struct Case {
        std::string given;
        std::string kept;
    };
    const std::string alphabet30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    // Lengths 30, 24 and 23 surround the limit. The cases share one instance, so the shorter names
    // that follow also show that nothing of a longer one remains.
    const Case cases[] = {
        {alphabet30, alphabet30.substr(0, 24)},
        {alphabet30.substr(0, 24), alphabet30.substr(0, 24)},
        {alphabet30.substr(0, 23), alphabet30.substr(0, 23)},
        {"Master", "Master"},
        {"", ""},
    };
    Corvalith2 plugin(host);
    for (const Case& c : cases) {
        std::vector<char> given(c.given.begin(), c.given.end());
        given.push_back('\0');
        plugin.setProgramName(given.data());
        // Up to 25 bytes may be written, the name and its zero byte; the other 15 show a write
        // beyond.
        char read[40];
        std::memset(read, '#', sizeof read);
        plugin.getProgramName(read);
        std::string expected = c.kept;
        expected.push_back('\0');
        expected.resize(sizeof read, '#');
        EXPECT_EQ(std::string(read, sizeof read), expected) << c.given;
    }
}

TEST(ProgramName, StartsAsDefaultAndIsNotPartOfTheChunk) {
    Corvalith2 plugin(host);
    char read[25];
    plugin.getProgramName(read);
    EXPECT_STREQ(read, "Default");

    char renamed[] = "Mastered";
    plugin.setProgramName(renamed);
    EXPECT_EQ(chunkOf(plugin), littleEndianChunk(kDefaults));
    Bytes chunk = littleEndianChunk({0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.0f});
    plugin.setChunk(chunk.data(), 28, false);
    plugin.getProgramName(read);
    EXPECT_STREQ(read, "Mastered");
}

TEST(ProgramName, UnterminatedHostTextIsNotReadPastTwentyFourCharacters) {
    // Exactly 24 bytes without a zero byte, so a sanitizer sees any read past them.
    std::unique_ptr<char[]> given(new char[24]);
    std::memset(given.get(), 'Z', 24);
    Corvalith2 plugin(host);
    plugin.setProgramName(given.get());
    char read[25];
    plugin.getProgramName(read);
    // Building a string from read needs a zero byte, so getProgramName must add the one the host
    // left out.
    EXPECT_EQ(std::string(read), std::string(24, 'Z'));
}
