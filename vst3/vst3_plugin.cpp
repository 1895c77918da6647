// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "vst3_plugin.h"

#include "change_schedule.h"
#include "parameter_table.h"
#include "state_chunk.h"
#include "vst3_parameters.h"

#include <cfloat>
#include <cmath>

namespace corvalith2::vst3binding {

using namespace vst3;

namespace {

bool isMainAudioBus(MediaType type, BusDirection dir, int32_t index) {
    return type == kAudio && (dir == kInput || dir == kOutput) && index == 0;
}

// Channels past the second are neither checked nor processed.
bool hasTwoChannels(const AudioBusBuffers& bus) {
    return bus.numChannels >= 2 && bus.channelBuffers32 && bus.channelBuffers32[0] &&
           bus.channelBuffers32[1];
}

// The engine takes the rate as a float, as VST 2.4 hosts hand it over.
bool usableSampleRate(double rate) {
    // The FLT_MAX test comes before the cast to keep the conversion in range. The test after it
    // refuses tiny positive rates that become zero as a float, such as 1e-60.
    return std::isfinite(rate) && rate <= FLT_MAX && static_cast<float>(rate) > 0.0f;
}

} // namespace

// Each interface is a different base with its own method table, so the cast must match the
// requested ID. FUnknown and IPluginBase are both reachable through more than one base; answering
// them through IComponent gives the same pointer each time.
tresult Plugin::queryInterface(const TUID iid, void** object) {
    if (!object) return kInvalidArgument;
    *object = nullptr;
    if (!iid) return kInvalidArgument;
    if (sameUid(iid, FUnknown::iid) || sameUid(iid, IPluginBase::iid) ||
        sameUid(iid, IComponent::iid))
        *object = static_cast<IComponent*>(this);
    else if (sameUid(iid, IAudioProcessor::iid))
        *object = static_cast<IAudioProcessor*>(this);
    else if (sameUid(iid, IEditController::iid))
        *object = static_cast<IEditController*>(this);
    else
        return kNoInterface;
    // The returned pointer carries a reference of its own, which the caller gives back with
    // release.
    addRef();
    return kResultOk;
}

uint32_t Plugin::addRef() {
    return references_.fetch_add(1) + 1;
}

uint32_t Plugin::release() {
    // fetch_sub returns the count before the subtraction, so just one caller sees zero left and
    // deletes. The count is kept in a local because no member may be touched after that.
    const uint32_t left = references_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

tresult Plugin::initialize(FUnknown*) {
    return kResultOk;
}

// Has the same effect as setActive(0): process answers kNotInitialized until the next activation.
// Parameter values are left alone.
tresult Plugin::terminate() {
    active_.store(false, std::memory_order_relaxed);
    return kResultOk;
}

tresult Plugin::getControllerClassId(TUID classId) {
    // The component is its own controller: there is no separate class to name.
    return classId ? kResultFalse : kInvalidArgument;
}

tresult Plugin::setIoMode(IoMode) {
    return kResultOk;
}

int32_t Plugin::getBusCount(MediaType type, BusDirection dir) {
    return type == kAudio && (dir == kInput || dir == kOutput) ? 1 : 0;
}

tresult Plugin::getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) {
    if (!isMainAudioBus(type, dir, index)) return kInvalidArgument;
    bus = {};
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = 2;
    copyToUtf16(dir == kInput ? "Stereo In" : "Stereo Out", bus.name, 128);
    bus.busType = kMain;
    bus.flags = kDefaultActive;
    return kResultOk;
}

tresult Plugin::getRoutingInfo(RoutingInfo&, RoutingInfo&) {
    return kNotImplemented;
}

// The state is only acknowledged, not recorded: process goes by the buffers it is handed.
tresult Plugin::activateBus(MediaType type, BusDirection dir, int32_t index, TBool) {
    return isMainAudioBus(type, dir, index) ? kResultOk : kInvalidArgument;
}

tresult Plugin::setActive(TBool state) {
    // The engine's state carries on through deactivation, as through a VST 2.4 host's suspend.
    active_.store(state != 0, std::memory_order_relaxed);
    return kResultOk;
}

tresult Plugin::setState(IBStream* state) {
    if (!state) return kInvalidArgument;
    // Never more than one chunk is read, whatever follows it in the stream.
    uint8_t bytes[kStateChunkSize];
    int32_t total = 0;
    while (total < kStateChunkSize) {
        int32_t got = 0;
        // A stream may deliver fewer bytes than asked for, so reading goes on until the chunk is
        // full, a read fails or nothing more arrives. A short total is left for decodeStateChunk
        // to judge.
        if (state->read(bytes + total, kStateChunkSize - total, &got) != kResultOk || got <= 0)
            break;
        // Keeps total within the buffer even if the stream reports more than was asked for: with
        // 10 bytes wanted and 12 reported, total grows by 10.
        total += got < kStateChunkSize - total ? got : kStateChunkSize - total;
    }
    ParameterFloats values;
    // Decoding finishes before the first parameter is set, so a refused chunk leaves the engine's
    // values as they were.
    if (!decodeStateChunk(bytes, total, values)) return kResultFalse;
    for (int32_t i = 0; i < kNumParameters; ++i)
        engine_.setParameter(i, values[i]);
    return kResultOk;
}

tresult Plugin::getState(IBStream* state) {
    if (!state) return kInvalidArgument;
    ParameterFloats values;
    for (int32_t i = 0; i < kNumParameters; ++i)
        values[i] = engine_.getParameter(i);
    StateChunk chunk;
    encodeStateChunk(values, chunk);
    int32_t written = 0;
    // A stream can report success after a partial write, so the byte count is checked as well.
    if (state->write(chunk.data(), kStateChunkSize, &written) != kResultOk ||
        written != kStateChunkSize)
        return kResultFalse;
    return kResultOk;
}

tresult Plugin::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                   SpeakerArrangement* outputs, int32_t numOuts) {
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    // The counts are tested before the arrays are read, because a count of zero may come with a
    // null pointer. Nothing is stored: any layout but one stereo pair gets kResultFalse, and the
    // buses stay stereo.
    const bool stereoPair =
        numIns == 1 && numOuts == 1 && inputs[0] == kStereo && outputs[0] == kStereo;
    return stereoPair ? kResultTrue : kResultFalse;
}

