// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace corvalith2::fuzz {

// Reads a fuzzer's byte string from the front, so that a hand-written seed reads in the order
// it was written. Past the end every read gives zero bytes.
class ByteReader {
  public:
    // Keeps the pointer without copying, so the bytes must outlive the reader.
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool exhausted() const { return position_ >= size_; }

    uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }

    // Bytes fill the value in memory order, so a seed's meaning depends on the machine's
    // endianness. If the input ends midway the rest is zero: a lone last byte 5 read as uint16_t
    // gives 5 on a little-endian machine.
    template <class T> T raw() {
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // 0 to limit, from as few bytes as the limit needs.
    uint32_t upTo(uint32_t limit) {
        // Limit 255 costs one byte and 256 costs two; even limit 0 costs one. With limit 6, byte
        // 255 gives 255 % 7 = 3. The limit must stay below 2^32 - 1, where limit + 1 would wrap to
        // 0, and no result exceeds 65535.
        const uint32_t drawn = limit < 256 ? byte() : raw<uint16_t>();
        return drawn % (limit + 1);
    }

    // The full count is allocated even when the input has run out, so callers bound it first.
    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> out(count);
        for (uint8_t& b : out)
            b = byte();
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Values a host may really send: the ones that break naive code first. A selector byte below
// the table's size picks from it; any other takes the next bytes as a raw bit pattern.
inline float hostFloat(ByteReader& in) {
    // Selectors are direct positions here, so inserting or reordering entries changes what
    // existing seeds mean. An exhausted reader selects entry 0.
    static constexpr float kTable[] = {
        0.0f,
        -0.0f,
        0.5f,
        1.0f,
        -1.0f,
        1.5f,
        0.999999f,
        1.0000001f,
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),
        1e30f,
        -1e30f,
        1e-30f,
        44100.0f,
        48000.0f,
        96000.0f,
        192000.0f,
        264600.0f,
        352800.0f,
        2147483648.0f,
        -2147483904.0f,
    };
    constexpr uint8_t kTableSize = sizeof kTable / sizeof kTable[0];
    const uint8_t selector = in.byte();
    if (selector < kTableSize) return kTable[selector];
    return in.raw<float>();
}

inline int32_t hostIndex(ByteReader& in) {
    static constexpr int32_t kTable[] = {0,
                                         1,
                                         2,
                                         3,
                                         4,
                                         5,
                                         6,
                                         7,
                                         -1,
                                         8,
                                         255,
                                         256,
                                         std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()};
    constexpr uint8_t kTableSize = sizeof kTable / sizeof kTable[0];
    const uint8_t selector = in.byte();
    // With 14 entries, selectors 0 to 55 reach the table, four for each entry: 20 gives 20 % 14 =
    // 6, hence index 6.
    if (selector < 4 * kTableSize) return kTable[selector % kTableSize];
    return in.raw<int32_t>();
}

inline intptr_t hostValue(ByteReader& in) {
    // 27, 28 and 29 straddle the 28-byte chunk size that the dispatcher harness checks for.
    static constexpr intptr_t kTable[] = {0,
                                          1,
                                          -1,
                                          27,
                                          28,
                                          29,
                                          512,
                                          std::numeric_limits<int32_t>::max(),
                                          std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<intptr_t>::max(),
                                          std::numeric_limits<intptr_t>::min()};
    constexpr uint8_t kTableSize = sizeof kTable / sizeof kTable[0];
    const uint8_t selector = in.byte();
    if (selector < 4 * kTableSize) return kTable[selector % kTableSize];
    // Takes as many bytes as a pointer has, so one seed reads differently on 32-bit and 64-bit
    // builds.
    return in.raw<intptr_t>();
}

} // namespace corvalith2::fuzz
