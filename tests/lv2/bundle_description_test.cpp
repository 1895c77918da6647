// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// What an LV2 host reads from the bundle before it runs anything: identity, the ports hosts save
// sessions by, and the Dither drop-down. The VST module is the reference for names, defaults and
// mode labels: both builds must show the same plug-in.
#include "built_module.h"
#include "lilv_bundle.h"
#include "parameters.h"
#include "plugin_host.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kLv2 = "http://lv2plug.in/ns/lv2core#";

// For nodes that lilv keeps ownership of, such as a port's symbol. A null node gives an empty
// text, so missing data fails the comparison instead of crashing the test program.
std::string text(const LilvNode* node) {
    return node ? lilv_node_as_string(node) : "";
}

// For nodes that lilv hands to the caller, such as a port's name. The text is copied before the
// node is freed, because the characters belong to the node.
std::string takeText(LilvNode* node) {
    std::string result = text(node);
    lilv_node_free(node);
    return result;
}

// An ASSERT cannot be used in a function that returns a value, so a failed load is only recorded
// here and a null pointer comes back; callers must assert on the result before they use it.
std::unique_ptr<vsthost::PluginInstance> vstInstance() {
    std::string error;
    auto instance = vsthost::PluginInstance::create(builtModule(), error);
    EXPECT_TRUE(instance) << error;
    return instance;
}

TEST(Lv2Bundle, NamesThePluginItsProjectAndItsRealTimeSafety) {
    Lv2Bundle& bundle = Lv2Bundle::get();
    const LilvPlugin* plugin = bundle.plugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(takeText(lilv_plugin_get_name(plugin)), "Corvalith2");
    EXPECT_EQ(takeText(lilv_plugin_get_author_name(plugin)), "fenmoravik");
    // The node from uri() stays with the bundle until the program ends, so it is not freed here,
    // unlike the collection of required features below.
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, bundle.uri(kLv2 + "hardRTCapable")));
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u) << "every host feature must stay optional";
    lilv_nodes_free(required);
    EXPECT_TRUE(lilv_plugin_verify(plugin));
}

// Hosts save control values by symbol and automation by index, so both are pinned here; the
// controls carry the VST module's names and defaults, each default inside its range.
TEST(Lv2Bundle, PortsKeepTheirIndicesSymbolsNamesRangesAndDefaults) {
    struct AudioPort {
        uint32_t index;
        const char* symbol;
        const char* name;
        bool input;
    };
    const AudioPort audioPorts[] = {{7, "in_left", "Left in", true},
                                    {8, "in_right", "Right in", true},
                                    {9, "out_left", "Left out", false},
                                    {10, "out_right", "Right out", false}};
    Lv2Bundle& bundle = Lv2Bundle::get();
    const LilvPlugin* plugin = bundle.plugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), 12u);
    const LilvNode* input = bundle.uri(kLv2 + "InputPort");
    const LilvNode* output = bundle.uri(kLv2 + "OutputPort");
    const LilvNode* control = bundle.uri(kLv2 + "ControlPort");
    const LilvNode* audio = bundle.uri(kLv2 + "AudioPort");

    const auto vst = vstInstance();
    ASSERT_TRUE(vst);
    for (uint32_t i = 0; i < corvalith2::kNumParameters; ++i) {
        SCOPED_TRACE(kControlSymbols[i]);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(text(lilv_port_get_symbol(plugin, port)), kControlSymbols[i]);
        EXPECT_EQ(takeText(lilv_port_get_name(plugin, port)), vst->parameterName(i));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, input) && lilv_port_is_a(plugin, port, control));
        LilvNode *defaultValue, *minimum, *maximum;
        lilv_port_get_range(plugin, port, &defaultValue, &minimum, &maximum);
        EXPECT_EQ(lilv_node_as_float(minimum), 0.0f);
        EXPECT_EQ(lilv_node_as_float(maximum), 1.0f);
        EXPECT_EQ(lilv_node_as_float(defaultValue), vst->getParameter(i));
        lilv_node_free(defaultValue);
        lilv_node_free(minimum);
        lilv_node_free(maximum);
    }
    for (const AudioPort& expected : audioPorts) {
        SCOPED_TRACE(expected.symbol);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, expected.index);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(text(lilv_port_get_symbol(plugin, port)), expected.symbol);
        EXPECT_EQ(takeText(lilv_port_get_name(plugin, port)), expected.name);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, audio));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, expected.input ? input : output));
    }
    // After them, where no saved session holds a value: the latency, for the host to make up.
    const LilvPort* latency = lilv_plugin_get_port_by_index(plugin, 11);
    ASSERT_NE(latency, nullptr);
    EXPECT_EQ(text(lilv_port_get_symbol(plugin, latency)), "latency");
    EXPECT_TRUE(lilv_port_is_a(plugin, latency, output) &&
                lilv_port_is_a(plugin, latency, control));
    EXPECT_TRUE(lilv_port_has_property(plugin, latency, bundle.uri(kLv2 + "reportsLatency")));
    EXPECT_TRUE(lilv_port_has_property(plugin, latency, bundle.uri(kLv2 + "integer")));
    ASSERT_TRUE(lilv_plugin_has_latency(plugin));
    EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), 11u);
}

