// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "bridged_effect.h"

#include <algorithm>
#include <cstring>

namespace vsthost {

namespace {

// Answers a VST 2.4 host's C calls on behalf of an object derived from BridgedEffect. publish()
// puts static callbacks into the AEffect record and the instance into its object field; each
// callback gets the instance back from there and calls a virtual method on it. Dispatcher opcodes
// go through answer(), which settles the names and the version itself and passes activation,
// parameter texts and state on. The record is of no use to a host before publish() has run.
// ByteStream, at the end, is the memory buffer a derived class can put behind its format's state
// streams.
void copyText(const std::string& text, void* ptr, size_t capacity) {
    if (!ptr) return;
    const size_t length = std::min(text.size(), capacity);
    std::memcpy(ptr, text.data(), length);
    // The terminator comes on top of capacity, so ptr needs room for capacity + 1 bytes: a
    // parameter text cut to 63 characters fills 64.
    static_cast<char*>(ptr)[length] = 0;
}

} // namespace

BridgedEffect::BridgedEffect(std::string name, std::string vendor)
    : name_(std::move(name)), vendor_(std::move(vendor)) {}

// Until this has run numParams is 0, so knownParameter() refuses every index.
void BridgedEffect::publish(int32_t numParams, bool canProcessDoubles, int32_t initialDelay) {
    effect_.magic = kEffectMagic;
    effect_.dispatcher = dispatch;
    effect_.setParameter = setParameterOf;
    effect_.getParameter = getParameterOf;
    effect_.numParams = numParams;
    effect_.numInputs = effect_.numOutputs = 2;
    effect_.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    if (canProcessDoubles) effect_.flags |= effFlagsCanDoubleReplacing;
    effect_.initialDelay = initialDelay;
    effect_.object = this;
    effect_.processReplacing = processFloat;
    effect_.processDoubleReplacing = processDouble;
}

intptr_t VST2_CALLBACK BridgedEffect::dispatch(AEffect* e, int32_t opcode, int32_t index,
                                               intptr_t value, void* ptr, float opt) {
    BridgedEffect& b = of(e);
    if (opcode == effClose) {
        // The record lives inside the instance, so both are gone after this; hence the close
        // returns before onMainThread() and answer().
        delete &b;
        return 1;
    }
    b.onMainThread();
    return b.answer(opcode, index, value, ptr, opt);
}

intptr_t BridgedEffect::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
    switch (opcode) {
    case effSetSampleRate:
        // Only noted here, like the block size below: ClapEffect reads both when it is activated,
        // so a change made while it is active waits for the next activation.
        sampleRate_ = opt;
        return 0;
    case effSetBlockSize:
        blockSize_ = static_cast<int32_t>(value);
        return 0;
    case effMainsChanged:
        setActive(value != 0);
        return 0;
    case effStartProcess:
    case effStopProcess:
        setProcessing(opcode == effStartProcess);
        return 0;
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay:
        // An unknown index leaves the host's buffer as it was.
        if (knownParameter(index))
            copyText(parameterText(index, opcode == effGetParamName    ? ParameterText::Name
                                          : opcode == effGetParamLabel ? ParameterText::Label
                                                                       : ParameterText::Display),
                     ptr, 63);
        return 0;
    case effGetChunk: {
        std::vector<uint8_t> bytes;
        if (!ptr || !saveState(bytes)) return 0;
        // Replaced only once the save has succeeded, so that a failed one leaves the pointer
        // handed out earlier valid.
        chunk_ = std::move(bytes);
        *static_cast<void**>(ptr) = chunk_.data();
        return static_cast<intptr_t>(chunk_.size());
    }
    case effSetChunk:
        if (!ptr || value <= 0) return 0;
        loadState(
            std::vector<uint8_t>(static_cast<uint8_t*>(ptr), static_cast<uint8_t*>(ptr) + value));
        return 0;
    case effSetProgramName:
        // Read up to its terminator first, then cut to kVstMaxProgNameLen characters.
        if (ptr) programName_.assign(static_cast<const char*>(ptr), 0, kVstMaxProgNameLen);
        return 0;
    case effGetProgramName:
        copyText(programName_, ptr, kVstMaxProgNameLen);
        return 0;
    case effGetEffectName:
        copyText(name_, ptr, kVstMaxEffectNameLen);
        return 1;
    case effGetVendorString:
        copyText(vendor_, ptr, kVstMaxVendorStrLen);
        return 1;
    case effGetProductString:
        copyText(vendor_ + " " + name_, ptr, kVstMaxProductStrLen);
        return 1;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effGetVstVersion:
        return kVstVersion;
    default:
        return 0;
    }
}

void VST2_CALLBACK BridgedEffect::setParameterOf(AEffect* e, int32_t index, float value) {
    BridgedEffect& b = of(e);
    if (b.knownParameter(index)) b.setParameter(index, value);
}

float VST2_CALLBACK BridgedEffect::getParameterOf(AEffect* e, int32_t index) {
    BridgedEffect& b = of(e);
    return b.knownParameter(index) ? b.getParameter(index) : 0.0f;
}

void VST2_CALLBACK BridgedEffect::processFloat(AEffect* e, float** in, float** out,
                                               int32_t frames) {
    of(e).process(in, out, frames);
}

void VST2_CALLBACK BridgedEffect::processDouble(AEffect* e, double** in, double** out,
                                                int32_t frames) {
    of(e).process(in, out, frames);
}

size_t ByteStream::read(void* buffer, size_t count) {
    // The inner minimum keeps the subtraction from wrapping when position stands past the end.
    // With 10 bytes, position 8 and a count of 4, the last 2 bytes are copied and 2 is returned;
    // the next read returns 0.
    count = std::min(bytes.size() - std::min(position, bytes.size()), count);
    if (count > 0) std::memcpy(buffer, bytes.data() + position, count);
    position += count;
    return count;
}

void ByteStream::write(const void* buffer, size_t count) {
    const auto* data = static_cast<const uint8_t*>(buffer);
    if (count > 0) bytes.insert(bytes.end(), data, data + count);
}

} // namespace vsthost
