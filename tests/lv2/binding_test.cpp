// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The LV2 module run as LV2 hosts run it, through lilv: whatever the host's buffers, block sizes
// and activation calls, it renders what the VST module's float call renders. Every instance is
// created right after the same srand(), so the LV2 and VST instances draw the same noise seeds
// from the C library and all six output modes compare bit for bit.
#include "built_module.h"
#include "lilv_bundle.h"
#include "music_signal.h"
#include "parameter_table.h"
#include "plugin_host.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSeed = 20261225;
constexpr double kRate = 48000.0;
// The scale points' Dither values, one inside each output mode.
const float kModeValues[] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};

using Controls = std::array<float, corvalith2::kNumParameters>;

Controls defaultsWithDither(float dither) {
    Controls controls;
    for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
        controls[i] = corvalith2::kParameterTable[i].defaultValue;
    controls[corvalith2::kDither] = dither;
    controls[corvalith2::kDrive] = 0.8f; // into the clipper on the loud passages
    return controls;
}

struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(size_t frames = 0) : left(frames), right(frames) {}
    bool operator==(const Stereo& other) const {
        return left.size() == other.left.size() &&
               std::memcmp(left.data(), other.left.data(), left.size() * sizeof(float)) == 0 &&
               std::memcmp(right.data(), other.right.data(), right.size() * sizeof(float)) == 0;
    }
};

// A quarter second of music at 48 kHz, with exact silence at its start for the input guard.
const Stereo& music() {
    static const Stereo signal = [] {
        const MusicSignal generated(kRate, 12000);
        Stereo s;
        s.left = generated.leftAsFloat();
        s.right = generated.rightAsFloat();
        return s;
    }();
    return signal;
}

// One LV2 instance with its control values, which the host owns and the plug-in reads.
class Lv2Instance {
  public:
    explicit Lv2Instance(const Controls& initial, double rate = kRate) : controls_(initial) {
        Lv2Bundle& bundle = Lv2Bundle::get();
        std::srand(kSeed);
        instance_ = lilv_plugin_instantiate(bundle.plugin(), rate, nullptr);
        if (!instance_) return;
        for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
            lilv_instance_connect_port(instance_, bundle.portIndex(kControlSymbols[i]),
                                       &controls_[i]);
        for (const char* symbol : {"in_left", "in_right", "out_left", "out_right"})
            audioPorts_.push_back(bundle.portIndex(symbol));
    }
    ~Lv2Instance() {
        if (instance_) lilv_instance_free(instance_);
    }
    bool valid() const { return instance_ != nullptr; }

    void set(int32_t index, float value) { controls_[index] = value; }
    void activate() { lilv_instance_activate(instance_); }
    void deactivate() { lilv_instance_deactivate(instance_); }

    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
             uint32_t frames) {
        lilv_instance_connect_port(instance_, audioPorts_[0], const_cast<float*>(inLeft));
        lilv_instance_connect_port(instance_, audioPorts_[1], const_cast<float*>(inRight));
        lilv_instance_connect_port(instance_, audioPorts_[2], outLeft);
        lilv_instance_connect_port(instance_, audioPorts_[3], outRight);
        lilv_instance_run(instance_, frames);
    }

    // Runs `in` from `offset` in blocks of the given sizes into separate output buffers.
    void runBlocks(const Stereo& in, Stereo& out, size_t offset,
                   const std::vector<uint32_t>& sizes) {
        for (uint32_t frames : sizes) {
            run(&in.left[offset], &in.right[offset], &out.left[offset], &out.right[offset], frames);
            offset += frames;
        }
    }

  private:
    Controls controls_;
    LilvInstance* instance_ = nullptr;
    std::vector<uint32_t> audioPorts_;
};

// The VST module's float call over the same frames, with the same seeds.
class VstReference {
  public:
    explicit VstReference(const Controls& initial, float rate = kRate) {
        std::string error;
        std::srand(kSeed);
        instance_ = vsthost::PluginInstance::create(builtModule(), error);
        EXPECT_TRUE(instance_) << error;
        instance_->setSampleRate(rate);
        for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
            instance_->setParameter(i, initial[i]);
    }
    void set(int32_t index, float value) { instance_->setParameter(index, value); }
    void process(const Stereo& in, Stereo& out, size_t offset, size_t frames) {
        float* inputs[] = {const_cast<float*>(&in.left[offset]),
                           const_cast<float*>(&in.right[offset])};
        float* outputs[] = {&out.left[offset], &out.right[offset]};
        instance_->process(inputs, outputs, static_cast<int32_t>(frames));
    }

  private:
    std::unique_ptr<vsthost::PluginInstance> instance_;
};

Stereo vstRender(const Controls& controls, float rate = kRate) {
    Stereo out(music().left.size());
    VstReference vst(controls, rate);
    vst.process(music(), out, 0, out.left.size());
    return out;
}

