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

std::string level(double value, const char* unit) {
    return std::isfinite(value) ? formatted("%7.2f ", value) + unit
                                : std::string("   -inf ") + unit;
}

std::string jsonNumber(double value, const char* format = "%.3f") {
    return std::isfinite(value) ? formatted(format, value) : "null";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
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

std::string jsonFile(const std::string& path, const std::string& format, const Levels& levels) {
    return "{\"path\": " + jsonString(path) + ", \"format\": " + jsonString(format) +
           ", \"peak_dbfs\": " + jsonNumber(levels.peakDbfs) +
           ", \"true_peak_dbtp\": " + jsonNumber(levels.truePeakDbtp) +
           ", \"loudness_lufs\": " + jsonNumber(levels.loudnessLufs) + "}";
}

} // namespace

std::string levelsLine(const char* what, const Levels& levels, double rangeLu) {
    return std::string("  ") + what + level(levels.peakDbfs, "dBFS") + "  " +
           level(levels.truePeakDbtp, "dBTP") + "  " + level(levels.loudnessLufs, "LUFS") +
           formatted("  %5.1f LU\n", rangeLu);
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
        text += "  " + std::to_string(r.clippedSamples) + " samples clipped to the " +
                r.outputFormat + " range\n";
    text += "  in:  " + r.inputPath + " (" + r.inputFormat + ")\n";
    text += "  out: " + r.outputPath + " (" + r.outputFormat + ")\n";
    return text;
}

std::string reportJson(const RenderReport& r) {
    return "{\"plugin\": " + jsonString(r.plugin) +
           ",\n \"input\": " + jsonFile(r.inputPath, r.inputFormat, r.input) +
           ",\n \"output\": " + jsonFile(r.outputPath, r.outputFormat, r.output) +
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
