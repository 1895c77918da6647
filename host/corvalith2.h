// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "audioeffect.h"
#include "corvalith2_version.h"
#include "engine.h"
#include "state_chunk.h"

#include <array>
#include <cstdint>
#include <string_view>

// The plug-in as the host sees it: identity, parameter texts, the state chunk and the program
// name around the signal engine, which does the processing.
//
// Which calls may run at the same time (nothing is locked):
// - Processing: one call at a time, on the host's audio thread; it owns the engine state.
// - Parameter values (set, get, display, and the chunk calls as far as they read or store
//   values): any thread at any time, also during processing. Each value is one atomic, so a
//   change lands whole and is taken by the next block.
// - The chunk block and the program name: the chunk and program-name calls come from one
//   thread at a time, as hosts make them from their UI or saving thread; they may overlap
//   processing and parameter calls, with which they share only the atomic values. Each call
//   writes within its fixed buffer and hands out a terminated name, so even a host that broke
//   this rule would read a mixed block or name at worst, never memory outside them.
class Corvalith2 : public AudioEffectX {
  public:
    static constexpr int32_t kUniqueId = fourCharCode('k', 'v', 'r', 'n');
    static constexpr int32_t kNumPrograms = 0;

    explicit Corvalith2(audioMasterCallback audioMaster,
                        corvalith2::SeedDraw seedDraw = corvalith2::standardSeedDraw);

    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, int32_t sampleFrames) override;

    void setParameter(int32_t index, float value) override { engine_.setParameter(index, value); }
    float getParameter(int32_t index) override { return engine_.getParameter(index); }

    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;

    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;

    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override { return corvalith2::kVstVendorVersion; }
    int32_t canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategEffect; }

  private:
    char programName_[kVstMaxProgNameLen + 1] = {};
    std::array<std::string_view, 3> canDoSet_;
    corvalith2::Engine engine_;
    // Handed to the host by getChunk; valid until the next getChunk or destruction.
    corvalith2::StateChunk chunk_ = {};
};

AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
