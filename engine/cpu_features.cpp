#include "cpu_features.h"

namespace corvalith2 {
namespace {

bool detectRoundingInstruction() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // Static initialisers may run before the compiler's own CPU detection.
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

const bool kRoundsToIntegers = detectRoundingInstruction();

} // namespace

bool processorRoundsToIntegers() {
    return kRoundsToIntegers;
}

} // namespace corvalith2
