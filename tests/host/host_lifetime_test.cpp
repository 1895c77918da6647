// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Hosts close instances whenever the user removes a track or reloads a project, often in the
// middle of a session. CTest also runs these under valgrind, where any leak or invalid access
// fails them.
#include "module_path.h"
#include "plugin_host.h"
#include "plugin_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using vsthost::PluginInstance;
using vsthost::PluginModule;

namespace {

std::unique_ptr<PluginModule> loadModule() {
    std::string error;
    auto module = PluginModule::load(modulePath(), error);
    EXPECT_TRUE(module) << error;
    return module;
}

// One block of a steady signal, far above the input guard's threshold; returns its bits.
template <class Sample>
std::vector<uint64_t> processBlock(const PluginInstance& plugin, int block, int32_t frames) {
    std::vector<Sample> left(frames), right(frames);
    for (int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(block) * frames + i;
        left[i] = static_cast<Sample>(0.4 + 0.3 * std::sin(0.011 * t));
        right[i] = static_cast<Sample>(-0.35 - 0.2 * std::cos(0.019 * t));
    }
    Sample* io[] = {left.data(), right.data()};
    plugin.process(io, io, frames);
    std::vector<uint64_t> bits;
    for (const auto* channel : {&left, &right})
        for (Sample v : *channel) {
            uint64_t b = 0;
            std::memcpy(&b, &v, sizeof v);
            bits.push_back(b);
        }
    return bits;
}

void startSession(const PluginInstance& plugin, const std::vector<uint8_t>& chunk) {
    plugin.setSampleRate(96000.0f);
    plugin.setBlockSize(128);
    plugin.setChunk(chunk);
    plugin.setActive(true);
}

} // namespace

TEST(HostLifetime, InstanceClosedMidSessionLeavesTheOthersIntact) {
    auto module = loadModule();
    ASSERT_TRUE(module);
    // Dither 0.7 selects "Zell", which draws no noise: instances compare bit for bit.
    const std::vector<uint8_t> project = {0x9A, 0x99, 0x99, 0x3E, 0,    0,    0,    0x3F, 0, 0,
                                          0x40, 0x3F, 0,    0,    0,    0x3F, 0,    0,    0, 0x3F,
                                          0,    0,    0,    0x3F, 0x33, 0x33, 0x33, 0x3F};

    auto doomed = newInstance(*module);
    auto survivor = newInstance(*module);
    ASSERT_TRUE(doomed && survivor);
    startSession(*doomed, project);
    startSession(*survivor, project);

    std::vector<std::vector<uint64_t>> survivorBlocks;
    for (int block = 0; block < 4; ++block) {
        processBlock<float>(*doomed, block, 128);
        survivorBlocks.push_back(block % 2 ? processBlock<double>(*survivor, block, 128)
                                           : processBlock<float>(*survivor, block, 128));
    }
    // Its chunk block is handed out and it is still active when the host closes it.
    ASSERT_EQ(doomed->getChunk().size(), 28u);
    doomed->setProgramName("About to go");
    doomed.reset();

    auto replacement = newInstance(*module);
    ASSERT_TRUE(replacement);
    startSession(*replacement, survivor->getChunk());
    for (int block = 4; block < 8; ++block) {
        processBlock<double>(*replacement, block, 128);
        survivorBlocks.push_back(block % 2 ? processBlock<double>(*survivor, block, 128)
                                           : processBlock<float>(*survivor, block, 128));
    }
    EXPECT_EQ(replacement->getChunk(), project);
    replacement.reset();

    // A host that never opened the others renders the same session alone.
    auto alone = newInstance(*module);
    ASSERT_TRUE(alone);
    startSession(*alone, project);
    for (int block = 0; block < 8; ++block)
        EXPECT_EQ(block % 2 ? processBlock<double>(*alone, block, 128)
                            : processBlock<float>(*alone, block, 128),
                  survivorBlocks[block])
            << "block " << block;
    survivor.reset();
    alone.reset();

    // Unloaded with no instance left, and loaded again for a new project.
    module.reset();
    module = loadModule();
    ASSERT_TRUE(module);
    auto reloaded = newInstance(*module);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(reloaded->programName(), "Default");
    startSession(*reloaded, project);
    EXPECT_EQ(processBlock<float>(*reloaded, 0, 128), survivorBlocks[0]);
    reloaded.reset();
}
