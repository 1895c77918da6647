// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Processing through the VST3 interface: the output against the VST 2.4 module's for the same
// input and settings, changes at sample offsets against the same changes between calls, the
// bypass, the bus arrangements, and calls a host may make wrongly.
#include "built_module.h"
#include "music_signal.h"
#include "vst3_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace vst3host;

namespace {

// Renders the same music through the VST3 interface and the VST 2.4 module and compares the
// samples bit for bit, then checks offsets, bypass, buses and refused calls on VST3 instances.
// Both render helpers cut the music with one shared block schedule and return a single channel, so
// each comparison runs new instances. Noise is seeded from rand() while an instance is created, so
// a test that compares two renders calls srand with this seed right before each creation. Settings
// then go in through the parameter calls, or as queued changes when their sample position matters.
constexpr uint32_t kSeed = 4242;

struct Settings {
    float values[7];
};

// Every output mode, the noise-drawing ones too: both instances draw the same seeds.
const Settings kSettings[] = {
    {{0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}},     {{0.3f, 0.6f, 0.7f, 0.2f, 0.8f, 0.9f, 0.0f}},
    {{0.9f, 0.1f, 0.2f, 0.8f, 0.3f, 0.7f, 0.2f}},     {{0.5f, 0.9f, 0.4f, 0.6f, 0.6f, 0.4f, 0.4f}},
    {{0.1f, 0.4f, 0.9f, 0.1f, 0.95f, 1.0f, 0.6f}},    {{0.7f, 0.3f, 0.6f, 0.35f, 0.1f, 0.2f, 0.8f}},
    {{0.2f, 0.75f, 0.3f, 0.9f, 0.45f, 0.65f, 0.75f}},
};
// Used in a cycle until the music runs out, with the last block cut to fit. One cycle is 2002
// frames, so 6000 frames take two cycles (4004) and then 512, 1, 37, 0, 1024, 300 and a final 122
// instead of 128. The 0 entry makes a call without frames in the middle of the stream, which must
// not disturb what follows.
const int32_t kBlocks[] = {512, 1, 37, 0, 1024, 300, 128};

// Narrows the double music to the sample type under test. Both modules get their input through the
// same conversion, so rounding to float cannot make the outputs differ.
template <class Sample> std::vector<Sample> channelOf(const MusicSignal& music, int c) {
    const std::vector<double>& source = c == 0 ? music.left : music.right;
    return std::vector<Sample>(source.begin(), source.end());
}

// The VST 2.4 module's output for the music at the rate, in the given blocks.
template <class Sample>
std::vector<Sample> vst2Output(const Settings& settings, const MusicSignal& music, float rate,
                               int channel) {
    // Must come before create: a rand() call in between would shift the noise seeds and break the
    // bit comparison.
    std::srand(kSeed);
    std::string error;
    auto plugin = vsthost::PluginInstance::create(builtModule(), error);
    EXPECT_TRUE(plugin) << error;
    plugin->setSampleRate(rate);
    plugin->setActive(true);
    for (int i = 0; i < 7; ++i)
        plugin->setParameter(i, settings.values[i]);
    std::vector<Sample> in[2] = {channelOf<Sample>(music, 0), channelOf<Sample>(music, 1)};
    std::vector<Sample> out[2] = {std::vector<Sample>(in[0].size()),
                                  std::vector<Sample>(in[0].size())};
    size_t position = 0;
    // Ends on position and not on b, because a block of 0 frames leaves position where it was and
    // only ++b moves past it.
    for (size_t b = 0; position < in[0].size(); ++b) {
        const auto frames = std::min<size_t>(kBlocks[b % 7], in[0].size() - position);
        // The full buffers stay in place and the pointers move on, so each call continues where
        // the previous one ended.
        Sample* inputs[] = {in[0].data() + position, in[1].data() + position};
        Sample* outputs[] = {out[0].data() + position, out[1].data() + position};
        plugin->process(inputs, outputs, static_cast<int32_t>(frames));
        position += frames;
    }
    return out[channel];
}

template <class Sample>
std::vector<Sample> vst3Output(const Settings& settings, const MusicSignal& music, double rate,
                               int channel) {
    std::srand(kSeed);
    Instance instance = createInstance();
    // The sample size follows from the template type. The default maximum block of 4096 covers the
    // largest block here, 1024.
    prepare(instance, sizeof(Sample) == sizeof(float) ? kSample32 : kSample64, rate);
    // Set after activation and before the first block, the same order as in vst2Output, so both
    // modules start the music from the same state.
    for (ParamID i = 0; i < 7; ++i)
        instance.controller->setParamNormalized(i, settings.values[i]);
    const size_t total = music.left.size();
    std::vector<Sample> result;
    size_t position = 0;
    for (size_t b = 0; position < total; ++b) {
        const auto frames = std::min<size_t>(kBlocks[b % 7], total - position);
        // Sized to the block exactly, so the insert below adds just the frames processed, and none
        // for a block of 0. The joined result has the length of the music.
        StereoBuffers<Sample> in(frames), out(frames);
        for (size_t i = 0; i < frames; ++i) {
            in.channel[0][i] = static_cast<Sample>(music.left[position + i]);
            in.channel[1][i] = static_cast<Sample>(music.right[position + i]);
        }
        EXPECT_EQ(processBlock(instance, in, out, static_cast<int32_t>(frames)), kResultOk);
        result.insert(result.end(), out.channel[channel].begin(), out.channel[channel].end());
        position += frames;
    }
    return result;
}

// Stricter than comparing values: 0.0 and -0.0 count as different, while NaNs with equal bits
// count as the same. The size check comes first so that memcmp stays inside both vectors.
template <class Sample> bool sameBits(const std::vector<Sample>& a, const std::vector<Sample>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Sample)) == 0;
}

} // namespace

