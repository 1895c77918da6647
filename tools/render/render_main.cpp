// corvalith2-render: renders audio files through a VST 2.4 plug-in, reached through the
// binary interface alone, and reports the levels before and after, per file and as an album.
#include "album_report.h"
#include "batch.h"
#include "existing_output.h"
#include "interruption.h"
#include "loudness_plot.h"
#include "parameter_settings.h"
#include "pending_output.h"
#include "plugin_host.h"
#include "program_file.h"
#include "progress.h"
#include "render_job.h"
#include "render_options.h"
#include "report.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using render::FileResult;
using render::Options;
using render::RenderStatus;

constexpr const char* kProgram = "corvalith2-render";
// Shorter files finish before a progress bar would be worth drawing.
constexpr double kProgressMinimumSeconds = 5.0;

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// Corvalith2.so in the folder of this program's own file, where the build puts both.
std::string defaultPluginPath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "Corvalith2.so";
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1) + "Corvalith2.so";
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool loadPreset(const vsthost::PluginInstance& plugin, const std::string& path,
                std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        error = "cannot read preset " + path;
        return false;
    }
    render::ProgramFile program;
    if (!render::decodeProgramFile(bytes, program, error) ||
        !render::programFitsPlugin(program, *plugin.effect(), error)) {
        error = "preset " + path + " refused: " + error;
        return false;
    }
    if (program.holdsChunk) {
        plugin.setChunk(program.chunk, true);
    } else {
        for (size_t i = 0; i < program.parameters.size(); ++i)
            plugin.setParameter(static_cast<int32_t>(i), program.parameters[i]);
    }
    plugin.setProgramName(program.programName);
    return true;
}

std::vector<uint8_t> currentProgram(const vsthost::PluginInstance& plugin) {
    const AEffect& effect = *plugin.effect();
    render::ProgramFile program;
    program.pluginId = effect.uniqueID;
    program.pluginVersion = effect.version;
    program.numParams = effect.numParams;
    program.programName = plugin.programName();
    program.holdsChunk = (effect.flags & effFlagsProgramChunks) != 0;
    if (program.holdsChunk)
        program.chunk = plugin.getChunk(true);
    else
        for (int32_t i = 0; i < effect.numParams; ++i)
            program.parameters.push_back(plugin.getParameter(i));
    return render::encodeProgramFile(program);
}

void printPluginList(const vsthost::PluginInstance& plugin, const std::string& path) {
    const AEffect& e = *plugin.effect();
    std::printf("%s by %s (%s)\n", plugin.effectName().c_str(), plugin.vendorString().c_str(),
                plugin.productString().c_str());
    std::printf("  module:     %s\n", path.c_str());
    std::printf("  unique ID:  %s, version %d\n", render::fourCharText(e.uniqueID).c_str(),
                e.version);
    std::printf("  channels:   %d in, %d out; 64-bit processing: %s; program chunks: %s\n",
                e.numInputs, e.numOutputs,
                plugin.hasFlag(effFlagsCanDoubleReplacing) ? "yes" : "no",
                plugin.hasFlag(effFlagsProgramChunks) ? "yes" : "no");
    std::printf("  program:    %s\n", plugin.programName().c_str());
    std::printf("  parameters: %d (values 0..1)\n", e.numParams);
    for (int32_t i = 0; i < e.numParams; ++i) {
        const auto labels = render::valueLabels(plugin, i);
        std::printf("    %-2d %-8s %-9s value %.9g%s%s%s\n", i, plugin.parameterName(i).c_str(),
                    plugin.parameterDisplay(i).c_str(), plugin.getParameter(i),
                    labels.empty() ? "" : "  (", render::labelList(labels).c_str(),
                    labels.empty() ? "" : ")");
    }
}

// Makes the plug-in instance for each render: created with the C library's generator
// restarted (srand(1) is the state a new process starts in), since the plug-in seeds its noise
// from rand() when it is created, so every render gets the seeds it would get alone in a new
// process whatever was created before; then the preset and the settings are applied.
class InstanceMaker {
  public:
    InstanceMaker(const vsthost::PluginModule& module, const std::string& path,
                  const Options& options)
        : module_(module), path_(path), options_(options) {}

    std::unique_ptr<vsthost::PluginInstance> make(std::string& error) {
        std::lock_guard<std::mutex> lock(creating_);
        std::srand(1);
        auto plugin = vsthost::PluginInstance::create(module_, error);
        if (!plugin) {
            error = "plug-in " + path_ + ": " + error;
            return nullptr;
        }
        if (!options_.preset.empty() && !loadPreset(*plugin, options_.preset, error))
            return nullptr;
        for (const auto& setting : settings_)
            plugin->setParameter(setting.index, setting.value);
        return plugin;
    }
    // Resolves the --set texts on a first instance; false with the first one's error.
    bool resolveSettings(const vsthost::PluginInstance& plugin, std::string& error) {
        for (const std::string& text : options_.settings) {
            render::ParameterSetting setting{};
            if (!render::resolveSetting(plugin, text, setting, error)) return false;
            settings_.push_back(setting);
        }
        for (const auto& setting : settings_)
            plugin.setParameter(setting.index, setting.value);
        return true;
    }

  private:
    const vsthost::PluginModule& module_;
    const std::string path_;
    const Options& options_;
    std::vector<render::ParameterSetting> settings_;
    std::mutex creating_;
};

