// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "module_path.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The module under test, loaded once per test program and kept loaded.
inline const vsthost::PluginModule& builtModule() {
    static std::unique_ptr<vsthost::PluginModule> loaded = [] {
        std::string error;
        auto module = vsthost::PluginModule::load(modulePath(), error);
        if (!module) ADD_FAILURE() << error;
        return module;
    }();
    return *loaded;
}
