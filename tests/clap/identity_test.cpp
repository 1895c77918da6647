// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The module as a CLAP host first meets it: the exported entry, the factory and descriptor, the
// audio ports, the parameters with their texts, latency and render mode.
#include "clap_test_host.h"
#include "module_path.h"
#include "parameter_table.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using claptest::ClapModule;
using claptest::Plugin;

// Checks what the module tells a host about itself, without processing any audio. The tests share
// the one loaded ClapModule, and those that need an instance make their own Plugin, so nothing
// done to one instance reaches another test. Expected answers are partly written out here and
// partly read from the VST 2.4 module, which is loaded alongside for the name, the vendor and the
// number texts. Next to the valid calls, the tests make ones with unknown ids, indexes past the
// end or null pointers, which have to be refused.
TEST(ClapEntry, DescribesOnePluginWithTheOtherBuildsIdentity) {
    const ClapModule& module = ClapModule::get();
    ASSERT_NE(module.factory, nullptr);
    EXPECT_GE(module.entry->clap_version.major, 1u);
    // This id merely extends the real one, so a lookup that compared only the beginning would
    // wrongly find a factory.
    EXPECT_EQ(module.entry->get_factory("clap.plugin-factory-v2"), nullptr);
    EXPECT_EQ(module.entry->get_factory(nullptr), nullptr);
    ASSERT_EQ(module.factory->get_plugin_count(module.factory), 1u);
    // With a count of 1, index 1 is the first one past the end.
    EXPECT_EQ(module.factory->get_plugin_descriptor(module.factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = module.factory->get_plugin_descriptor(module.factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.fenmoravik.corvalith2");
    EXPECT_STREQ(d->version, CORVALITH2_PROJECT_VERSION);
    std::vector<std::string> features;
    // The feature list has no count; a null pointer ends it. The comparison below also fixes the
    // order of the features.
    for (const char* const* f = d->features; *f; ++f)
        features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "mastering", "stereo"}));

    // The name and vendor are those the VST 2.4 module gives its hosts.
    std::string error;
    auto vst = vsthost::PluginModule::load(modulePath(), error);
    ASSERT_TRUE(vst) << error;
    // Declared after vst and so destroyed before it, because the instance runs code from that
    // module.
    auto instance = vsthost::PluginInstance::create(*vst, error);
    ASSERT_TRUE(instance) << error;
    EXPECT_EQ(d->name, instance->effectName());
    EXPECT_EQ(d->vendor, instance->vendorString());
}

// Each call has a single thing wrong with it, so a null result can be put down to that one cause.
// The version is altered last because the calls before it need a record that is otherwise
// acceptable.
TEST(ClapEntry, FactoryRefusesWhatItCannotMake) {
    const ClapModule& module = ClapModule::get();
    ASSERT_NE(module.factory, nullptr);
    claptest::TestHost host;
    const auto* f = module.factory;
    EXPECT_EQ(f->create_plugin(f, &host.record, "com.fenmoravik.other"), nullptr);
    EXPECT_EQ(f->create_plugin(f, &host.record, nullptr), nullptr);
    EXPECT_EQ(f->create_plugin(f, nullptr, claptest::kPluginId), nullptr);
    host.record.clap_version = {0, 26, 0}; // a draft of the interface, not binary compatible
    EXPECT_EQ(f->create_plugin(f, &host.record, claptest::kPluginId), nullptr);
}

TEST(ClapExtensions, UnknownAndNullIdsGiveNone) {
    Plugin plugin;
    EXPECT_EQ(plugin->get_extension(plugin.get(), nullptr), nullptr);
    EXPECT_EQ(plugin->get_extension(plugin.get(), ""), nullptr);
    EXPECT_EQ(plugin->get_extension(plugin.get(), "clap.gui"), nullptr);
    // Other tests call through these pointers without checking them, so this is where a missing
    // extension shows as an ordinary failure.
    ASSERT_TRUE(plugin.ports && plugin.params && plugin.state && plugin.latency && plugin.render);
}

