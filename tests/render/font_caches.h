// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

// Plot layouts measured in a test program's own process leave font caches in cairo and
// fontconfig; they are freed when the program's tests are done, as the tool frees them after
// drawing, so that a leak checker sees only real leaks. Included by every test file that lays
// out a plot; the inline variable registers it once a program.
class FreeFontCachesAtTheEnd : public ::testing::Environment {
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};
inline ::testing::Environment* const kFreeFontCachesAtTheEnd =
    ::testing::AddGlobalTestEnvironment(new FreeFontCachesAtTheEnd);
