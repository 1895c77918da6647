// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The CLAP module as the renderer reaches it: through vsthost's bridge, as a VST 2.4 record,
// against the VST 2.4 module itself. Values, texts and chunks agree bit for bit, and so does the
// output when values change between calls and a call is longer than the block size.
#include "clap_test_host.h"
#include "module_path.h"
#include "music_signal.h"
#include "parameter_table.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kSeed = 7;

struct Pair {
    std::unique_ptr<vsthost::PluginModule> vstModule, clapModule;
    std::unique_ptr<vsthost::PluginInstance> vst, clap;

    Pair() {
        std::string error;
        vstModule = vsthost::PluginModule::load(modulePath(), error);
        clapModule = vsthost::PluginModule::load(claptest::clapModulePath(), error);
        EXPECT_TRUE(vstModule && clapModule) << error;
        if (!vstModule || !clapModule) return;
        std::srand(kSeed);
        vst = vsthost::PluginInstance::create(*vstModule, error);
        std::srand(kSeed);
        clap = vsthost::PluginInstance::create(*clapModule, error);
        EXPECT_TRUE(vst && clap) << error;
    }
};

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

float modeValue(int mode) {
    float value = 0.0f;
    EXPECT_TRUE(
        corvalith2::valueFromText(corvalith2::kDither, corvalith2::kOutputModeLabels[mode], value));
    return value;
}

} // namespace

// Identity, and every parameter at every thousandth of its range: the value read back and the
// text shown, as the renderer scans them for labels.
TEST(ClapBridge, ShowsTheVst2ModulesValuesAndTexts) {
    Pair p;
    ASSERT_TRUE(p.clap);
    EXPECT_EQ(p.clap->effectName(), p.vst->effectName());
    EXPECT_EQ(p.clap->vendorString(), p.vst->vendorString());
    EXPECT_EQ(p.clap->productString(), p.vst->productString());
    EXPECT_EQ(p.clap->effect()->initialDelay, 1);
    EXPECT_TRUE(p.clap->hasFlag(effFlagsCanDoubleReplacing));
    ASSERT_EQ(p.clap->numParameters(), p.vst->numParameters());
    for (int32_t i = 0; i < p.vst->numParameters(); ++i) {
        EXPECT_EQ(p.clap->parameterName(i), p.vst->parameterName(i));
        EXPECT_TRUE(sameBits(p.clap->getParameter(i), p.vst->getParameter(i))) << i;
        for (int step = 0; step <= 1000; ++step) {
            const float value = static_cast<float>(step) / 1000;
            p.vst->setParameter(i, value);
            p.clap->setParameter(i, value);
            ASSERT_EQ(p.clap->parameterDisplay(i), p.vst->parameterDisplay(i)) << i << " " << value;
            ASSERT_TRUE(sameBits(p.clap->getParameter(i), value)) << i << " " << value;
        }
    }
    p.clap->setProgramName("Master A");
    EXPECT_EQ(p.clap->programName(), "Master A");
}

// A chunk the VST 2.4 module saved, in each output mode, sets the same values through the
// CLAP state, and the bridge saves the same bytes back.
TEST(ClapBridge, TakesAndGivesTheVst2ModulesChunk) {
    Pair p;
    ASSERT_TRUE(p.clap);
    for (int mode = 0; mode < corvalith2::kNumOutputModes; ++mode) {
        p.vst->setParameter(corvalith2::kDither, modeValue(mode));
        p.vst->setParameter(corvalith2::kDrive, 0.1f * static_cast<float>(mode + 1));
        p.clap->setParameter(corvalith2::kDrive, 0.95f); // replaced by the chunk
        const std::vector<uint8_t> chunk = p.vst->getChunk();
        ASSERT_EQ(chunk.size(), 28u);
        p.clap->setChunk(chunk);
        for (int32_t i = 0; i < p.vst->numParameters(); ++i)
            EXPECT_TRUE(sameBits(p.clap->getParameter(i), p.vst->getParameter(i)))
                << "mode " << mode << ", parameter " << i;
        EXPECT_EQ(p.clap->parameterDisplay(corvalith2::kDither),
                  corvalith2::kOutputModeLabels[mode]);
        EXPECT_EQ(p.clap->getChunk(), chunk) << "mode " << mode;
    }
}

// Values set while active land with the next call; calls longer than the block size the
// plug-in was activated with are cut to fit it.
template <class Sample> void expectTheVst2ModulesOutputAcrossChanges() {
    Pair p;
    ASSERT_TRUE(p.clap);
    constexpr int32_t kCall = 300, kCalls = 12;
    MusicSignal music(48000.0, kCall * kCalls);
    std::vector<Sample> left(music.left.begin(), music.left.end());
    std::vector<Sample> right(music.right.begin(), music.right.end());
    std::vector<Sample> out[2][2];
    for (auto& side : out)
        for (auto& channel : side)
            channel.assign(left.size(), 0);
    vsthost::PluginInstance* plugins[] = {p.vst.get(), p.clap.get()};
    for (auto* plugin : plugins) {
        plugin->setSampleRate(48000.0f);
        plugin->setBlockSize(64);
        plugin->setActive(true);
        plugin->dispatch(effStartProcess);
    }
    for (int32_t call = 0; call < kCalls; ++call) {
        for (int side = 0; side < 2; ++side) {
            plugins[side]->setParameter(corvalith2::kDrive, 0.05f * static_cast<float>(call + 4));
            plugins[side]->setParameter(corvalith2::kDither, modeValue(call % 6));
            const size_t at = static_cast<size_t>(call * kCall);
            Sample* inputs[] = {left.data() + at, right.data() + at};
            Sample* outputs[] = {out[side][0].data() + at, out[side][1].data() + at};
            plugins[side]->process(inputs, outputs, kCall);
        }
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::memcmp(out[0][c].data(), out[1][c].data(), left.size() * sizeof(Sample)), 0)
            << "channel " << c;
}

TEST(ClapBridge, GivesTheVst2ModulesOutputAcrossChangesIn32Bits) {
    expectTheVst2ModulesOutputAcrossChanges<float>();
}

TEST(ClapBridge, GivesTheVst2ModulesOutputAcrossChangesIn64Bits) {
    expectTheVst2ModulesOutputAcrossChanges<double>();
}
