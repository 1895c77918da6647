// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The parameters as a VST3 host reads them: their descriptions from the parameter table, the
// VST 2.4 module's display texts, text-to-value conversion, and the Dither list's steps.
#include "built_module.h"
#include "parameter_table.h"
#include "vst3_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vst3host;

namespace {

// The bypass switch has index 7 but ID 1000. The table's parameters use their index, 0 to 6, as
// their ID, so 7 is a valid index and not a valid ID; several checks below rely on that.
constexpr ParamID kBypass = 1000;

// Widens one char at a time, which is right for ASCII text only; a multi-byte UTF-8 character
// would come out as several wrong units.
std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A refused conversion comes back as "(none)", so that a test can expect a refusal with the same
// comparison it uses for a text.
std::string textOf(const Instance& instance, ParamID id, double value) {
    String128 text = {};
    if (instance.controller->getParamStringByValue(id, value, text) != kResultOk) return "(none)";
    return toAscii(text);
}

std::unique_ptr<vsthost::PluginInstance> vst2Instance() {
    std::string error;
    auto plugin = vsthost::PluginInstance::create(builtModule(), error);
    EXPECT_TRUE(plugin) << error;
    return plugin;
}

} // namespace

TEST(Vst3Parameters, DescribesTheTablesSevenAndTheBypassSwitch) {
    Instance instance = createInstance();
    ASSERT_EQ(instance.controller->getParameterCount(), 8);
    for (int32_t i = 0; i < corvalith2::kNumParameters; ++i) {
        const corvalith2::ParameterDescription& expected = corvalith2::kParameterTable[i];
        ParameterInfo info;
        ASSERT_EQ(instance.controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(toAscii(info.title), expected.name);
        EXPECT_EQ(toAscii(info.units), expected.label);
        EXPECT_EQ(info.stepCount, expected.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, expected.defaultValue);
        // Holds only for a fresh instance, before any value is set: the current value must start
        // at the described default, compared exactly.
        EXPECT_EQ(instance.controller->getParamNormalized(info.id), expected.defaultValue);
        EXPECT_TRUE(info.flags & kCanAutomate);
        EXPECT_EQ((info.flags & kIsList) != 0,
                  expected.display == corvalith2::ValueDisplay::ModeLabel);
    }
    ParameterInfo dither;
    ASSERT_EQ(instance.controller->getParameterInfo(6, dither), kResultOk);
    // stepCount counts the intervals, not the values: 5 steps make the list's 6 modes.
    EXPECT_EQ(dither.stepCount, 5);
    ParameterInfo bypass;
    ASSERT_EQ(instance.controller->getParameterInfo(7, bypass), kResultOk);
    EXPECT_EQ(bypass.id, kBypass);
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_TRUE(bypass.flags & kIsBypass);
    EXPECT_EQ(instance.controller->getParamNormalized(kBypass), 0.0);
    EXPECT_EQ(instance.controller->getParameterInfo(8, bypass), kInvalidArgument);
    EXPECT_EQ(instance.controller->getParameterInfo(-1, bypass), kInvalidArgument);
}

TEST(Vst3Parameters, ShowTheVst2ModulesTextsForTheSameStoredValue) {
    Instance instance = createInstance();
    auto vst2 = vst2Instance();
    // 0.16666 and 0.1667 lie just below and just above 1/6, where the Dither list passes from its
    // first mode to its second. 1e-9 is nearly zero, and 0.1, 0.2, 1/3 and 0.7 have no exact
    // float.
    const double values[] = {0.0, 1e-9, 0.1, 0.2, 1.0 / 3, 0.5, 0.7, 0.16666, 0.1667, 0.99, 1.0};
    for (int32_t i = 0; i < corvalith2::kNumParameters; ++i) {
        for (double value : values) {
            // The VST 2.4 call takes a float while the VST3 side is given the double, so equal
            // texts also show that this rounding makes no visible difference.
            vst2->setParameter(i, static_cast<float>(value));
            EXPECT_EQ(textOf(instance, static_cast<ParamID>(i), value), vst2->parameterDisplay(i))
                << i << " at " << value;
        }
    }
    EXPECT_EQ(textOf(instance, kBypass, 0.0), "Off");
    EXPECT_EQ(textOf(instance, kBypass, 1.0), "On");
    // As an ID, 7 belongs to no parameter. The line after it uses a valid ID, where the NaN alone
    // is the reason for the refusal.
    EXPECT_EQ(textOf(instance, 7, 0.5), "(none)");
    EXPECT_EQ(textOf(instance, 3, std::nan("")), "(none)");
}

// The list's step m (m / 5) selects mode m, as in the VST 2.4 module; every value in between
// selects the mode the VST 2.4 module selects.
TEST(Vst3Parameters, DitherStepsAndValuesSelectTheVst2ModulesModes) {
    Instance instance = createInstance();
    auto vst2 = vst2Instance();
    for (int m = 0; m < 6; ++m) {
        // The two conversions must undo each other exactly: mode 3 gives 3 / 5.0 = 0.6, and 0.6
        // gives 3 again.
        const double step = instance.controller->plainParamToNormalized(6, m);
        EXPECT_EQ(step, m / 5.0);
        EXPECT_EQ(instance.controller->normalizedParamToPlain(6, step), m);
        EXPECT_EQ(textOf(instance, 6, step), corvalith2::kOutputModeLabels[m]);
    }
    // 6001 evenly spaced values put about a thousand in each mode and some close to every
    // boundary. ASSERT ends the test at the first mismatch, as a shifted boundary could otherwise
    // report many.
    for (int k = 0; k <= 6000; ++k) {
        const double value = k / 6000.0;
        vst2->setParameter(6, static_cast<float>(value));
        ASSERT_EQ(textOf(instance, 6, value), vst2->parameterDisplay(6)) << value;
    }
    // Outside the list, plain and normalized values are the same number.
    EXPECT_EQ(instance.controller->normalizedParamToPlain(0, 0.25), 0.25);
    EXPECT_EQ(instance.controller->plainParamToNormalized(kBypass, 1.0), 1.0);
}

TEST(Vst3Parameters, TextsConvertBackToTheValuesTheyShow) {
    Instance instance = createInstance();
    for (ParamID id = 0; id < 7; ++id) {
        for (double value : {0.0, 0.25, 0.7, 1.0}) {
            const std::string shown = textOf(instance, id, value);
            std::u16string text = wide(shown);
            // Starts outside the range 0 to 1, so a number conversion that reports success without
            // writing its result fails the comparison with the typed value.
            ParamValue back = -1.0;
            ASSERT_EQ(instance.controller->getParamValueByString(id, text.data(), back), kResultOk)
                << shown;
            // Every text gives a value that shows it again: a number text the float nearest to
            // it, or the next one up where the nearest lies just below it; a mode's label a
            // value of that mode.
            EXPECT_EQ(textOf(instance, id, back), shown);
            // Dither is left out because its texts are labels, on which std::stof would throw. The
            // 2.0f only gives the direction, upwards even from 1.0. For 0.7 the nearest float is
            // about 0.69999999, which a display that cuts digits off would show one digit lower;
            // the next float up is about 0.70000005.
            if (id != 6) {
                const float typed = std::stof(shown);
                EXPECT_TRUE(static_cast<float>(back) == typed ||
                            static_cast<float>(back) == std::nextafter(typed, 2.0f))
                    << shown;
            }
        }
    }
    struct Case {
        ParamID id;
        const char16_t* text;
        tresult result;
        double value;
    };
    // "zell" expects 4.5 / 5.999, about 0.7501, which is inside mode 4 but is not its step of 0.8;
    // "Bypass" expects the last step, 1.0. Leading spaces and lower case are accepted, and so is a
    // plain number for the list. A number out of range is refused, not clamped as
    // setParamNormalized does, and one stray character after it refuses the whole text.
    const Case cases[] = {
        {6, u"zell", kResultOk, 4.5 / 5.999},
        {6, u"  Bypass", kResultOk, 1.0},
        {6, u"0.5", kResultOk, 0.5},
        {5, u"0.625", kResultOk, 0.625},
        {5, u"1.5", kResultFalse, 0},
        {5, u"loud", kResultFalse, 0},
        {5, u"", kResultFalse, 0},
        {5, u"0.5\u00e9", kResultFalse, 0},
        {kBypass, u"on", kResultOk, 1.0},
        {kBypass, u"Off", kResultOk, 0.0},
        {7, u"0.5", kResultFalse, 0},
    };
    for (const Case& c : cases) {
        std::u16string text = c.text;
        ParamValue value = -1.0;
        EXPECT_EQ(instance.controller->getParamValueByString(c.id, text.data(), value), c.result)
            << c.id;
        // After a refusal only the result code is checked; the value is left open.
        if (c.result == kResultOk) {
            EXPECT_FLOAT_EQ(static_cast<float>(value), c.value);
        }
    }
    ParamValue value;
    EXPECT_EQ(instance.controller->getParamValueByString(0, nullptr, value), kResultFalse);
}

TEST(Vst3Parameters, SetValuesAreClampedAndNonFiniteOnesIgnored) {
    Instance instance = createInstance();
    EXPECT_EQ(instance.controller->setParamNormalized(2, 0.3), kResultOk);
    // The value is kept as a float, so 0.3 reads back as 0.3f, about 0.30000001; a comparison with
    // the double 0.3 would fail.
    EXPECT_EQ(instance.controller->getParamNormalized(2), 0.3f);
    // A NaN is reported as success yet changes nothing, so the result code does not tell a host
    // whether its value was taken.
    EXPECT_EQ(instance.controller->setParamNormalized(2, std::nan("")), kResultOk);
    EXPECT_EQ(instance.controller->getParamNormalized(2), 0.3f);
    EXPECT_EQ(instance.controller->setParamNormalized(2, 7.0), kResultOk);
    EXPECT_EQ(instance.controller->getParamNormalized(2), 1.0);
    // The value is 1.0 at this point. Clamping minus infinity would give 0.0, so reading 1.0 again
    // shows that it was ignored, unlike the finite -0.5 below, which is clamped to 0.0.
    EXPECT_EQ(instance.controller->setParamNormalized(2, -std::numeric_limits<double>::infinity()),
              kResultOk);
    EXPECT_EQ(instance.controller->getParamNormalized(2), 1.0);
    EXPECT_EQ(instance.controller->setParamNormalized(2, -0.5), kResultOk);
    EXPECT_EQ(instance.controller->getParamNormalized(2), 0.0);
    EXPECT_EQ(instance.controller->setParamNormalized(kBypass, 1.0), kResultOk);
    EXPECT_EQ(instance.controller->getParamNormalized(kBypass), 1.0);
    EXPECT_EQ(instance.controller->setParamNormalized(42, 0.5), kInvalidArgument);
    // Reading has no result code to report an unknown ID with, so it answers 0.0, which looks like
    // an ordinary value.
    EXPECT_EQ(instance.controller->getParamNormalized(42), 0.0);
}
