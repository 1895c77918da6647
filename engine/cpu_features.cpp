#include "cpu_features.h"

namespace corvalith2 {
namespace {

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define CORVALITH2_DETECTS_FEATURES 1
#endif

bool detectRoundingInstruction() {
#if defined(CORVALITH2_DETECTS_FEATURES)
    // Static initialisers may run before the compiler's own CPU detection.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

bool detectAvx() {
#if defined(CORVALITH2_DETECTS_FEATURES)
    // Set only where the operating system saves the AVX registers too.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

bool detectAvx2() {
#if defined(CORVALITH2_DETECTS_FEATURES)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const bool kRoundsToIntegers = detectRoundingInstruction();
const bool kHasAvx = detectAvx();
const bool kHasAvx2 = detectAvx2();

} // namespace

bool processorRoundsToIntegers() {
    return kRoundsToIntegers;
}

bool processorHasAvx() {
    return kHasAvx;
}

bool processorHasAvx2() {
    return kHasAvx2;
}

} // namespace corvalith2
