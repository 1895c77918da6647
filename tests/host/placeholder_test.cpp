/*
 * Checks that the module named by the CORVALITH2_MODULE environment variable loads.
 */
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Module, Loads) {
    std::string error;
    auto module = vsthost::PluginModule::load(std::getenv("CORVALITH2_MODULE"), error);
    ASSERT_TRUE(module) << error;
}
