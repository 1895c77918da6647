// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The VST3 binding under any sequence of host calls: state streams of any length and content,
// processing setups, activation, and processing calls with parameter-change lists of any
// queues, IDs, offsets and values. Checks that nothing is read past a stream's end or beyond
// one chunk, that every stored value stays in 0..1, and that the output stays finite.
#include "fuzz_input.h"
#include "vst3_plugin.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace vst3;
using corvalith2::fuzz::ByteReader;
using corvalith2::fuzz::hostFloat;
using corvalith2::fuzz::hostIndex;

// An in-memory stream with one read position. The harness keeps it on the stack, so addRef and
// release count nothing and the plug-in can't delete it.
class FuzzStream final : public IBStream {
  public:
    explicit FuzzStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    tresult VST3_METHOD queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    tresult VST3_METHOD read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        if (numBytes < 0) std::abort();
        // A short stream gives a short read that still returns kResultOk, so the caller learns of
        // it through numBytesRead alone: with 40 bytes, a first read of 28 gets 28 and a second
        // gets 12. position_ never passes the size, so the subtraction can't wrap.
        const size_t count = std::min(bytes_.size() - position_, static_cast<size_t>(numBytes));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        if (numBytesRead) *numBytesRead = static_cast<int32_t>(count);
        return kResultOk;
    }
    tresult VST3_METHOD write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        // Writes append at the end and leave position_ alone, so consumed() counts bytes read and
        // nothing else.
        if (numBytes > 0) bytes_.insert(bytes_.end(), bytes, bytes + numBytes);
        if (numBytesWritten) *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult VST3_METHOD seek(int64_t, int32_t, int64_t*) override { return kNotImplemented; }
    tresult VST3_METHOD tell(int64_t* pos) override {
        *pos = static_cast<int64_t>(position_);
        return kResultOk;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The plug-in takes no more than one chunk, however long the stream.
    size_t consumed() const { return position_; }

  private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

// One parameter's changes within a block. The points stay in the order drawn, so offsets may go
// backwards, repeat or lie outside the block.
class FuzzQueue final : public IParamValueQueue {
  public:
    ParamID id = 0;
    std::vector<std::pair<int32_t, double>> points;
    tresult VST3_METHOD queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    ParamID VST3_METHOD getParameterId() override { return id; }
    int32_t VST3_METHOD getPointCount() override { return static_cast<int32_t>(points.size()); }
    tresult VST3_METHOD getPoint(int32_t index, int32_t& offset, ParamValue& value) override {
        if (index < 0 || index >= getPointCount()) std::abort(); // asked for a point it lacks
        offset = points[static_cast<size_t>(index)].first;
        value = points[static_cast<size_t>(index)].second;
        return kResultOk;
    }
    tresult VST3_METHOD addPoint(int32_t, ParamValue, int32_t&) override { return kResultFalse; }
};

class FuzzChanges final : public IParameterChanges {
  public:
    std::vector<FuzzQueue> queues;
    tresult VST3_METHOD queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    int32_t VST3_METHOD getParameterCount() override { return static_cast<int32_t>(queues.size()); }
    // The pointer leads into the vector, so queues must not be resized once the plug-in has been
    // handed the list.
    IParamValueQueue* VST3_METHOD getParameterData(int32_t index) override {
        if (index < 0 || index >= getParameterCount()) std::abort();
        return &queues[static_cast<size_t>(index)];
    }
    IParamValueQueue* VST3_METHOD addParameterData(const ParamID&, int32_t&) override {
        return nullptr;
    }
};

// Selectors 0 to 43 pick from the 11 entries, e.g. 18 gives entry 7, the ID 1000; higher ones take
// four raw bytes as the ID.
ParamID fuzzId(ByteReader& in) {
    static constexpr ParamID kIds[] = {0, 1, 2, 3, 4, 5, 6, 1000, 7, 999, 0xFFFFFFFFu};
    const uint8_t selector = in.byte();
    return selector < 4 * std::size(kIds) ? kIds[selector % std::size(kIds)] : in.raw<ParamID>();
}

int32_t fuzzOffset(ByteReader& in, int32_t frames) {
    const uint8_t selector = in.byte();
    // The modulus is frames + 1, so the offset just past the last sample is drawn too: with 100
    // frames, selector 100 gives 100 and 150 gives 49. Zero frames give offset 0.
    if (selector < 200) return frames > 0 ? selector % (frames + 1) : 0;
    return hostIndex(in);
}

// Finite output is checked at the rates hosts run at; at absurd ones (a denormal, 1e30) the
// engine computes what its formulas give, as in the VST 2.4 module.
bool checkedRate(double rate) {
    // Both comparisons are false for a NaN rate, so it counts as unchecked.
    return rate >= 1000.0 && rate <= 1e6;
}

template <class Sample>
void processCall(corvalith2::vst3binding::Plugin& plugin, ByteReader& in, int32_t sampleSize,
                 double rate) {
    const auto frames = static_cast<int32_t>(in.upTo(600));
    FuzzChanges changes;
    // Up to 20 queues for seven parameters, so the same ID can turn up in several queues of one
    // call.
    changes.queues.resize(in.upTo(20));
    for (FuzzQueue& queue : changes.queues) {
        queue.id = fuzzId(in);
        queue.points.resize(in.upTo(6));
        // Braced initialisers are evaluated left to right, so the offset's bytes are always read
        // before the value's and an input replays the same way under every compiler.
        for (auto& point : queue.points)
            point = {fuzzOffset(in, frames), static_cast<double>(hostFloat(in))};
    }
    const bool inPlace = in.byte() & 1;
    std::vector<Sample> channels[4];
    for (int c = 0; c < 4; ++c) {
        // The extra element keeps data() non-null when frames is 0. The input is a fixed sine of
        // at most 0.8, so a non-finite output can't have come from the samples fed in.
        channels[c].resize(static_cast<size_t>(frames) + 1);
        for (int32_t i = 0; i < frames; ++i)
            channels[c][static_cast<size_t>(i)] =
                static_cast<Sample>(0.8 * std::sin(0.01 * (i + 1) * (c + 1)));
    }
    Sample* inputs[] = {channels[0].data(), channels[1].data()};
    Sample* outputs[] = {inPlace ? inputs[0] : channels[2].data(),
                         inPlace ? inputs[1] : channels[3].data()};
    AudioBusBuffers inBus = {}, outBus = {};
    inBus.numChannels = outBus.numChannels = 2;
    // In VST3 this pointer shares its storage with the 64-bit one, so the cast serves double
    // buffers too; symbolicSampleSize tells the plug-in which type they hold.
    inBus.channelBuffers32 = reinterpret_cast<float**>(inputs);
    outBus.channelBuffers32 = reinterpret_cast<float**>(outputs);
    ProcessData data = {};
    data.symbolicSampleSize = sampleSize;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = (in.byte() & 3) ? &changes : nullptr;
    // process stands first in the condition so that it runs at every rate; a refused call or an
    // unchecked rate skips just the output check.
    if (plugin.process(data) != kResultOk || !checkedRate(rate)) return;
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            if (!std::isfinite(outputs[c][i])) std::abort();
}

void checkValues(corvalith2::vst3binding::Plugin& plugin) {
    for (ParamID id = 0; id < 7; ++id) {
        const double value = plugin.getParamNormalized(id);
        // Written as a negated range so that NaN, which fails both comparisons, aborts too.
        if (!(value >= 0.0 && value <= 1.0)) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    auto* plugin = new corvalith2::vst3binding::Plugin();
    double rate = 44100.0;
    SpeakerArrangement stereo = kStereo;
    // Stereo in and out matches the two-channel buses that processCall builds.
    plugin->setBusArrangements(&stereo, 1, &stereo, 1);
    // Each pass takes at least the selector byte, so the loop ends with the input; an operation
    // cut short reads zeros.
    while (!in.exhausted()) {
        switch (in.byte() % 6) {
        case 0: {
            // Lengths of 0 to 40 fall on both sides of the 28 bytes a saved state has.
            FuzzStream stream(in.bytes(in.upTo(40)));
            plugin->setState(&stream);
            if (stream.consumed() > 28) std::abort();
            break;
        }
        case 1: {
            ProcessSetup setup = {kRealtime, static_cast<int32_t>(in.byte() % 3), 1024,
                                  static_cast<double>(hostFloat(in))};
            // rate follows accepted setups only, so the finite-output check goes by the rate the
            // plug-in last agreed to.
            if (plugin->setupProcessing(setup) == kResultOk) rate = setup.sampleRate;
            break;
        }
        case 2:
            plugin->setActive(in.byte() & 1);
            break;
        case 3: {
            // Drawn independently of the size given to setupProcessing, so the two may disagree.
            // Every size but kSample64 gets float buffers.
            const int32_t sampleSize = in.byte() % 3;
            if (sampleSize == kSample64)
                processCall<double>(*plugin, in, sampleSize, rate);
            else
                processCall<float>(*plugin, in, sampleSize, rate);
            break;
        }
        case 4: {
            const ParamID id = fuzzId(in);
            const double value = hostFloat(in);
            plugin->setParamNormalized(id, value);
            String128 text = {};
            // The text goes back through the parser just to exercise it; the parsed value isn't
            // compared, since formatting may round.
            if (plugin->getParamStringByValue(id, value, text) == kResultOk) {
                ParamValue back = 0.0;
                plugin->getParamValueByString(id, text, back);
            }
            break;
        }
        default: {
            FuzzStream saved({});
            if (plugin->getState(&saved) != kResultOk || saved.bytes().size() != 28) std::abort();
            break;
        }
        }
        // Checking after every operation, not once at the end, stops the run at the call that let
        // a value out of range.
        checkValues(*plugin);
    }
    plugin->release();
    return 0;
}
