// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <string>

// The module under test: CORVALITH2_MODULE when set (CTest sets it; the Windows run points it
// at the DLL), otherwise the module this build made.
inline std::string modulePath() {
    if (const char* path = std::getenv("CORVALITH2_MODULE")) return path;
#if defined(CORVALITH2_BUILT_MODULE)
    return CORVALITH2_BUILT_MODULE;
#else
    return "Corvalith2.so";
#endif
}
