// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "block_values.h"
#include "engine_state.h"
#include "state_fields.h"
#include "stereo_pair.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace corvalith2 {
namespace fast {

// What the block loop (fast_chain.h) asks of an output mode's kernel and of a split, stated
// once: a kernel or a split that lacks a part fails to build here, with the part named.

namespace detail {
// Each trait here has a false primary template and a partial specialization that exists only if
// the expression inside std::void_t is well formed. A type without the member falls back to false
// instead of stopping the build inside the trait. This one also tests the constructor arguments
// once a nested Memory is found.
template <class, class = void> struct HasMemory : std::false_type {};
template <class K>
struct HasMemory<K, std::void_t<typename K::Memory>>
    : std::is_constructible<typename K::Memory, const EngineState&, const BlockValues&> {};

// The decltype of a static constexpr bool member is const bool, so a flag declared as an int, or
// as a bool that is not const, gives false.
template <class, class = void> struct StatesNoise : std::false_type {};
template <class K>
struct StatesNoise<K, std::void_t<decltype(K::kAdvancesNoise)>>
    : std::is_same<decltype(K::kAdvancesNoise), const bool> {};

// Memory is passed as an lvalue because a kernel may keep references into it, as TrendKernel does
// with its history. The Memory object must therefore outlive the kernel.
template <class, class = void> struct MadeFromMemory : std::false_type {};
template <class K>
struct MadeFromMemory<K, std::void_t<typename K::Memory>>
    : std::is_constructible<K, const EngineState&, const BlockValues&, typename K::Memory&> {};

// Only the call is tested, so an empty body such as TrendKernel's passes.
template <class, class = void> struct Reserves : std::false_type {};
template <class K>
struct Reserves<K, std::void_t<decltype(std::declval<K&>().reserve(int32_t{}))>> : std::true_type {
};

template <class, class = void> struct Steps : std::false_type {};
template <class K>
struct Steps<K, std::void_t<decltype(std::declval<K&>().step(
                    std::declval<Pair>(), std::declval<double&>(), std::declval<double&>()))>>
    : std::true_type {};

// The call is made on a const K, so a storeInto not marked const counts as absent.
template <class, class = void> struct StoresWithFrames : std::false_type {};
template <class K>
struct StoresWithFrames<K, std::void_t<decltype(std::declval<const K&>().storeInto(
                               std::declval<EngineState&>(), int32_t{}))>> : std::true_type {};

template <class, class = void> struct HandsOnNoise : std::false_type {};
template <class K>
struct HandsOnNoise<K, std::void_t<decltype(std::declval<const K&>().noiseInto(
                           std::declval<uint32_t&>(), std::declval<uint32_t&>()))>>
    : std::true_type {};

// Tested on a non-const K, since NoiseDrawKernel extends its walk inside this call. The return
// type is not tested.
template <class, class = void> struct ChoosesGuardNoise : std::false_type {};
template <class K>
struct ChoosesGuardNoise<
    K, std::void_t<decltype(std::declval<K&>().guardNoiseAhead(int32_t{}, int32_t{}))>>
    : std::true_type {};

template <class, class = void> struct StoresChecked : std::false_type {};
template <class S>
struct StoresChecked<S, std::void_t<decltype(std::declval<const S&>().storeInto(
                            std::declval<EngineState&>(), std::declval<FiniteCheck&>()))>>
    : std::true_type {};
} // namespace detail

// The work happens when the template is instantiated; nothing is computed at run time.
template <class Kernel> constexpr bool checkKernel() {
    static_assert(detail::StatesNoise<Kernel>::value,
                  "a kernel states `static constexpr bool kAdvancesNoise`: whether it advances "
                  "the noise the input guard reads");
    static_assert(detail::HasMemory<Kernel>::value,
                  "a kernel has a `Memory` (what it indexes at run time) made from "
                  "(const EngineState&, const BlockValues&)");
    static_assert(detail::MadeFromMemory<Kernel>::value,
                  "a kernel is made from (const EngineState&, const BlockValues&, Memory&)");
    static_assert(detail::Reserves<Kernel>::value,
                  "a kernel has `reserve(int32_t frames)`, called before that many frames are "
                  "output");
    static_assert(detail::Steps<Kernel>::value,
                  "a kernel has `step(Pair blend, double& finalL, double& finalR)`");
    static_assert(detail::StoresWithFrames<Kernel>::value,
                  "a kernel has `storeInto(EngineState&, int32_t sampleFrames) const`");
    // Nested rather than joined with &&, because a single condition would name
    // Kernel::kAdvancesNoise even where it is missing, adding a second error to the message above.
    if constexpr (detail::StatesNoise<Kernel>::value) {
        if constexpr (Kernel::kAdvancesNoise) {
            // Read only when kAdvancesNoise is true, so TrendKernel, where it is false, needs no
            // kNoiseKnownAhead. NoiseDrawKernel sets it to false and so must provide
            // guardNoiseAhead.
            if constexpr (Kernel::kNoiseKnownAhead)
                static_assert(detail::HandsOnNoise<Kernel>::value,
                              "a kernel whose noise moves one step a frame has "
                              "`noiseInto(uint32_t& noiseL, uint32_t& noiseR) const`, read "
                              "before each run's input stage");
            else
                static_assert(detail::ChoosesGuardNoise<Kernel>::value,
                              "a kernel whose noise moves as its draws ask has `const "
                              "GuardNoise& guardNoiseAhead(int32_t inFlight, int32_t frames)`, "
                              "the noise the guard reads on each frame of a run");
        }
    }
    // A constant result lets the call stand in a constant expression such as a static_assert.
    return true;
}

// Covers construction and storing only; the stage steps are resolved by overload on the split's
// type, as with lowerStep for SplitLanes and SplitQuadLanes.
template <class Split> constexpr bool checkSplit() {
    static_assert(
        std::is_constructible_v<Split, const EngineState&, const BandSplitCoefficientsOf<Pair>&>,
        "a split is made from (const EngineState&, const BandSplitCoefficientsOf<Pair>&)");
    static_assert(detail::StoresChecked<Split>::value,
                  "a split has `storeInto(EngineState&, FiniteCheck&) const`");
    return true;
}

} // namespace fast
} // namespace corvalith2
