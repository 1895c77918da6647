// corvalith2-render: renders an audio file through a VST 2.4 plug-in, reached through the
// binary interface alone, and reports the levels before and after.
#include "audio_file.h"
#include "loudness_meter.h"
#include "parameter_settings.h"
#include "pending_output.h"
#include "plugin_host.h"
#include "program_file.h"
#include "report.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <signal.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kProgram = "corvalith2-render";
constexpr int kMaxBlock = 1 << 20;
// Shorter files finish before a progress bar would be worth drawing.
constexpr double kProgressMinimumSeconds = 5.0;

const char* const kUsage =
    "usage: corvalith2-render IN OUT [options]\n"
    "       corvalith2-render --list [--plugin PATH] [--preset FILE.fxp] [--set NAME=VALUE]...\n"
    "       corvalith2-render --save-preset FILE.fxp [--preset FILE.fxp] [--set NAME=VALUE]...\n"
    "\n"
    "Renders IN (WAV, AIFF, FLAC; mono or stereo) through a VST 2.4 plug-in into OUT.\n"
    "  --plugin PATH          the plug-in module (default: Corvalith2.so beside this program,\n"
    "                         or in the VST folder it was installed with)\n"
    "  --set NAME=VALUE       a parameter by name, a number in 0..1 or a label such as\n"
    "                         Dither=Zell; may be repeated, applied after --preset\n"
    "  --preset FILE.fxp      load a VST 2 program file\n"
    "  --save-preset FILE.fxp save the settings as a VST 2 program file\n"
    "  --list                 print the plug-in's identity and parameters\n"
    "  --format wav|flac|aiff output file format (default: the input's)\n"
    "  --bits 16|24|32f|64f   output sample format (default: the input's)\n"
    "  --precision 32|64      processing call (default: 64 when the plug-in offers it)\n"
    "  --block N              frames per processing call (default: 512)\n"
    "  --force                replace an existing output file\n"
    "  --json                 print the report as JSON\n"
    "  --quiet                print nothing but errors\n";

// A signal ends the run at once, whatever it waits for (a FIFO without a writer, say): the
// outputs have no names until they are published, so nothing is left behind. While they get
// their names the signal waits, so that they get them all.
volatile std::sig_atomic_t publishing = 0;
extern "C" void onInterrupt(int) {
    if (publishing) return;
    static const char kMessage[] = "corvalith2-render: interrupted\n";
    const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    static_cast<void>(written);
    _exit(1);
}

struct Options {
    std::vector<std::string> files;
    std::string plugin;
    std::vector<std::string> settings;
    std::string preset, savePreset;
    std::string format, bits;
    int precision = 0; // 0: the best the plug-in offers
    int blockSize = 512;
    bool list = false, force = false, json = false, quiet = false, help = false;
};

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s (--help lists the options)\n", kProgram, message.c_str());
    return 2;
}

// Checks of single option values, each usable by any option parser.
bool parseBlockSize(const std::string& text, int& frames, std::string& error) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || value < 1 || value > kMaxBlock) {
        error = "--block " + text + ": expected a whole number of frames from 1 to " +
                std::to_string(kMaxBlock);
        return false;
    }
    frames = static_cast<int>(value);
    return true;
}

bool checkPluginPath(const std::string& path, std::string& error) {
    if (!path.empty()) return true;
    error = "--plugin needs a path (without --plugin, Corvalith2.so beside this program is used)";
    return false;
}

bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasInlineValue = false;
        if (const size_t equals = arg.find('=');
            arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasInlineValue = true;
        }
        auto takeValue = [&](std::string& target) {
            if (hasInlineValue) {
                target = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            target = argv[++i];
            return true;
        };
        auto flag = [&](bool& target) {
            if (hasInlineValue) {
                error = arg + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        std::string text;
        if (arg == "--plugin") {
            if (!takeValue(options.plugin) || !checkPluginPath(options.plugin, error)) return false;
        } else if (arg == "--set") {
            if (!takeValue(text)) return false;
            options.settings.push_back(text);
        } else if (arg == "--preset") {
            if (!takeValue(options.preset)) return false;
        } else if (arg == "--save-preset") {
            if (!takeValue(options.savePreset)) return false;
        } else if (arg == "--format") {
            if (!takeValue(options.format)) return false;
            if (!render::majorFromFormatOption(options.format)) {
                error = "--format " + options.format + ": expected wav, flac or aiff";
                return false;
            }
        } else if (arg == "--bits") {
            if (!takeValue(options.bits)) return false;
            if (!render::subtypeFromBitsOption(options.bits)) {
                error = "--bits " + options.bits + ": expected 16, 24, 32f or 64f";
                return false;
            }
        } else if (arg == "--precision") {
            if (!takeValue(text)) return false;
            if (text != "32" && text != "64") {
                error = "--precision " + text + ": expected 32 or 64";
                return false;
            }
            options.precision = std::atoi(text.c_str());
        } else if (arg == "--block") {
            if (!takeValue(text) || !parseBlockSize(text, options.blockSize, error)) return false;
        } else if (arg == "--list") {
            if (!flag(options.list)) return false;
        } else if (arg == "--force") {
            if (!flag(options.force)) return false;
        } else if (arg == "--json") {
            if (!flag(options.json)) return false;
        } else if (arg == "--quiet") {
            if (!flag(options.quiet)) return false;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.files.size() > 2) {
        error = "too many files: expected IN and OUT";
        return false;
    }
    if (options.files.size() == 1) {
        error = "expected IN and OUT";
        return false;
    }
    if (options.files.empty() && !options.list && options.savePreset.empty() && !options.help) {
        error = "expected IN and OUT, --list or --save-preset";
        return false;
    }
    return true;
}

// Corvalith2.so in the folder of this program's own file, where the build puts both, or else in
// the VST folder that an install put beside this program's folder.
std::string defaultPluginPath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "Corvalith2.so";
    std::string path(self, static_cast<size_t>(length));
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    const std::string beside = folder + "Corvalith2.so";
    if (access(beside.c_str(), F_OK) == 0) return beside;
    return folder + CORVALITH2_INSTALLED_VST_DIR "/Corvalith2.so";
}

// Every parameter value in 0..1, each named where it is not.
bool valuesInRange(const vsthost::PluginInstance& plugin, const std::vector<float>& values,
                   std::string& error) {
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] >= 0.0f && values[i] <= 1.0f) continue;
        error = "it sets " + plugin.parameterName(static_cast<int32_t>(i)) + " to " +
                std::to_string(values[i]) + ", outside 0..1";
        return false;
    }
    return true;
}

std::vector<float> parameterValues(const vsthost::PluginInstance& plugin) {
    std::vector<float> values;
    for (int32_t i = 0; i < plugin.numParameters(); ++i)
        values.push_back(plugin.getParameter(i));
    return values;
}

bool applyProgram(const vsthost::PluginInstance& plugin, const render::ProgramFile& program,
                  std::string& error) {
    if (program.holdsChunk) {
        const size_t ownBytes = plugin.getChunk(true).size();
        if (program.chunk.size() < ownBytes) {
            error = "its chunk holds " + std::to_string(program.chunk.size()) +
                    " bytes, the plug-in's own " + std::to_string(ownBytes);
            return false;
        }
        plugin.setChunk(program.chunk, true);
    } else {
        if (!valuesInRange(plugin, program.parameters, error)) return false;
        for (size_t i = 0; i < program.parameters.size(); ++i)
            plugin.setParameter(static_cast<int32_t>(i), program.parameters[i]);
    }
    // What a chunk holds only the plug-in knows: the values it took from it must be sound too.
    return valuesInRange(plugin, parameterValues(plugin), error);
}

bool loadPreset(const vsthost::PluginInstance& plugin, const std::string& path,
                std::string& error) {
    std::vector<uint8_t> bytes;
    if (!render::readProgramFileBytes(path, bytes, error)) {
        error = "cannot read preset " + path + ": " + error;
        return false;
    }
    render::ProgramFile program;
    if (!render::decodeProgramFile(bytes, program, error) ||
        !render::programFitsPlugin(program, *plugin.effect(), error) ||
        !applyProgram(plugin, program, error)) {
        error = "preset " + path + " refused: " + error;
        return false;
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
        program.parameters = parameterValues(plugin);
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

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof folder)) return path;
    return std::string(folder) + "/" + path;
}

int formatFamily(int major) {
    return major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ? SF_FORMAT_WAV : major;
}