class Lv2BindingPerMode : public ::testing::TestWithParam<float> {};

// Ardour processes in place; lv2apply and others pass separate buffers.
TEST_P(Lv2BindingPerMode, InPlaceAndSeparateBuffersRenderLikeTheVstModule) {
    const Controls controls = defaultsWithDither(GetParam());
    const Stereo expected = vstRender(controls);
    const uint32_t frames = static_cast<uint32_t>(music().left.size());

    Lv2Instance separate(controls);
    ASSERT_TRUE(separate.valid());
    separate.activate();
    Stereo out(frames);
    separate.runBlocks(music(), out, 0, {frames});
    EXPECT_TRUE(out == expected) << "separate buffers";

    Lv2Instance inPlace(controls);
    inPlace.activate();
    Stereo buffers = music();
    inPlace.run(buffers.left.data(), buffers.right.data(), buffers.left.data(),
                buffers.right.data(), frames);
    EXPECT_TRUE(buffers == expected) << "in place";
}

// lv2apply runs one frame at a time, jalv fixed blocks, other hosts whatever their period is,
// and some call run(0).
TEST_P(Lv2BindingPerMode, ABurstOfRunSizesRendersLikeOneVstCall) {
    const Controls controls = defaultsWithDither(GetParam());
    const std::vector<uint32_t> sizes = {0, 1, 1, 7, 0, 333, 1, 4096, 0, 2047, 5514};
    ASSERT_EQ(std::accumulate(sizes.begin(), sizes.end(), size_t{0}), music().left.size());
    Lv2Instance lv2(controls);
    ASSERT_TRUE(lv2.valid());
    lv2.activate();
    Stereo out(music().left.size());
    lv2.runBlocks(music(), out, 0, sizes);
    EXPECT_TRUE(out == vstRender(controls));
}

INSTANTIATE_TEST_SUITE_P(EachOutputMode, Lv2BindingPerMode, ::testing::ValuesIn(kModeValues));

// The range each control port declares, as a host reads it.
std::vector<std::pair<float, float>> declaredRanges() {
    const LilvPlugin* plugin = Lv2Bundle::get().plugin();
    std::vector<float> minimum(lilv_plugin_get_num_ports(plugin)), maximum(minimum.size());
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), nullptr);
    std::vector<std::pair<float, float>> ranges;
    for (const char* symbol : kControlSymbols) {
        const uint32_t port = Lv2Bundle::get().portIndex(symbol);
        ranges.emplace_back(minimum[port], maximum[port]);
    }
    return ranges;
}

// A control value is read at the start of each run, as the VST module reads its parameters at
// the start of each block, and reaches the engine as VST setParameter hands it over, kept to
// the port's declared range; a value that is not a number leaves the last one in place. A
// hostile host's values: far outside the range, infinite, not a number.
TEST(Lv2Binding, ControlChangesTakeEffectAtTheNextRunKeptToTheirDeclaredRanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Change {
        int32_t index;
        float value;
    };
    const std::vector<std::vector<Change>> changesPerBlock = {
        {{corvalith2::kDrive, 0.95f}, {corvalith2::kGlue, 0.6f}},
        {{corvalith2::kDither, 0.8f}, {corvalith2::kScope, -0.25f}},
        {{corvalith2::kDither, 1.5f}, {corvalith2::kGirth, 2.0f}},
        {{corvalith2::kSidepas, nan}, {corvalith2::kSkronk, 3.0f}},
        {{corvalith2::kSidepas, -1.0f}, {corvalith2::kGlue, 10.0f}, {corvalith2::kDrive, -inf}},
        {{corvalith2::kGirth, nan}, {corvalith2::kScope, 1e30f}, {corvalith2::kSkronk, -10.0f}},
        {{corvalith2::kSidepas, 0.3f}, {corvalith2::kDither, 0.1f}, {corvalith2::kDrive, inf}},
    };
    const auto ranges = declaredRanges();
    const size_t blockFrames = 1700;
    const Controls initial = defaultsWithDither(0.2f);
    Lv2Instance lv2(initial);
    ASSERT_TRUE(lv2.valid());
    lv2.activate();
    VstReference vst(initial);
    Stereo lv2Out(music().left.size()), vstOut(music().left.size());
    size_t offset = 0;
    for (const auto& changes : changesPerBlock) {
        for (const Change& change : changes) {
            lv2.set(change.index, change.value);
            const auto [minimum, maximum] = ranges[static_cast<size_t>(change.index)];
            if (!std::isnan(change.value))
                vst.set(change.index, std::min(std::max(change.value, minimum), maximum));
        }
        lv2.runBlocks(music(), lv2Out, offset, {static_cast<uint32_t>(blockFrames)});
        vst.process(music(), vstOut, offset, blockFrames);
        offset += blockFrames;
    }
    lv2Out.left.resize(offset);
    lv2Out.right.resize(offset);
    vstOut.left.resize(offset);
    vstOut.right.resize(offset);
    EXPECT_TRUE(lv2Out == vstOut);
    for (size_t i = 0; i < offset; ++i)
        ASSERT_TRUE(std::isfinite(lv2Out.left[i]) && std::isfinite(lv2Out.right[i])) << i;
}

