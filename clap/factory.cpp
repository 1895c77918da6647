// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "factory.h"

#include "instance.h"

#include <cstring>
#include <new>

#ifndef CORVALITH2_VERSION
#error "CORVALITH2_VERSION names the project's version"
#endif

namespace corvalith2::clap {

namespace {

const char* const kFeatures[] = {"audio-effect", "mastering", "stereo", nullptr};

// The same identity as the other builds show.
const clap_plugin_descriptor_t kDescriptor = {
    kClapVersion,
    kPluginId,
    "Corvalith2",
    "fenmoravik",
    "",
    "",
    "",
    CORVALITH2_VERSION,
    "Stereo mastering: drive, side low-pass, four reshaped bands, soft clipper, glue and six "
    "output modes.",
    kFeatures,
};

uint32_t pluginCount(const clap_plugin_factory_t*) {
    return 1;
}

const clap_plugin_descriptor_t* descriptorAt(const clap_plugin_factory_t*, uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

// The engine seeds its dither noise from rand() as it is made, as in the other builds.
const clap_plugin_t* createPlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                  const char* id) {
    if (!host || !clapVersionIsCompatible(host->clap_version) || !id ||
        std::strcmp(id, kPluginId) != 0)
        return nullptr;
    Instance* instance = new (std::nothrow) Instance(&kDescriptor);
    return instance ? &instance->plugin : nullptr;
}

const clap_plugin_factory_t kFactory = {pluginCount, descriptorAt, createPlugin};

} // namespace

const clap_plugin_descriptor_t& pluginDescriptor() {
    return kDescriptor;
}

const clap_plugin_factory_t& pluginFactory() {
    return kFactory;
}

} // namespace corvalith2::clap
