// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "render_job.h"

#include "audio_file.h"
#include "delivery_chain.h"
#include "metadata.h"

#include <chrono>
#include <cmath>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// Folds the WAVEX and RF64 containers into WAV, so that extensionOf() gives all three ".wav" and
// outputFormat() does not take an RF64 file named .wav for a mismatch.
int formatFamily(int major) {
    return major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64 ? SF_FORMAT_WAV : major;
}

// Accepts the integer and floating-point PCM subtypes. For another one, such as ADPCM,
// outputFormat() needs --bits to know what to write.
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

// Whether the major format holds samples of any --bits (not so a coded format, OGG or MP3).
bool holdsAnyBits(int major, int sampleRate) {
    // One accepted sample format is enough: FLAC passes on 16 bits although it refuses floating
    // point. outputFormat() checks the exact combination later.
    for (const char* bits : {"16", "24", "32f", "64f"}) {
        SF_INFO check{};
        check.format = major | subtypeFromBitsOption(bits);
        check.channels = 2;
        check.samplerate = sampleRate;
        if (sf_format_check(&check)) return true;
    }
    return false;
}

// ".mp3" for "dir/take.mp3"; empty for a name without an extension.
std::string extensionOfName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // Four cases count as no extension: no dot at all, a dot at the end ("take."), a dot in a
    // folder's name ("v1.2/take") and a dot that starts the name ("dir/.take"). For the last, the
    // slash is at 3 and the dot at 4, which is slash + 1.
    if (dot == std::string::npos || dot + 1 == path.size() ||
        (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return "";
    return path.substr(dot);
}

// "16", "24", "32f", "64f": the sample format of a written file, as --bits names it.
std::string bitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return "8";
    case SF_FORMAT_PCM_16:
        return "16";
    case SF_FORMAT_PCM_24:
        return "24";
    case SF_FORMAT_PCM_32:
        return "32";
    case SF_FORMAT_FLOAT:
        return "32f";
    case SF_FORMAT_DOUBLE:
        return "64f";
    default:
        return "";
    }
}

// One line of a broadcast-wave coding history: what this render made, through which settings.
std::string codingHistoryLine(const vsthost::PluginInstance& plugin, const Preparation& p) {
    std::string bits = bitsOf(p.format);
    // The W field holds a bare number, so "32f" becomes "32".
    if (!bits.empty() && bits.back() == 'f') bits.pop_back();
    std::string line = "A=PCM,F=" + std::to_string(p.outputRate) + ",W=" + bits +
                       ",M=" + (p.outputChannels == 1 ? "mono" : "stereo") +
                       ",T=" + plugin.effectName() + " (corvalith2-render)";
    // The first parameter follows "; " and later ones ", ", giving "; Gain 3.0, Mix 50" after the
    // T field.
    for (int32_t i = 0; i < plugin.numParameters(); ++i)
        line += (i ? ", " : "; ") + plugin.parameterName(i) + " " + plugin.parameterDisplay(i);
    return line;
}