bool isKeepableSubtype(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

// The output's libsndfile format: the input's, changed by --format and --bits, in a container
// that can hold the frames.
bool outputFormat(const Options& options, const SF_INFO& input, int64_t frames, int& format,
                  std::string& error) {
    const int major = options.format.empty() ? input.format & SF_FORMAT_TYPEMASK
                                             : render::majorFromFormatOption(options.format);
    const int inputSubtype = input.format & SF_FORMAT_SUBMASK;
    const int subtype = !options.bits.empty() ? render::subtypeFromBitsOption(options.bits)
                        : isKeepableSubtype(inputSubtype) ? inputSubtype
                                                          : 0;
    if (!subtype) {
        error = "the input's samples (" + render::subtypeName(inputSubtype) +
                ") cannot be written as they are: give --bits 16, 24, 32f or 64f";
        return false;
    }
    SF_INFO check{};
    check.format = major | subtype;
    check.channels = 2;
    check.samplerate = input.samplerate;
    if (!sf_format_check(&check)) {
        error = render::majorName(major) + " cannot hold " + render::subtypeName(subtype) +
                " samples" +
                (major == SF_FORMAT_FLAC ? ": give --bits 16 or 24"
                                         : ": give --bits 16, 24, 32f or 64f, or --format");
        return false;
    }
    const std::string& out = options.files[1];
    const int named = render::majorFromExtension(out);
    if (named && formatFamily(named) != formatFamily(major)) {
        error = out + " is named as " + render::majorName(named) + " but would be written as " +
                render::majorName(major) + ": give --format to choose";
        return false;
    }
    const int container = render::containerFor(major, subtype, 2, frames);
    if (!container) {
        error = render::majorName(major) + " cannot hold " + std::to_string(frames) +
                " frames of " + render::subtypeName(subtype) + " (4 GiB): give --format wav";
        return false;
    }
    format = container | subtype;
    return true;
}

class ProgressBar {
  public:
    ProgressBar(bool shown, int64_t total) : shown_(shown && total > 0), total_(total) {}
    void update(int64_t done) {
        if (!shown_) return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%",
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), ' ').c_str(), percent);
        std::fflush(stderr);
    }
    void finish() {
        if (shown_ && lastPercent_ >= 0) std::fprintf(stderr, "\r%*s\r", 48, "");
    }

  private:
    bool shown_;
    int64_t total_;
    int lastPercent_ = -1;
};

// Channel buffers in the processing call's sample type.
template <class Sample> struct StereoBuffers {
    std::vector<Sample> inL, inR, outL, outR;
    explicit StereoBuffers(int frames)
        : inL(static_cast<size_t>(frames)), inR(static_cast<size_t>(frames)),
          outL(static_cast<size_t>(frames)), outR(static_cast<size_t>(frames)) {}

    void process(const vsthost::PluginInstance& plugin, const std::vector<double>& in, int channels,
                 int64_t frames, std::vector<double>& out) {
        for (int64_t f = 0; f < frames; ++f) {
            const size_t at = static_cast<size_t>(f * channels);
            inL[static_cast<size_t>(f)] = static_cast<Sample>(in[at]);
            inR[static_cast<size_t>(f)] = static_cast<Sample>(in[at + (channels == 2 ? 1 : 0)]);
        }
        Sample* inputs[] = {inL.data(), inR.data()};
        Sample* outputs[] = {outL.data(), outR.data()};
        plugin.process(inputs, outputs, static_cast<int32_t>(frames));
        out.resize(static_cast<size_t>(frames) * 2);
        for (int64_t f = 0; f < frames; ++f) {
            out[static_cast<size_t>(2 * f)] = outL[static_cast<size_t>(f)];
            out[static_cast<size_t>(2 * f + 1)] = outR[static_cast<size_t>(f)];
        }
    }
};

