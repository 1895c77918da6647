// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define CORVALITH2_FP_MXCSR 1
#elif defined(__aarch64__)
#define CORVALITH2_FP_FPCR 1
#endif

namespace corvalith2 {

// Hosts may run their audio thread with flush-to-zero, denormals-are-zero or another rounding
// mode, which would silently change our output. A processing call runs in the IEEE default
// and gives the host its own state back before it returns.
class DefaultFloatingPointEnvironment {
  public:
#if defined(CORVALITH2_FP_MXCSR)
    // All exceptions masked, round to nearest, no flush-to-zero, no denormals-are-zero.
    // The low six bits are sticky exception flags, not control.
    static constexpr unsigned kDefaultMxcsr = 0x1F80;
    static constexpr unsigned kStatusFlags = 0x3F;
    DefaultFloatingPointEnvironment()
        : saved_(_mm_getcsr()), changed_((saved_ & ~kStatusFlags) != kDefaultMxcsr) {
        if (changed_) _mm_setcsr(kDefaultMxcsr);
    }
    ~DefaultFloatingPointEnvironment() {
        if (changed_) _mm_setcsr(saved_);
    }

  private:
    unsigned saved_;
    bool changed_;
#elif defined(CORVALITH2_FP_FPCR)
    // Rounding mode (bits 22-23), flush-to-zero (24), default NaN (25), FZ16 (19).
    static constexpr uint64_t kNonDefaultBits =
        (3ull << 22) | (1ull << 24) | (1ull << 25) | (1ull << 19);
    DefaultFloatingPointEnvironment() {
        __asm__ volatile("mrs %0, fpcr" : "=r"(saved_));
        if (saved_ & kNonDefaultBits) {
            const uint64_t wanted = saved_ & ~kNonDefaultBits;
            __asm__ volatile("msr fpcr, %0" : : "r"(wanted));
        }
    }
    ~DefaultFloatingPointEnvironment() {
        if (saved_ & kNonDefaultBits) __asm__ volatile("msr fpcr, %0" : : "r"(saved_));
    }

  private:
    uint64_t saved_;
#endif

  public:
    DefaultFloatingPointEnvironment(const DefaultFloatingPointEnvironment&) = delete;
    DefaultFloatingPointEnvironment& operator=(const DefaultFloatingPointEnvironment&) = delete;
};

} // namespace corvalith2
