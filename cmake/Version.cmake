# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Every version the builds show comes from project(VERSION) alone:
# - the VST 2 vendor version: major * 1000 + minor * 100 + patch (1000 for 1.0.0), so minor and
#   patch must stay below 10;
# - the LV2 version: lv2:minorVersion 2 * (100 * major + minor), lv2:microVersion patch. LV2
#   hosts take an odd or zero minor version for a development build: every release from 0.1.0
#   on gets an even one of at least 2 (1.0.0 gives 200.0, 1.1.0 202.0, 2.0.0 400.0), and a
#   later release always gets a higher one;
# - the renderer's --version, the Debian package and the release archives: the version itself.
# The VST 2 record's plug-in version (AEffect::version) is a fixed 1 and never follows it.
if(PROJECT_VERSION_MINOR GREATER 9 OR PROJECT_VERSION_PATCH GREATER 9)
    message(FATAL_ERROR "The VST 2 vendor version holds minor and patch versions up to 9 only")
endif()
math(EXPR CORVALITH2_VST_VENDOR_VERSION
     "${PROJECT_VERSION_MAJOR} * 1000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
math(EXPR CORVALITH2_LV2_MINOR_VERSION
     "2 * (100 * ${PROJECT_VERSION_MAJOR} + ${PROJECT_VERSION_MINOR})")
set(CORVALITH2_LV2_MICRO_VERSION ${PROJECT_VERSION_PATCH})

configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/corvalith2_version.h @ONLY)
add_library(corvalith2_version INTERFACE)
target_include_directories(corvalith2_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