tresult Plugin::getBusArrangement(BusDirection dir, int32_t index,
                                  SpeakerArrangement& arrangement) {
    if (!isMainAudioBus(kAudio, dir, index)) return kInvalidArgument;
    arrangement = kStereo;
    return kResultOk;
}

tresult Plugin::canProcessSampleSize(int32_t symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue
                                                                              : kResultFalse;
}

// Only the rate is kept. The sample size is checked here but read again from each ProcessData, and
// the block limit is not used.
tresult Plugin::setupProcessing(ProcessSetup& setup) {
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue) return kInvalidArgument;
    // An unusable rate is refused; the last usable one (44100 Hz at first) stays in effect.
    if (!usableSampleRate(setup.sampleRate)) return kInvalidArgument;
    sampleRate_.store(static_cast<float>(setup.sampleRate), std::memory_order_relaxed);
    return kResultOk;
}

// The common path for setParamNormalized and for changes arriving in process. False means an
// unknown ID; a not-a-number bypass value is ignored yet still returns true.
bool Plugin::applyValue(ParamID id, ParamValue normalized) {
    if (id == kBypassId) {
        if (!std::isnan(normalized)) bypassed_.store(normalized >= 0.5, std::memory_order_relaxed);
        return true;
    }
    if (!isTableParameter(id)) return false;
    engine_.setParameter(static_cast<int32_t>(id), storedValue(normalized));
    return true;
}

// Handles one stretch in which no parameter changes. frames must be at least 1, because the last
// input sample is read at frames - 1.
template <class Sample>
void Plugin::processSpan(Sample** inputs, Sample** outputs, int32_t start, int32_t frames,
                         float sampleRate) {
    const Sample* in[] = {inputs[0] + start, inputs[1] + start};
    Sample* out[] = {outputs[0] + start, outputs[1] + start};
    if (bypassed_.load(std::memory_order_relaxed)) {
        // One sample late, as the processed output is; in place too.
        for (int c = 0; c < 2; ++c) {
            // With 0.2 held and inputs 0.5, 0.7, 0.9, the output is 0.2, 0.5, 0.7, and 0.9 is held
            // for the next span. Each input is read before its slot is written, which is what
            // allows in-place buffers.
            double held = lastInput_[c];
            for (int32_t i = 0; i < frames; ++i) {
                const double next = in[c][i];
                out[c][i] = static_cast<Sample>(held);
                held = next;
            }
            lastInput_[c] = held;
        }
        return;
    }
    // Read before the engine may overwrite them, when the host processes in place.
    const double lastLeft = in[0][frames - 1];
    const double lastRight = in[1][frames - 1];
    if constexpr (sizeof(Sample) == sizeof(float))
        engine_.processReplacing(in, out, frames, sampleRate);
    else
        engine_.processDoubleReplacing(in, out, frames, sampleRate);
    // Kept up to date while processing too, so that switching to bypass continues with the sample
    // just before the span. It is held as double to serve both sample sizes.
    lastInput_[0] = lastLeft;
    lastInput_[1] = lastRight;
}

