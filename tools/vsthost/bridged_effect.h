// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "aeffect.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vsthost {

// The VST 2.4 side of a plug-in of another format presented as a VST 2.4 module: the AEffect
// record, its dispatcher and its processing calls, each forwarded to the format's side, which
// derives from this. An instance deletes itself on effClose.
class BridgedEffect {
  public:
    virtual ~BridgedEffect() = default;
    BridgedEffect(const BridgedEffect&) = delete;
    BridgedEffect& operator=(const BridgedEffect&) = delete;

    AEffect* record() { return &effect_; }

  protected:
    enum class ParameterText { Name, Label, Display };

    // Fills the record once the format's side knows what it offers.
    BridgedEffect(std::string name, std::string vendor);
    void publish(int32_t numParams, bool canProcessDoubles, int32_t initialDelay);

    int32_t numParameters() const { return effect_.numParams; }
    bool knownParameter(int32_t index) const { return index >= 0 && index < effect_.numParams; }
    float sampleRate() const { return sampleRate_; }
    int32_t blockSize() const { return blockSize_; }

    // The format's side. Parameter calls are given known indices only.
    virtual void setActive(bool on) = 0;
    virtual void setProcessing(bool on) { (void)on; }
    virtual std::string parameterText(int32_t index, ParameterText which) = 0;
    virtual void setParameter(int32_t index, float value) = 0;
    virtual float getParameter(int32_t index) = 0;
    // The plug-in's state, or false when it gives none.
    virtual bool saveState(std::vector<uint8_t>& bytes) = 0;
    virtual void loadState(const std::vector<uint8_t>& bytes) = 0;
    virtual void process(float** inputs, float** outputs, int32_t frames) = 0;
    virtual void process(double** inputs, double** outputs, int32_t frames) = 0;
    // Called at each dispatcher call, on the host's main thread.
    virtual void onMainThread() {}

  private:
    static BridgedEffect& of(AEffect* e) { return *static_cast<BridgedEffect*>(e->object); }
    static intptr_t VST2_CALLBACK dispatch(AEffect* e, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);
    static void VST2_CALLBACK setParameterOf(AEffect* e, int32_t index, float value);
    static float VST2_CALLBACK getParameterOf(AEffect* e, int32_t index);
    static void VST2_CALLBACK processFloat(AEffect* e, float** in, float** out, int32_t frames);
    static void VST2_CALLBACK processDouble(AEffect* e, double** in, double** out, int32_t frames);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    AEffect effect_ = {};
    std::string name_, vendor_;
    float sampleRate_ = 44100.0f;
    int32_t blockSize_ = 1024;
    std::vector<uint8_t> chunk_; // the last chunk handed out, kept until the next or the close
    std::string programName_;    // the formats bridged have none: kept here for the host
};

// A module of another format whose instances are reached through VST 2.4 records.
class BridgedModule {
  public:
    virtual ~BridgedModule() = default;
    // A new instance's record, closed by effClose; null if the module makes none.
    virtual AEffect* createEffect() const = 0;
};

// A byte stream over a vector, for the formats' state calls: reads from position on, writes
// append.
struct ByteStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;

    size_t read(void* buffer, size_t count);
    void write(const void* buffer, size_t count);
};

} // namespace vsthost
