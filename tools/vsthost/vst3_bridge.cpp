// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "vst3_bridge.h"

#include "bridged_effect.h"
#include "vst3_audio.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace vsthost {

using namespace vst3;

namespace {

#if defined(_WIN32)
constexpr const char* kBinaryFolder = "/Contents/x86_64-win/";
constexpr const char* kBinarySuffix = ".vst3";
#else
constexpr const char* kBinaryFolder = "/Contents/x86_64-linux/";
constexpr const char* kBinarySuffix = ".so";
#endif

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The module inside a bundle folder: Contents/<arch>-<platform>/<name><suffix>.
std::string modulePathOf(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!isFolder(path)) return path;
    const size_t slash = path.find_last_of('/');
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.size() - std::strlen(".vst3"));
    return path + kBinaryFolder + stem + kBinarySuffix;
}

std::string ascii(const TChar* text, size_t capacity) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i]; ++i)
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return out;
}

// The state calls' stream, over bytes in memory.
class VectorStream final : public IBStream {
  public:
    ByteStream data;
    tresult VST3_METHOD queryInterface(const TUID, void** object) override {
        if (object) *object = nullptr;
        return kNoInterface;
    }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    tresult VST3_METHOD read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override {
        const size_t count = data.read(buffer, static_cast<size_t>(std::max(numBytes, 0)));
        if (numBytesRead) *numBytesRead = static_cast<int32_t>(count);
        return kResultOk;
    }
    tresult VST3_METHOD write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override {
        data.write(buffer, static_cast<size_t>(std::max(numBytes, 0)));
        if (numBytesWritten) *numBytesWritten = std::max(numBytes, 0);
        return kResultOk;
    }
    tresult VST3_METHOD seek(int64_t pos, int32_t mode, int64_t* result) override {
        const int64_t base = mode == kIBSeekCur   ? static_cast<int64_t>(data.position)
                             : mode == kIBSeekEnd ? static_cast<int64_t>(data.bytes.size())
                                                  : 0;
        if (base + pos < 0) return kInvalidArgument;
        data.position = static_cast<size_t>(base + pos);
        if (result) *result = base + pos;
        return kResultOk;
    }
    tresult VST3_METHOD tell(int64_t* pos) override {
        if (pos) *pos = static_cast<int64_t>(data.position);
        return kResultOk;
    }
};

// The changes set since the last processing call, each handed over at offset 0.
class PendingChanges final : public IParameterChanges {
  public:
    struct Queue final : IParamValueQueue {
        ParamID id = 0;
        ParamValue value = 0.0;
        tresult VST3_METHOD queryInterface(const TUID, void** object) override {
            if (object) *object = nullptr;
            return kNoInterface;
        }
        uint32_t VST3_METHOD addRef() override { return 1; }
        uint32_t VST3_METHOD release() override { return 1; }
        ParamID VST3_METHOD getParameterId() override { return id; }
        int32_t VST3_METHOD getPointCount() override { return 1; }
        tresult VST3_METHOD getPoint(int32_t index, int32_t& offset, ParamValue& v) override {
            if (index != 0) return kInvalidArgument;
            offset = 0;
            v = value;
            return kResultOk;
        }
        tresult VST3_METHOD addPoint(int32_t, ParamValue, int32_t&) override {
            return kResultFalse;
        }
    };
    std::vector<Queue> queues;

    void set(ParamID id, ParamValue value) {
        for (Queue& queue : queues)
            if (queue.id == id) {
                queue.value = value;
                return;
            }
        queues.emplace_back();
        queues.back().id = id;
        queues.back().value = value;
    }
    tresult VST3_METHOD queryInterface(const TUID, void** object) override {
        if (object) *object = nullptr;
        return kNoInterface;
    }
    uint32_t VST3_METHOD addRef() override { return 1; }
    uint32_t VST3_METHOD release() override { return 1; }
    int32_t VST3_METHOD getParameterCount() override { return static_cast<int32_t>(queues.size()); }
    IParamValueQueue* VST3_METHOD getParameterData(int32_t index) override {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)]
                                                         : nullptr;
    }
    IParamValueQueue* VST3_METHOD addParameterData(const ParamID&, int32_t&) override {
        return nullptr;
    }
};

} // namespace