// The parameter is an index into kSettings, so a failing test name tells which row of settings
// broke.
class Vst3AgainstVst2 : public testing::TestWithParam<int> {};

TEST_P(Vst3AgainstVst2, SameOutputBitsInBothSampleSizes) {
    const Settings& settings = kSettings[GetParam()];
    const MusicSignal music(44100.0, 6000);
    for (int c = 0; c < 2; ++c) {
        // Each helper call creates its own instance and reseeds, so rendering again for the second
        // channel repeats the same noise.
        EXPECT_TRUE(sameBits(vst3Output<float>(settings, music, 44100.0, c),
                             vst2Output<float>(settings, music, 44100.0f, c)))
            << "32-bit, channel " << c;
        EXPECT_TRUE(sameBits(vst3Output<double>(settings, music, 44100.0, c),
                             vst2Output<double>(settings, music, 44100.0f, c)))
            << "64-bit, channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOutputMode, Vst3AgainstVst2,
                         testing::Range(0, static_cast<int>(std::size(kSettings))));

TEST(Vst3Processing, EveryRateFrom8To768KilohertzMatchesTheVst2Module) {
    // The VST 2.4 side takes its rate as a float. These are whole numbers small enough for a float
    // to hold exactly, so both modules run at the same rate.
    for (double rate : {8000.0, 22050.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0}) {
        const MusicSignal music(rate, 3000);
        const std::vector<double> out = vst3Output<double>(kSettings[1], music, rate, 0);
        EXPECT_TRUE(
            sameBits(out, vst2Output<double>(kSettings[1], music, static_cast<float>(rate), 0)))
            << rate;
        // Needed besides the comparison, since two outputs with the same NaN bits would pass
        // sameBits.
        for (double v : out)
            ASSERT_TRUE(std::isfinite(v)) << rate;
    }
}

// A block whose changes come at sample offsets, and the same changes made at the starts of
// calls that end where each change falls: the same output bits.
template <class Sample> void checkSampleAccurateChanges() {
    struct Change {
        int32_t offset;
        ParamID id;
        double value;
    };
    // Sorted by offset, which the splitting loop below relies on. Offsets 100 and 400 carry two
    // changes each, 333 to 400 is a stretch with parameter 1000, the bypass, switched on, and 1024
    // lies just past the last frame.
    const Change changes[] = {{0, 5, 0.7},    {100, 6, 0.2},   {100, 1, 0.4}, {257, 0, 0.9},
                              {333, 1000, 1}, {400, 1000, 0},  {400, 6, 0.8}, {511, 2, 0.1},
                              {700, 3, 0.25}, {1023, 4, 0.05}, {1024, 5, 0.3}};
    const int32_t frames = 1024;
    const MusicSignal music(44100.0, frames);
    StereoBuffers<Sample> in(frames);
    in.channel[0] = channelOf<Sample>(music, 0);
    in.channel[1] = channelOf<Sample>(music, 1);
    // Assigning the channels replaced their storage, so the pointers set by the constructor no
    // longer fit. The bus refers to this pointer array, so renewing its entries is enough.
    in.pointers[0] = in.channel[0].data();
    in.pointers[1] = in.channel[1].data();
    const int32_t sampleSize = sizeof(Sample) == sizeof(float) ? kSample32 : kSample64;

    std::srand(kSeed);
    Instance whole = createInstance();
    prepare(whole, sampleSize);
    ParameterChanges queued;
    // Points of one parameter share a queue: parameter 6 gets a queue with offsets 100 and 400.
    // Adding them in list order keeps each queue ascending.
    for (const Change& change : changes)
        queued.add(change.id, change.offset, change.value);
    StereoBuffers<Sample> wholeOut(frames);
    ASSERT_EQ(processBlock(whole, in, wholeOut, frames, &queued), kResultOk);

    // The second instance needs the same noise seeds as the first, so the generator is reset
    // before it is created.
    std::srand(kSeed);
    Instance split = createInstance();
    prepare(split, sampleSize);
    StereoBuffers<Sample> splitOut(frames);
    size_t next = 0;
    // Gives eight parts, starting at 0, 100, 257, 333, 400, 511, 700 and 1023. The loop ends at
    // 1024, so the change there is never given to this instance and cannot affect the compared
    // frames.
    for (int32_t start = 0; start < frames;) {
        ParameterChanges atStart;
        // Takes every change due at this start, such as both at 100. The next one then lies
        // further on, so no part is empty and the loop always advances.
        while (next < std::size(changes) && changes[next].offset == start) {
            atStart.add(changes[next].id, 0, changes[next].value);
            ++next;
        }
        // The part runs up to the next change: after the two at 400 are taken, it ends at 511 and
        // has 111 frames.
        const int32_t end = next < std::size(changes) ? changes[next].offset : frames;
        StereoBuffers<Sample> partIn(static_cast<size_t>(end - start)),
            partOut(static_cast<size_t>(end - start));
        for (int c = 0; c < 2; ++c)
            std::copy(in.channel[c].begin() + start, in.channel[c].begin() + end,
                      partIn.channel[c].begin());
        ASSERT_EQ(processBlock(split, partIn, partOut, end - start, &atStart), kResultOk);
        for (int c = 0; c < 2; ++c)
            std::copy(partOut.channel[c].begin(), partOut.channel[c].end(),
                      splitOut.channel[c].begin() + start);
        start = end;
    }
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(sameBits(wholeOut.channel[c], splitOut.channel[c])) << "channel " << c;
    // The change at the block's end is taken for the next block.
    EXPECT_FLOAT_EQ(static_cast<float>(whole.controller->getParamNormalized(5)), 0.3f);
}

TEST(Vst3Processing, ChangesAtSampleOffsetsEqualTheSameChangesBetweenCalls) {
    checkSampleAccurateChanges<float>();
    checkSampleAccurateChanges<double>();
}

TEST(Vst3Processing, RealtimeAndOfflineModesGiveTheSameBits) {
    const MusicSignal music(44100.0, 2048);
    std::vector<float> outputs[2];
    for (int32_t mode : {kRealtime, kOffline}) {
        std::srand(kSeed);
        Instance instance = createInstance();
        SpeakerArrangement stereo = kStereo;
        // The setup is written out because prepare always asks for realtime mode.
        instance.processor->setBusArrangements(&stereo, 1, &stereo, 1);
        ProcessSetup setup = {mode, kSample32, 2048, 44100.0};
        ASSERT_EQ(instance.processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(instance.component->setActive(1), kResultOk);
        instance.controller->setParamNormalized(6, 0.4); // Trisell, which draws noise
        StereoBuffers<float> in(2048), out(2048);
        in.channel[0] = channelOf<float>(music, 0);
        in.channel[1] = channelOf<float>(music, 1);
        in.pointers[0] = in.channel[0].data();
        in.pointers[1] = in.channel[1].data();
        // The mode goes into the call as well as into the setup, so both agree.
        ASSERT_EQ(processBlock(instance, in, out, 2048, nullptr, mode), kResultOk);
        outputs[mode == kRealtime ? 0 : 1] = out.channel[0];
    }
    EXPECT_TRUE(sameBits(outputs[0], outputs[1]));
}

TEST(Vst3Processing, BypassPassesTheInputThroughOneSampleLate) {
    Instance instance = createInstance();
    prepare(instance, kSample64);
    EXPECT_EQ(instance.processor->getLatencySamples(), 1u);
    StereoBuffers<double> in(64), out(64);
    // This block runs without bypass, so the delayed sample is already in use before the switch.
    for (int i = 0; i < 64; ++i) {
        in.channel[0][i] = 0.01 * i;
        in.channel[1][i] = -0.02 * i;
    }
    ASSERT_EQ(processBlock(instance, in, out, 64), kResultOk);
    ParameterChanges bypass;
    // Switches in the middle of a block: frames 0 to 9 are still processed, and the checks start
    // at frame 10.
    bypass.add(1000, 10, 1.0);
    for (int i = 0; i < 64; ++i) {
        // Neighbouring samples differ, so a delay of any other length would show. Frame 10 must
        // give the input of frame 9, which is 0.509 on the left.
        in.channel[0][i] = 0.5 + 0.001 * i;
        in.channel[1][i] = -0.5 - 0.001 * i;
    }
    // In place, as hosts may call it.
    StereoBuffers<double>& inPlace = in;
    // Processing in place overwrites the input, so the expected values are copied first.
    const std::vector<double> before[2] = {in.channel[0], in.channel[1]};
    ASSERT_EQ(processBlock(instance, inPlace, inPlace, 64, &bypass), kResultOk);
    EXPECT_EQ(instance.controller->getParamNormalized(1000), 1.0);
    // The first bypassed frame needs an input sample from before the switch, so the delay has to
    // be fed while bypass is off too.
    EXPECT_EQ(inPlace.channel[0][10], before[0][9]);
    EXPECT_EQ(inPlace.channel[1][10], before[1][9]);
    for (int i = 11; i < 64; ++i) {
        EXPECT_EQ(inPlace.channel[0][i], before[0][i - 1]) << i;
        EXPECT_EQ(inPlace.channel[1][i], before[1][i - 1]) << i;
    }
    // The next block starts with the last sample of this one.
    StereoBuffers<double> in2(4), out2(4);
    // The input is silent and no change is sent, so a match shows both that the bypass stays on
    // and that the last sample was kept between calls.
    ASSERT_EQ(processBlock(instance, in2, out2, 4), kResultOk);
    EXPECT_EQ(out2.channel[0][0], before[0][63]);
    EXPECT_EQ(out2.channel[1][0], before[1][63]);
}

TEST(Vst3Processing, AcceptsOneStereoInputAndOneStereoOutputOnly) {
    Instance instance = createInstance();
    SpeakerArrangement stereo = kStereo, mono = kSpeakerL, surround = 0x3F;
    SpeakerArrangement two[] = {kStereo, kStereo};
    EXPECT_EQ(instance.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(instance.processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(instance.processor->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(instance.processor->setBusArrangements(&surround, 1, &surround, 1), kResultFalse);
    EXPECT_EQ(instance.processor->setBusArrangements(two, 2, &stereo, 1), kResultFalse);
    // No input bus at all is an arrangement that gets refused, while a null array with a count of
    // 1 is an invalid argument.
    EXPECT_EQ(instance.processor->setBusArrangements(nullptr, 0, &stereo, 1), kResultFalse);
    EXPECT_EQ(instance.processor->setBusArrangements(nullptr, 1, nullptr, 1), kInvalidArgument);
    // Starts at 0 so that the stereo value must come from the call. It also shows that the refused
    // arrangements above did not replace the accepted one.
    SpeakerArrangement arrangement = 0;
    EXPECT_EQ(instance.processor->getBusArrangement(kInput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, kStereo);
    EXPECT_EQ(instance.processor->getBusArrangement(kOutput, 1, arrangement), kInvalidArgument);

    EXPECT_EQ(instance.component->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(instance.component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(instance.component->getBusCount(kEvent, kInput), 0);
    BusInfo bus;
    ASSERT_EQ(instance.component->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(bus.direction, kOutput);
    EXPECT_EQ(instance.component->getBusInfo(kAudio, kInput, 1, bus), kInvalidArgument);
    EXPECT_EQ(instance.component->getBusInfo(kEvent, kInput, 0, bus), kInvalidArgument);
    EXPECT_EQ(instance.component->activateBus(kAudio, kInput, 0, 1), kResultOk);
    EXPECT_EQ(instance.component->activateBus(kAudio, kInput, 1, 1), kInvalidArgument);
    EXPECT_EQ(instance.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(instance.processor->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(instance.processor->canProcessSampleSize(2), kResultFalse);
}

TEST(Vst3Processing, BadCallsGetADefinedResultAndTouchNothing) {
    Instance instance = createInstance();
    StereoBuffers<float> in(16), out(16);
    for (int c = 0; c < 2; ++c)
        in.channel[c].assign(16, 0.25f);
    // 7 is neither the buffer's initial 0 nor the input's 0.25, so a write to the output would be
    // seen.
    out.channel[0].assign(16, 7.0f);
    // Called before any setup or activation.
    EXPECT_EQ(processBlock(instance, in, out, 16), kNotInitialized);
    EXPECT_EQ(out.channel[0][0], 7.0f);

    ProcessSetup unusable[] = {{kRealtime, kSample32, 512, 0.0},
                               {kRealtime, kSample32, 512, -48000.0},
                               {kRealtime, kSample32, 512, std::nan("")},
                               {kRealtime, kSample32, 512, 1e300},
                               {kRealtime, 7, 512, 48000.0}};
    for (ProcessSetup& setup : unusable)
        EXPECT_EQ(instance.processor->setupProcessing(setup), kInvalidArgument);
    // Succeeds after the refused setups, so those have not left the instance unusable.
    prepare(instance, kSample32, 48000.0);

    // A call without frames hands over its changes and writes nothing.
    ParameterChanges changes;
    changes.add(5, 0, 0.75);
    EXPECT_EQ(processBlock(instance, in, out, 0, &changes), kResultOk);
    EXPECT_EQ(out.channel[0][0], 7.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(instance.controller->getParamNormalized(5)), 0.75f);

    // Zeroed, so it has 16 frames but no buses. The fields are then changed step by step to reach
    // one refusal after another.
    ProcessData data = {};
    data.symbolicSampleSize = kSample32;
    data.numSamples = 16;
    EXPECT_EQ(instance.processor->process(data), kInvalidArgument); // no buses
    data.numInputs = data.numOutputs = 1;
    AudioBusBuffers empty = {};
    data.inputs = data.outputs = &empty;
    EXPECT_EQ(instance.processor->process(data), kInvalidArgument); // no channels
    data.numSamples = -1;
    EXPECT_EQ(instance.processor->process(data), kInvalidArgument);
    // With no frames, missing buses are accepted, unlike in the 16-frame call above.
    data.numSamples = 0;
    data.numInputs = data.numOutputs = 0;
    data.inputs = data.outputs = nullptr;
    EXPECT_EQ(instance.processor->process(data), kResultOk);
    // A normal call still works after all the refused ones.
    EXPECT_EQ(processBlock(instance, in, out, 16), kResultOk);
    for (float v : out.channel[0])
        EXPECT_TRUE(std::isfinite(v));
}
