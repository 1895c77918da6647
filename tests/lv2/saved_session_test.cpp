// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// A session saved before the latency port was added: its control values, by port symbol, come
// back into an instance of today's bundle, which then reports its one frame of latency and
// renders what the VST module renders with the same values.
#include "built_module.h"
#include "lilv_bundle.h"
#include "parameters.h"
#include "plugin_host.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What a host saved with its session: the seven controls by symbol, nothing of the latency.
const char* const kSavedState = R"(
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<urn:corvalith2:saved-session>
	a pset:Preset ;
	lv2:appliesTo <urn:fenmoravik:corvalith2> ;
	lv2:port [ lv2:symbol "sidepas" ; pset:value 0.25 ] ,
		[ lv2:symbol "glue" ; pset:value 0.5 ] ,
		[ lv2:symbol "scope" ; pset:value 0.75 ] ,
		[ lv2:symbol "skronk" ; pset:value 0.125 ] ,
		[ lv2:symbol "girth" ; pset:value 0.625 ] ,
		[ lv2:symbol "drive" ; pset:value 0.875 ] ,
		[ lv2:symbol "dither" ; pset:value 0.8 ] .
)";
const std::array<float, 7> kSavedValues = {0.25f, 0.5f, 0.75f, 0.125f, 0.625f, 0.875f, 0.8f};

struct UridMap {
    std::vector<std::string> uris;
    LV2_URID_Map feature{this, map};
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<UridMap*>(handle)->uris;
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        uris.push_back(uri);
        return static_cast<LV2_URID>(uris.size());
    }
};

struct Restored {
    std::array<float, 7> controls;
    int values = 0;
};

void setValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t) {
    auto& restored = *static_cast<Restored*>(userData);
    for (size_t i = 0; i < kControlSymbols.size(); ++i)
        if (std::strcmp(symbol, kControlSymbols[i]) == 0) {
            float v = NAN;
            if (size == sizeof(float)) std::memcpy(&v, value, sizeof v);
            if (size == sizeof(double)) {
                double d;
                std::memcpy(&d, value, sizeof d);
                v = static_cast<float>(d);
            }
            restored.controls[i] = v;
            ++restored.values;
        }
}

} // namespace

TEST(Lv2SavedSession, AnOlderSessionsValuesComeBackAndTheLatencyReadsOneFrame) {
    Lv2Bundle& bundle = Lv2Bundle::get();
    ASSERT_NE(bundle.plugin(), nullptr);
    UridMap map;
    LilvState* state = lilv_state_new_from_string(bundle.world(), &map.feature, kSavedState);
    ASSERT_NE(state, nullptr);
    Restored restored;
    restored.controls.fill(-1.0f);
    const unsigned seed = 36;
    std::srand(seed);
    LilvInstance* instance = lilv_plugin_instantiate(bundle.plugin(), 48000.0, nullptr);
    ASSERT_NE(instance, nullptr);
    lilv_state_restore(state, instance, setValue, &restored, 0, nullptr);
    lilv_state_free(state);
    EXPECT_EQ(restored.values, 7);
    EXPECT_EQ(restored.controls, kSavedValues);

    ASSERT_TRUE(lilv_plugin_has_latency(bundle.plugin()));
    float latency = -1.0f;
    for (uint32_t i = 0; i < restored.controls.size(); ++i)
        lilv_instance_connect_port(instance, i, &restored.controls[i]);
    lilv_instance_connect_port(instance, lilv_plugin_get_latency_port_index(bundle.plugin()),
                               &latency);
    const size_t frames = 256;
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        for (size_t i = 0; i < frames; ++i)
            in[c].push_back(static_cast<float>(0.6 * std::sin(0.05 * i + c)));
        out[c].assign(frames, 0.0f);
    }
    const char* audio[] = {"in_left", "in_right", "out_left", "out_right"};
    std::vector<float>* buffers[] = {&in[0], &in[1], &out[0], &out[1]};
    for (int p = 0; p < 4; ++p)
        lilv_instance_connect_port(instance, bundle.portIndex(audio[p]), buffers[p]->data());
    lilv_instance_activate(instance);
    lilv_instance_run(instance, frames);
    EXPECT_EQ(latency, 1.0f);
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);

    std::string error;
    std::srand(seed);
    auto vst = vsthost::PluginInstance::create(builtModule(), error);
    ASSERT_TRUE(vst) << error;
    vst->setSampleRate(48000.0f);
    for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
        vst->setParameter(i, kSavedValues[i]);
    std::vector<float> expected[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    float* inputs[] = {in[0].data(), in[1].data()};
    float* outputs[] = {expected[0].data(), expected[1].data()};
    vst->process(inputs, outputs, static_cast<int32_t>(frames));
    EXPECT_EQ(out[0], expected[0]);
    EXPECT_EQ(out[1], expected[1]);
}