// The folder part of a path: "." for "take.wav", "/" for "/take.wav" and "a/b" for "a/b/take.wav".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The output's libsndfile format: the input's, changed by --format and --bits, in a container
// that can hold the frames.
bool outputFormat(const Options& options, const SF_INFO& input, int64_t inputFrames,
                  const std::string& out, int& format, std::string& error) {
    const int channels = outputChannelsFor(options, input.channels);
    // A rate of zero means that --rate was not given. The frame count is then converted to the
    // output's rate, because the size limit of the container depends on what is written, not on
    // what is read.
    const int rate = options.rate ? options.rate : input.samplerate;
    const int64_t frames = inputFrames == kUnknownFrames
                               ? kUnknownFrames
                               : convertedFrames(inputFrames, input.samplerate, rate);
    // A name's extension chooses the format, as it does for any audio tool; --format overrides.
    const int named = majorFromExtension(out);
    // Without --format, a known extension beats the input's own format: a FLAC input written to
    // "take.wav" becomes WAV. An unknown extension gives zero here and falls through to the
    // input's format.
    int major = options.format.empty() && named
                    ? named
                    : outputMajor(options, input.format & SF_FORMAT_TYPEMASK);
    // One or two channels need no extensible header, which some readers still refuse.
    if (major == SF_FORMAT_WAVEX) major = SF_FORMAT_WAV;
    const std::string extension = extensionOfName(out);
    // An unknown extension is refused rather than filled with another format's data. A name
    // without an extension goes on and takes the input's format.
    if (options.format.empty() && !named && !extension.empty()) {
        error = "cannot write " + extension +
                " files: the formats written are WAV (.wav), FLAC (.flac) and AIFF (.aif, "
                ".aiff); give --format wav, flac or aiff to write the name as it is";
        return false;
    }
    // Reached with a format taken over from the input, such as OGG, when neither a name nor
    // --format chose another.
    if (!holdsAnyBits(major, input.samplerate)) {
        error = majorName(major) + " is not written here: give --format wav, flac or aiff";
        return false;
    }
    const int inputSubtype = input.format & SF_FORMAT_SUBMASK;
    // --bits wins, then the input's own sample format if it can be kept. Zero stands for no choice
    // and is refused below.
    const int subtype = !options.bits.empty()             ? subtypeFromBitsOption(options.bits)
                        : isKeepableSubtype(inputSubtype) ? inputSubtype
                                                          : 0;
    if (!subtype) {
        error = "the input's samples (" + subtypeName(inputSubtype) +
                ") cannot be written as they are: give --bits 16, 24, 32f or 64f";
        return false;
    }
    // Asks libsndfile about the exact combination at the output's channels and rate. FLAC with
    // --bits 32f passes holdsAnyBits() but stops here.
    SF_INFO check{};
    check.format = major | subtype;
    check.channels = channels;
    check.samplerate = rate;
    if (!sf_format_check(&check)) {
        error = majorName(major) + " cannot hold " + subtypeName(subtype) + " samples" +
                (major == SF_FORMAT_FLAC ? ": give --bits 16 or 24"
                                         : ": give --bits 16, 24, 32f or 64f, or --format");
        return false;
    }
    if (named && formatFamily(named) != formatFamily(major)) {
        error = out + " is named as " + majorName(named) + " but would be written as " +
                majorName(major) + ": give --format to choose";
        return false;
    }
    // The container may differ from the major format asked for, depending on the frame count, so
    // the final format is built from it and not from major. Zero means that none can hold the
    // frames.
    const int container = containerFor(major, subtype, channels, frames);
    if (!container) {
        error = majorName(major) + " cannot hold " + std::to_string(frames) + " frames of " +
                subtypeName(subtype) + " (4 GiB): give --format wav";
        return false;
    }
    format = container | subtype;
    return true;
}

} // namespace

