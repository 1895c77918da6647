// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "audio_file.h"
#include "metadata.h"
#include "pending_output.h"
#include "plugin_host.h"
#include "render_options.h"
#include "report.h"
#include "track_meter.h"
#include "write_and_meter.h"

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render {

enum class RenderStatus { Rendered, Skipped, Failed };

// One input, its output, and what became of it.
struct FileResult {
    std::string input, output;
    RenderStatus status = RenderStatus::Failed;
    std::string error; // when Failed
    // Why an output that --skip-existing found could not stand and was rendered again.
    std::string replacedExisting;
    // What --recover made of an input whose header was never finished.
    std::string recovered;
    RenderReport report;
    std::unique_ptr<TrackMeter> inputMeter, outputMeter;
    std::vector<ClipSpan> clips;
    // A rendered output, complete and on disk, that has yet to get its name.
    std::unique_ptr<PendingOutput> pending;
};

// Rendered, or skipped with its input and existing output measured.
inline bool isMeasured(const FileResult& result) {
    return (result.status == RenderStatus::Rendered || result.status == RenderStatus::Skipped) &&
           result.inputMeter && result.outputMeter;
}

// Fills the report's paths, formats and levels from the result's meters, then lets the meters
// keep only what the album's figures need.
void reportMeasures(const SF_INFO& input, int outputFormat, int64_t frames, FileResult& result);

// The result's error, led by the input's name unless it already names it.
std::string errorNaming(const FileResult& result);

// The refusals that need no plug-in: an output that is the input or the --preset file however
// named, that is not a regular file, or that exists without --force (which --skip-existing
// turns into a skip). Sets the result's status unless the render may go on.
bool mayRender(const Options& options, FileResult& result);

// Renders result.input into result.output through a plug-in instance that is set up and not
// yet active, leaving the complete output in result.pending to be published. progress is told
// of every block's frames as they are processed.
RenderStatus renderFile(const vsthost::PluginInstance& plugin, const Options& options,
                        FileResult& result, const std::function<void(int64_t)>& progress);

// What a render needs once its input is open and its output chosen.
struct Preparation {
    AudioReader reader;
    int format = 0;
    int precision = 0;
    int outputChannels = 2, outputRate = 0;
    AudioWriter writer;
    Metadata metadata;
};

// Opens the input, chooses the output's format and processing call, makes the meters and
// creates the output, in that order: what cannot be rendered is refused before a file exists.
bool prepare(const vsthost::PluginInstance& plugin, const Options& options, FileResult& result,
             Preparation& p, std::string& error);
// The report of a render that is complete.
void fillReport(const Preparation& p, const Options& options, int64_t frames, FileResult& result);
// Each parameter as the plug-in holds it.
std::vector<AppliedSetting> appliedSettings(const vsthost::PluginInstance& plugin);
// Puts the input's metadata into the complete, closed output and says in the report what became
// of it; false only if the output could not be written.
bool addMetadata(const vsthost::PluginInstance& plugin, const Preparation& p, FileResult& result,
                 std::string& error);
// Sets the result's status and error.
RenderStatus failed(FileResult& result, std::string error);

// The major format an input is written in: --format's, or else the input's own.
int outputMajor(const Options& options, int inputMajor);
// ".wav", ".flac" or ".aiff" for those formats' families; empty for others.
std::string extensionOf(int major);

std::string absolutePath(const std::string& path);
// "WAV (Microsoft), 24-bit PCM" for a libsndfile format.
std::string formatName(int format);
// The step of a file's loudness curve: none unless a plot is asked for.
double curveStepFor(const Options& options, const AudioReader& input);
// The true-peak meter the options choose.
MeterChoices meterChoicesOf(const Options& options);

} // namespace render
