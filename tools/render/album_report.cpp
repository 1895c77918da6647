// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "album_report.h"

#include "report.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace render {

namespace {

using json = nlohmann::ordered_json;

// Figures rounded as the text report shows them; levels that are no number (silence) null.
json rounded(double value, double places) {
    // JSON has no infinity or NaN, so both become null here. For a finite value such as -14.12345
    // with places 3, the scale is 1000, -14123.45 rounds to -14123, and the result is -14.123.
    if (!std::isfinite(value)) return nullptr;
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

// The result stays open for more fields: fileJson adds channels and bits to the output's object
// afterwards. The ordered_json alias keeps the keys in the order written here.
json levelsJson(const std::string& path, const std::string& format, const Levels& levels,
                double rangeLu, int64_t nonFinite) {
    return {{"path", path},
            {"format", format},
            {"peak_dbfs", rounded(levels.peakDbfs, 3)},
            {"true_peak_dbtp", rounded(levels.truePeakDbtp, 3)},
            {"loudness_lufs", rounded(levels.loudnessLufs, 3)},
            {"loudness_range_lu", rounded(rangeLu, 3)},
            {"nonfinite_samples", nonFinite}};
}

// The switch has no default, so a compiler can warn when a status is added and not handled. Failed
// leaves the switch and shares the final return, which also answers for a value outside the
// enumeration.
const char* statusName(RenderStatus status) {
    switch (status) {
    case RenderStatus::Rendered:
        return "rendered";
    case RenderStatus::Skipped:
        return "skipped";
    case RenderStatus::Failed:
        break;
    }
    return "failed";
}

json settingsJson(const std::vector<AppliedSetting>& settings) {
    // Started explicitly as an array, so that no settings print as [] and not as null.
    json list = json::array();
    for (const AppliedSetting& setting : settings)
        list.push_back(
            {{"name", setting.name}, {"value", setting.value}, {"display", setting.display}});
    return list;
}

// The object grows in stages and returns early. An unmeasured file gets its paths and perhaps an
// error, a measured but skipped one gets levels and settings as well, and only a rendered one gets
// delivery, clipping and speed figures.
json fileJson(const FileResult& file) {
    json object = {{"report_version", kReportVersion}, {"status", statusName(file.status)}};
    // Absent keys, not empty strings, tell a reader that nothing was replaced or recovered.
    if (!file.replacedExisting.empty()) object["replaced_existing"] = file.replacedExisting;
    if (!file.recovered.empty()) object["recovered"] = file.recovered;
    // Without measurements the report's figures mean nothing, so input and output carry only a
    // path. They keep the same key names, so input.path is found in either shape.
    if (!isMeasured(file)) {
        object["input"] = {{"path", absolutePath(file.input)}};
        object["output"] = {{"path", absolutePath(file.output)}};
        if (file.status == RenderStatus::Failed) object["error"] = file.error;
        return object;
    }
    const RenderReport& r = file.report;
    object["plugin"] = r.plugin;
    object["input"] =
        levelsJson(r.inputPath, r.inputFormat, r.input, r.inputRangeLu, r.inputNonFinite);
    object["output"] =
        levelsJson(r.outputPath, r.outputFormat, r.output, r.outputRangeLu, r.outputNonFinite);
    object["sample_rate"] = r.sampleRate;
    object["input_channels"] = r.inputChannels;
    object["frames"] = r.frames;
    object["duration_seconds"] = rounded(r.seconds(), 6);
    object["metadata"] = {{"carried", r.metadataCarried}, {"dropped", r.metadataDropped}};
    object["settings"] = settingsJson(r.settings);
    // These two must come after the assignment of object["output"] above, which replaces the whole
    // value and would drop them.
    object["output"]["channels"] = r.outputChannels;
    object["output"]["bits"] = r.outputBits;
    if (file.status != RenderStatus::Rendered) return object; // measured, not rendered
    addDeliveryJson(object, r.delivery);
    object["precision"] = r.precision;
    object["block_size"] = r.blockSize;
    object["clipped_samples"] = r.clippedSamples;
    object["speed_x_realtime"] = rounded(r.speed(), 2);
    object["plugin_speed_x_realtime"] = rounded(r.pluginSpeed(), 2);
    return object;
}

// File names need not be UTF-8; bytes that are not become U+FFFD rather than invalid JSON.
std::string dumped(const json& value, int indent) {
    // An indent of -1 puts the whole value on one line, as JSON Lines needs; an indent of 1
    // spreads it over several. The newline added here ends the record in both cases.
    return value.dump(indent, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace

// Status and measurement are counted apart: a skipped file may be measured or not, so measured
// need not equal rendered.
AlbumSummary summarise(const std::vector<FileResult>& files) {
    AlbumSummary album;
    std::vector<const LoudnessMeter*> inputs, outputs;
    // Minus infinity lets the first real peak win: from there, peaks of -1.2 and -0.3 leave -0.3.
    // With no measured file it stays infinite and the JSON shows null. fmax also passes over a NaN
    // peak.
    album.highestTruePeakDbtp = -HUGE_VAL;
    for (const FileResult& file : files) {
        // This test also guards the meter pointers, which are followed only for measured files.
        // The lists hold addresses inside files, not copies of the meters.
        if (isMeasured(file)) {
            ++album.measured;
            inputs.push_back(&file.inputMeter->meter());
            outputs.push_back(&file.outputMeter->meter());
            album.highestTruePeakDbtp =
                std::fmax(album.highestTruePeakDbtp, file.report.output.truePeakDbtp);
        }
        switch (file.status) {
        case RenderStatus::Rendered:
            ++album.rendered;
            break;
        case RenderStatus::Skipped:
            ++album.skipped;
            break;
        case RenderStatus::Failed:
            ++album.failed;
            break;
        }
    }
    // The meters themselves are combined, not the files' finished loudness figures, because
    // averaging decibel values would not give the loudness of the joined material.
    album.inputLufs = LoudnessMeter::combinedLoudness(inputs);
    album.outputLufs = LoudnessMeter::combinedLoudness(outputs);
    return album;
}

std::string fileJsonDocument(const FileResult& file) {
    return dumped(fileJson(file), 1);
}

std::string batchJsonLines(const std::vector<FileResult>& files, const AlbumSummary& album) {
    std::string lines;
    for (const FileResult& file : files)
        lines += dumped(fileJson(file), -1);
    // The two "files" counts differ: the outer one is every file in the batch, the one under
    // "album" only those measured. With five files of which two have no measurements they read 5
    // and 3.
    const json summary = {{"files", files.size()},
                          {"rendered", album.rendered},
                          {"skipped", album.skipped},
                          {"failed", album.failed},
                          {"album",
                           {{"files", album.measured},
                            {"input_loudness_lufs", rounded(album.inputLufs, 3)},
                            {"output_loudness_lufs", rounded(album.outputLufs, 3)},
                            {"highest_true_peak_dbtp", rounded(album.highestTruePeakDbtp, 3)}}}};
    // The summary line repeats the version so that it can be read alone. It has a "summary" key
    // and no "status", which tells it from the file lines.
    return lines + dumped({{"report_version", kReportVersion}, {"summary", summary}}, -1);
}

std::string fileText(const FileResult& file) {
    std::string text = file.input + " -> " + file.output;
    // A failed file ends here with its reason, so the replaced-output note and the levels below
    // concern only rendered and skipped files.
    if (file.status == RenderStatus::Failed) return text + ": failed: " + file.error + "\n";
    if (file.status == RenderStatus::Skipped) text += ": skipped, the output exists";
    if (!file.replacedExisting.empty())
        text += " (rendered again: the existing output " + file.replacedExisting + ")";
    if (!isMeasured(file)) return text + "\n";
    const RenderReport& r = file.report;
    text += formatted(" (%.2f s)\n", r.seconds());
    text += levelsLine("input ", r.input, r.inputRangeLu);
    text += levelsLine("output", r.output, r.outputRangeLu);
    if (r.clippedSamples > 0) text += "  " + counted(r.clippedSamples, "sample") + " clipped\n";
    // A skipped file can reach this point with levels to show, but delivery belongs to a render
    // made in this run.
    if (file.status == RenderStatus::Rendered) text += deliveryText(r.delivery, r.sampleRate);
    return text;
}

std::string batchText(const std::vector<FileResult>& files, const AlbumSummary& album) {
    std::string text;
    for (const FileResult& file : files)
        text += fileText(file);
    // Without this test an album with nothing measured would print a highest true peak of minus
    // infinity.
    if (album.measured > 0)
        text += "Album of " + counted(album.measured, "file") + ": input " +
                unpaddedLevel(album.inputLufs, "LUFS") + ", output " +
                unpaddedLevel(album.outputLufs, "LUFS") + ", highest true peak " +
                unpaddedLevel(album.highestTruePeakDbtp, "dBTP") + "\n";
    else
        text += "No file was measured, so there are no album figures\n";
    text += std::to_string(album.rendered) + " rendered, " + std::to_string(album.skipped) +
            " skipped, " + std::to_string(album.failed) + " failed\n";
    // Failures are repeated after the totals, so that in a long batch they need not be searched
    // for among the files' own lines.
    for (const FileResult& file : files)
        if (file.status == RenderStatus::Failed) text += "  failed: " + errorNaming(file) + "\n";
    return text;
}

} // namespace render