// The files of this run: IN and OUT, or the batch's inputs and outputs.
bool plannedFiles(const Options& options, std::vector<FileResult>& files, std::string& error) {
    if (options.batch()) return render::planBatch(options, files, error);
    if (!options.rendering()) return true;
    files.emplace_back();
    files[0].input = options.files[0];
    files[0].output = options.files[1];
    return true;
}

// Refusals that need no plug-in, so they come first.
bool refusedBeforeLoading(const Options& options, std::vector<FileResult>& files,
                          std::string& error) {
    if (!options.batch() && options.rendering() && !render::mayRender(options, files[0]) &&
        files[0].status == RenderStatus::Failed) {
        error = files[0].error;
        return true;
    }
    for (const std::string* extra : {&options.savePreset, &options.plot}) {
        if (extra->empty()) continue;
        if (!options.force && render::fileExists(*extra)) {
            error = *extra + " exists (give --force to replace it)";
            return true;
        }
        for (const FileResult& file : files)
            if (*extra == file.input || *extra == file.output) {
                error = *extra + " names an audio file of this run";
                return true;
            }
    }
    return false;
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
    std::mutex reporting;
    render::renderAll(files, options.batch() ? options.jobs : 1, [&](FileResult& file) {
        std::string error;
        file.report.plugin = pluginName;
        if (render::mayRender(options, file)) {
            if (auto plugin = maker.make(error)) {
                render::renderFile(*plugin, options, file,
                                   [&](int64_t frames) { progress.advance(frames); });
            } else {
                file.status = RenderStatus::Failed;
                file.error = error;
            }
        } else if (file.status == RenderStatus::Skipped) {
            render::measureExisting(options, file);
        }
        if (options.batch() && file.status == RenderStatus::Failed) {
            std::lock_guard<std::mutex> lock(reporting);
            progress.clear();
            fail(render::errorNaming(file));
        }
        progress.fileDone();
    });
    progress.clear();
}

// The picture of the files rendered or measured; none is drawn when there are none.
bool writePlot(const std::vector<FileResult>& files, const Options& options, std::string& error) {
    std::vector<const FileResult*> measured;
    for (const FileResult& file : files)
        if (render::isMeasured(file)) measured.push_back(&file);
    return measured.empty() || render::writePlot(measured, options.plot, options.force, error);
}

bool anyNotDone(const std::vector<FileResult>& files) {
    for (const FileResult& file : files)
        if (file.status == RenderStatus::Failed || file.status == RenderStatus::Interrupted)
            return true;
    return false;
}

void printReport(const std::vector<FileResult>& files, const Options& options) {
    if (options.quiet || files.empty()) return;
    std::string text;
    if (!options.batch()) {
        const FileResult& file = files[0];
        text = options.json                            ? render::fileJsonDocument(file)
               : file.status == RenderStatus::Rendered ? render::reportText(file.report)
                                                       : render::fileText(file);
    } else {
        const render::AlbumSummary album = render::summarise(files);
        text =
            options.json ? render::batchJsonLines(files, album) : render::batchText(files, album);
    }
    std::fputs(text.c_str(), stdout);
}

int run(int argc, char** argv) {
    Options options;
    if (const auto status = render::parseCommandLine(argc, argv, options)) return *status;
    std::string error;
    std::vector<FileResult> files;
    if (!plannedFiles(options, files, error)) return fail(error);
    if (refusedBeforeLoading(options, files, error)) return fail(error);

    const std::string pluginPath = options.plugin.empty() ? defaultPluginPath() : options.plugin;
    auto module = vsthost::PluginModule::load(pluginPath, error);
    if (!module) return fail("cannot load plug-in " + pluginPath + ": " + error);
    InstanceMaker maker(*module, pluginPath, options);
    auto plugin = maker.make(error);
    if (!plugin) return fail(error);
    const AEffect& effect = *plugin->effect();
    if (effect.numInputs != 2 || effect.numOutputs != 2)
        return fail("plug-in " + pluginPath + " has " + std::to_string(effect.numInputs) +
                    " inputs and " + std::to_string(effect.numOutputs) +
                    " outputs; only plug-ins with two of each can render stereo files");
    if (!maker.resolveSettings(*plugin, error)) return fail(error);
    if (options.list) printPluginList(*plugin, pluginPath);

    render::PendingOutput preset;
    if (!options.savePreset.empty()) {
        const std::vector<uint8_t> bytes = currentProgram(*plugin);
        if (!render::PendingOutput::create(options.savePreset, preset, error) ||
            !preset.writeAll(bytes.data(), bytes.size(), error))
            return fail("cannot save preset " + options.savePreset + ": " + error);
    }
    const std::string pluginName = plugin->effectName().empty() ? pluginPath : plugin->effectName();
    plugin.reset();

    renderFiles(files, options, maker, pluginName);
    if (!options.batch() && !files.empty()) {
        if (files[0].status == RenderStatus::Failed) return fail(files[0].error);
        if (files[0].status == RenderStatus::Interrupted) return fail("interrupted");
    }
    if (!options.savePreset.empty() && !preset.commit(options.force, error)) return fail(error);
    if (!options.plot.empty() && !writePlot(files, options, error)) return fail(error);
    printReport(files, options);
    return anyNotDone(files) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    render::catchInterruptions();
    return run(argc, argv);
}
