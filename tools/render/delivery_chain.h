// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "delivery_report.h"
#include "plugin_host.h"
#include "render_options.h"
#include "sample_rate_converter.h"
#include "word_length_dither.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

// The delay the renderer takes off a plug-in's output: what the plug-in reports, and for our
// own module (identity 'kvrn'), which reports none, the one frame that its clipper runs late.
int64_t pluginDelayFrames(const vsthost::PluginInstance& plugin);

// What becomes of the plug-in's output on its way to a file of the given format.
struct DeliveryPlan {
    int64_t dropFrames = 0; // taken off the start, and fed as silence at the end
    int outputChannels = 2;
    int inputRate = 0, outputRate = 0;
    DitherKind dither = DitherKind::None;
    int bits = 0; // the integer output's word length; 0 for float
    uint64_t seed = kDefaultDitherSeed;
    DeliveryFacts facts; // for the report, completed by the chain
};

DeliveryPlan planDelivery(const Options& options, int64_t pluginDelay, const SF_INFO& input,
                          int outputFormat);
// The channels a file of inputChannels is written with.
int outputChannelsFor(const Options& options, int inputChannels);

// The stages after the plug-in, in stream order: the plug-in's delay dropped, a mono input's
// left channel alone kept, the sample rate converted, the word length dithered. The samples
// that come out are those the writer stores (which then clips integer formats).
class DeliveryChain {
  public:
    explicit DeliveryChain(const DeliveryPlan& plan);

    // Empty, or why the chain cannot run.
    const std::string& error() const;
    // Two channels of plug-in output in; out is replaced by what is to be written.
    void add(const double* stereo, int64_t frames, std::vector<double>& out);
    // Once every frame, the end silence too, is in: out is replaced by the rest.
    void finish(std::vector<double>& out);
    // The report's facts for the stretch [from, to) of the output, once it is written.
    DeliveryFacts facts(int64_t from, int64_t to) const;
    int outputChannels() const { return plan_.outputChannels; }
    // The frames taken off the start, which the stream makes up with silence after its end.
    int64_t droppedFrames() const { return plan_.dropFrames; }

  private:
    void deliver(const double* frames, int64_t count, std::vector<double>& out);

    DeliveryPlan plan_;
    int64_t stillToDrop_;
    std::unique_ptr<SampleRateConverter> converter_;
    WordLengthDither dither_;
    std::vector<double> mono_;
    std::string error_;
};

} // namespace render