bool renderFile(const vsthost::PluginInstance& plugin, const Options& options,
                render::PendingOutput& output, render::RenderReport& report, std::string& error) {
    const std::string& inPath = options.files[0];
    render::AudioReader reader;
    if (!render::AudioReader::open(inPath, reader, error)) {
        error = "cannot read " + inPath + ": " + error;
        return false;
    }
    const SF_INFO& info = reader.info();
    if (info.channels < 1 || info.channels > 2) {
        error = inPath + " has " + std::to_string(info.channels) +
                " channels; only mono and stereo files can be rendered";
        return false;
    }
    int format = 0;
    if (!outputFormat(options, info, reader.announcedFrames(), format, error)) return false;

    const bool offersDouble = plugin.hasFlag(effFlagsCanDoubleReplacing) &&
                              plugin.effect()->processDoubleReplacing != nullptr;
    const int precision = options.precision ? options.precision : offersDouble ? 64 : 32;
    if (precision == 64 && !offersDouble) {
        error = "the plug-in offers no 64-bit processing: use --precision 32";
        return false;
    }
    if (precision == 32 && !plugin.effect()->processReplacing) {
        error = "the plug-in offers no 32-bit replacing processing call";
        return false;
    }

    render::LoudnessMeter inputMeter(info.channels, info.samplerate);
    render::LoudnessMeter outputMeter(2, info.samplerate);
    if (!inputMeter.valid() || !outputMeter.valid()) {
        error = inPath + " has a sample rate of " + std::to_string(info.samplerate) +
                " Hz, which the loudness meter cannot measure (it takes 16 to 2822400 Hz)";
        return false;
    }
    if (!render::PendingOutput::create(options.files[1], options.force, output, error))
        return false;
    render::AudioWriter writer;
    const int fd = output.duplicateDescriptor();
    if (fd < 0 || !render::AudioWriter::open(fd, format, 2, info.samplerate, writer, error)) {
        error = "cannot write " + options.files[1] + ": " + error;
        return false;
    }

    plugin.setSampleRate(static_cast<float>(info.samplerate));
    plugin.setBlockSize(options.blockSize);
    plugin.setActive(true);
    plugin.dispatch(effStartProcess);
    StereoBuffers<float> singles(precision == 32 ? options.blockSize : 0);
    StereoBuffers<double> doubles(precision == 64 ? options.blockSize : 0);
    std::vector<double> in, processed, stored;
    ProgressBar progress(!options.quiet && isatty(STDERR_FILENO) &&
                             double(info.frames) / info.samplerate > kProgressMinimumSeconds,
                         info.frames);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration pluginTime{};
    int64_t frames = 0;
    bool ok = true;
    while (ok) {
        const int64_t got = reader.read(in, options.blockSize);
        if (got <= 0) break;
        inputMeter.add(in, got);
        const auto processingStart = std::chrono::steady_clock::now();
        if (precision == 64)
            doubles.process(plugin, in, info.channels, got, processed);
        else
            singles.process(plugin, in, info.channels, got, processed);
        pluginTime += std::chrono::steady_clock::now() - processingStart;
        ok = writer.write(processed, got, stored, error);
        if (ok) outputMeter.add(stored, got);
        frames += got;
        progress.update(frames);
    }
    plugin.dispatch(effStopProcess);
    plugin.setActive(false);
    progress.finish();
    if (!ok) {
        error = "cannot write " + options.files[1] + ": " + error;
        return false;
    }
    if (!reader.readWhole(frames, error)) {
        error = inPath + " " + error;
        return false;
    }
    if (frames == 0 && (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC) {
        error = inPath + " holds no samples, and FLAC has no empty file: give --format wav";
        return false;
    }
    if (!writer.close(error)) {
        error = "cannot write " + options.files[1] + ": " + error;
        return false;
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;

    report.inputPath = absolutePath(inPath);
    report.outputPath = absolutePath(options.files[1]);
    report.inputFormat = render::majorName(info.format & SF_FORMAT_TYPEMASK) + ", " +
                         render::subtypeName(info.format & SF_FORMAT_SUBMASK);
    report.outputFormat = render::majorName(format & SF_FORMAT_TYPEMASK) + ", " +
                          render::subtypeName(format & SF_FORMAT_SUBMASK);
    report.input = inputMeter.levels();
    report.output = outputMeter.levels();
    report.inputNonFinite = inputMeter.nonFiniteSamples();
    report.outputNonFinite = outputMeter.nonFiniteSamples();
    report.sampleRate = info.samplerate;
    report.inputChannels = info.channels;
    report.frames = frames;
    report.precision = precision;
    report.blockSize = options.blockSize;
    report.clippedSamples = writer.clippedSamples();
    report.processingSeconds = std::chrono::duration<double>(elapsed).count();
    report.pluginSeconds = std::chrono::duration<double>(pluginTime).count();
    return true;
}

// "1 input", "2 inputs".
std::string counted(int32_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The input is never written, and no two outputs of one run share a file, however named.
bool checkRunFiles(const Options& options, std::string& error) {
    const bool rendering = options.files.size() == 2;
    if (rendering) {
        const std::string& in = options.files[0];
        const std::string& out = options.files[1];
        if (render::sameFile(in, out)) {
            error = out + " is the input file; the input is never overwritten";
            return false;
        }
        if (!options.preset.empty() && render::sameFile(options.preset, out)) {
            error = out + " is the --preset file; it is never overwritten by audio";
            return false;
        }
        if (!render::checkDestination(out, options.force, error)) return false;
    }
    if (options.savePreset.empty()) return true;
    if (rendering && (render::sameFile(options.savePreset, options.files[0]) ||
                      render::sameFile(options.savePreset, options.files[1]))) {
        error = "--save-preset " + options.savePreset + " names an audio file of this run";
        return false;
    }
    return render::checkDestination(options.savePreset, options.force, error);
}

// False, with the reason, if what went to standard output could not all be written.
bool stdoutWritten(const std::string& what, std::string& error) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    error = "cannot write the " + what + ": " + std::strerror(errno);
    return false;
}

bool printReport(const render::RenderReport& report, bool json, std::string& error) {
    const std::string text = json ? render::reportJson(report) : render::reportText(report);
    std::fputs(text.c_str(), stdout);
    return stdoutWritten("report", error);
}

int run(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) return usageError(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool rendering = options.files.size() == 2;

    // Refusals that need no plug-in come first.
    if (!checkRunFiles(options, error)) return fail(error);

    // The plug-in seeds its noise from the C library's rand() when it is created. Nothing in
    // this program draws from rand() before that, so every run starts from the same seeds.
    const std::string pluginPath = options.plugin.empty() ? defaultPluginPath() : options.plugin;
    auto module = vsthost::PluginModule::load(pluginPath, error);
    if (!module) return fail("cannot load plug-in " + pluginPath + ": " + error);
    auto plugin = vsthost::PluginInstance::create(*module, error);
    if (!plugin) return fail("plug-in " + pluginPath + ": " + error);
    const AEffect& effect = *plugin->effect();
    if (effect.numInputs != 2 || effect.numOutputs != 2)
        return fail("plug-in " + pluginPath + " has " + counted(effect.numInputs, "input") +
                    " and " + counted(effect.numOutputs, "output") +
                    "; only plug-ins with two of each can render stereo files");

    if (!options.preset.empty() && !loadPreset(*plugin, options.preset, error)) return fail(error);
    std::vector<render::ParameterSetting> settings;
    for (const std::string& text : options.settings) {
        render::ParameterSetting setting{};
        if (!render::resolveSetting(*plugin, text, setting, error)) return fail(error);
        settings.push_back(setting);
    }
    for (const auto& setting : settings)
        plugin->setParameter(setting.index, setting.value);

    if (options.list) {
        printPluginList(*plugin, pluginPath);
        if (!stdoutWritten("list", error)) return fail(error);
    }

    render::PendingOutput preset;
    std::vector<render::PendingOutput*> outputs;
    if (!options.savePreset.empty()) {
        const std::vector<uint8_t> bytes = currentProgram(*plugin);
        outputs.push_back(&preset);
        if (!render::PendingOutput::create(options.savePreset, options.force, preset, error) ||
            !preset.writeAll(bytes.data(), bytes.size(), error))
            return fail("cannot save preset " + options.savePreset + ": " + error);
    }

    render::PendingOutput audio;
    render::RenderReport report;
    if (rendering) {
        report.plugin = plugin->effectName();
        if (report.plugin.empty()) report.plugin = pluginPath;
        if (!renderFile(*plugin, options, audio, report, error)) return fail(error);
        outputs.push_back(&audio);
    }
    // The report goes out before the files take their names, so that a report that cannot be
    // written leaves no file behind either.
    if (!render::prepareAll(outputs, error)) return fail(error);
    if (rendering && !options.quiet && !printReport(report, options.json, error))
        return fail(error);
    publishing = 1;
    if (!render::publishAll(outputs, error)) return fail(error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    return run(argc, argv);
}
