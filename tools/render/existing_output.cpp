#include "existing_output.h"

#include "audio_file.h"
#include "block_worker.h"
#include "interruption.h"

namespace render {

namespace {

constexpr int64_t kReadFrames = 65536;

// Reads a whole file into a new meter, its parts on threads of their own.
bool meterFile(const std::string& path, const Options& options, std::unique_ptr<TrackMeter>& meter,
               SF_INFO& info) {
    AudioReader reader;
    std::string error;
    if (!AudioReader::open(path, reader, error)) return false;
    info = reader.info();
    meter =
        std::make_unique<TrackMeter>(info.channels, info.samplerate, curveStepFor(options, info));
    if (!meter->valid()) return false;
    BlockWorker parts(info.channels, partConsumers(*meter));
    std::vector<double> block;
    int64_t got = 0;
    while (!interruptionRequested() && (got = reader.read(block, kReadFrames)) > 0)
        parts.push(block.data(), got);
    parts.finish();
    return !interruptionRequested();
}

} // namespace

bool measureExisting(const Options& options, FileResult& result) {
    SF_INFO in{}, out{};
    if (!meterFile(result.input, options, result.inputMeter, in) ||
        !meterFile(result.output, options, result.outputMeter, out)) {
        result.inputMeter.reset();
        result.outputMeter.reset();
        return false;
    }
    RenderReport& r = result.report;
    r.inputPath = absolutePath(result.input);
    r.outputPath = absolutePath(result.output);
    r.inputFormat = formatName(in.format);
    r.outputFormat = formatName(out.format);
    r.input = result.inputMeter->meter().levels();
    r.output = result.outputMeter->meter().levels();
    r.inputRangeLu = result.inputMeter->meter().loudnessRange();
    r.outputRangeLu = result.outputMeter->meter().loudnessRange();
    r.sampleRate = out.samplerate;
    r.inputChannels = in.channels;
    r.frames = out.frames;
    return true;
}

} // namespace render