// lilv numbers the ports by their highest index and keeps one of two ports with the same index:
// count the description's own port statements instead.
TEST(Lv2Bundle, DescribesEachPortIndexExactlyOnce) {
    Lv2Bundle& bundle = Lv2Bundle::get();
    ASSERT_NE(bundle.plugin(), nullptr);
    LilvNodes* ports = lilv_world_find_nodes(bundle.world(), lilv_plugin_get_uri(bundle.plugin()),
                                             bundle.uri(kLv2 + "port"), nullptr);
    std::vector<int> indices;
    LILV_FOREACH(nodes, i, ports) {
        LilvNodes* index = lilv_world_find_nodes(bundle.world(), lilv_nodes_get(ports, i),
                                                 bundle.uri(kLv2 + "index"), nullptr);
        EXPECT_EQ(lilv_nodes_size(index), 1u);
        if (lilv_nodes_size(index) == 1)
            indices.push_back(lilv_node_as_int(lilv_nodes_get_first(index)));
        lilv_nodes_free(index);
    }
    lilv_nodes_free(ports);
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Each scale point's value lies inside the mode it names: it selects that mode, as the VST
// module shows it for the same Dither value.
TEST(Lv2Bundle, DitherScalePointsSelectTheModesTheyName) {
    Lv2Bundle& bundle = Lv2Bundle::get();
    ASSERT_NE(bundle.plugin(), nullptr);
    const LilvPlugin* plugin = bundle.plugin();
    const LilvPort* dither = bundle.port("dither");
    ASSERT_NE(dither, nullptr);
    EXPECT_TRUE(lilv_port_has_property(plugin, dither, bundle.uri(kLv2 + "enumeration")));

    struct Point {
        float value;
        std::string label;
    };
    std::vector<Point> points;
    LilvScalePoints* scalePoints = lilv_port_get_scale_points(plugin, dither);
    LILV_FOREACH(scale_points, i, scalePoints) {
        const LilvScalePoint* point = lilv_scale_points_get(scalePoints, i);
        points.push_back({lilv_node_as_float(lilv_scale_point_get_value(point)),
                          text(lilv_scale_point_get_label(point))});
    }
    lilv_scale_points_free(scalePoints);
    // Scale points come in no set order. Modes rise with the value, so after sorting points[m]
    // must be the point of mode m.
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.value < b.value; });

    const char* const modeLabels[] = {"Mulv", "Quorvane", "Trisell", "Brevant", "Zell", "Bypass"};
    ASSERT_EQ(points.size(), 6u);
    const auto vst = vstInstance();
    ASSERT_TRUE(vst);
    for (int32_t mode = 0; mode < 6; ++mode) {
        SCOPED_TRACE(modeLabels[mode]);
        EXPECT_EQ(points[mode].label, modeLabels[mode]);
        EXPECT_EQ(corvalith2::ditherModeFor(points[mode].value), mode);
        // The display text is made from the stored value, so the value is set first. By the
        // boundaries in parameter_text_test.cpp, Trisell's point may lie anywhere from about
        // 0.3334 to 0.5000.
        vst->setParameter(corvalith2::kDither, points[mode].value);
        EXPECT_EQ(vst->parameterDisplay(corvalith2::kDither), modeLabels[mode]);
    }
}

} // namespace
