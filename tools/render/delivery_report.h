// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace render {

// What a render did to the plug-in's output on its way to the file.
struct DeliveryFacts {
    int outputRate = 0, outputChannels = 0;
    int64_t outputFrames = 0;
    int64_t delayFrames = 0; // the plug-in's delay
    bool keptDelay = false;  // --keep-delay: written late by delayFrames
    std::string dither;      // "tpdf", "shaped" or "none"
    int ditherBits = 0;      // the integer word length dithered to; 0 for float output
    int64_t ditheredFrom = -1;
    uint64_t ditherSeed = 0;
    std::string ditherNote; // why the dither asked for is not the one applied
    bool dualMono = false;
    bool gapless = false;
};

// "  written at 44100 Hz, ...", lines of the text report.
std::string deliveryText(const DeliveryFacts& facts, int inputRate);
// The same as members of a file's JSON object.
void addDeliveryJson(nlohmann::ordered_json& object, const DeliveryFacts& facts);

} // namespace render
