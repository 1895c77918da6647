// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "clap_abi.h"

namespace corvalith2::clap {

inline constexpr const char kPluginId[] = "com.fenmoravik.corvalith2";

// The one plug-in's descriptor, and the factory that makes its instances.
const clap_plugin_descriptor_t& pluginDescriptor();
const clap_plugin_factory_t& pluginFactory();

} // namespace corvalith2::clap
