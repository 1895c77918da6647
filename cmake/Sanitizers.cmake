# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Sanitizer and fuzzing builds: the same tree configured again in its own build folder, with
#   -DCORVALITH2_SANITIZE="address;undefined"   (every test, failing on the first report)
#   -DCORVALITH2_SANITIZE=thread                (the concurrent host-call test)
#   -DCORVALITH2_FUZZ=ON                        (the libFuzzer targets in fuzz/; clang only)
# The numerical flags of CompilerFlags.cmake stay in force: a sanitizer build computes the same
# bits as the release build.
set(CORVALITH2_SANITIZE "" CACHE STRING "Sanitizers for every target: address;undefined or thread")
option(CORVALITH2_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(CORVALITH2_SANITIZE)
    set(sanitizers ${CORVALITH2_SANITIZE})
    if("undefined" IN_LIST sanitizers)
        # A double converted to an integer it does not fit is undefined; say it explicitly
        # so that no compiler version leaves it out of the group.
        list(APPEND sanitizers float-cast-overflow)
    endif()
    list(JOIN sanitizers "," sanitizer_list)
    # Applied to the whole tree, so that the test programs carry the runtime that the module
    # they load relies on.
    add_compile_options(-fsanitize=${sanitizer_list} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${sanitizer_list})
endif()

if(CORVALITH2_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CORVALITH2_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
    endif()
    # Coverage for the fuzzer in every library; the targets themselves link the fuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
