// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "delivery_report.h"
#include "loudness_meter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// A parameter as the plug-in held it for the render.
struct AppliedSetting {
    std::string name;
    float value;
    std::string display;
};

struct RenderReport {
    std::string plugin;
    std::string inputPath, outputPath;
    std::string inputFormat, outputFormat;
    Levels input{}, output{};
    double inputRangeLu = 0.0, outputRangeLu = 0.0;
    int sampleRate = 0;
    int inputChannels = 0;
    int64_t frames = 0;
    int precision = 0;
    int blockSize = 0;
    int64_t clippedSamples = 0;
    // NaN or infinite samples read from the input, and held by a floating-point output.
    int64_t inputNonFinite = 0, outputNonFinite = 0;
    std::vector<AppliedSetting> settings;
    int outputChannels = 2;
    std::string outputBits; // "16", "24", "32f", ...
    // The input's metadata items put into the output, and those left out with the reason.
    std::vector<std::string> metadataCarried, metadataDropped;
    DeliveryFacts delivery; // rate, alignment and dither of what was written
    double seconds() const { return sampleRate > 0 ? double(frames) / sampleRate : 0.0; }
    // The whole render (reading, metering, writing) and the plug-in's processing calls alone.
    double processingSeconds = 0.0;
    double pluginSeconds = 0.0;
    double speed() const { return realTimeMultiple(processingSeconds); }
    double pluginSpeed() const { return realTimeMultiple(pluginSeconds); }

  private:
    double realTimeMultiple(double spent) const { return spent > 0.0 ? seconds() / spent : 0.0; }
};

std::string reportText(const RenderReport& report);
// "1 file", "2 files".
std::string counted(int64_t count, const std::string& noun);
// "a, b, c", made valid UTF-8.
std::string joined(const std::vector<std::string>& items);
// One number through a printf format.
std::string formatted(const char* format, double value);
// "  -6.00 dBFS"; "   -inf dBFS" for silence, "    nan dBFS" where non-finite samples spoiled
// the measure.
std::string level(double value, const char* unit);
// The same without the padding that lines up the report's columns: "-6.00 dBFS".
std::string unpaddedLevel(double value, const char* unit);
// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD: file names need
// not be UTF-8, and what draws or prints them as text may take nothing else.
std::string validUtf8(const std::string& text);
// "  input   -6.00 dBFS  ...  -21.46 LUFS   5.1 LU", one line of a report.
std::string levelsLine(const char* what, const Levels& levels, double rangeLu);

} // namespace render
