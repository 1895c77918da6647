# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Flags every target shares. The output must be bit-exact: one IEEE-754 operation per written
# operation, so no contraction to fused multiply-add, no fast-math, no host-specific -march.
add_library(corvalith2_flags INTERFACE)
target_compile_features(corvalith2_flags INTERFACE cxx_std_17)
target_compile_options(corvalith2_flags INTERFACE
    -ffp-contract=off -fno-fast-math -fno-finite-math-only
    -Wall -Wextra -Wpedantic)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    # 32-bit x86 would otherwise compute in x87 extended precision.
    target_compile_options(corvalith2_flags INTERFACE -msse2 -mfpmath=sse)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The chain's build for AVX passes 32-byte vectors between functions that are all inlined
    # into it; GCC notes at each that such a call's convention changed long ago.
    target_compile_options(corvalith2_flags INTERFACE -Wno-psabi)
endif()
if(CORVALITH2_WERROR)
    target_compile_options(corvalith2_flags INTERFACE -Werror)
endif()
