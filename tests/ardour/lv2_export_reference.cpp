// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// What Ardour's exporter makes of the LV2 bundle, computed through the VST module: Ardour runs
// a plug-in that reports latency once on a block of silence as it creates it, before the
// session's control values reach it, and again when it restores them; then the export's
// run-up and the file. The output is written from the reported latency on, as Ardour aligns
// its export.
// Usage: lv2_export_reference MODULE RATE DEFAULTS_FRAMES LATENCY IN.f32 OUT.f32 INDEX=VALUE...
// IN and OUT are raw interleaved stereo 32-bit floats; IN holds everything after the run at
// the defaults (the silence of the run-up included), OUT as many frames from LATENCY on.
#include "plugin_host.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t kBlock = 1024;

void processStereo(const vsthost::PluginInstance& plugin, std::vector<float>& left,
                   std::vector<float>& right, std::vector<float>& outLeft,
                   std::vector<float>& outRight) {
    outLeft.assign(left.size(), 0.0f);
    outRight.assign(right.size(), 0.0f);
    for (size_t start = 0; start < left.size(); start += kBlock) {
        const size_t frames = left.size() - start < kBlock ? left.size() - start : kBlock;
        float* inputs[] = {left.data() + start, right.data() + start};
        float* outputs[] = {outLeft.data() + start, outRight.data() + start};
        plugin.process(inputs, outputs, static_cast<int32_t>(frames));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: %s MODULE RATE DEFAULTS_FRAMES LATENCY IN OUT INDEX=VALUE...\n",
                     argv[0]);
        return 2;
    }
    std::string error;
    auto module = vsthost::PluginModule::load(argv[1], error);
    // The same first draws of the C library's generator as the host's one instance.
    std::srand(1);
    auto plugin = module ? vsthost::PluginInstance::create(*module, error) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    plugin->setSampleRate(std::strtof(argv[2], nullptr));
    plugin->setActive(true);
    const size_t defaultsFrames = std::strtoul(argv[3], nullptr, 10);
    const size_t latency = std::strtoul(argv[4], nullptr, 10);

    std::vector<float> left(defaultsFrames), right(defaultsFrames), outLeft, outRight;
    processStereo(*plugin, left, right, outLeft, outRight);
    for (int i = 7; i < argc; ++i) {
        const std::string setting = argv[i];
        const size_t equals = setting.find('=');
        plugin->setParameter(std::stoi(setting.substr(0, equals)),
                             std::stof(setting.substr(equals + 1)));
    }

    std::ifstream in(argv[5], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t frames = bytes.size() / 8;
    std::vector<float> interleaved(2 * frames);
    std::copy(bytes.begin(), bytes.begin() + 8 * frames,
              reinterpret_cast<char*>(interleaved.data()));
    left.resize(frames + latency);
    right.resize(frames + latency);
    for (size_t i = 0; i < frames + latency; ++i) {
        left[i] = i < frames ? interleaved[2 * i] : 0.0f;
        right[i] = i < frames ? interleaved[2 * i + 1] : 0.0f;
    }
    processStereo(*plugin, left, right, outLeft, outRight);
    for (size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = outLeft[i + latency];
        interleaved[2 * i + 1] = outRight[i + latency];
    }
    std::ofstream out(argv[6], std::ios::binary);
    out.write(reinterpret_cast<const char*>(interleaved.data()),
              static_cast<std::streamsize>(interleaved.size() * sizeof(float)));
    return out ? 0 : 1;
}
