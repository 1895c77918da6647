// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Calls a careless or hostile host makes: each gets a defined answer and leaves the instance
// sound.
#include "clap_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using claptest::EventList;
using claptest::Plugin;
using claptest::StereoBuffers;

namespace {

constexpr uint32_t kFrames = 64;

std::vector<double> ramp(double from) {
    std::vector<double> v(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        v[i] = from + 0.01 * i;
    return v;
}

// Every frame's output through one fresh instance with the same noise seed, the events given
// at once.
std::vector<double> outputWith(const EventList& events) {
    std::srand(36);
    Plugin plugin;
    EXPECT_TRUE(plugin.activate());
    StereoBuffers<double> buffers(ramp(0.1), ramp(-0.3));
    EXPECT_EQ(claptest::processBlock(plugin, buffers, &events), kClapProcessContinue);
    std::vector<double> out = buffers.out[0];
    out.insert(out.end(), buffers.out[1].begin(), buffers.out[1].end());
    return out;
}

} // namespace

TEST(ClapHostileCalls, ProcessingOutsideActivationIsRefused) {
    Plugin plugin;
    StereoBuffers<float> buffers(std::vector<float>(kFrames, 0.5f), std::vector<float>(kFrames));
    buffers.out[0].assign(kFrames, 7.0f);
    EXPECT_EQ(claptest::processBlock(plugin, buffers), kClapProcessError);
    EXPECT_EQ(buffers.out[0][0], 7.0f); // nothing written
    EXPECT_FALSE(plugin->start_processing(plugin.get()));

    EXPECT_FALSE(plugin.activate(0.0));
    EXPECT_FALSE(plugin.activate(std::nan("")));
    EXPECT_FALSE(plugin.activate(1e300));
    ASSERT_TRUE(plugin.activate(48000.0));
    EXPECT_FALSE(plugin.activate(96000.0)); // already active: refused, still active
    EXPECT_EQ(claptest::processBlock(plugin, buffers), kClapProcessContinue);
    EXPECT_NE(buffers.out[0][0], 7.0f);
    plugin->deactivate(plugin.get());
    EXPECT_EQ(claptest::processBlock(plugin, buffers), kClapProcessError);
    EXPECT_TRUE(plugin.activate(44100.0));
    EXPECT_EQ(plugin->process(plugin.get(), nullptr), kClapProcessError);
}

TEST(ClapHostileCalls, MissingOrMixedBuffersAreAnErrorWhileValuesStillLand) {
    Plugin plugin;
    ASSERT_TRUE(plugin.activate());
    EventList events;
    events.param(3, 0, 0.25);
    clap_process_t call{};
    call.in_events = &events.record;
    EXPECT_EQ(plugin->process(plugin.get(), &call), kClapProcessContinue); // no frames, no audio
    EXPECT_EQ(plugin.value(0), 0.25);
    call.frames_count = kFrames;
    EXPECT_EQ(plugin->process(plugin.get(), &call), kClapProcessError);

    // A 32-bit input with a 64-bit output, and a mono pair.
    StereoBuffers<float> narrow{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    StereoBuffers<double> wide(ramp(0.0), ramp(0.0));
    call.audio_inputs = &narrow.input;
    call.audio_outputs = &wide.output;
    call.audio_inputs_count = call.audio_outputs_count = 1;
    EXPECT_EQ(plugin->process(plugin.get(), &call), kClapProcessError);
    call.audio_inputs = &wide.input;
    wide.input.channel_count = 1;
    EXPECT_EQ(plugin->process(plugin.get(), &call), kClapProcessError);
    wide.input.channel_count = 2;
    call.in_events = nullptr;
    EXPECT_EQ(plugin->process(plugin.get(), &call), kClapProcessContinue);
}

// Out of order, an event lands where the block has got to; beyond the block, after its last
// frame. Events of other kinds, cut short, for unknown ids or with no number are passed over.
TEST(ClapHostileCalls, EventsOutOfOrderOrBeyondTheBlockLandAtDefinedFrames) {
    EventList late;
    late.param(40, 5, 0.9);
    late.param(20, 5, 0.1); // earlier than the event before it: lands at frame 40
    EventList inOrder;
    inOrder.param(40, 5, 0.9);
    inOrder.param(40, 5, 0.1);
    EXPECT_EQ(outputWith(late), outputWith(inOrder));

    EventList beyond;
    beyond.param(kFrames + 1000, 5, 0.9);
    beyond.param(std::numeric_limits<uint32_t>::max(), 6, 0);
    EventList none;
    EXPECT_EQ(outputWith(beyond), outputWith(none));

    EventList ignored;
    clap_event_param_value_t wrongType = claptest::paramEvent(0, 5, 0.9);
    wrongType.header.type = kClapEventParamMod;
    ignored.add(wrongType);
    clap_event_param_value_t otherSpace = claptest::paramEvent(0, 5, 0.9);
    otherSpace.header.space_id = 7;
    ignored.add(otherSpace);
    clap_event_param_value_t cutShort = claptest::paramEvent(0, 5, 0.9);
    cutShort.header.size = sizeof(clap_event_header_t);
    ignored.add(cutShort.header);
    ignored.param(0, 7, 0.9);
    ignored.param(0, kClapInvalidId, 0.9);
    ignored.param(0, 5, std::nan(""));
    EXPECT_EQ(outputWith(ignored), outputWith(none));

    // Values beyond a parameter's range are held at its ends.
    EventList outside, ends;
    outside.param(0, 5, 7.0);
    outside.param(0, 6, -3.0);
    ends.param(0, 5, 1.0);
    ends.param(0, 6, 0.0);
    EXPECT_EQ(outputWith(outside), outputWith(ends));
}

TEST(ClapHostileCalls, FlushSetsValuesOutsideProcessing) {
    Plugin plugin;
    EventList events;
    events.param(0, 1, 0.75);
    events.param(99, 6, 2.0);
    plugin.params->flush(plugin.get(), &events.record, nullptr);
    EXPECT_EQ(plugin.value(1), 0.75);
    EXPECT_EQ(plugin.value(6), 2.0);
    plugin.params->flush(plugin.get(), nullptr, nullptr);
    EXPECT_EQ(plugin.value(1), 0.75);
}

// A reset starts the stages afresh and keeps the values: in a mode that draws no noise, the
// block after it comes out as from a new instance.
TEST(ClapHostileCalls, ResetRestartsTheProcessingStateOnly) {
    EventList settings;
    settings.param(0, 5, 0.8);
    settings.param(0, 6, 0); // Mulv
    auto firstBlock = [&](const Plugin& plugin, const EventList* events) {
        StereoBuffers<double> buffers(ramp(0.2), ramp(0.1));
        EXPECT_EQ(claptest::processBlock(plugin, buffers, events), kClapProcessContinue);
        return buffers.out[0];
    };
    Plugin fresh, used;
    ASSERT_TRUE(fresh.activate() && used.activate());
    const std::vector<double> expected = firstBlock(fresh, &settings);
    StereoBuffers<double> before(ramp(0.7), ramp(-0.6));
    claptest::processBlock(used, before, &settings);
    EXPECT_NE(firstBlock(used, nullptr), expected);
    used->reset(used.get());
    EXPECT_EQ(used.value(5), static_cast<double>(0.8f));
    EXPECT_EQ(firstBlock(used, nullptr), expected);
}
