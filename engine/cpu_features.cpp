// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "cpu_features.h"

namespace corvalith2 {
namespace {

struct Features {
    bool roundsToIntegers, avx, avx2;
};

Features detectFeatures() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // Static initialisers may run before the compiler's own CPU detection. Its AVX flags are
    // set only where the operating system saves the AVX registers too.
    __builtin_cpu_init();
    return {__builtin_cpu_supports("sse4.1") != 0, __builtin_cpu_supports("avx") != 0,
            __builtin_cpu_supports("avx2") != 0};
#else
    return {false, false, false};
#endif
}

const Features kFeatures = detectFeatures();

} // namespace

bool processorRoundsToIntegers() {
    return kFeatures.roundsToIntegers;
}

bool processorHasAvx() {
    return kFeatures.avx;
}

bool processorHasAvx2() {
    return kFeatures.avx2;
}

} // namespace corvalith2
