// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "built_module.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// An instance of the module, as a host opens it; a failure to open fails the test.
inline std::unique_ptr<vsthost::PluginInstance>
newInstance(const vsthost::PluginModule& module = builtModule(),
            audioMasterCallback host = vsthost::minimalHostCallback) {
    std::string error;
    auto instance = vsthost::PluginInstance::create(module, error, host);
    EXPECT_TRUE(instance) << error;
    return instance;
}