struct Vst3Bridge::Loaded {
    std::unique_ptr<DynamicLibrary> library;
    IPluginFactory* factory = nullptr;
    Uid classId = {};
    std::string name, vendor;
};

namespace {

// One instance of the VST3 class behind its VST 2.4 record.
class Vst3Effect final : public BridgedEffect {
  public:
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    // The parameters shown, bypass switches left out: their IDs and controller indices.
    std::vector<ParamID> ids;
    std::vector<int32_t> infoIndex;

    Vst3Effect(std::string name, std::string vendor)
        : BridgedEffect(std::move(name), std::move(vendor)) {}
    using BridgedEffect::publish;

    ~Vst3Effect() override {
        deactivate();
        if (controller) controller->release();
        if (processor) processor->release();
        if (component) {
            component->terminate();
            component->release();
        }
    }

  private:
    bool active = false;
    int32_t activeSampleSize = -1;
    PendingChanges pending;

    void activate(int32_t sampleSize) {
        if (active && sampleSize == activeSampleSize) return;
        deactivate();
        ProcessSetup setup = {kOffline, sampleSize, blockSize(), sampleRate()};
        processor->setupProcessing(setup);
        component->setActive(1);
        processor->setProcessing(1);
        active = true;
        activeSampleSize = sampleSize;
    }
    void deactivate() {
        if (!active) return;
        processor->setProcessing(0);
        component->setActive(0);
        active = false;
    }

    void setActive(bool on) override {
        if (on)
            activate(activeSampleSize < 0 ? kSample32 : activeSampleSize);
        else
            deactivate();
    }

    std::string parameterText(int32_t index, ParameterText which) override {
        if (which == ParameterText::Display) {
            String128 text = {};
            if (controller->getParamStringByValue(
                    ids[index], controller->getParamNormalized(ids[index]), text) != kResultOk)
                return "";
            return ascii(text, 128);
        }
        ParameterInfo info = {};
        if (controller->getParameterInfo(infoIndex[index], info) != kResultOk) return "";
        return ascii(which == ParameterText::Name ? info.title : info.units, 128);
    }

    void setParameter(int32_t index, float value) override {
        controller->setParamNormalized(ids[index], value);
        pending.set(ids[index], value);
    }
    float getParameter(int32_t index) override {
        return static_cast<float>(controller->getParamNormalized(ids[index]));
    }

    bool saveState(std::vector<uint8_t>& bytes) override {
        VectorStream stream;
        if (component->getState(&stream) != kResultOk) return false;
        bytes = std::move(stream.data.bytes);
        return true;
    }
    void loadState(const std::vector<uint8_t>& bytes) override {
        VectorStream stream;
        stream.data.bytes = bytes;
        component->setState(&stream);
        stream.data.position = 0;
        controller->setComponentState(&stream);
    }

    template <class Sample> void run(Sample** inputs, Sample** outputs, int32_t frames) {
        const int32_t size = sizeof(Sample) == sizeof(float) ? kSample32 : kSample64;
        activate(size);
        AudioBusBuffers in = {}, out = {};
        in.numChannels = out.numChannels = 2;
        in.channelBuffers32 = reinterpret_cast<float**>(inputs);
        out.channelBuffers32 = reinterpret_cast<float**>(outputs);
        ProcessData data = {};
        data.processMode = kOffline;
        data.symbolicSampleSize = size;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        data.inputParameterChanges = &pending;
        processor->process(data);
        pending.queues.clear();
    }
    void process(float** in, float** out, int32_t frames) override { run(in, out, frames); }
    void process(double** in, double** out, int32_t frames) override { run(in, out, frames); }
};

} // namespace

bool Vst3Bridge::isVst3Path(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return endsWith(trimmed, ".vst3") || trimmed.find(".vst3/Contents/") != std::string::npos;
}