// On false, error holds the whole message. The result may then be partly filled, and
// result.pending may already own an unfinished output, which the caller has to drop.
bool prepare(const vsthost::PluginInstance& plugin, const Options& options, FileResult& result,
             Preparation& p, std::string& error) {
    if (!AudioReader::open(result.input, p.reader, error, options.recover)) {
        error = "cannot read " + result.input + ": " + error;
        return false;
    }
    // The reason arrives as the rest of a sentence, so the input's name goes in front without a
    // colon.
    if (!p.reader.holdsWhatItAnnounces(error)) {
        error = result.input + " " + error;
        return false;
    }
    result.recovered = p.reader.recovered();
    const SF_INFO& info = p.reader.info();
    // Metadata is looked up by path, apart from the open reader, so an input of "-" goes without
    // it.
    if (!options.stripMetadata && result.input != "-") p.metadata = readMetadata(result.input);
    if (info.channels < 1 || info.channels > 2) {
        error = result.input + " has " + std::to_string(info.channels) +
                " channels; only mono and stereo files can be rendered";
        return false;
    }
    if (!outputFormat(options, info, p.reader.announcedFrames(), result.output, p.format, error))
        return false;

    // Both the flag and the function pointer are required, since a plug-in can set the flag and
    // still leave the pointer null.
    const bool offersDouble = plugin.hasFlag(effFlagsCanDoubleReplacing) &&
                              plugin.effect()->processDoubleReplacing != nullptr;
    // Zero leaves the choice to the plug-in's abilities: 64-bit where it is offered, otherwise
    // 32-bit.
    p.precision = options.precision ? options.precision : offersDouble ? 64 : 32;
    if (p.precision == 64 && !offersDouble) {
        error = "the plug-in offers no 64-bit processing: use --precision 32";
        return false;
    }
    // Also catches the automatic choice of 32, which was made without looking at this pointer.
    if (p.precision == 32 && !plugin.effect()->processReplacing) {
        error = "the plug-in offers no 32-bit replacing processing call";
        return false;
    }
    const double curveStep = curveStepFor(options, p.reader);
    const MeterChoices meters = meterChoicesOf(options);
    p.outputChannels = outputChannelsFor(options, info.channels);
    p.outputRate = options.rate ? options.rate : info.samplerate;
    // The two meters share the curve step and meter choices but not the signal's shape: a 44100 Hz
    // input rendered with --rate 48000 is metered at 44100 before and 48000 after.
    result.inputMeter = std::make_unique<TrackMeter>(info.channels, info.samplerate, curveStep,
                                                     options.dualMono, meters);
    result.outputMeter = std::make_unique<TrackMeter>(p.outputChannels, p.outputRate, curveStep,
                                                      options.dualMono, meters);
    if (!result.inputMeter->valid() || !result.outputMeter->valid()) {
        error = result.input + " has a sample rate of " + std::to_string(info.samplerate) +
                " Hz, which the loudness meter cannot measure (it takes 16 to 2822400 Hz)";
        return false;
    }
    // Nothing has been created on disk up to this point, so the refusals above leave no trace. The
    // result owns the output from here on, and it outlives the Preparation.
    result.pending = std::make_unique<PendingOutput>();
    if (!PendingOutput::create(result.output, options.force, *result.pending, error)) return false;
    // The writer gets a descriptor of its own, so the pending output keeps one that addMetadata()
    // can duplicate again once the writer has closed.
    const int fd = result.pending->duplicateDescriptor();
    if (fd < 0 ||
        !AudioWriter::open(fd, p.format, p.outputChannels, p.outputRate, p.writer, error)) {
        error = "cannot write " + result.output + ": " + error;
        return false;
    }
    return true;
}

// Ignores the output name's extension; outputFormat() considers that before it calls this.
int outputMajor(const Options& options, int inputMajor) {
    return options.format.empty() ? inputMajor : majorFromFormatOption(options.format);
}

std::string extensionOf(int major) {
    switch (formatFamily(major)) {
    case SF_FORMAT_WAV:
        return ".wav";
    case SF_FORMAT_FLAC:
        return ".flac";
    case SF_FORMAT_AIFF:
        return ".aiff";
    default:
        return "";
    }
}

std::string absolutePath(const std::string& path) {
    // The marker for standard output is not a path and must stay as it is, because callers compare
    // against it.
    if (path == PendingOutput::kStandardOutput || (!path.empty() && path[0] == '/')) return path;
    char folder[PATH_MAX];
    // If the working folder cannot be read, the relative path is still good enough for a report.
    // The join does not resolve links or "..".
    if (!getcwd(folder, sizeof folder)) return path;
    return std::string(folder) + "/" + path;
}

double curveStepFor(const Options& options, const AudioReader& input) {
    if (options.plot.empty()) return 0.0;
    const int64_t frames = input.announcedFrames();
    // Calls the overload that takes a length in seconds: 441000 frames at 44100 Hz give 10.0, and
    // an unknown length gives 0.0.
    return curveStepFor(frames == kUnknownFrames ? 0.0 : double(frames) / input.info().samplerate);
}

MeterChoices meterChoicesOf(const Options& options) {
    MeterChoices sources;
    truePeakSourceNamed(options.truePeakMeter, sources.truePeak);
    loudnessSourceNamed(options.loudnessMeter, sources.loudness);
    return sources;
}

std::string formatName(int format) {
    // A libsndfile format packs container and sample format into one integer; the two masks take
    // them apart.
    return majorName(format & SF_FORMAT_TYPEMASK) + ", " + subtypeName(format & SF_FORMAT_SUBMASK);
}

