// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// A stand-in VST 2.4 module for the renderer's tests: copies its input to its output, offers
// only the 32-bit call, and has no parameters unless given some. Built in variants: FAKE_OUTPUTS
// sets the output count, FAKE_ENTRY_NAME the exported entry's name (anything but VSTPluginMain
// hides it), and FAKE_SIGNAL_AT_CALL, when set, sends the process FAKE_SIGNAL (SIGINT unless given)
// in that processing call. FAKE_PARAMETERS gives it that many parameters, numbers but for "Off"
// that the first shows at 0, and a budget of display texts that ends the process when it is spent.
// FAKE_DOUBLE offers the 64-bit call as well, which copies its input as exactly. FAKE_STRICT ends
// the process in a processing call that a host must not make: before the sample rate, the block
// size, the resume and effStartProcess, or with more frames than the block size it announced.
// FAKE_LINK_AT_CALL makes, in that processing call, a symbolic link to /dev/null at the path that
// the environment's FAKE_LINK_PATH gives, as another program might while a render runs.
// FAKE_DELAY makes it a delay line of that many frames, which it reports as its initial delay.
// FAKE_SPOIL_AT_CALL overwrites the file named by $FAKE_SPOIL_FILE in that processing call.
#include "aeffect.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

#if defined(FAKE_PARAMETERS)
constexpr int kParameters = FAKE_PARAMETERS;
#else
constexpr int kParameters = 0;
#endif
float values[kParameters > 0 ? kParameters : 1];
int displaysLeft = 30 * kParameters + 2000;

void display(int32_t index, char* text) {
    if (--displaysLeft < 0) std::abort();
    if (index < 0 || index >= kParameters) return;
    if (index == 0 && values[0] == 0.0f)
        std::strcpy(text, "Off");
    else
        std::snprintf(text, 8, "%.3f", double(values[index]));
}

#if defined(FAKE_STRICT)
struct HostCalls {
    float sampleRate = 0.0f;
    intptr_t blockSize = 0;
    bool resumed = false, started = false;
} host;
#endif

intptr_t VST2_CALLBACK dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                void* ptr, float opt) {
#if defined(FAKE_STRICT)
    if (opcode == effSetSampleRate) host.sampleRate = opt;
    if (opcode == effSetBlockSize) host.blockSize = value;
    if (opcode == effMainsChanged) host.resumed = value != 0;
    if (opcode == effStartProcess) host.started = true;
    if (opcode == effStopProcess) host.started = false;
#else
    static_cast<void>(value);
    static_cast<void>(opt);
#endif
    switch (opcode) {
    case effClose:
        delete effect;
        return 1;
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), "Passthrough");
        return 1;
    case effGetVendorString:
        std::strcpy(static_cast<char*>(ptr), "tests");
        return 1;
    case effGetParamName:
        std::snprintf(static_cast<char*>(ptr), 8, "P%d", int(index));
        return 0;
    case effGetParamDisplay:
        display(index, static_cast<char*>(ptr));
        return 0;
    default:
        return 0;
    }
}

void checkCall(int32_t frames) {
#if defined(FAKE_STRICT)
    if (host.sampleRate <= 0.0f || !host.resumed || !host.started || frames > host.blockSize)
        std::abort();
#else
    static_cast<void>(frames);
#endif
}
#if defined(FAKE_DELAY)
constexpr int32_t kDelay = FAKE_DELAY;
float delayLine[2][kDelay];
int32_t delayAt = 0;
#endif

void VST2_CALLBACK copyThrough(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
#if defined(FAKE_SIGNAL_AT_CALL)
#if !defined(FAKE_SIGNAL)
#define FAKE_SIGNAL SIGINT
#endif
    static int calls = 0;
    if (++calls == FAKE_SIGNAL_AT_CALL) std::raise(FAKE_SIGNAL);
#endif
    checkCall(frames);
#if defined(FAKE_LINK_AT_CALL)
    static int linkCalls = 0;
    if (++linkCalls == FAKE_LINK_AT_CALL && std::getenv("FAKE_LINK_PATH"))
        if (symlink("/dev/null", std::getenv("FAKE_LINK_PATH")) != 0) std::abort();
#endif
#if defined(FAKE_SPOIL_AT_CALL)
    static int spoilCalls = 0;
    if (++spoilCalls == FAKE_SPOIL_AT_CALL)
        if (std::FILE* file = std::fopen(std::getenv("FAKE_SPOIL_FILE"), "w")) {
            std::fputs("spoilt\n", file);
            std::fclose(file);
        }
#endif
#if defined(FAKE_DELAY)
    (void)effect;
    for (int32_t f = 0; f < frames; ++f, delayAt = (delayAt + 1) % kDelay)
        for (int32_t channel = 0; channel < 2; ++channel) {
            const float in = inputs[channel][f];
            outputs[channel][f] = delayLine[channel][delayAt];
            delayLine[channel][delayAt] = in;
        }
#else
    for (int32_t channel = 0; channel < effect->numOutputs; ++channel)
        std::copy(inputs[channel], inputs[channel] + frames, outputs[channel]);
#endif
}

#if defined(FAKE_DOUBLE)
void VST2_CALLBACK copyThroughDouble(AEffect* effect, double** inputs, double** outputs,
                                     int32_t frames) {
    checkCall(frames);
    for (int32_t channel = 0; channel < effect->numOutputs; ++channel)
        std::copy(inputs[channel], inputs[channel] + frames, outputs[channel]);
}
#endif

void VST2_CALLBACK setParameter(AEffect*, int32_t index, float value) {
    if (index >= 0 && index < kParameters) values[index] = value;
}
float VST2_CALLBACK getParameter(AEffect*, int32_t index) {
    return index >= 0 && index < kParameters ? values[index] : 0.0f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* FAKE_ENTRY_NAME(audioMasterCallback) {
    auto* effect = new AEffect{};
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->numParams = kParameters;
    effect->numInputs = 2;
    effect->numOutputs = FAKE_OUTPUTS;
    effect->flags = effFlagsCanReplacing;
    effect->uniqueID = fourCharCode('t', 'P', 'a', 's');
    effect->version = 1;
    effect->processReplacing = copyThrough;
#if defined(FAKE_DOUBLE)
    effect->flags |= effFlagsCanDoubleReplacing;
    effect->processDoubleReplacing = copyThroughDouble;
#endif
#if defined(FAKE_DELAY)
    effect->initialDelay = FAKE_DELAY;
#endif
    return effect;
}