tresult Plugin::process(ProcessData& data) {
    if (!active_.load(std::memory_order_relaxed)) return kNotInitialized;
    if (data.numSamples < 0 || canProcessSampleSize(data.symbolicSampleSize) != kResultTrue)
        return kInvalidArgument;
    // The result of applyValue is dropped, so a change for an unknown ID has no effect and does
    // not fail the block.
    auto apply = [this](ParamID id, ParamValue value) { applyValue(id, value); };
    ChangeSchedule schedule(data.inputParameterChanges, apply);
    const int32_t frames = data.numSamples;
    // The order matters: counts and array pointers are tested before the first bus is looked into.
    const bool buses = data.numInputs >= 1 && data.numOutputs >= 1 && data.inputs && data.outputs &&
                       hasTwoChannels(data.inputs[0]) && hasTwoChannels(data.outputs[0]);
    if (frames == 0 || !buses) {
        // A call without audio only hands over parameter changes.
        schedule.applyUpTo(INT32_MAX, apply);
        return frames == 0 ? kResultOk : kInvalidArgument;
    }
    // Read once, so that all spans of a block run at one rate even if setupProcessing stores
    // another meanwhile.
    const float sampleRate = sampleRate_.load(std::memory_order_relaxed);
    // The block is split at each change's offset: each span is one engine call, which gives
    // the same output as the host making the change between calls.
    for (int32_t position = 0; position < frames;) {
        schedule.applyUpTo(position, apply);
        // With 64 frames and changes at 16 and 40, the spans are 0 to 16, 16 to 40 and 40 to 64.
        // The loop relies on end lying past position, both to advance and to give processSpan at
        // least one frame.
        const int32_t end = schedule.nextOffset(frames);
        if (data.symbolicSampleSize == kSample64)
            processSpan(data.inputs[0].channelBuffers64, data.outputs[0].channelBuffers64, position,
                        end - position, sampleRate);
        else
            processSpan(data.inputs[0].channelBuffers32, data.outputs[0].channelBuffers32, position,
                        end - position, sampleRate);
        position = end;
    }
    // Changes placed at or past the block's end are applied after the last span, so they are not
    // lost and first sound in the next block.
    schedule.applyUpTo(INT32_MAX, apply);
    // No output channel is marked silent, whatever the input's flags say, since the delay can
    // carry a sample over from the block before.
    data.outputs[0].silenceFlags = 0;
    return kResultOk;
}

tresult Plugin::setComponentState(IBStream* state) {
    // The controller's values are the component's, which setState has already set; reading
    // the same chunk again changes nothing, and a host that only sends it here is served too.
    return setState(state);
}

int32_t Plugin::getParameterCount() {
    return kNumVst3Parameters;
}

// Valid indexes are 0 to 7, matching getParameterCount: the table parameters first, then bypass.
tresult Plugin::getParameterInfo(int32_t paramIndex, ParameterInfo& info) {
    return describeVst3Parameter(paramIndex, info) ? kResultOk : kInvalidArgument;
}

tresult Plugin::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    return writeVst3ValueText(id, valueNormalized, string) ? kResultOk : kResultFalse;
}

tresult Plugin::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    return vst3ValueFromText(id, string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue Plugin::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    return normalizedToPlain(id, valueNormalized);
}

ParamValue Plugin::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    return plainToNormalized(id, plainValue);
}

// Reads the live values that process works with, so changes made during processing show here. An
// unknown ID gives 0.0, as the return type has no room for an error.
ParamValue Plugin::getParamNormalized(ParamID id) {
    if (id == kBypassId) return bypassed_.load(std::memory_order_relaxed) ? 1.0 : 0.0;
    return isTableParameter(id) ? engine_.getParameter(static_cast<int32_t>(id)) : 0.0;
}

// kResultOk means that the ID is known, not that the value was taken: one that is not finite is
// passed on, and the engine keeps the old value.
tresult Plugin::setParamNormalized(ParamID id, ParamValue value) {
    return applyValue(id, value) ? kResultOk : kInvalidArgument;
}

} // namespace corvalith2::vst3binding