void reportMeasures(const SF_INFO& input, int outputFormat, int64_t frames, FileResult& result) {
    RenderReport& r = result.report;
    r.inputPath = absolutePath(result.input);
    r.outputPath = absolutePath(result.output);
    r.inputFormat = formatName(input.format);
    r.outputFormat = formatName(outputFormat);
    r.outputBits = bitsOf(outputFormat);
    r.outputChannels = result.outputMeter->meter().channels();
    r.input = result.inputMeter->meter().levels();
    r.output = result.outputMeter->meter().levels();
    r.inputRangeLu = result.inputMeter->meter().loudnessRange();
    r.outputRangeLu = result.outputMeter->meter().loudnessRange();
    // This is the input's rate, even where --rate gives the output another.
    r.sampleRate = input.samplerate;
    r.inputChannels = input.channels;
    r.frames = frames;
    r.inputNonFinite = result.inputMeter->meter().nonFiniteSamples();
    r.outputNonFinite = result.outputMeter->meter().nonFiniteSamples();
    // Has to come last: the levels, ranges and non-finite counts above are read from the meters
    // before they are cut down to the integrated loudness.
    result.inputMeter->meter().keepOnlyIntegrated();
    result.outputMeter->meter().keepOnlyIntegrated();
}

// An input "take.wav" with the error "disk full" gives "take.wav: disk full", while "cannot read
// take.wav: ..." is returned unchanged, so the name is not printed twice.
std::string errorNaming(const FileResult& result) {
    return result.error.find(result.input) != std::string::npos
               ? result.error
               : result.input + ": " + result.error;
}

bool mayRender(const Options& options, FileResult& result) {
    // Set first, so that the refusals below need to fill in just the error. It also stands when
    // true is returned, until a later step replaces it.
    result.status = RenderStatus::Failed;
    // Comes before the --skip-existing test, so that an output which is the input is reported as
    // an error and not passed over as already done.
    if (sameFile(result.input, result.output)) {
        result.error = result.output + " is the input file; the input is never overwritten";
        return false;
    }
    if (!options.preset.empty() && sameFile(options.preset, result.output)) {
        result.error = result.output + " is the --preset file; it is never overwritten by audio";
        return false;
    }
    // Standard output has no existing file to skip or protect.
    if (result.output == PendingOutput::kStandardOutput) return true;
    struct stat existing;
    // lstat does not follow links, so a symbolic link to a finished file is not skipped but left
    // to checkDestination().
    if (options.skipExisting && lstat(result.output.c_str(), &existing) == 0 &&
        S_ISREG(existing.st_mode)) {
        // False with Skipped is not a failure, so callers must look at the status too.
        // renderFiles() then measures the existing output and may still render it again.
        result.status = RenderStatus::Skipped;
        return false;
    }
    return checkDestination(result.output, options.force, result.error);
}

void fillReport(const Preparation& p, const Options& options, int64_t frames, FileResult& result) {
    reportMeasures(p.reader.info(), p.format, frames, result);
    result.report.precision = p.precision;
    result.report.blockSize = options.blockSize;
    // Read from the writer, so the count is complete once the last block has been written.
    result.report.clippedSamples = p.writer.clippedSamples();
}

std::vector<AppliedSetting> appliedSettings(const vsthost::PluginInstance& plugin) {
    std::vector<AppliedSetting> settings;
    for (int32_t i = 0; i < plugin.numParameters(); ++i)
        settings.push_back(
            {plugin.parameterName(i), plugin.getParameter(i), plugin.parameterDisplay(i)});
    return settings;
}

bool addMetadata(const vsthost::PluginInstance& plugin, const Preparation& p, FileResult& result,
                 std::string& error) {
    // Without metadata, the finished file is not touched again.
    if (p.metadata.kind == Metadata::Kind::None) return true;
    // The audio is already closed, so the file is reached through a fresh duplicate of the pending
    // output's descriptor. Unlike the one prepare() hands to the writer, this function closes it
    // itself, whether or not the writing worked.
    const int fd = result.pending->duplicateDescriptor();
    if (fd < 0) {
        error = "cannot reopen the written file";
        return false;
    }
    MetadataOutcome outcome;
    const bool written = carryMetadata(p.metadata, fd, p.format, folderOf(result.output),
                                       codingHistoryLine(plugin, p), outcome, error);
    close(fd);
    // Moved into the report even on failure, so it tells how far the work got.
    result.report.metadataCarried = std::move(outcome.carried);
    result.report.metadataDropped = std::move(outcome.dropped);
    return written;
}

// Returns the status it sets, so that a caller can record the error and leave in one statement.
RenderStatus failed(FileResult& result, std::string error) {
    result.error = std::move(error);
    return result.status = RenderStatus::Failed;
}

} // namespace render
