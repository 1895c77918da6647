// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "report.h"

#include <cmath>
#include <cstdio>

namespace render {

// Builds the text report of a render and the small strings it is made of. Numbers go through a
// printf format into a fixed 64-byte buffer, where snprintf cuts longer text; the level helpers
// add a unit, and levelsLine sets the levels under the column headings that reportText writes.
// reportText appends its lines in a fixed order and leaves out those whose count is zero or whose
// list is empty. No state is kept between calls.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string level(double value, const char* unit) {
    return formatted("%7.2f ", value) + unit;
}

// A printed number has at least one visible character (digits, inf or nan), so the search finds a
// position; npos would make substr throw.
std::string unpaddedLevel(double value, const char* unit) {
    const std::string padded = level(value, unit);
    return padded.substr(padded.find_first_not_of(' '));
}

std::string levelsLine(const char* what, const Levels& levels, double rangeLu) {
    return std::string("  ") + what + level(levels.peakDbfs, "dBFS") + "  " +
           level(levels.truePeakDbtp, "dBTP") + "  " + level(levels.loudnessLufs, "LUFS") +
           formatted("  %5.1f LU\n", rangeLu);
}

std::string counted(int64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    // Checking the whole text cannot cost a separator: an item that ends in the middle of a
    // character has its own bytes replaced, and the comma after it is kept.
    return validUtf8(text);
}

std::string reportText(const RenderReport& r) {
    std::string text = "Rendered through " + r.plugin + "\n";
    text += "            peak          true peak     loudness       range\n";
    text += levelsLine("input ", r.input, r.inputRangeLu);
    text += levelsLine("output", r.output, r.outputRangeLu);
    text += formatted("  %.2f s", r.seconds()) + " at " + std::to_string(r.sampleRate) + " Hz, " +
            std::to_string(r.inputChannels == 1 ? 1 : 2) +
            (r.inputChannels == 1 ? " channel in (fed to both), " : " channels in, ") +
            std::to_string(r.precision) + "-bit processing in blocks of " +
            std::to_string(r.blockSize) + formatted(", %.1fx real time", r.speed()) +
            formatted(" (the plug-in alone %.1fx)\n", r.pluginSpeed());
    if (r.clippedSamples > 0)
        text += "  " + counted(r.clippedSamples, "sample") + " clipped to the " + r.outputFormat +
                " range\n";
    if (r.inputNonFinite > 0)
        text += "  the input held " + counted(r.inputNonFinite, "sample") + " that " +
                (r.inputNonFinite == 1 ? "is" : "are") + " not finite (NaN or infinite)\n";
    if (r.outputNonFinite > 0)
        text += "  the output holds " + counted(r.outputNonFinite, "sample") + " that " +
                (r.outputNonFinite == 1 ? "is" : "are") + " not finite (NaN or infinite)\n";
    if (!r.settings.empty()) {
        std::vector<std::string> settings;
        for (const AppliedSetting& setting : r.settings)
            settings.push_back(setting.name + " " + setting.display);
        text += "  settings: " + joined(settings) + "\n";
    }
    if (!r.metadataCarried.empty())
        text += "  metadata carried: " + joined(r.metadataCarried) + "\n";
    if (!r.metadataDropped.empty())
        text += "  metadata dropped: " + joined(r.metadataDropped) + "\n";
    // No line break is added here, so deliveryText has to end its own last line for the input path
    // to start on a new one.
    text += deliveryText(r.delivery, r.sampleRate);
    text += "  in:  " + r.inputPath + " (" + r.inputFormat + ")\n";
    text += "  out: " + r.outputPath + " (" + r.outputFormat + ")\n";
    return text;
}

std::string validUtf8(const std::string& text) {
    std::string valid;
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        // C0 and C1 could start only overlong forms and F5 upwards only code points past U+10FFFF,
        // so they get 0, as does a continuation byte (80 to BF) found where a character should
        // start.
        const size_t length = lead < 0x80                    ? 1
                              : lead >= 0xC2 && lead <= 0xDF ? 2
                              : lead >= 0xE0 && lead <= 0xEF ? 3
                              : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                             : 0;
        // The end of the text is checked first, so that the loop reads no byte past it.
        bool whole = length > 0 && i + length <= text.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (byte(i + k) & 0xC0) == 0x80;
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if (whole && length >= 3) {
            const unsigned char second = byte(i + 1);
            whole = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                    !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
        }
        if (!whole) {
            // One byte is skipped, not the length the lead announced, so that a good character
            // right after a broken one survives: E2 82 41 becomes two U+FFFD and then "A".
            valid += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        valid.append(text, i, length);
        i += length;
    }
    return valid;
}

} // namespace render
