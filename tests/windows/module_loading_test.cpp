// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// How a Windows host meets the DLL: LoadLibraryW, GetProcAddress, instances made on the host's
// own threads, and unloading and loading again in one process.
#include "dynamic_library.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string modulePath() {
    const char* path = std::getenv("CORVALITH2_MODULE");
    return path ? path : "Corvalith2.dll";
}

TEST(WindowsModule, BothEntryNamesResolveToTheSameCode) {
    std::string error;
    auto library = vsthost::DynamicLibrary::open(modulePath(), error);
    ASSERT_TRUE(library) << error;
    void* vstPluginMain = library->symbol("VSTPluginMain");
    EXPECT_NE(vstPluginMain, nullptr);
    EXPECT_EQ(library->symbol("main"), vstPluginMain);
    EXPECT_EQ(library->symbol("DllMain"), nullptr);
}

TEST(WindowsModule, MissingFileIsReportedWithItsNameAndReason) {
    std::string error;
    auto library = vsthost::DynamicLibrary::open("NoSuchPlugin.dll", error);
    EXPECT_FALSE(library);
    EXPECT_NE(error.find("NoSuchPlugin.dll"), std::string::npos) << error;
    EXPECT_NE(error.find("(error 126)"), std::string::npos) << error;
}

// The DLL carries its own C and C++ runtime start-up and tear-down; a host that rescans its
// plug-in folder unloads and reloads it, and calls it from threads started after the load.
TEST(WindowsModule, RunsAgainAfterUnloadAndReloadFromOtherThreads) {
    for (int round = 0; round < 3; ++round) {
        std::string error;
        auto module = vsthost::PluginModule::load(modulePath(), error);
        ASSERT_TRUE(module) << error;

        std::string effectName;
        std::vector<float> left(64, 0.25f), right(64, -0.25f);
        std::thread hostThread([&] {
            std::string createError;
            auto instance = vsthost::PluginInstance::create(*module, createError);
            if (!instance) {
                effectName = createError;
                return;
            }
            effectName = instance->effectName();
            instance->setActive(true);
            float* channels[] = {left.data(), right.data()};
            instance->process(channels, channels, static_cast<int32_t>(left.size()));
            instance->setActive(false);
        });
        hostThread.join();

        EXPECT_EQ(effectName, "Corvalith2") << "round " << round;
        EXPECT_NE(left[63], 0.25f) << "round " << round << ": the block was not processed";
    }
}

} // namespace
