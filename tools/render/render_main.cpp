// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render: renders audio files through a VST 2.4 plug-in, reached through the
// binary interface alone, and reports the levels before and after, per file and as an album.
#include "album_report.h"
#include "batch.h"
#include "delivery_refusals.h"
#include "existing_output.h"
#include "interruption.h"
#include "loudness_plot.h"
#include "pending_output.h"
#include "plugin_host.h"
#include "plugin_location.h"
#include "plugin_setup.h"
#include "progress.h"
#include "render_job.h"
#include "render_options.h"
#include "render_stream.h"
#include "report.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using render::FileResult;
using render::InstanceMaker;
using render::Options;
using render::RenderStatus;

constexpr const char* kProgram = "corvalith2-render";
// Shorter files finish before a progress bar would be worth drawing.
constexpr double kProgressMinimumSeconds = 5.0;

// Returns 1 so that callers can report an error and end the run in one statement; renderFiles uses
// it for the message alone.
int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// False, with the reason, if what went to standard output could not all be written.
bool stdoutWritten(const std::string& what, std::string& error) {
    // Output is buffered, so a full disk may show only at the flush; ferror catches a write that
    // failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    error = "cannot write the " + what + ": " + std::strerror(errno);
    return false;
}

// A single render's failure: one line on standard error and, with --json, the failure's object
// on standard output, as a batch reports each file.
int failRender(const Options& options, const FileResult& file) {
    if (options.json && !options.quiet) {
        FILE* to = file.output == render::PendingOutput::kStandardOutput ? stderr : stdout;
        std::fputs(render::fileJsonDocument(file).c_str(), to);
        std::fflush(to);
    }
    return fail(file.error);
}

// The files of this run: IN and OUT, or the batch's inputs and outputs.
bool plannedFiles(const Options& options, std::vector<FileResult>& files, std::string& error) {
    if (options.batch()) {
        std::vector<std::string> skipped;
        const bool planned = render::planBatch(options, files, error, skipped);
        for (const std::string& entry : skipped)
            std::fprintf(stderr, "%s: warning: left out %s\n", kProgram, entry.c_str());
        return planned;
    }
    if (!options.rendering()) return true;
    files.emplace_back();
    files[0].input = options.files[0];
    files[0].output = options.files[1];
    return true;
}

// Refusals that need no plug-in, so they come first: no output of the run may be its input or
// another of its outputs, however named.
bool refusedBeforeLoading(const Options& options, std::vector<FileResult>& files,
                          std::string& error) {
    if (!options.batch() && options.rendering() && !render::mayRender(options, files[0]) &&
        files[0].status == RenderStatus::Failed) {
        failRender(options, files[0]);
        error.clear();
        return true;
    }
    const std::pair<const char*, const std::string*> extras[] = {
        {"--save-preset", &options.savePreset}, {"--plot", &options.plot}};
    for (const auto& [option, path] : extras) {
        if (path->empty()) continue;
        for (const FileResult& file : files)
            if (render::sameFile(*path, file.input) || render::sameFile(*path, file.output)) {
                error = std::string(option) + " " + *path + " names an audio file of this run";
                return true;
            }
        if (!render::checkDestination(*path, options.force, error)) return true;
    }
    if (!options.savePreset.empty() && !options.plot.empty() &&
        render::sameFile(options.savePreset, options.plot)) {
        error = "--plot " + options.plot + " is the --save-preset file";
        return true;
    }
    return false;
}

// A batch's output gets its name as soon as it is complete; a single render's waits for the
// other outputs of the run.
void publishNow(FileResult& file) {
    std::string error;
    if (file.pending->prepare(error)) {
        // Held until the output is published and finished. A failure in either step falls through
        // to the end, where the file becomes Failed and its pending output is dropped.
        render::PublishingOutputs publishing;
        if (file.pending->publish(error)) {
            file.pending->finish();
            file.pending.reset();
            return;
        }
    }
    file.status = RenderStatus::Failed;
    file.error = error;
    file.pending.reset();
}

