// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "plugin_host.h"

#include "clap_bridge.h"
#include "vst3_bridge.h"

#include <cstring>

namespace vsthost {

// Loads a plug-in module and drives its instances through the AEffect record, whichever format the
// module has. PluginModule::load picks a bridge or a plain shared library from the path, and
// PluginInstance::create then asks the module for a record, checks it and opens it. After that,
// the calls here go through dispatch to the record's own dispatcher, with text and chunks copied
// on the way. The module has to stay loaded until its instances are closed, since the dispatcher
// is code inside it.
intptr_t VST2_CALLBACK minimalHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*,
                                           float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

std::unique_ptr<PluginModule> PluginModule::load(const std::string& path, std::string& error) {
    const bool vst3 = Vst3Bridge::isVst3Path(path);
    // The path alone decides the format, so a failed bridge load is final and is not retried as a
    // VST 2.4 library.
    if (vst3 || ClapBridge::isClapPath(path)) {
        std::unique_ptr<BridgedModule> bridge;
        if (vst3)
            bridge = Vst3Bridge::load(path, error);
        else
            bridge = ClapBridge::load(path, error);
        if (!bridge) return nullptr;
        return std::unique_ptr<PluginModule>(new PluginModule(std::move(bridge)));
    }
    auto library = DynamicLibrary::open(path, error);
    if (!library) return nullptr;
    void* entry = library->symbol("VSTPluginMain");
    if (!entry) entry = library->symbol("main");
    if (!entry) {
        error = path + " has no VST entry point (VSTPluginMain)";
        return nullptr;
    }
    PluginEntry typed;
    static_assert(sizeof typed == sizeof entry, "function and data pointers differ in size");
    // Copying the bytes avoids a cast from a data pointer to a function pointer, which C++
    // supports only conditionally.
    std::memcpy(&typed, &entry, sizeof typed);
    return std::unique_ptr<PluginModule>(new PluginModule(std::move(library), typed));
}

std::unique_ptr<PluginInstance>
PluginInstance::create(const PluginModule& module, std::string& error, audioMasterCallback host) {
    // A bridged module ignores host; only a VST 2.4 entry point receives it.
    AEffect* effect = module.createEffect(host);
    if (!effect) {
        error = "the plug-in returned no instance";
        return nullptr;
    }
    if (effect->magic != kEffectMagic) {
        error = "the plug-in's record is not a VST 2 effect";
        return nullptr;
    }
    // From here on the instance owns the record, and its destructor sends effClose.
    std::unique_ptr<PluginInstance> instance(new PluginInstance(effect));
    instance->dispatch(effOpen);
    return instance;
}

PluginInstance::~PluginInstance() {
    dispatch(effClose);
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) const {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginInstance::text(int32_t opcode, int32_t index) const {
    // Zero filled, so an opcode the plug-in leaves unanswered reads as an empty string.
    char buffer[256] = {};
    dispatch(opcode, index, 0, buffer);
    // Ends the text within the buffer, at 255 characters at most.
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

std::string PluginInstance::effectName() const {
    return text(effGetEffectName);
}
std::string PluginInstance::vendorString() const {
    return text(effGetVendorString);
}
std::string PluginInstance::productString() const {
    return text(effGetProductString);
}
std::string PluginInstance::parameterName(int32_t index) const {
    return text(effGetParamName, index);
}
std::string PluginInstance::parameterLabel(int32_t index) const {
    return text(effGetParamLabel, index);
}
std::string PluginInstance::parameterDisplay(int32_t index) const {
    return text(effGetParamDisplay, index);
}
std::string PluginInstance::programName() const {
    return text(effGetProgramName);
}

void PluginInstance::setProgramName(const std::string& name) const {
    std::vector<char> copy(name.begin(), name.end());
    copy.push_back(0);
    dispatch(effSetProgramName, 0, 0, copy.data());
}

int32_t PluginInstance::canDo(const std::string& capability) const {
    std::vector<char> copy(capability.begin(), capability.end());
    copy.push_back(0);
    return static_cast<int32_t>(dispatch(effCanDo, 0, 0, copy.data()));
}

std::vector<uint8_t> PluginInstance::getChunk(bool isPreset) const {
    void* data = nullptr;
    // The plug-in stores the address of its own buffer in data and returns the size in bytes;
    // index 1 asks for the preset, 0 for the bank.
    const intptr_t size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (!data || size <= 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The copy keeps the result independent of the plug-in's buffer.
    return std::vector<uint8_t>(bytes, bytes + size);
}

intptr_t PluginInstance::setChunk(const std::vector<uint8_t>& chunk, bool isPreset) const {
    std::vector<uint8_t> copy = chunk; // the interface takes a non-const pointer
    // An empty chunk goes out as size 0 with a null pointer.
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(copy.size()),
                    copy.empty() ? nullptr : copy.data());
}

} // namespace vsthost
