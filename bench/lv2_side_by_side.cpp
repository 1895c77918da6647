// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Corvalith2's LV2 build and another LV2 plug-in side by side in one program, through lilv, on
// the benchmark's music signal in calls of 512 frames: each plug-in's time per stereo frame
// (the fastest of many interleaved passes) and their ratio. scripts/bench runs it when the
// other plug-in is installed.
//   corvalith2_lv2_side_by_side OUR_BUNDLE OTHER_BUNDLE OTHER_URI
#include "music_signal.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlockFrames = 512;
constexpr double kRate = 44100.0;

// The URID map a host must offer: one number per URI, in the order asked.
std::vector<std::string> mappedUris;
// Numbers are positions plus one, as LV2 keeps 0 for "no URID". Host maps the Int type first, so
// it gets 1, and Float gets 2; asking for Int again finds the entry and returns 1. Entries are
// never removed, so a number stays valid for the whole run.
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    const auto found = std::find(mappedUris.begin(), mappedUris.end(), uri);
    if (found != mappedUris.end()) return LV2_URID(found - mappedUris.begin() + 1);
    mappedUris.push_back(uri);
    return LV2_URID(mappedUris.size());
}

// What the plug-ins are handed when they are instantiated. The features and options hold addresses
// of this object's own members, so it must not be copied or moved, and it is kept alive until the
// plug-ins are gone.
struct Host {
    LV2_URID_Map map{nullptr, mapUri};
    float rate = float(kRate);
    int32_t blockLength = kBlockFrames;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    // The null entry marks the end of the list, as LV2 requires.
    const LV2_Feature* features[3] = {&mapFeature, &optionsFeature, nullptr};

    Host() {
        const LV2_URID intType = mapUri(nullptr, LV2_ATOM__Int);
        const LV2_URID floatType = mapUri(nullptr, LV2_ATOM__Float);
        // Both lengths refer to the same blockLength, since the calls always have kBlockFrames
        // frames.
        for (const char* key : {LV2_BUF_SIZE__maxBlockLength, LV2_BUF_SIZE__nominalBlockLength})
            options.push_back({LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, key), sizeof(int32_t),
                               intType, &blockLength});
        options.push_back({LV2_OPTIONS_INSTANCE, 0, mapUri(nullptr, LV2_PARAMETERS__sampleRate),
                           sizeof(float), floatType, &rate});
        // The zeroed entry ends the option array; a plug-in reading it stops at key 0 with a null
        // value.
        options.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
        // Taken only after the last push_back, since growing the vector may move its storage.
        optionsFeature.data = options.data();
    }
};

// One plug-in instance with its ports connected: audio to the buffers, every control to its
// default unless a value is given by symbol.
struct Plugin {
    LilvInstance* instance = nullptr;
    // One cell per port, by port index; the cells of audio ports stay unused. The plug-in keeps
    // pointers to the others, so the vector must not be resized while the instance lives.
    std::vector<float> controls;

