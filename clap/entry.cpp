// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The library's one way in: the host reads the exported record clap_entry, calls its init
// with the library's path, and asks it for the plug-in factory.
#include "factory.h"

#include <cstring>

#if defined(_WIN32)
#define CORVALITH2_EXPORT __declspec(dllexport)
#else
#define CORVALITH2_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Nothing is set up per library: the instances hold all there is.
bool entryInit(const char*) {
    return true;
}

void entryDeinit() {}

const void* entryFactory(const char* id) {
    if (!id || std::strcmp(id, kClapPluginFactoryId) != 0) return nullptr;
    return &corvalith2::clap::pluginFactory();
}

} // namespace

extern "C" CORVALITH2_EXPORT const clap_plugin_entry_t clap_entry = {kClapVersion, entryInit,
                                                                     entryDeinit, entryFactory};
