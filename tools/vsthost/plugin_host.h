// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "aeffect.h"
#include "bridged_effect.h"
#include "dynamic_library.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vsthost {

using PluginEntry = AEffect* (*)(audioMasterCallback);

// Answers what a plug-in asks its host at creation: the interface version (2400), nothing else.
intptr_t VST2_CALLBACK minimalHostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                           intptr_t value, void* ptr, float opt);

// A VST 2.4 module and its entry point ("VSTPluginMain", or the older "main"); or a VST3
// bundle (a path ending in .vst3, or the module inside one), reached through Vst3Bridge; or a
// CLAP module (a path ending in .clap), reached through ClapBridge.
class PluginModule {
  public:
    static std::unique_ptr<PluginModule> load(const std::string& path, std::string& error);

    // The VST 2.4 entry point; null for a bridged module.
    PluginEntry entry() const { return entry_; }
    // A new instance's record, from either kind of module.
    AEffect* createEffect(audioMasterCallback host) const {
        return bridge_ ? bridge_->createEffect() : entry_(host);
    }

  private:
    PluginModule(std::unique_ptr<DynamicLibrary> library, PluginEntry entry)
        : library_(std::move(library)), entry_(entry) {}
    explicit PluginModule(std::unique_ptr<BridgedModule> bridge)
        : entry_(nullptr), bridge_(std::move(bridge)) {}

    std::unique_ptr<DynamicLibrary> library_;
    PluginEntry entry_;
    std::unique_ptr<BridgedModule> bridge_;
};

// One plug-in instance, reached only through its AEffect record; closed on destruction.
// Must not outlive the module it came from.
class PluginInstance {
  public:
    static std::unique_ptr<PluginInstance> create(const PluginModule& module, std::string& error,
                                                  audioMasterCallback host = minimalHostCallback);
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    AEffect* effect() const { return effect_; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f) const;

    std::string effectName() const;
    std::string vendorString() const;
    std::string productString() const;
    int32_t canDo(const std::string& capability) const;

    int32_t numParameters() const { return effect_->numParams; }
    std::string parameterName(int32_t index) const;
    std::string parameterLabel(int32_t index) const;
    std::string parameterDisplay(int32_t index) const;
    float getParameter(int32_t index) const { return effect_->getParameter(effect_, index); }
    void setParameter(int32_t index, float value) const {
        effect_->setParameter(effect_, index, value);
    }

    std::string programName() const;
    void setProgramName(const std::string& name) const;

    std::vector<uint8_t> getChunk(bool isPreset = false) const;
    intptr_t setChunk(const std::vector<uint8_t>& chunk, bool isPreset = false) const;

    void setSampleRate(float rate) const { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
    void setBlockSize(int32_t frames) const { dispatch(effSetBlockSize, 0, frames); }
    void setActive(bool on) const { dispatch(effMainsChanged, 0, on ? 1 : 0); }

    bool hasFlag(int32_t flag) const { return (effect_->flags & flag) != 0; }
    void process(float** inputs, float** outputs, int32_t frames) const {
        effect_->processReplacing(effect_, inputs, outputs, frames);
    }
    void process(double** inputs, double** outputs, int32_t frames) const {
        effect_->processDoubleReplacing(effect_, inputs, outputs, frames);
    }

  private:
    explicit PluginInstance(AEffect* effect) : effect_(effect) {}
    // Reads a text the plug-in writes into a buffer generous enough for any field.
    std::string text(int32_t opcode, int32_t index = 0) const;

    AEffect* effect_;
};

} // namespace vsthost
