#include "report.h"

#include <cmath>
#include <cstdio>

namespace render {

namespace {

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "-inf" for silence, "nan" where non-finite samples spoiled the measure.
std::string level(double value, const char* unit) {
    return formatted("%7.2f ", value) + unit;
}

std::string jsonNumber(double value, const char* format = "%.3f") {
    return std::isfinite(value) ? formatted(format, value) : "null";
}

// The length of the well-formed UTF-8 sequence at text[at], or 0.
size_t utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    const size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > text.size()) return 0;
    uint32_t code = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3Fu);
    }
    const uint32_t lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (const size_t length = c >= 0x80 ? utf8Length(text, at) : 1; length != 1) {
            if (length == 0) {
                out += "\\ufffd";
            } else {
                out += text.substr(at, length);
                at += length - 1;
            }
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string levelsLine(const char* what, const Levels& levels) {
    return std::string("  ") + what + level(levels.peakDbfs, "dBFS") + "  " +
           level(levels.truePeakDbtp, "dBTP") + "  " + level(levels.loudnessLufs, "LUFS") + "\n";
}

std::string jsonFile(const std::string& path, const std::string& format, const Levels& levels,
                     int64_t nonFinite) {
    return "{\"path\": " + jsonString(path) + ", \"format\": " + jsonString(format) +
           ", \"peak_dbfs\": " + jsonNumber(levels.peakDbfs) +
           ", \"true_peak_dbtp\": " + jsonNumber(levels.truePeakDbtp) +
           ", \"loudness_lufs\": " + jsonNumber(levels.loudnessLufs) +
           ", \"nonfinite_samples\": " + std::to_string(nonFinite) + "}";
}

} // namespace

std::string reportText(const RenderReport& r) {
    std::string text = "Rendered through " + r.plugin + "\n";
    text += "            peak          true peak     loudness\n";
    text += levelsLine("input ", r.input);
    text += levelsLine("output", r.output);
    text += formatted("  %.2f s", r.seconds()) + " at " + std::to_string(r.sampleRate) + " Hz, " +
            std::to_string(r.inputChannels == 1 ? 1 : 2) +
            (r.inputChannels == 1 ? " channel in (fed to both), " : " channels in, ") +
            std::to_string(r.precision) + "-bit processing in blocks of " +
            std::to_string(r.blockSize) + formatted(", %.1fx real time", r.speed()) +
            formatted(" (the plug-in alone %.1fx)\n", r.pluginSpeed());
    if (r.clippedSamples > 0)
        text += "  " + std::to_string(r.clippedSamples) + " samples clipped to the " +
                r.outputFormat + " range\n";
    if (r.inputNonFinite > 0)
        text += "  the input held " + std::to_string(r.inputNonFinite) +
                " samples that are not finite (NaN or infinite)\n";
    if (r.outputNonFinite > 0)
        text += "  the output holds " + std::to_string(r.outputNonFinite) +
                " samples that are not finite (NaN or infinite)\n";
    text += "  in:  " + r.inputPath + " (" + r.inputFormat + ")\n";
    text += "  out: " + r.outputPath + " (" + r.outputFormat + ")\n";
    return text;
}

std::string reportJson(const RenderReport& r) {
    return "{\"plugin\": " + jsonString(r.plugin) +
           ",\n \"input\": " + jsonFile(r.inputPath, r.inputFormat, r.input, r.inputNonFinite) +
           ",\n \"output\": " +
           jsonFile(r.outputPath, r.outputFormat, r.output, r.outputNonFinite) +
           ",\n \"sample_rate\": " + std::to_string(r.sampleRate) +
           ", \"input_channels\": " + std::to_string(r.inputChannels) +
           ", \"frames\": " + std::to_string(r.frames) +
           ", \"duration_seconds\": " + jsonNumber(r.seconds(), "%.6f") +
           ",\n \"precision\": " + std::to_string(r.precision) +
           ", \"block_size\": " + std::to_string(r.blockSize) +
           ", \"clipped_samples\": " + std::to_string(r.clippedSamples) +
           ", \"speed_x_realtime\": " + jsonNumber(r.speed(), "%.2f") +
           ", \"plugin_speed_x_realtime\": " + jsonNumber(r.pluginSpeed(), "%.2f") + "}\n";
}

} // namespace render