// A gapless set: every file through one instance as one stream, each output published as
// soon as it is complete; a file that cannot be rendered stops the set.
void renderGaplessSet(std::vector<FileResult>& files, const Options& options, InstanceMaker& maker,
                      const std::string& pluginName, render::Progress& progress) {
    if (options.jobsGiven && !options.quiet)
        std::fprintf(stderr,
                     "%s: note: -j does not apply to --gapless: the set is one stream "
                     "through one plug-in instance\n",
                     kProgram);
    std::vector<FileResult*> set;
    std::string error;
    for (FileResult& file : files) {
        file.report.plugin = pluginName;
        if (!render::mayRender(options, file) && error.empty()) error = render::errorNaming(file);
        set.push_back(&file);
    }
    auto plugin = error.empty() ? maker.make(error) : nullptr;
    auto pieceDone = [&](FileResult& file) {
        if (file.status == RenderStatus::Rendered) publishNow(file);
        if (file.status == RenderStatus::Failed) {
            file.pending.reset();
            progress.clear();
            fail(render::errorNaming(file));
        }
        progress.fileDone(file.status == RenderStatus::Failed);
    };
    if (plugin) {
        render::renderStream(
            *plugin, options, set, [&](int64_t n) { progress.advance(n); }, pieceDone);
    } else {
        for (FileResult& file : files) {
            file.status = RenderStatus::Failed;
            if (file.error.empty())
                file.error = "not rendered: the gapless set stopped (" + error + ")";
            pieceDone(file);
        }
    }
    progress.clear();
}

void renderFiles(std::vector<FileResult>& files, const Options& options, InstanceMaker& maker,
                 const std::string& pluginName) {
    int64_t totalFrames = 0;
    const bool shown = !options.quiet && isatty(STDERR_FILENO);
    for (const FileResult& file : files) {
        double seconds = 0.0;
        const int64_t frames = shown ? render::announcedFrames(file.input, &seconds) : 0;
        if (files.size() > 1 || seconds > kProgressMinimumSeconds) totalFrames += frames;
    }
    render::Progress progress(shown, static_cast<int>(files.size()), totalFrames);
    if (options.gapless) return renderGaplessSet(files, options, maker, pluginName, progress);
    std::mutex reporting;
    render::renderAll(files, options.batch() ? options.jobs : 1, [&](FileResult& file) {
        std::string error;
        file.report.plugin = pluginName;
        bool renders = render::mayRender(options, file);
        if (!renders && file.status == RenderStatus::Skipped &&
            !render::measureExisting(options, file, file.replacedExisting)) {
            // Replaced as --force replaces it.
            file.status = RenderStatus::Failed;
            renders = render::checkDestination(file.output, true, file.error);
        }
        if (renders) {
            Options replacing;
            if (!file.replacedExisting.empty()) {
                replacing = options;
                replacing.force = true;
            }
            const Options& used = file.replacedExisting.empty() ? options : replacing;
            if (auto plugin = maker.make(error)) {
                render::renderFile(*plugin, used, file,
                                   [&](int64_t frames) { progress.advance(frames); });
                if (file.status == RenderStatus::Rendered && options.batch()) publishNow(file);
            } else {
                file.status = RenderStatus::Failed;
                file.error = error;
            }
        }
        if (file.status == RenderStatus::Failed) file.pending.reset();
        if (!file.recovered.empty() && !options.quiet) {
            std::lock_guard<std::mutex> lock(reporting);
            progress.clear();
            std::fprintf(stderr, "%s: warning: %s %s\n", kProgram, file.input.c_str(),
                         file.recovered.c_str());
        }
        if (options.batch() && file.status == RenderStatus::Failed) {
            std::lock_guard<std::mutex> lock(reporting);
            progress.clear();
            fail(render::errorNaming(file));
        }
        progress.fileDone(file.status == RenderStatus::Failed);
    });
    progress.clear();
}

// The files rendered or measured, which the plot shows.
std::vector<const FileResult*> measuredFiles(const std::vector<FileResult>& files) {
    // The pointers lead into files, which must not grow or be destroyed while they are in use.
    std::vector<const FileResult*> measured;
    for (const FileResult& file : files)
        if (render::isMeasured(file)) measured.push_back(&file);
    return measured;
}

bool anyFailed(const std::vector<FileResult>& files) {
    for (const FileResult& file : files)
        if (file.status == RenderStatus::Failed) return true;
    return false;
}

std::string replacedNote(const FileResult& file) {
    return file.replacedExisting.empty()
               ? ""
               : "Rendered again: the existing output " + file.replacedExisting + "\n";
}

