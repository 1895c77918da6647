#include "existing_output.h"

#include "audio_file.h"
#include "block_worker.h"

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
    meter = std::make_unique<TrackMeter>(info.channels, info.samplerate,
                                         curveStepFor(options, reader), truePeakSourceOf(options));
    if (!meter->valid()) return false;
    BlockWorker parts(info.channels, partConsumers(*meter));
    std::vector<double> block;
    int64_t got = 0;
    while ((got = reader.read(block, kReadFrames)) > 0)
        parts.push(block.data(), got);
    parts.finish();
    return true;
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
    reportMeasures(in, out.format, out.frames, result);
    return true;
}

} // namespace render
