// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The VST3 binary interface, its audio half: the component with its buses, the audio processor
// and the records a processing call passes, parameter-change queues, and the edit controller.
// Declared from the published facts of the interface; see vst3_base.h.
#pragma once

#include "vst3_base.h"

namespace vst3 {

using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;

// These values cross the binary interface as plain 32-bit integers, in arguments and record
// fields, so each number is part of the contract and must not change.
enum MediaTypes : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirections : int32_t { kInput = 0, kOutput = 1 };
enum BusTypes : int32_t { kMain = 0, kAux = 1 };
enum BusFlags : uint32_t { kDefaultActive = 1 << 0 };
enum SymbolicSampleSizes : int32_t { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum ComponentFlags : uint32_t { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

// An arrangement is a set of bits, one per speaker, so the number of set bits is the channel
// count: kStereo is 1 | 2 = 3, two channels.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// The class category of audio effects and processors.
constexpr const char* kAudioModuleClass = "Audio Module Class";

// No member needs more than 4-byte alignment, so there is no padding: 12 bytes of integers, 256 of
// name and 8 more make the 276 asserted below.
struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;
    String128 name;
    BusType busType;
    uint32_t flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

// A host calls these by position in the method table: three slots from FUnknown, two from
// IPluginBase, then these in declaration order. Reordering or inserting a method shifts the slots
// after it and breaks callers built against the interface.
class IComponent : public IPluginBase {
  public:
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    virtual tresult VST3_METHOD getControllerClassId(TUID classId) = 0;
    virtual tresult VST3_METHOD setIoMode(IoMode mode) = 0;
    virtual int32_t VST3_METHOD getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult VST3_METHOD getBusInfo(MediaType type, BusDirection dir, int32_t index,
                                           BusInfo& bus) = 0;
    virtual tresult VST3_METHOD getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult VST3_METHOD activateBus(MediaType type, BusDirection dir, int32_t index,
                                            TBool state) = 0;
    virtual tresult VST3_METHOD setActive(TBool state) = 0;
    virtual tresult VST3_METHOD setState(IBStream* state) = 0;
    virtual tresult VST3_METHOD getState(IBStream* state) = 0;
};

// One parameter's changes within a block, as points of sample offset and normalized value.
// getPoint hands both back through references, because the return value carries the result code.
class IParamValueQueue : public FUnknown {
  public:
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID VST3_METHOD getParameterId() = 0;
    virtual int32_t VST3_METHOD getPointCount() = 0;
    virtual tresult VST3_METHOD getPoint(int32_t index, int32_t& sampleOffset,
                                         ParamValue& value) = 0;
    virtual tresult VST3_METHOD addPoint(int32_t sampleOffset, ParamValue value,
                                         int32_t& index) = 0;
};

// Holds one queue per changed parameter. The index is a position in this list, not a parameter ID;
// the ID comes from the queue's getParameterId.
class IParameterChanges : public FUnknown {
  public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32_t VST3_METHOD getParameterCount() = 0;
    virtual IParamValueQueue* VST3_METHOD getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* VST3_METHOD addParameterData(const ParamID& id, int32_t& index) = 0;
};

class IEventList;      // not read: the plug-in takes no events
struct ProcessContext; // not read: the processing needs no transport or tempo

// The three integers take 12 bytes; on 64-bit platforms 4 bytes of padding follow, so sampleRate
// starts at 16 and the record ends at 24.
struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    // The union carries no tag: ProcessData::symbolicSampleSize tells which pointer is meant. Both
    // members are pointers, so the layout is the same for either sample size.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

// On 64-bit platforms the five integers take 20 bytes, padding brings that to 24, and seven
// pointers of 8 bytes end the record at 80. numInputs and numOutputs are the lengths of the inputs
// and outputs arrays, so they must be checked before indexing.
struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Derives from FUnknown on its own, apart from IComponent. An object implementing both has a
// method table for each, so a caller must ask queryInterface for this one and not reinterpret an
// IComponent pointer.
class IAudioProcessor : public FUnknown {
  public:
    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult VST3_METHOD setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                                   SpeakerArrangement* outputs,
                                                   int32_t numOuts) = 0;
    virtual tresult VST3_METHOD getBusArrangement(BusDirection dir, int32_t index,
                                                  SpeakerArrangement& arrangement) = 0;
    virtual tresult VST3_METHOD canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t VST3_METHOD getLatencySamples() = 0;
    virtual tresult VST3_METHOD setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult VST3_METHOD setProcessing(TBool state) = 0;
    virtual tresult VST3_METHOD process(ProcessData& data) = 0;
    virtual uint32_t VST3_METHOD getTailSamples() = 0;
};

enum ParameterFlags : int32_t {
    kNoParameterFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
};

// The ID and the three 256-byte texts take 772 bytes and stepCount ends at 776, a multiple of 8,
// so the double follows without padding; 16 more bytes give 792.
struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

constexpr UnitID kRootUnitId = 0;

class IComponentHandler; // the host's side, kept but not called
class IPlugView;         // no editor

// Inherits IPluginBase just as IComponent does, so a class implementing both has that base twice,
// and a cast to it must say which path it takes.
class IEditController : public IPluginBase {
  public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult VST3_METHOD setComponentState(IBStream* state) = 0;
    virtual tresult VST3_METHOD setState(IBStream* state) = 0;
    virtual tresult VST3_METHOD getState(IBStream* state) = 0;
    virtual int32_t VST3_METHOD getParameterCount() = 0;
    virtual tresult VST3_METHOD getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    // As a parameter, String128 is only a TChar pointer and the compiler checks no length: the
    // implementation must stay within 128 units, terminator included.
    virtual tresult VST3_METHOD getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                      String128 string) = 0;
    virtual tresult VST3_METHOD getParamValueByString(ParamID id, TChar* string,
                                                      ParamValue& valueNormalized) = 0;
    virtual ParamValue VST3_METHOD normalizedParamToPlain(ParamID id,
                                                          ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_METHOD plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_METHOD getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_METHOD setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_METHOD setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3_METHOD createView(FIDString name) = 0;
};

// The sizes the interface fixes on 64-bit platforms (natural alignment).
static_assert(sizeof(void*) != 8 || sizeof(ProcessSetup) == 24, "process setup layout");
static_assert(sizeof(void*) != 8 || sizeof(AudioBusBuffers) == 24, "bus buffers layout");
static_assert(sizeof(void*) != 8 || sizeof(ProcessData) == 80, "process data layout");
// BusInfo, RoutingInfo and ParameterInfo hold no pointers, so their sizes are checked whatever the
// pointer width.
static_assert(sizeof(BusInfo) == 276, "bus info layout");
static_assert(sizeof(RoutingInfo) == 12, "routing info layout");
static_assert(sizeof(ParameterInfo) == 792, "parameter info layout");
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776, "parameter info layout");

} // namespace vst3
