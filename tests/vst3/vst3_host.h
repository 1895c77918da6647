// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// A small VST3 host for the tests: the built bundle's module loaded as hosts load it, reached
// only through GetPluginFactory, with the host-side objects a processing call and the state
// calls take (a memory stream, parameter-change queues).
#include "dynamic_library.h"
#include "vst3_audio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vst3host {

using namespace vst3;

inline std::string vst3ModulePath() {
    if (const char* path = std::getenv("CORVALITH2_VST3_MODULE")) return path;
#if defined(CORVALITH2_VST3_BINARY)
    return CORVALITH2_VST3_BINARY;
#else
    return "Corvalith2.so";
#endif
}

// The module, loaded once per test program and kept loaded, its entry called as hosts do.
struct Vst3Module {
    std::unique_ptr<vsthost::DynamicLibrary> library;
    IPluginFactory* factory = nullptr;
};

inline const Vst3Module& vst3Module() {
    static Vst3Module loaded = [] {
        Vst3Module module;
        std::string error;
        module.library = vsthost::DynamicLibrary::open(vst3ModulePath(), error);
        if (!module.library) {
            ADD_FAILURE() << error;
            return module;
        }
#if defined(_WIN32)
        auto entry = reinterpret_cast<bool (*)()>(module.library->symbol("InitDll"));
        if (!entry || !entry()) ADD_FAILURE() << "InitDll failed";
#else
        auto entry = reinterpret_cast<bool (*)(void*)>(module.library->symbol("ModuleEntry"));
        if (!entry || !entry(nullptr)) ADD_FAILURE() << "ModuleEntry failed";
#endif
        auto getFactory =
            reinterpret_cast<GetPluginFactoryProc>(module.library->symbol("GetPluginFactory"));
        if (!getFactory) {
            ADD_FAILURE() << "no GetPluginFactory";
            return module;
        }
        module.factory = getFactory();
        return module;
    }();
    return loaded;
}

// An interface pointer holding one reference.
template <class Interface> struct Ref {
    Interface* p = nullptr;
    Ref() = default;
    explicit Ref(Interface* raw) : p(raw) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : p(other.p) { other.p = nullptr; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            if (p) p->release();
            p = other.p;
            other.p = nullptr;
        }
        return *this;
    }
    ~Ref() {
        if (p) p->release();
    }
    Interface* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

template <class Interface, class From> Ref<Interface> query(From* object) {
    void* result = nullptr;
    if (!object || object->queryInterface(Interface::iid.bytes, &result) != kResultOk)
        return Ref<Interface>();
    return Ref<Interface>(static_cast<Interface*>(result));
}

// One plug-in instance as a host holds it: the component, its processor and its controller.
struct Instance {
    Ref<IComponent> component;
    Ref<IAudioProcessor> processor;
    Ref<IEditController> controller;
};

Uid classIdOfFirstClass();

// A created and initialized instance; its noise is seeded from rand() as it is created.
Instance createInstance();

// Stereo in and out, the sample size and rate set, activated and processing.
void prepare(const Instance& instance, int32_t sampleSize = kSample32, double rate = 44100.0,
             int32_t maxBlock = 4096);

// A growable byte stream, as hosts hand to the state calls.
class MemoryStream final : public IBStream {
  public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    tresult VST3_METHOD queryInterface(const TUID iid, void** object) override;
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    tresult VST3_METHOD read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
    tresult VST3_METHOD write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
    tresult VST3_METHOD seek(int64_t pos, int32_t mode, int64_t* result) override;
    tresult VST3_METHOD tell(int64_t* pos) override;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    int64_t position() const { return position_; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t position_ = 0;
};

// The parameter changes of one block: a queue per parameter, points in offset order.
class ValueQueue final : public IParamValueQueue {
  public:
    explicit ValueQueue(ParamID id) : id_(id) {}
    tresult VST3_METHOD queryInterface(const TUID, void** object) override {
        if (object) *object = nullptr;
        return kNoInterface;
    }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    ParamID VST3_METHOD getParameterId() override { return id_; }
    int32_t VST3_METHOD getPointCount() override { return static_cast<int32_t>(points_.size()); }
    tresult VST3_METHOD getPoint(int32_t index, int32_t& offset, ParamValue& value) override;
    tresult VST3_METHOD addPoint(int32_t offset, ParamValue value, int32_t& index) override;

  private:
    ParamID id_;
    std::vector<std::pair<int32_t, ParamValue>> points_;
};

class ParameterChanges final : public IParameterChanges {
  public:
    tresult VST3_METHOD queryInterface(const TUID, void** object) override {
        if (object) *object = nullptr;
        return kNoInterface;
    }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    int32_t VST3_METHOD getParameterCount() override {
        return static_cast<int32_t>(queues_.size());
    }
    IParamValueQueue* VST3_METHOD getParameterData(int32_t index) override;
    IParamValueQueue* VST3_METHOD addParameterData(const ParamID& id, int32_t& index) override;

    void add(ParamID id, int32_t offset, ParamValue value) {
        int32_t index = 0, point = 0;
        addParameterData(id, index)->addPoint(offset, value, point);
    }

  private:
    std::vector<std::unique_ptr<ValueQueue>> queues_;
};

// One call's stereo buffers of either sample type.
template <class Sample> struct StereoBuffers {
    std::vector<Sample> channel[2];
    Sample* pointers[2] = {nullptr, nullptr};
    AudioBusBuffers bus = {};

    explicit StereoBuffers(size_t frames) {
        for (int c = 0; c < 2; ++c) {
            channel[c].assign(frames, Sample(0));
            pointers[c] = channel[c].data();
        }
        bus.numChannels = 2;
        if constexpr (sizeof(Sample) == sizeof(float))
            bus.channelBuffers32 = reinterpret_cast<float**>(pointers);
        else
            bus.channelBuffers64 = reinterpret_cast<double**>(pointers);
    }
};

// One processing call over the given buffers; the changes may be null.
template <class Sample>
tresult processBlock(const Instance& instance, StereoBuffers<Sample>& in,
                     StereoBuffers<Sample>& out, int32_t frames,
                     IParameterChanges* changes = nullptr, int32_t processMode = kRealtime) {
    ProcessData data = {};
    data.processMode = processMode;
    data.symbolicSampleSize = sizeof(Sample) == sizeof(float) ? kSample32 : kSample64;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in.bus;
    data.outputs = &out.bus;
    data.inputParameterChanges = changes;
    return instance.processor->process(data);
}

std::string toAscii(const TChar* text);

} // namespace vst3host
