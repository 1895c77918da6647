// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "engine.h"
#include "output_clipper.h"
#include "vst3_audio.h"

#include <atomic>
#include <cstdint>

namespace corvalith2::vst3binding {

// The plug-in's one class ID, which hosts save sessions by: it never changes.
constexpr vst3::Uid kClassId = vst3::makeUid(0x43767233, 0x6B76726E, 0x9F3A51C8, 0x2D07E4B6);

// One instance: a single component that is also its own edit controller, over the signal
// engine. The engine's clipper emits each sample one sample late, which is reported to the
// host as the latency; the bypass passes the input through delayed by the same sample.
//
// Threads (nothing is locked): processing on the host's audio thread, one call at a time; the
// parameter values (the engine's atomics and the bypass flag) from any thread; the other calls
// from the host's main thread, as the interface has them.
class Plugin final : public vst3::IComponent,
                     public vst3::IAudioProcessor,
                     public vst3::IEditController {
  public:
    Plugin() = default;

    // FUnknown, shared by the three interfaces.
    vst3::tresult VST3_METHOD queryInterface(const vst3::TUID iid, void** object) override;
    uint32_t VST3_METHOD addRef() override;
    uint32_t VST3_METHOD release() override;

    // IPluginBase, shared by the component and the controller.
    vst3::tresult VST3_METHOD initialize(vst3::FUnknown* context) override;
    vst3::tresult VST3_METHOD terminate() override;

    // IComponent
    vst3::tresult VST3_METHOD getControllerClassId(vst3::TUID classId) override;
    vst3::tresult VST3_METHOD setIoMode(vst3::IoMode mode) override;
    int32_t VST3_METHOD getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult VST3_METHOD getBusInfo(vst3::MediaType type, vst3::BusDirection dir,
                                         int32_t index, vst3::BusInfo& bus) override;
    vst3::tresult VST3_METHOD getRoutingInfo(vst3::RoutingInfo& inInfo,
                                             vst3::RoutingInfo& outInfo) override;
    vst3::tresult VST3_METHOD activateBus(vst3::MediaType type, vst3::BusDirection dir,
                                          int32_t index, vst3::TBool state) override;
    vst3::tresult VST3_METHOD setActive(vst3::TBool state) override;
    // The state, the 28-byte chunk. IEditController's setState and getState have the same
    // names and types, so these serve as the controller's too: its state is the same chunk.
    vst3::tresult VST3_METHOD setState(vst3::IBStream* state) override;
    vst3::tresult VST3_METHOD getState(vst3::IBStream* state) override;

    // IAudioProcessor
    vst3::tresult VST3_METHOD setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                                 vst3::SpeakerArrangement* outputs,
                                                 int32_t numOuts) override;
    vst3::tresult VST3_METHOD getBusArrangement(vst3::BusDirection dir, int32_t index,
                                                vst3::SpeakerArrangement& arrangement) override;
    vst3::tresult VST3_METHOD canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t VST3_METHOD getLatencySamples() override { return kOutputLatencyFrames; }
    vst3::tresult VST3_METHOD setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult VST3_METHOD setProcessing(vst3::TBool) override { return vst3::kResultOk; }
    vst3::tresult VST3_METHOD process(vst3::ProcessData& data) override;
    uint32_t VST3_METHOD getTailSamples() override { return 0; }

    // IEditController
    vst3::tresult VST3_METHOD setComponentState(vst3::IBStream* state) override;
    int32_t VST3_METHOD getParameterCount() override;
    vst3::tresult VST3_METHOD getParameterInfo(int32_t paramIndex,
                                               vst3::ParameterInfo& info) override;
    vst3::tresult VST3_METHOD getParamStringByValue(vst3::ParamID id,
                                                    vst3::ParamValue valueNormalized,
                                                    vst3::String128 string) override;
    vst3::tresult VST3_METHOD getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                                    vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue VST3_METHOD normalizedParamToPlain(vst3::ParamID id,
                                                        vst3::ParamValue valueNormalized) override;
    vst3::ParamValue VST3_METHOD plainParamToNormalized(vst3::ParamID id,
                                                        vst3::ParamValue plainValue) override;
    vst3::ParamValue VST3_METHOD getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_METHOD setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_METHOD setComponentHandler(vst3::IComponentHandler*) override {
        return vst3::kResultOk;
    }
    vst3::IPlugView* VST3_METHOD createView(vst3::FIDString) override { return nullptr; }

  private:
    bool applyValue(vst3::ParamID id, vst3::ParamValue normalized);
    template <class Sample>
    void processSpan(Sample** inputs, Sample** outputs, int32_t start, int32_t frames,
                     float sampleRate);

    std::atomic<uint32_t> references_{1};
    Engine engine_;
    std::atomic<bool> bypassed_{false};
    // Set by the host's main thread while processing is stopped, as the interface has it; held
    // as atomics so that a host breaking that rule makes the next call see the new value whole.
    std::atomic<bool> active_{false};
    std::atomic<float> sampleRate_{44100.0f};
    // The last input sample of each channel, which the bypass emits first: it delays by the
    // latency reported, the clipper's one frame.
    static_assert(kOutputLatencyFrames == 1, "the bypass holds one sample per channel");
    double lastInput_[2] = {0.0, 0.0};
};

} // namespace corvalith2::vst3binding