// Input and output have to give the same answers: one port at index 0, nothing at index 1, and a
// refusal when there is no record to fill.
TEST(ClapAudioPorts, OneStereoPairInAndOutTakingEitherPrecision) {
    Plugin plugin;
    for (bool isInput : {true, false}) {
        ASSERT_EQ(plugin.ports->count(plugin.get(), isInput), 1u);
        clap_audio_port_info_t info{};
        ASSERT_TRUE(plugin.ports->get(plugin.get(), 0, isInput, &info));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        // The mask keeps just the two required flags, so the port may carry others without failing
        // the test.
        EXPECT_EQ(info.flags & (kClapAudioPortIsMain | kClapAudioPortSupports64Bits),
                  kClapAudioPortIsMain | kClapAudioPortSupports64Bits);
        EXPECT_NE(std::string(info.name), "");
        EXPECT_FALSE(plugin.ports->get(plugin.get(), 1, isInput, &info));
        EXPECT_FALSE(plugin.ports->get(plugin.get(), 0, isInput, nullptr));
    }
}

// The table is in index order and each id has to equal its index. Other tests rely on that when
// they use bare numbers, such as 6 for Dither.
TEST(ClapParams, InfoListsTheSevenParameters) {
    struct Expected {
        const char* name;
        double minimum, maximum, defaultValue;
        bool enumerated;
    };
    const Expected kExpected[] = {
        {"Sidepas", 0, 1, 0.0, false}, {"Glue", 0, 1, 0.0, false},  {"Scope", 0, 1, 0.5, false},
        {"Skronk", 0, 1, 0.5, false},  {"Girth", 0, 1, 0.5, false}, {"Drive", 0, 1, 0.5, false},
        {"Dither", 0, 5, 5.0, true},
    };
    Plugin plugin;
    ASSERT_EQ(plugin.params->count(plugin.get()), 7u);
    for (uint32_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        clap_param_info_t info{};
        ASSERT_TRUE(plugin.params->get_info(plugin.get(), i, &info));
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, kExpected[i].name);
        EXPECT_EQ(info.min_value, kExpected[i].minimum);
        EXPECT_EQ(info.max_value, kExpected[i].maximum);
        EXPECT_EQ(info.default_value, kExpected[i].defaultValue);
        // A new instance has to start at the defaults it reports, before any event or state has
        // reached it.
        EXPECT_EQ(plugin.value(i), kExpected[i].defaultValue);
        // Dither needs both flags and the others neither; a parameter with only one of the two
        // fails either way.
        const uint32_t stepped = kClapParamIsStepped | kClapParamIsEnum;
        EXPECT_EQ(info.flags & stepped, kExpected[i].enumerated ? stepped : 0u);
        EXPECT_TRUE(info.flags & kClapParamIsAutomatable);
    }
    clap_param_info_t info{};
    // With seven parameters, 7 is the first index and the first id that does not exist.
    EXPECT_FALSE(plugin.params->get_info(plugin.get(), 7, &info));
    double value = 0;
    EXPECT_FALSE(plugin.params->get_value(plugin.get(), 7, &value));
}

// The display texts are those the VST 2.4 module shows for the same stored values.
TEST(ClapParams, NumberTextsMatchTheVst2Module) {
    std::string error;
    auto vst = vsthost::PluginModule::load(modulePath(), error);
    ASSERT_TRUE(vst) << error;
    auto reference = vsthost::PluginInstance::create(*vst, error);
    ASSERT_TRUE(reference) << error;
    Plugin plugin;
    // Dither, id 6, is left out: its CLAP value is a step from 0 to 5, while the VST 2.4 module
    // takes a value from 0 to 1, so the same number would not mean the same setting.
    for (int32_t id = 0; id < 6; ++id)
        for (double value : {0.0, 0.25, 0.5, 0.7, 0.123456789, 0.999999, 1.0}) {
            // The VST 2.4 interface takes floats, so a double such as 0.123456789 is rounded here,
            // and the CLAP text has to come out as if it had been rounded too.
            reference->setParameter(id, static_cast<float>(value));
            const std::string text = plugin.text(id, value);
            EXPECT_EQ(text, reference->parameterDisplay(id)) << id << " " << value;
            double back = -1;
            ASSERT_TRUE(plugin.params->text_to_value(plugin.get(), id, text.c_str(), &back));
            // The truncated digits read back as a value that shows them again: the float
            // nearest to them, or the next one up where the nearest lies just below them.
            EXPECT_EQ(plugin.text(id, back), text) << id << " " << value;
            // For example, the float nearest to 0.7 is about 0.69999999, and cutting its digits
            // gives 0.6 and nines. The next float up, about 0.70000005, shows 0.7 again. Passing
            // 2.0 to nextafter makes it step upwards for every value tested.
            const float typed = static_cast<float>(std::strtod(text.c_str(), nullptr));
            EXPECT_TRUE(static_cast<float>(back) == typed ||
                        static_cast<float>(back) == std::nextafter(typed, 2.0f))
                << text << " read back as " << back;
        }
}

