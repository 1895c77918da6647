// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The module's ways in: GetPluginFactory, which hands out the one factory, and the load and
// unload notifications each platform's hosts call (ModuleEntry and ModuleExit on Linux,
// InitDll and ExitDll on Windows).
#include "vst3_parameters.h"
#include "vst3_plugin.h"

#include <cstring>
#include <new>

#if defined(_WIN32)
#define CORVALITH2_EXPORT __declspec(dllexport)
#else
#define CORVALITH2_EXPORT __attribute__((visibility("default")))
#endif

#ifndef CORVALITH2_VERSION
#define CORVALITH2_VERSION "1.0.0"
#endif

namespace corvalith2::vst3binding {

namespace {

using namespace vst3;

// The same identity as the VST 2.4 module's.
constexpr const char* kName = "Corvalith2";
constexpr const char* kVendor = "fenmoravik";
constexpr const char* kSubCategories = "Fx";
// The interface version whose calls the plug-in answers.
constexpr const char* kInterfaceVersion = "VST 3.7.0";

template <size_t N> void copyText(const char* text, char (&field)[N]) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = 0;
}

// Lives as long as the module; hosts' references to it count nothing.
class Factory final : public IPluginFactory3 {
  public:
    tresult VST3_METHOD queryInterface(const TUID iid, void** object) override {
        if (!object) return kInvalidArgument;
        *object = nullptr;
        if (!iid) return kInvalidArgument;
        if (!sameUid(iid, FUnknown::iid) && !sameUid(iid, IPluginFactory::iid) &&
            !sameUid(iid, IPluginFactory2::iid) && !sameUid(iid, IPluginFactory3::iid))
            return kNoInterface;
        *object = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }

    tresult VST3_METHOD getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        *info = {};
        copyText(kVendor, info->vendor);
        info->flags = kUnicode;
        return kResultOk;
    }

    int32_t VST3_METHOD countClasses() override { return 1; }

    tresult VST3_METHOD getClassInfo(int32_t index, PClassInfo* info) override {
        if (!info || index != 0) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, kClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copyText(kAudioModuleClass, info->category);
        copyText(kName, info->name);
        return kResultOk;
    }

    tresult VST3_METHOD getClassInfo2(int32_t index, PClassInfo2* info) override {
        if (!info || index != 0) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, kClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copyText(kAudioModuleClass, info->category);
        copyText(kName, info->name);
        // One object is component and controller at once: it cannot be split across
        // processes, so the class is not distributable.
        info->classFlags = 0;
        copyText(kSubCategories, info->subCategories);
        copyText(kVendor, info->vendor);
        copyText(CORVALITH2_VERSION, info->version);
        copyText(kInterfaceVersion, info->sdkVersion);
        return kResultOk;
    }

    tresult VST3_METHOD getClassInfoUnicode(int32_t index, PClassInfoW* info) override {
        if (!info || index != 0) return kInvalidArgument;
        *info = {};
        std::memcpy(info->cid, kClassId.bytes, sizeof info->cid);
        info->cardinality = kManyInstances;
        copyText(kAudioModuleClass, info->category);
        copyToUtf16(kName, info->name, 64);
        info->classFlags = 0;
        copyText(kSubCategories, info->subCategories);
        copyToUtf16(kVendor, info->vendor, 64);
        copyToUtf16(CORVALITH2_VERSION, info->version, 64);
        copyToUtf16(kInterfaceVersion, info->sdkVersion, 64);
        return kResultOk;
    }

    tresult VST3_METHOD setHostContext(FUnknown*) override { return kResultOk; }

    tresult VST3_METHOD createInstance(FIDString cid, FIDString iid, void** object) override {
        if (!object) return kInvalidArgument;
        *object = nullptr;
        if (!cid || !iid) return kInvalidArgument;
        if (!sameUid(cid, kClassId)) return kResultFalse;
        Plugin* plugin = new (std::nothrow) Plugin();
        if (!plugin) return kOutOfMemory;
        // The host's reference is the one queryInterface adds; the creation's own goes.
        const tresult result = plugin->queryInterface(iid, object);
        plugin->release();
        return result;
    }
};

Factory theFactory;

} // namespace

} // namespace corvalith2::vst3binding

extern "C" {

CORVALITH2_EXPORT vst3::IPluginFactory* VST3_METHOD GetPluginFactory() {
    return &corvalith2::vst3binding::theFactory;
}

#if defined(_WIN32)
CORVALITH2_EXPORT bool InitDll() {
    return true;
}
CORVALITH2_EXPORT bool ExitDll() {
    return true;
}
#else
CORVALITH2_EXPORT bool ModuleEntry(void*) {
    return true;
}
CORVALITH2_EXPORT bool ModuleExit() {
    return true;
}
#endif
}
