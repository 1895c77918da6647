// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "render_stream.h"

#include "block_worker.h"
#include "delivery_chain.h"
#include "sample_rate_converter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace render {

namespace {

using Clock = std::chrono::steady_clock;

// Channel buffers in the processing call's sample type.
template <class Sample> struct StereoBuffers {
    std::vector<Sample> inL, inR, outL, outR;
    explicit StereoBuffers(int frames)
        : inL(static_cast<size_t>(frames)), inR(static_cast<size_t>(frames)),
          outL(static_cast<size_t>(frames)), outR(static_cast<size_t>(frames)) {}

    void process(const vsthost::PluginInstance& plugin, const double* in, int channels,
                 int64_t frames, double* out) {
        for (int64_t f = 0; f < frames; ++f) {
            const size_t at = static_cast<size_t>(f * channels);
            inL[static_cast<size_t>(f)] = static_cast<Sample>(in[at]);
            inR[static_cast<size_t>(f)] = static_cast<Sample>(in[at + (channels == 2 ? 1 : 0)]);
        }
        Sample* inputs[] = {inL.data(), inR.data()};
        Sample* outputs[] = {outL.data(), outR.data()};
        plugin.process(inputs, outputs, static_cast<int32_t>(frames));
        for (int64_t f = 0; f < frames; ++f) {
            out[2 * f] = outL[static_cast<size_t>(f)];
            out[2 * f + 1] = outR[static_cast<size_t>(f)];
        }
    }
};

// The plug-in's processing calls in the precision chosen, timed.
class PluginCalls {
  public:
    PluginCalls(const vsthost::PluginInstance& plugin, int precision, int blockSize)
        : plugin_(plugin), precision_(precision), singles_(precision == 32 ? blockSize : 0),
          doubles_(precision == 64 ? blockSize : 0) {}

    // `in` holds frames of `channels`; `out` has room for as many stereo frames.
    void process(const double* in, int channels, int64_t frames, double* out) {
        const auto start = Clock::now();
        if (precision_ == 64)
            doubles_.process(plugin_, in, channels, frames, out);
        else
            singles_.process(plugin_, in, channels, frames, out);
        spent += Clock::now() - start;
    }
    Clock::duration spent{};

  private:
    const vsthost::PluginInstance& plugin_;
    const int precision_;
    StereoBuffers<float> singles_;
    StereoBuffers<double> doubles_;
};

// One file of the stream: its input, its output and the stretch of the stream's output that
// is its own. The reading thread makes its sink and sets everything but `written` and `done`
// before it hands over the plug-in output that follows; outputEnd, set last, tells the thread of
// the delivery chain that the rest is there.
struct Piece {
    FileResult* result = nullptr;
    Preparation p;
    std::unique_ptr<WriteAndMeter> sink;
    int64_t inputFrames = 0;
    int64_t outputStart = 0;
    std::atomic<int64_t> outputEnd{-1}; // -1 until the input is read whole
    int64_t written = 0;
    bool done = false;
    Clock::time_point start;
    Clock::duration pluginTime{};
};

class Stream {
  public:
    Stream(const vsthost::PluginInstance& plugin, const Options& options,
           const std::vector<FileResult*>& files, const std::function<void(FileResult&)>& done)
        : plugin_(plugin), options_(options), pieceDone_(done), pieces_(files.size()) {
        for (size_t i = 0; i < files.size(); ++i)
            pieces_[i].result = files[i];
    }

    void run(const std::function<void(int64_t)>& progress);

  private:
    bool prepareAll();
    bool makeChain();
    bool sameStream(const Piece& first, const Piece& other, std::string& error) const;
    bool readPiece(size_t index, PluginCalls& calls, const std::function<void(int64_t)>& progress);
    // Frames read at a time: whole blocks, about 4096 frames, so that reading costs few calls.
    int64_t readFrames() const {
        return options_.blockSize * std::max(1, 4096 / options_.blockSize);
    }
    // On the delivery chain's thread, in stream order: the plug-in's output to the files.
    void deliver(const double* processed, int64_t frames);
    void route(const std::vector<double>& frames);
    bool finishReady();
    bool finishPiece(Piece& piece);
    void failRest(const std::string& error);