Vst3Bridge::Vst3Bridge(std::unique_ptr<Loaded> loaded) : loaded_(std::move(loaded)) {}

Vst3Bridge::~Vst3Bridge() {
#if defined(_WIN32)
    if (auto exit = reinterpret_cast<bool (*)()>(loaded_->library->symbol("ExitDll"))) exit();
#else
    if (auto exit = reinterpret_cast<bool (*)()>(loaded_->library->symbol("ModuleExit"))) exit();
#endif
}

std::unique_ptr<Vst3Bridge> Vst3Bridge::load(const std::string& path, std::string& error) {
    auto loaded = std::make_unique<Loaded>();
    const std::string modulePath = modulePathOf(path);
    loaded->library = DynamicLibrary::open(modulePath, error);
    if (!loaded->library) return nullptr;
#if defined(_WIN32)
    auto entry = reinterpret_cast<bool (*)()>(loaded->library->symbol("InitDll"));
    if (entry && !entry()) {
#else
    auto entry = reinterpret_cast<bool (*)(void*)>(loaded->library->symbol("ModuleEntry"));
    if (entry && !entry(nullptr)) {
#endif
        error = modulePath + " refused to start";
        return nullptr;
    }
    auto getFactory =
        reinterpret_cast<GetPluginFactoryProc>(loaded->library->symbol("GetPluginFactory"));
    loaded->factory = getFactory ? getFactory() : nullptr;
    if (!loaded->factory) {
        error = modulePath + " has no VST3 entry point (GetPluginFactory)";
        return nullptr;
    }
    PFactoryInfo factoryInfo = {};
    if (loaded->factory->getFactoryInfo(&factoryInfo) == kResultOk)
        loaded->vendor.assign(factoryInfo.vendor, strnlen(factoryInfo.vendor, 64));
    for (int32_t i = 0; i < loaded->factory->countClasses(); ++i) {
        PClassInfo info = {};
        if (loaded->factory->getClassInfo(i, &info) != kResultOk ||
            std::strncmp(info.category, kAudioModuleClass, sizeof info.category) != 0)
            continue;
        std::memcpy(loaded->classId.bytes, info.cid, sizeof info.cid);
        loaded->name.assign(info.name, strnlen(info.name, sizeof info.name));
        return std::unique_ptr<Vst3Bridge>(new Vst3Bridge(std::move(loaded)));
    }
    error = modulePath + " offers no audio effect class";
    return nullptr;
}

AEffect* Vst3Bridge::createEffect() const {
    void* object = nullptr;
    if (loaded_->factory->createInstance(loaded_->classId.bytes, IComponent::iid.bytes, &object) !=
            kResultOk ||
        !object)
        return nullptr;
    auto* b = new Vst3Effect(loaded_->name, loaded_->vendor);
    b->component = static_cast<IComponent*>(object);
    b->component->initialize(nullptr);
    void* processor = nullptr;
    void* controller = nullptr;
    b->component->queryInterface(IAudioProcessor::iid.bytes, &processor);
    // A component that is not its own controller is not supported by this small bridge.
    b->component->queryInterface(IEditController::iid.bytes, &controller);
    b->processor = static_cast<IAudioProcessor*>(processor);
    b->controller = static_cast<IEditController*>(controller);
    SpeakerArrangement stereo = kStereo;
    if (!b->processor || !b->controller ||
        b->processor->setBusArrangements(&stereo, 1, &stereo, 1) != kResultTrue) {
        delete b;
        return nullptr;
    }
    for (int32_t i = 0; i < b->controller->getParameterCount(); ++i) {
        ParameterInfo info = {};
        if (b->controller->getParameterInfo(i, info) == kResultOk && !(info.flags & kIsBypass)) {
            b->ids.push_back(info.id);
            b->infoIndex.push_back(i);
        }
    }
    b->publish(static_cast<int32_t>(b->ids.size()),
               b->processor->canProcessSampleSize(kSample64) == kResultTrue,
               static_cast<int32_t>(b->processor->getLatencySamples()));
    return b->record();
}

} // namespace vsthost
