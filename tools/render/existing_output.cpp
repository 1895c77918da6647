// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "existing_output.h"

#include "audio_file.h"
#include "block_worker.h"

namespace render {

namespace {

// Measures an input and the output that already stands for it, so that a file left alone still has
// its figures. measureExisting meters the input first, then the output, and compares the frame
// counts. meterFile does the reading, passing blocks of at most this many frames to the worker
// that feeds the meter. A failure at any step becomes a reason in words, and the result then keeps
// neither meter.
constexpr int64_t kReadFrames = 65536;

// Reads a whole file into a new meter, its parts on threads of their own; frames receives how
// many it held. False, with the reason, if it cannot be read whole.
bool meterFile(const std::string& path, const Options& options, std::unique_ptr<TrackMeter>& meter,
               SF_INFO& info, int64_t& frames, std::string& error, bool recover = false) {
    AudioReader reader;
    if (!AudioReader::open(path, reader, error, recover)) {
        error = "cannot be read as audio (" + error + ")";
        return false;
    }
    // Checked before the meter is built, so a file that fails here costs no measuring.
    if (!reader.holdsWhatItAnnounces(error)) return false;
    info = reader.info();
    meter =
        std::make_unique<TrackMeter>(info.channels, info.samplerate, curveStepFor(options, reader),
                                     options.dualMono, meterChoicesOf(options));
    if (!meter->valid()) {
        error = "has a sample rate the loudness meter cannot measure";
        return false;
    }
    // The consumers work on the meter, which the caller's pointer owns and which therefore
    // outlives this worker.
    BlockWorker parts(info.channels, partConsumers(*meter));
    std::vector<double> block;
    int64_t got = 0;
    frames = 0;
    while ((got = reader.read(block, kReadFrames)) > 0) {
        parts.push(block.data(), got);
        frames += got;
    }
    // The worker is finished before returning, because the caller uses the meter straight
    // afterwards.
    parts.finish();
    // The loop ends on zero and on a negative count alike, so the frames counted are checked here
    // before the file passes as whole.
    return reader.readWhole(frames, error);
}

} // namespace

int64_t expectedOutputFrames(const Options&, const SF_INFO&, int64_t inputFrames) {
    return inputFrames;
}

bool measureExisting(const Options& options, FileResult& result, std::string& why) {
    SF_INFO in{}, out{};
    int64_t inFrames = 0, outFrames = 0;
    std::string error;
    bool measured = false;
    // The input goes first because the expected length comes from its frame count. Only this call
    // passes on the recover option; the output is opened without it.
    if (!meterFile(result.input, options, result.inputMeter, in, inFrames, error,
                   options.recover)) {
        why = "could not be compared: the input " + error;
    } else if (!meterFile(result.output, options, result.outputMeter, out, outFrames, error)) {
        why = error;
    } else if (const int64_t expected = expectedOutputFrames(options, in, inFrames);
               outFrames != expected) {
        why = "holds " + std::to_string(outFrames) + " frames where the input gives " +
              std::to_string(expected);
    } else {
        measured = true;
    }
    // meterFile fills the caller's pointer before it reads, so a failed attempt can leave a partly
    // fed meter behind. Both are dropped together.
    if (!measured) {
        result.inputMeter.reset();
        result.outputMeter.reset();
        return false;
    }
    reportMeasures(in, out.format, outFrames, result);
    return true;
}

} // namespace render