TEST(ClapParams, DitherStepsOverTheSixModesByTheirLabels) {
    Plugin plugin;
    for (int mode = 0; mode < 6; ++mode) {
        const std::string label = corvalith2::kOutputModeLabels[mode];
        EXPECT_EQ(plugin.text(6, mode), label);
        // 1.3 shows the label of step 1. For the last mode this asks for 5.3, which is above the
        // maximum of 5 and still has to show the last label.
        EXPECT_EQ(plugin.text(6, mode + 0.3), label); // between steps: the nearest
        // Typed text has to be matched without regard to case or a leading space.
        for (std::string typed : {label, std::string(" ") + label}) {
            double value = -1;
            for (char& c : typed)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ASSERT_TRUE(plugin.params->text_to_value(plugin.get(), 6, typed.c_str(), &value));
            EXPECT_EQ(value, mode);
        }
    }
    // One variable serves all the refused calls, so the check for -1 after them proves that none
    // wrote to it.
    double value = -1;
    EXPECT_FALSE(plugin.params->text_to_value(plugin.get(), 6, "Loud", &value));
    // Text beyond the range is refused, whereas an event with such a value is held at the nearest
    // end.
    EXPECT_FALSE(plugin.params->text_to_value(plugin.get(), 0, "1.5", &value));
    EXPECT_FALSE(plugin.params->text_to_value(plugin.get(), 7, "0.5", &value));
    EXPECT_FALSE(plugin.params->text_to_value(plugin.get(), 0, nullptr, &value));
    EXPECT_EQ(value, -1);
    EXPECT_EQ(plugin.text(0, std::nan("")), "(none)");
    EXPECT_EQ(plugin.text(7, 0.5), "(none)");
    // A short buffer gets a cut, terminated text; one without room for a character gets none.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Four bytes hold three characters and the terminator. The buffer starts full of x, so the
    // terminator has to come from the call itself.
    ASSERT_TRUE(plugin.params->value_to_text(plugin.get(), 6, 1.0, small, sizeof small));
    EXPECT_STREQ(small, "Quo");
    EXPECT_FALSE(plugin.params->value_to_text(plugin.get(), 6, 1.0, small, 1));
    EXPECT_FALSE(plugin.params->value_to_text(plugin.get(), 6, 1.0, small, 0));
}

TEST(ClapLatencyAndRender, OneSampleAndBothModes) {
    Plugin plugin;
    // CLAP ties the latency query to an active plug-in, so activation comes first.
    ASSERT_TRUE(plugin.activate());
    EXPECT_EQ(plugin.latency->get(plugin.get()), 1u);
    EXPECT_FALSE(plugin.render->has_hard_realtime_requirement(plugin.get()));
    EXPECT_TRUE(plugin.render->set(plugin.get(), kClapRenderOffline));
    EXPECT_TRUE(plugin.render->set(plugin.get(), kClapRenderRealtime));
    // 7 is neither of the two render modes, so it has to be refused and not taken for one of them.
    EXPECT_FALSE(plugin.render->set(plugin.get(), 7));
    // The count starts before the instance is created, so this covers creation, init and
    // activation as well as the calls above.
    EXPECT_EQ(plugin.hostRequests(), 0);
}
