// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "vst3_host.h"

#include <algorithm>

namespace vst3host {

// Plays the host's part for the tests: it creates plug-in instances through the module's factory,
// brings them to the processing state, and supplies the stream and change queues the plug-in calls
// back into. An instance has to be created and then prepared before it can process a block. The
// class created is the first one the factory lists. Host objects belong to the test, so their
// reference counting does nothing and they must outlive the calls that use them.
Uid classIdOfFirstClass() {
    PClassInfo info = {};
    Uid cid = {};
    IPluginFactory* factory = vst3Module().factory;
    if (factory && factory->getClassInfo(0, &info) == kResultOk)
        std::memcpy(cid.bytes, info.cid, sizeof cid.bytes);
    return cid;
}

Instance createInstance() {
    Instance instance;
    IPluginFactory* factory = vst3Module().factory;
    // The load failure has already been reported, so the caller gets an instance with empty
    // pointers.
    if (!factory) return instance;
    void* object = nullptr;
    const Uid cid = classIdOfFirstClass();
    EXPECT_EQ(factory->createInstance(cid.bytes, IComponent::iid.bytes, &object), kResultOk);
    // Ref adds no reference of its own; it takes over the one createInstance returned and releases
    // it at the end.
    instance.component = Ref<IComponent>(static_cast<IComponent*>(object));
    if (!instance.component) return instance;
    EXPECT_EQ(instance.component->initialize(nullptr), kResultOk);
    // Processor and controller are asked from the component itself, so all three are expected on
    // one object, and settings made through the controller need no passing on.
    instance.processor = query<IAudioProcessor>(instance.component.p);
    instance.controller = query<IEditController>(instance.component.p);
    EXPECT_TRUE(instance.processor && instance.controller);
    return instance;
}

// The order matters: buses and setup are fixed before activation, and processing starts last. A
// failed ASSERT leaves only this function, so the calling test runs on with the failure recorded.
void prepare(const Instance& instance, int32_t sampleSize, double rate, int32_t maxBlock) {
    SpeakerArrangement in = kStereo, out = kStereo;
    ASSERT_EQ(instance.processor->setBusArrangements(&in, 1, &out, 1), kResultTrue);
    ProcessSetup setup = {kRealtime, sampleSize, maxBlock, rate};
    ASSERT_EQ(instance.processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(instance.component->setActive(1), kResultOk);
    ASSERT_EQ(instance.processor->setProcessing(1), kResultOk);
}

tresult MemoryStream::queryInterface(const TUID iid, void** object) {
    if (!object) return kInvalidArgument;
    *object = nullptr;
    if (!sameUid(iid, FUnknown::iid) && !sameUid(iid, IBStream::iid)) return kNoInterface;
    *object = static_cast<IBStream*>(this);
    return kResultOk;
}

// Asking for more than is left is not an error: 28 bytes wanted from a 27-byte stream gives 27 and
// kResultOk, so callers must check the count. After a seek past the end the clamp gives 0.
tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    if (!buffer || numBytes < 0) return kInvalidArgument;
    const int64_t available = static_cast<int64_t>(bytes_.size()) - position_;
    const int32_t count =
        static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(available, numBytes)));
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    if (numBytesRead) *numBytesRead = count;
    return kResultOk;
}

// Overwrites from the position and grows only when needed. After a seek past the end, the gap is
// filled with zeros.
tresult MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
    if (!buffer || numBytes < 0) return kInvalidArgument;
    const auto end = static_cast<size_t>(position_) + static_cast<size_t>(numBytes);
    if (bytes_.size() < end) bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(numBytes));
    position_ += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
}

// Any mode other than set or current counts from the end. A target before 0 is refused and leaves
// the position alone; one past the end is allowed.
tresult MemoryStream::seek(int64_t pos, int32_t mode, int64_t* result) {
    const int64_t base = mode == kIBSeekSet   ? 0
                         : mode == kIBSeekCur ? position_
                                              : static_cast<int64_t>(bytes_.size());
    if (base + pos < 0) return kInvalidArgument;
    position_ = base + pos;
    if (result) *result = position_;
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* pos) {
    if (!pos) return kInvalidArgument;
    *pos = position_;
    return kResultOk;
}

tresult ValueQueue::getPoint(int32_t index, int32_t& offset, ParamValue& value) {
    if (index < 0 || index >= getPointCount()) return kInvalidArgument;
    offset = points_[static_cast<size_t>(index)].first;
    value = points_[static_cast<size_t>(index)].second;
    return kResultOk;
}

// Appends without sorting, so callers must add points in offset order.
tresult ValueQueue::addPoint(int32_t offset, ParamValue value, int32_t& index) {
    index = getPointCount();
    points_.emplace_back(offset, value);
    return kResultOk;
}

// The queue stays owned by this object. Its address holds while more queues are added, since the
// vector stores pointers.
IParamValueQueue* ParameterChanges::getParameterData(int32_t index) {
    if (index < 0 || index >= getParameterCount()) return nullptr;
    return queues_[static_cast<size_t>(index)].get();
}

// Returns the existing queue for a known id, so one parameter never has two.
IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32_t& index) {
    for (size_t i = 0; i < queues_.size(); ++i) {
        if (queues_[i]->getParameterId() == id) {
            index = static_cast<int32_t>(i);
            return queues_[i].get();
        }
    }
    index = getParameterCount();
    queues_.push_back(std::make_unique<ValueQueue>(id));
    return queues_.back().get();
}

// Stops at the terminator or after 128 units, so a full array without a terminator is not overrun.
std::string toAscii(const TChar* text) {
    std::string ascii;
    for (int i = 0; i < 128 && text[i]; ++i)
        ascii.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    return ascii;
}

} // namespace vst3host