bool printReport(const std::vector<FileResult>& files, const Options& options, std::string& error) {
    if (options.quiet || files.empty()) return true;
    std::string text;
    if (!options.batch()) {
        const FileResult& file = files[0];
        text = options.json ? render::fileJsonDocument(file)
               : file.status == RenderStatus::Rendered
                   ? replacedNote(file) + render::reportText(file.report)
                   : render::fileText(file);
    } else {
        const render::AlbumSummary album = render::summarise(files);
        text =
            options.json ? render::batchJsonLines(files, album) : render::batchText(files, album);
    }
    // Where the audio goes to standard output, the report goes beside the errors.
    if (!options.batch() && files[0].output == render::PendingOutput::kStandardOutput) {
        std::fputs(text.c_str(), stderr);
        return true;
    }
    std::fputs(text.c_str(), stdout);
    return stdoutWritten("report", error);
}

int run(int argc, char** argv) {
    Options options;
    if (const auto status = render::parseCommandLine(argc, argv, options)) return *status;
    std::string error;
    if (const std::string refusal = render::deliveryRefusal(options); !refusal.empty()) {
        fail(refusal);
        return 2;
    }
    std::vector<FileResult> files;
    if (!plannedFiles(options, files, error)) return fail(error);
    if (refusedBeforeLoading(options, files, error)) return error.empty() ? 1 : fail(error);

    const std::string pluginPath = options.plugin.empty() ? render::findDefaultPlugin(error)
                                                          : render::canonicalPath(options.plugin);
    if (pluginPath.empty()) return fail(error);
    auto module = vsthost::PluginModule::load(pluginPath, error);
    if (!module) return fail("cannot load plug-in " + pluginPath + ": " + error);
    InstanceMaker maker(*module, pluginPath, options);
    auto plugin = maker.make(error);
    if (!plugin) return fail(error);
    const AEffect& effect = *plugin->effect();
    if (effect.numInputs != 2 || effect.numOutputs != 2)
        return fail("plug-in " + pluginPath + " has " + render::counted(effect.numInputs, "input") +
                    " and " + render::counted(effect.numOutputs, "output") +
                    "; only plug-ins with two of each can render stereo files");
    if (!maker.resolveSettings(*plugin, error)) return fail(error);
    if (const auto names = maker.notTakenAsGiven(*plugin); !names.empty()) {
        const std::string message = "the plug-in does not hold " + render::joined(names) +
                                    " as the preset or --set gives " +
                                    (names.size() == 1 ? "it" : "them");
        if (!options.lenientPreset) {
            fail(message + " (--lenient-preset renders anyway)");
            return 2;
        }
        std::fprintf(stderr, "%s: warning: %s; rendering with the values it holds\n", kProgram,
                     message.c_str());
    }
    if (options.list) {
        render::printPluginList(*plugin, pluginPath);
        if (!stdoutWritten("list", error)) return fail(error);
    }

    // The saved preset, a single render's output and the plot get their names together, once
    // all are complete.
    std::vector<render::PendingOutput*> outputs;
    render::PendingOutput preset, plot;
    if (!options.savePreset.empty()) {
        const std::vector<uint8_t> bytes = render::currentProgram(*plugin);
        outputs.push_back(&preset);
        if (!render::PendingOutput::create(options.savePreset, options.force, preset, error) ||
            !preset.writeAll(bytes.data(), bytes.size(), error))
            return fail("cannot save preset " + options.savePreset + ": " + error);
    }
    // The report says which module rendered: its name and where it was loaded from.
    const std::string pluginName =
        plugin->effectName().empty() ? pluginPath : plugin->effectName() + " (" + pluginPath + ")";
    plugin.reset();

    renderFiles(files, options, maker, pluginName);
    if (!options.batch() && !files.empty()) {
        if (files[0].status == RenderStatus::Failed) return failRender(options, files[0]);
        if (files[0].pending) outputs.push_back(files[0].pending.get());
    }
    if (const auto measured = measuredFiles(files); !options.plot.empty() && !measured.empty()) {
        if (!render::drawPlot(measured, options.plot, options.force, plot, error))
            return fail(error);
        outputs.push_back(&plot);
    }
    if (!render::prepareAll(outputs, error)) return fail(error);
    {
        render::PublishingOutputs publishing;
        if (!render::publishAll(outputs, error)) return fail(error);
    }
    // The report comes after the outputs, so that a reader that went away (a pipe into
    // `head`) or a full disk costs the report alone.
    if (!printReport(files, options, error))
        std::fprintf(stderr, "%s: warning: %s; the outputs are written\n", kProgram, error.c_str());
    return anyFailed(files) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // A standard output or error that was closed fails its writes instead of ending the run.
    signal(SIGPIPE, SIG_IGN);
    render::catchInterruptions();
    return run(argc, argv);
}