// A host that leaves an audio port unconnected: the input is silence, the output goes nowhere,
// and the connected ports carry what they would with every port connected.
TEST(Lv2Binding, AnUnconnectedAudioPortIsSilenceInAndNothingOut) {
    const Controls controls = defaultsWithDither(0.6f);
    const size_t frames = music().left.size();
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        Stereo in = music();
        if (missing == 0) std::fill(in.left.begin(), in.left.end(), 0.0f);
        if (missing == 1) std::fill(in.right.begin(), in.right.end(), 0.0f);
        Stereo expected(frames);
        VstReference vst(controls);
        vst.process(in, expected, 0, frames);

        Lv2Instance lv2(controls);
        ASSERT_TRUE(lv2.valid());
        lv2.activate();
        Stereo out(frames);
        // Runs longer than the binding's stand-in buffers.
        for (size_t offset = 0; offset < frames; offset += 5000) {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(5000, frames - offset));
            lv2.run(missing == 0 ? nullptr : &music().left[offset],
                    missing == 1 ? nullptr : &music().right[offset],
                    missing == 2 ? nullptr : &out.left[offset],
                    missing == 3 ? nullptr : &out.right[offset], n);
        }
        if (missing != 2) {
            EXPECT_TRUE(out.left == expected.left);
        }
        if (missing != 3) {
            EXPECT_TRUE(out.right == expected.right);
        }
    }
}

// Nothing is reset by activation: Ardour activates one instance twice during an export, and the
// filters and noise carry on as they do through a VST host's suspend and resume.
TEST(Lv2Binding, ActivatingAgainChangesNothing) {
    const Controls controls = defaultsWithDither(0.4f);
    Lv2Instance lv2(controls);
    ASSERT_TRUE(lv2.valid());
    lv2.activate();
    Stereo out(music().left.size());
    lv2.runBlocks(music(), out, 0, {5000});
    lv2.activate();
    lv2.runBlocks(music(), out, 5000, {1000});
    lv2.deactivate();
    lv2.activate();
    lv2.runBlocks(music(), out, 6000, {6000});
    EXPECT_TRUE(out == vstRender(controls));
}

// ---- Instantiation ---------------------------------------------------------------------------

// A host's log and URID map, recording every message with its type.
struct HostLog {
    std::vector<std::string> uris = {LV2_LOG__Error};
    std::vector<std::pair<LV2_URID, std::string>> messages;

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<HostLog*>(handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.push_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
    static int vprint(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args) {
        char text[256];
        const int length = std::vsnprintf(text, sizeof text, format, args);
        static_cast<HostLog*>(handle)->messages.emplace_back(type, text);
        return length;
    }
    static int print(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int length = vprint(handle, type, format, args);
        va_end(args);
        return length;
    }
};

TEST(Lv2Binding, RefusesSampleRatesThatAreNotPositiveFiniteNumbers) {
    const double rates[] = {0.0,
                            -44100.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            1e300,   // beyond the engine's float
                            1e-300}; // zero as a float
    const LilvPlugin* plugin = Lv2Bundle::get().plugin();
    ASSERT_NE(plugin, nullptr);
    for (double rate : rates) {
        SCOPED_TRACE(rate);
        HostLog log;
        LV2_URID_Map map = {&log, HostLog::map};
        LV2_Log_Log logFeature = {&log, HostLog::print, HostLog::vprint};
        const LV2_Feature mapFeature = {LV2_URID__map, &map};
        const LV2_Feature logging = {LV2_LOG__log, &logFeature};
        const LV2_Feature* features[] = {&mapFeature, &logging, nullptr};
        EXPECT_EQ(lilv_plugin_instantiate(plugin, rate, features), nullptr);
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0].first, 1u) << "an error";
        EXPECT_NE(log.messages[0].second.find("sample rate"), std::string::npos);
        // Without any feature, as lv2apply offers none, the refusal goes to stderr.
        EXPECT_EQ(lilv_plugin_instantiate(plugin, rate, nullptr), nullptr);
    }
}

TEST(Lv2Binding, RunsAtTheRateItWasInstantiatedWith) {
    const Controls controls = defaultsWithDither(0.0f);
    Lv2Instance at96k(controls, 96000.0);
    ASSERT_TRUE(at96k.valid());
    at96k.activate();
    Stereo out(music().left.size());
    at96k.runBlocks(music(), out, 0, {static_cast<uint32_t>(out.left.size())});

    EXPECT_TRUE(out == vstRender(controls, 96000.0f));
    EXPECT_FALSE(out == vstRender(controls)) << "the rate makes no difference to this signal";
}

} // namespace
