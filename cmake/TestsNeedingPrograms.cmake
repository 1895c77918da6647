# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Tests that need a program from outside the build (valgrind, Ardour, lilv's tools, ...): where
# one is missing the test is skipped, and ctest shows it as skipped with the reason in its
# output. CI sets CORVALITH2_REQUIRE_ALL_TESTS, which makes such a test fail instead, so that
# nothing is skipped silently there.
option(CORVALITH2_REQUIRE_ALL_TESTS "Fail, rather than skip, tests whose programs are missing" OFF)
set(CORVALITH2_SKIP_RETURN_CODE 77)

# corvalith2_add_test_needing(NAME name NEEDS program... PACKAGES debian-package...
#                             COMMAND command [args...])
# A program is a name found on PATH or an absolute path; PACKAGES name what installs them.
function(corvalith2_add_test_needing)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "NEEDS;PACKAGES;COMMAND")
    list(JOIN arg_PACKAGES " " packages)
    list(JOIN arg_NEEDS " " programs)
    add_test(NAME ${arg_NAME}
        COMMAND ${PROJECT_SOURCE_DIR}/cmake/run-if-installed "${programs}" "${packages}"
                ${arg_COMMAND})
    if(NOT CORVALITH2_REQUIRE_ALL_TESTS)
        set_tests_properties(${arg_NAME} PROPERTIES SKIP_RETURN_CODE ${CORVALITH2_SKIP_RETURN_CODE})
    endif()
endfunction()
