// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The built module driven as hosts drive it, only through its entry point, the AEffect record
// and the dispatcher: a session saved and restored, and the call orders real hosts use.
#include "built_module.h"
#include "chunk_bytes.h"
#include "module_path.h"
#include "plugin_host.h"
#include "plugin_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using vsthost::PluginInstance;

namespace {

// Counts what the plug-in asks of its host besides the version: it needs nothing else.
std::atomic<int> otherHostRequests{0};
// Returns 0 for every request but the version and counts it, so a test that starts from a zeroed
// counter can show that none was made.
intptr_t VST2_CALLBACK recordingHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    if (opcode == audioMasterVersion) return kVstVersion;
    otherHostRequests.fetch_add(1);
    return 0;
}

std::unique_ptr<PluginInstance> newRecordedInstance() {
    return newInstance(builtModule(), recordingHost);
}

constexpr int32_t kParameters = 7;

// Hosts alternate block sizes and, some of them, sample formats.
struct Block {
    int32_t frames;
    bool isDouble;
};
// These are 1234 frames in all, so a render gives 2468 entries. The list holds an empty block, a
// single frame and changes of format in both directions, all on the same running instance.
const Block kSessionBlocks[] = {{256, false}, {0, false},  {37, true},  {512, false},
                                {1, true},    {300, true}, {128, false}};

// Every sample stays well above the input guard's threshold, so no instance's own noise seed
// reaches the output in the modes that draw no noise.
double inputSample(int channel, int64_t frame) {
    // Channel 0 runs between 0.05 and 0.55 and channel 1 between -0.35 and -0.05, so neither
    // crosses zero.
    const double t = static_cast<double>(frame);
    return channel == 0 ? 0.3 + 0.25 * std::sin(0.013 * t) : -0.2 - 0.15 * std::cos(0.021 * t);
}

// Runs the blocks and returns every output sample's bits in order; `between` is called before
// each block, as a host's other calls fall between its processing calls.
std::vector<uint64_t> render(const PluginInstance& plugin,
                             const std::function<void(size_t block)>& between = {}) {
    // Within a block all of channel 0 comes before channel 1, so entry 256 is channel 1's first
    // frame of the first block.
    std::vector<uint64_t> bits;
    int64_t frame = 0;
    size_t blockIndex = 0;
    for (const Block& block : kSessionBlocks) {
        if (between) between(blockIndex);
        ++blockIndex;
        const auto frames = static_cast<size_t>(block.frames);
        if (block.isDouble) {
            std::vector<double> in[2], out[2];
            for (int c = 0; c < 2; ++c) {
                for (size_t i = 0; i < frames; ++i)
                    in[c].push_back(inputSample(c, frame + static_cast<int64_t>(i)));
                out[c].assign(frames, 0.0);
            }
            double* inputs[] = {in[0].data(), in[1].data()};
            double* outputs[] = {out[0].data(), out[1].data()};
            plugin.process(inputs, outputs, block.frames);
            for (int c = 0; c < 2; ++c)
                for (double v : out[c]) {
                    uint64_t b;
                    std::memcpy(&b, &v, sizeof b);
                    bits.push_back(b);
                }
        } else {
            std::vector<float> in[2], out[2];
            for (int c = 0; c < 2; ++c) {
                for (size_t i = 0; i < frames; ++i)
                    in[c].push_back(
                        static_cast<float>(inputSample(c, frame + static_cast<int64_t>(i))));
                out[c].assign(frames, 0.0f);
            }
            float* inputs[] = {in[0].data(), in[1].data()};
            float* outputs[] = {out[0].data(), out[1].data()};
            plugin.process(inputs, outputs, block.frames);
            for (int c = 0; c < 2; ++c)
                for (float v : out[c]) {
                    // Float bits are widened to 64, so both formats share one list. Comparing bits
                    // instead of values also tells -0 from 0 and lets identical not-a-numbers
                    // match.
                    uint32_t b;
                    std::memcpy(&b, &v, sizeof b);
                    bits.push_back(b);
                }
        }
        // Frames count on across blocks, so the signal has no jump where the block size or format
        // changes.
        frame += block.frames;
    }
    return bits;
}

// Where two renders first differ, or -1.
long firstDifference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b) {
    // Lists of unequal length are reported at the shorter length, without looking for an earlier
    // mismatch.
    if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

// The whole text buffer after a dispatcher call: text, zero byte, untouched rest.
std::string textBuffer(const PluginInstance& plugin, int32_t opcode, int32_t index) {
    char buffer[40];
    // The fill marks what the plug-in did not write. The string below is built with an explicit
    // size, as it would otherwise stop at the first zero byte.
    std::memset(buffer, '#', sizeof buffer);
    plugin.dispatch(opcode, index, 0, buffer);
    return std::string(buffer, sizeof buffer);
}

// "Default" gives 7 characters, one zero byte and 32 fill characters.
std::string bufferHolding(const std::string& text) {
    std::string expected = text;
    expected.push_back('\0');
    expected.resize(40, '#');
    return expected;
}

} // namespace

