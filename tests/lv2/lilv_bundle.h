// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The built bundle as an LV2 host sees it through lilv, Debian's LV2 host library: loaded
// alone into one world that the test program keeps.
class Lv2Bundle {
  public:
    static Lv2Bundle& get() {
        static Lv2Bundle bundle;
        return bundle;
    }

    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }

    // A node for a URI, released with the world.
    const LilvNode* uri(const std::string& text) {
        nodes_.push_back(lilv_new_uri(world_, text.c_str()));
        return nodes_.back();
    }

    const LilvPort* port(const std::string& symbol) {
        LilvNode* node = lilv_new_string(world_, symbol.c_str());
        const LilvPort* found = lilv_plugin_get_port_by_symbol(plugin_, node);
        lilv_node_free(node);
        EXPECT_NE(found, nullptr) << "no port " << symbol;
        return found;
    }

    uint32_t portIndex(const std::string& symbol) {
        return lilv_port_get_index(plugin_, port(symbol));
    }

  private:
    Lv2Bundle() : world_(lilv_world_new()) {
        // The bundle path ends with a slash, as lilv expects of a bundle's URI.
        LilvNode* bundle = lilv_new_file_uri(world_, nullptr, CORVALITH2_LV2_BUNDLE "/");
        lilv_world_load_bundle(world_, bundle);
        lilv_node_free(bundle);
        LilvNode* pluginUri = lilv_new_uri(world_, CORVALITH2_LV2_URI);
        plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), pluginUri);
        // lilv reads the plug-in's own file on the first question about it; queries of the
        // world as a whole need it read already.
        lilv_world_load_resource(world_, pluginUri);
        lilv_node_free(pluginUri);
        if (!plugin_)
            ADD_FAILURE() << "lilv finds no " CORVALITH2_LV2_URI " in " CORVALITH2_LV2_BUNDLE;
    }
    ~Lv2Bundle() {
        for (LilvNode* node : nodes_)
            lilv_node_free(node);
        lilv_world_free(world_);
    }

    LilvWorld* world_;
    const LilvPlugin* plugin_ = nullptr;
    std::vector<LilvNode*> nodes_;
};

// The port symbols hosts save values by, in the VST module's parameter order.
inline const std::array<const char*, 7> kControlSymbols = {"sidepas", "glue",  "scope", "skronk",
                                                           "girth",   "drive", "dither"};