    Plugin(LilvWorld* world, const std::string& bundle, const std::string& uri, Host& host,
           const std::map<std::string, float>& settings, std::vector<float*> audio) {
        // The slash is added because a bundle's URI names a folder and must end in one.
        LilvNode* bundleNode = lilv_new_file_uri(world, nullptr, (bundle + "/").c_str());
        lilv_world_load_bundle(world, bundleNode);
        lilv_node_free(bundleNode);
        LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
        const LilvPlugin* plugin =
            lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
        lilv_node_free(uriNode);
        // An unknown URI or a failed instantiation leaves instance null, which main checks before
        // timing.
        if (!plugin) return;
        instance = lilv_plugin_instantiate(plugin, kRate, host.features);
        if (!instance) return;
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // Sized in full before the loop below hands out addresses of its elements.
        controls.assign(ports, 0.0f);
        std::vector<float> defaults(ports, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        LilvNode* audioClass = lilv_new_uri(world, LILV_URI_AUDIO_PORT);
        size_t nextAudio = 0;
        for (uint32_t i = 0; i < ports; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            if (lilv_port_is_a(plugin, port, audioClass)) {
                // Audio ports take the buffers in port order: inputs left and right, then outputs
                // left and right. A fifth audio port would wrap round to the first buffer.
                lilv_instance_connect_port(instance, i, audio[nextAudio++ % audio.size()]);
                continue;
            }
            // Settings are looked up from the port's side, so a symbol the plug-in does not have
            // is ignored silently.
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            const auto given = settings.find(symbol);
            controls[i] = given != settings.end() ? given->second : defaults[i];
            lilv_instance_connect_port(instance, i, &controls[i]);
        }
        lilv_node_free(audioClass);
        // Activated only once the ports are connected, and undone in reverse by the destructor.
        lilv_instance_activate(instance);
    }
    ~Plugin() {
        if (!instance) return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUR_BUNDLE OTHER_BUNDLE OTHER_URI\n", argv[0]);
        return 2;
    }
    // Two seconds at 44.1 kHz, which is 88200 frames a channel.
    const MusicSignal music(kRate, size_t(2 * kRate));
    const std::vector<float> inL(music.left.begin(), music.left.end());
    const std::vector<float> inR(music.right.begin(), music.right.end());
    // One block long and shared by all the cases, which works because only one plug-in runs at a
    // time.
    std::vector<float> bufL(kBlockFrames), bufR(kBlockFrames), outL(kBlockFrames),
        outR(kBlockFrames);
    // Inputs first, then outputs, as both plug-ins number their audio ports.
    const std::vector<float*> audio = {bufL.data(), bufR.data(), outL.data(), outR.data()};

    Host host;
    LilvWorld* world = lilv_world_new();
    const std::map<std::string, float> allActive = {{"sidepas", 0.4f}, {"glue", 0.6f},
                                                    {"scope", 0.7f},   {"skronk", 0.3f},
                                                    {"girth", 0.65f},  {"drive", 0.6f}};
    struct Case {
        const char* name;
        Plugin plugin;
        // Larger than any real time, so the first pass replaces it.
        double best = 1e300;
    };
    // Each Plugin is built directly inside its Case. A copy would share the instance, freeing it
    // twice, and its ports would still point at the first object's controls.
    std::vector<Case*> cases = {
        new Case{"ours, defaults",
                 Plugin(world, argv[1], "urn:fenmoravik:corvalith2", host, {}, audio)},
        new Case{"ours, every stage active",
                 Plugin(world, argv[1], "urn:fenmoravik:corvalith2", host, allActive, audio)},
        new Case{"other, defaults", Plugin(world, argv[2], argv[3], host, {}, audio)}};
    for (Case* c : cases)
        if (!c->plugin.instance) {
            std::fprintf(stderr, "cannot instantiate %s\n", c->name);
            return 1;
        }
    const size_t frames = inL.size();
    // The cases take turns within a pass, so a slow spell of the machine falls on all of them and
    // not on one. Instances are not reset between passes: their state carries over.
    for (int pass = 0; pass < 60; ++pass) {
        for (Case* c : cases) {
            const auto start = std::chrono::steady_clock::now();
            // Only whole blocks are run: 172 calls cover 88064 of the 88200 frames, and the last
            // 136 are left out.
            for (size_t first = 0; first + kBlockFrames <= frames; first += kBlockFrames) {
                // The ports stay connected to the same buffers, so the signal is copied in block
                // by block. The copy is inside the timed stretch, equally for all cases.
                std::copy_n(inL.begin() + long(first), kBlockFrames, bufL.begin());
                std::copy_n(inR.begin() + long(first), kBlockFrames, bufR.begin());
                lilv_instance_run(c->plugin.instance, kBlockFrames);
            }
            // Divides by the frames really processed, 88064, not by the length of the signal.
            const double ns =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count() /
                double(frames / kBlockFrames * kBlockFrames);
            c->best = std::min(c->best, ns);
        }
    }
    // Relies on the other plug-in being third in cases. Its own line therefore shows 1.00, and 30
    // ns against its 20 ns would show 1.50, meaning slower.
    const double other = cases[2]->best;
    for (const Case* c : cases)
        std::printf("%-26s %7.1f ns/frame  %5.2f x the other\n", c->name, c->best, c->best / other);
    // The instances must go before the world they were made from.
    for (Case* c : cases)
        delete c;
    lilv_world_free(world);
    return 0;
}