    const vsthost::PluginInstance& plugin_;
    const Options& options_;
    const std::function<void(FileResult&)>& pieceDone_;
    std::vector<Piece> pieces_;
    std::unique_ptr<DeliveryChain> chain_;
    // The chain (rate conversion, dither) runs beside the plug-in's calls, on a thread of its own.
    std::unique_ptr<BlockWorker> chainWorker_;
    std::atomic<bool> stopped_{false}; // a piece failed on the chain's thread
    int64_t inputRead_ = 0, outputRouted_ = 0;
    std::vector<double> in_, delivered_;
};

bool Stream::sameStream(const Piece& first, const Piece& other, std::string& error) const {
    const SF_INFO& a = first.p.reader.info();
    const SF_INFO& b = other.p.reader.info();
    const std::string names = first.result->input + " and " + other.result->input;
    if (a.samplerate != b.samplerate || a.channels != b.channels) {
        error = "--gapless: " + names + " differ in sample rate or channels (" +
                std::to_string(a.samplerate) + " Hz, " + std::to_string(a.channels) + " and " +
                std::to_string(b.samplerate) + " Hz, " + std::to_string(b.channels) + ")";
        return false;
    }
    if ((first.p.format & SF_FORMAT_SUBMASK) != (other.p.format & SF_FORMAT_SUBMASK)) {
        error = "--gapless: " + names + " would be written with different samples (" +
                formatName(first.p.format) + ", " + formatName(other.p.format) + "): give --bits";
        return false;
    }
    return true;
}

// Every input opened and every output created before the first frame: a set that cannot be
// rendered whole is not begun.
bool Stream::prepareAll() {
    for (Piece& piece : pieces_) {
        std::string error;
        if (!prepare(plugin_, options_, *piece.result, piece.p, error) ||
            !sameStream(pieces_[0], piece, error)) {
            piece.result->error = error;
            return false;
        }
    }
    return true;
}

// Once the plug-in is active, when the delay it reports is the one it will have.
bool Stream::makeChain() {
    const Preparation& first = pieces_[0].p;
    chain_ = std::make_unique<DeliveryChain>(
        planDelivery(options_, pluginDelayFrames(plugin_), first.reader.info(), first.format));
    if (chain_->error().empty()) return true;
    pieces_[0].result->error = chain_->error();
    return false;
}

void Stream::failRest(const std::string& error) {
    for (Piece& piece : pieces_) {
        if (piece.done) continue;
        piece.done = true;
        piece.sink.reset();
        if (piece.result->error.empty())
            piece.result->error =
                error.empty() ? "not rendered: the gapless set stopped before it" : error;
        failed(*piece.result, piece.result->error);
        pieceDone_(*piece.result);
    }
}

// The stream's output, in order, to the pieces it belongs to.
void Stream::route(const std::vector<double>& frames) {
    const int channels = chain_->outputChannels();
    int64_t count = static_cast<int64_t>(frames.size()) / channels;
    const double* at = frames.data();
    for (Piece& piece : pieces_) {
        if (count == 0) break;
        const int64_t end = piece.outputEnd.load();
        if (piece.done || (end >= 0 && outputRouted_ >= end)) continue;
        const int64_t room = end < 0 ? count : end - outputRouted_;
        const int64_t taken = std::min(count, room);
        piece.sink->addOutput(at, taken);
        piece.written += taken;
        outputRouted_ += taken;
        at += taken * channels;
        count -= taken;
    }
}

bool Stream::finishPiece(Piece& piece) {
    FileResult& result = *piece.result;
    piece.done = true;
    std::string error;
    const bool writeOk = piece.sink->finish(error);
    piece.sink.reset();
    const int major = piece.p.format & SF_FORMAT_TYPEMASK;
    if (!writeOk)
        error = "cannot write " + result.output + ": " + error;
    else if (piece.inputFrames == 0 && major == SF_FORMAT_FLAC)
        error = result.input + " holds no samples, and FLAC has no empty file: give --format wav";
    else if (!piece.p.writer.close(error) || !addMetadata(plugin_, piece.p, result, error))
        error = "cannot write " + result.output + ": " + error;
    else
        error.clear();
    if (!error.empty()) {
        failed(result, error);
        pieceDone_(result);
        return false;
    }
    fillReport(piece.p, options_, piece.inputFrames, result);
    result.report.delivery = chain_->facts(piece.outputStart, piece.outputEnd);
    result.report.settings = appliedSettings(plugin_);
    result.report.processingSeconds =
        std::chrono::duration<double>(Clock::now() - piece.start).count();
    result.report.pluginSeconds = std::chrono::duration<double>(piece.pluginTime).count();
    if (piece.p.outputRate != piece.p.reader.info().samplerate)
        for (ClipSpan& span : result.clips) {
            span.firstFrame = convertedFrames(span.firstFrame, piece.p.outputRate,
                                              piece.p.reader.info().samplerate);
            span.endFrame = convertedFrames(span.endFrame, piece.p.outputRate,
                                            piece.p.reader.info().samplerate);
        }
    result.status = RenderStatus::Rendered;
    pieceDone_(result);
    return true;
}

// Finishes, in order, the pieces whose output is complete.
bool Stream::finishReady() {
    for (Piece& piece : pieces_) {
        if (piece.done) continue;
        // A piece that was given frames has its sink; a later one may be getting it. One whose
        // writing failed may still be being read, into its sink: it is finished once the
        // reading has stopped.
        const int64_t end = piece.outputEnd.load();
        if (piece.written > 0 && piece.sink->failed()) return false;
        if (end < 0 || piece.written < end - piece.outputStart) break;
        if (!finishPiece(piece)) return false;
    }
    return true;
}

void Stream::deliver(const double* processed, int64_t frames) {
    if (stopped_) return;
    chain_->add(processed, frames, delivered_);
    route(delivered_);
    if (!finishReady()) stopped_ = true;
}

bool Stream::readPiece(size_t index, PluginCalls& calls,
                       const std::function<void(int64_t)>& progress) {
    Piece& piece = pieces_[index];
    FileResult& result = *piece.result;
    piece.start = Clock::now();
    const double curveStep = curveStepFor(options_, piece.p.reader);
    piece.sink = std::make_unique<WriteAndMeter>(
        piece.p.writer, *result.inputMeter, *result.outputMeter, result.clips,
        std::llround(curveStep * piece.p.outputRate), readFrames());
    piece.outputStart = index == 0 ? 0 : pieces_[index - 1].outputEnd.load();
    const int channels = piece.p.reader.info().channels;
    const auto pluginBefore = calls.spent;
    while (!stopped_) {
        // Read where the input meter takes it, several blocks at once, and each block
        // processed where the delivery chain takes it.
        double* in = piece.sink->claimInput(readFrames());
        const int64_t got = piece.p.reader.read(in, readFrames());
        if (got <= 0) break;
        for (int64_t done = 0; done < got; done += options_.blockSize) {
            const int64_t frames = std::min<int64_t>(options_.blockSize, got - done);
            calls.process(in + done * channels, channels, frames, chainWorker_->claim(frames));
            chainWorker_->commit(frames);
        }
        piece.sink->commitInput(got);
        piece.inputFrames += got;
        inputRead_ += got;
        progress(got);
    }
    if (stopped_) return false;
    piece.pluginTime = calls.spent - pluginBefore;
    std::string error;
    if (!piece.p.reader.readWhole(piece.inputFrames, error)) {
        result.error = result.input + " " + error;
        return false;
    }
    piece.outputEnd =
        convertedFrames(inputRead_, piece.p.reader.info().samplerate, piece.p.outputRate);
    return true;
}

void Stream::run(const std::function<void(int64_t)>& progress) {
    if (pieces_.empty()) return;
    if (!prepareAll()) return failRest("");
    const Preparation& first = pieces_[0].p;
    const SF_INFO& info = first.reader.info();
    plugin_.setSampleRate(static_cast<float>(info.samplerate));
    plugin_.setBlockSize(options_.blockSize);
    plugin_.setActive(true);
    plugin_.dispatch(effStartProcess);
    if (!makeChain()) {
        plugin_.dispatch(effStopProcess);
        plugin_.setActive(false);
        return failRest("");
    }
    PluginCalls calls(plugin_, first.precision, options_.blockSize);
    chainWorker_ = std::make_unique<BlockWorker>(
        2, std::vector<BlockWorker::Consumer>{[this](const double* processed, int64_t frames) {
            deliver(processed, frames);
        }},
        options_.blockSize);
    bool ok = true;
    for (size_t i = 0; ok && i < pieces_.size(); ++i)
        ok = readPiece(i, calls, progress);
    // The frames the plug-in still holds come out on silence fed after the last input.
    if (ok) {
        const int64_t delay = chain_->droppedFrames();
        for (int64_t fed = 0; fed < delay;) {
            const int64_t frames = std::min<int64_t>(options_.blockSize, delay - fed);
            in_.assign(static_cast<size_t>(frames * info.channels), 0.0);
            calls.process(in_.data(), info.channels, frames, chainWorker_->claim(frames));
            chainWorker_->commit(frames);
            fed += frames;
        }
    }
    chainWorker_->finish();
    for (Piece& piece : pieces_)
        if (!piece.done && piece.sink && piece.sink->failed()) finishPiece(piece);
    if (ok && !stopped_) {
        chain_->finish(delivered_);
        route(delivered_);
        finishReady();
    }
    plugin_.dispatch(effStopProcess);
    plugin_.setActive(false);
    failRest("");
}

} // namespace

void renderStream(const vsthost::PluginInstance& plugin, const Options& options,
                  const std::vector<FileResult*>& files,
                  const std::function<void(int64_t)>& progress,
                  const std::function<void(FileResult&)>& pieceDone) {
    Stream(plugin, options, files, pieceDone).run(progress);
}

RenderStatus renderFile(const vsthost::PluginInstance& plugin, const Options& options,
                        FileResult& result, const std::function<void(int64_t)>& progress) {
    renderStream(plugin, options, {&result}, progress, [](FileResult&) {});
    return result.status;
}

} // namespace render