// Dither values whose modes draw no noise: 0 "Mulv", 1 "Quorvane", 4 "Zell".
class HostSession : public testing::TestWithParam<float> {};

// Three instances take part: one is set up, rendered and saved, one gets the saved chunk, and one
// gets the same values through setParameter. The last two must then render the same bits.
TEST_P(HostSession, SavedChunkRestoresTheSameSoundAsTheSameValuesSetOneByOne) {
    const std::vector<float> settings = {0.3f, 0.6f, 0.7f, 0.2f, 0.8f, 0.55f, GetParam()};
    // The counter is shared by the tests in this program, so a count left by an earlier one has to
    // be cleared.
    otherHostRequests.store(0);

    // Declared outside the scope below so that the bytes outlive the instance that made them, as a
    // saved project does.
    std::vector<uint8_t> saved;
    {
        auto session = newRecordedInstance();
        ASSERT_TRUE(session);
        EXPECT_EQ(session->dispatch(effGetVstVersion), 2400);
        EXPECT_EQ(session->effectName(), "Corvalith2");
        EXPECT_EQ(session->canDo("x2in2out"), 1);
        ASSERT_EQ(session->numParameters(), kParameters);
        const char* names[] = {"Sidepas", "Glue", "Scope", "Skronk", "Girth", "Drive", "Dither"};
        for (int32_t i = 0; i < kParameters; ++i) {
            EXPECT_EQ(session->parameterName(i), names[i]);
            EXPECT_EQ(session->parameterLabel(i), "");
            EXPECT_EQ(session->dispatch(effCanBeAutomated, i), 1);
        }
        EXPECT_EQ(session->parameterDisplay(kParameters - 1), "Bypass");
        EXPECT_EQ(session->programName(), "Default");

        session->setSampleRate(48000.0f);
        session->setBlockSize(512);
        session->setActive(true);
        for (int32_t i = 0; i < kParameters; ++i)
            session->setParameter(i, settings[i]);
        EXPECT_EQ(session->parameterDisplay(0), "0.300000");
        // 0.7f is slightly below 0.7, about 0.69999999, and the display is expected to cut after
        // six decimals instead of rounding.
        EXPECT_EQ(session->parameterDisplay(2), "0.699999");
        render(*session);
        session->setProgramName("Master bus, final limiter"); // 25 characters
        EXPECT_EQ(session->programName(), "Master bus, final limite");
        // Taken after a render, so the comparison with littleEndianChunk() also shows that
        // processing left the values alone.
        saved = session->getChunk();
        session->setActive(false);
    }
    ASSERT_EQ(saved, littleEndianChunk(settings));

    auto restored = newRecordedInstance();
    auto automated = newRecordedInstance();
    ASSERT_TRUE(restored && automated);
    for (const auto* plugin : {restored.get(), automated.get()}) {
        plugin->setSampleRate(48000.0f);
        plugin->setBlockSize(512);
    }
    EXPECT_EQ(restored->setChunk(saved), 0);
    for (int32_t i = 0; i < kParameters; ++i)
        automated->setParameter(i, settings[i]);
    restored->setActive(true);
    automated->setActive(true);

    const std::vector<uint64_t> fromChunk = render(*restored);
    const std::vector<uint64_t> fromParameters = render(*automated);
    EXPECT_EQ(firstDifference(fromChunk, fromParameters), -1);
    EXPECT_EQ(restored->getChunk(), saved);
    EXPECT_EQ(restored->programName(), "Default") << "the chunk holds the values only";
    for (int32_t i = 0; i < kParameters; ++i)
        EXPECT_EQ(restored->parameterDisplay(i), automated->parameterDisplay(i));
    EXPECT_EQ(otherHostRequests.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(NoiselessModes, HostSession, testing::Values(0.0f, 0.2f, 0.7f));

TEST(HostCallOrders, QuirkyHostsGetTheSameOutputAsAPlainOne) {
    const std::vector<float> project = {0.45f, 0.3f, 0.6f, 0.35f, 0.65f, 0.5f, 0.7f};
    const std::vector<uint8_t> projectChunk = littleEndianChunk(project);

    auto plain = newRecordedInstance();
    ASSERT_TRUE(plain);
    plain->setSampleRate(44100.0f);
    plain->setBlockSize(512);
    plain->setChunk(projectChunk);
    plain->setActive(true);
    const std::vector<uint64_t> expected = render(*plain);

    auto quirky = newRecordedInstance();
    ASSERT_TRUE(quirky);
    // These are the creation values; a Dither of 1.0 is what the session test sees displayed as
    // "Bypass".
    EXPECT_EQ(quirky->getChunk(), littleEndianChunk({0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}))
        << "chunk asked for right after creation";
    quirky->dispatch(effOpen);
    // This instance is never given 44100: each rate it receives is zero, negative or not a number.
    // The match with the plain host therefore holds only if such rates leave it rendering as at
    // 44100 Hz.
    quirky->setSampleRate(0.0f); // before the host knows its rate
    quirky->setBlockSize(0);
    quirky->setActive(true);
    quirky->setActive(true);
    // Project load: every value through setParameter, then the chunk.
    for (int32_t i = 0; i < kParameters; ++i)
        quirky->setParameter(i, 1.0f - project[i]);
    // The values set just before are mirrored, 0.45 as 0.55 for example, so the chunk has to
    // replace them for the output to match; only the 0.5 at index 5 mirrors to itself.
    EXPECT_EQ(quirky->setChunk(projectChunk), 0);
    quirky->setSampleRate(-44100.0f);
    quirky->setSampleRate(std::numeric_limits<float>::quiet_NaN());
    quirky->setActive(false);
    quirky->setActive(false);
    quirky->setActive(true);
    // Runs before each of the seven blocks, the first included. None of these calls may disturb
    // the running history, or the output would drift from the plain render.
    const std::vector<uint64_t> got = render(*quirky, [&](size_t) {
        quirky->setSampleRate(0.0f);
        quirky->setBlockSize(4096);
        quirky->setActive(true);
        quirky->getChunk();
        // Feeds the plug-in its own values in mid-stream. If loading a chunk cleared the history,
        // later blocks could differ.
        quirky->setChunk(quirky->getChunk());
        for (int32_t i = 0; i < kParameters; ++i)
            quirky->parameterDisplay(i);
        quirky->programName();
        quirky->dispatch(effSetProgram, 0, 3);
        quirky->dispatch(effGetProgram);
        quirky->dispatch(effEditIdle);
    });
    EXPECT_EQ(firstDifference(got, expected), -1);
    EXPECT_EQ(quirky->getChunk(), projectChunk);
}

TEST(HostTexts, EveryTextFitsItsFieldWithItsZeroByte) {
    const float inf = std::numeric_limits<float>::infinity();
    // Values that strain the text: many digits, minus signs, infinities, a not-a-number and a tiny
    // negative number below float's normal range.
    const float values[] = {0.0f,
                            0.7f,
                            -0.25f,
                            1234567.0f,
                            -1234567.0f,
                            12345678.0f,
                            1.0e30f,
                            -1.0e30f,
                            inf,
                            -inf,
                            std::numeric_limits<float>::quiet_NaN(),
                            1.5f,
                            -1.0e-40f,
                            0.16669446f};
    auto plugin = newRecordedInstance();
    ASSERT_TRUE(plugin);
    for (float value : values) {
        for (int32_t i = 0; i < kParameters; ++i) {
            plugin->setParameter(i, value);
            for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
                const std::string buffer = textBuffer(*plugin, opcode, i);
                // An untouched buffer has no zero byte, so it is let through before the search
                // below. Only the Dither display may do this.
                if (opcode == effGetParamDisplay && i == kParameters - 1 &&
                    buffer == std::string(40, '#'))
                    continue; // a Dither value that selects no mode shows nothing
                // Up to 8 characters are allowed, with the zero byte at index 8 at the latest.
                // Without a zero byte find() returns the largest size_t, and the next check fails.
                const size_t end = buffer.find('\0');
                ASSERT_LE(end, 8u) << "opcode " << opcode << " index " << i << " value " << value;
                // Nothing after the zero byte may be written: text ending at index 7 must leave 32
                // fill characters.
                EXPECT_EQ(buffer.substr(end + 1), std::string(40 - end - 1, '#'))
                    << "opcode " << opcode << " index " << i << " value " << value;
            }
        }
    }
    // One past the last index and one below the first: both must leave the buffer as it was.
    for (int32_t opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay})
        for (int32_t index : {kParameters, -1})
            EXPECT_EQ(textBuffer(*plugin, opcode, index), std::string(40, '#'))
                << "opcode " << opcode << " index " << index;
}

TEST(HostTexts, ProgramNameIsCutToItsFieldThroughTheDispatcher) {
    auto plugin = newRecordedInstance();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(textBuffer(*plugin, effGetProgramName, 0), bufferHolding("Default"));
    // Of these 30 characters 24 are kept, up to X; the zero byte then sits at index 24 with 15
    // fill characters behind it.
    char thirty[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    plugin->dispatch(effSetProgramName, 0, 0, thirty);
    EXPECT_EQ(textBuffer(*plugin, effGetProgramName, 0), bufferHolding("ABCDEFGHIJKLMNOPQRSTUVWX"));
}
