// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The library's one way in: the host calls VSTPluginMain (or its older name, main) with its
// callback and gets the new instance's AEffect record.
#include "corvalith2.h"

#if defined(_WIN32)
#define CORVALITH2_EXPORT __declspec(dllexport)
#else
#define CORVALITH2_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CORVALITH2_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) {
    if (!audioMaster) return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect ? effect->getAeffect() : nullptr;
}

#if !defined(_WIN32)
// C++ reserves the name main for the program's own; the assembler name gives the entry its
// second exported name.
extern "C" CORVALITH2_EXPORT AEffect*
vstPluginMainAlias(audioMasterCallback audioMaster) __asm__("main");
AEffect* vstPluginMainAlias(audioMasterCallback audioMaster) {
    return VSTPluginMain(audioMaster);
}
#endif
