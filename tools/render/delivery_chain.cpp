// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "delivery_chain.h"

#include "audio_file.h"

#include <algorithm>

namespace render {

// Carries the plugin's stereo output to the form in which it is written. planDelivery settles the
// delay to drop, the channels, the rate and the dither before rendering. A DeliveryChain then
// takes each block through add() in that order, and finish() once after the last block fetches
// what the rate converter still holds. facts() reports on the result and belongs after finish(),
// because it depends on what the dither has seen by then.
int64_t pluginDelayFrames(const vsthost::PluginInstance& plugin) {
    const AEffect& effect = *plugin.effect();
    if (effect.initialDelay > 0) return effect.initialDelay;
    // A plugin with this ID that reports no delay still counts as one frame late.
    return effect.uniqueID == fourCharCode('k', 'v', 'r', 'n') ? 1 : 0;
}

int outputChannelsFor(const Options& options, int inputChannels) {
    // Mono needs a mono input; a stereo input gives two channels whatever options.channels says.
    return inputChannels == 1 && options.channels != 2 ? 1 : 2;
}

DeliveryPlan planDelivery(const Options& options, int64_t pluginDelay, const SF_INFO& input,
                          int outputFormat) {
    DeliveryPlan plan;
    plan.dropFrames = options.keepDelay ? 0 : pluginDelay;
    plan.outputChannels = outputChannelsFor(options, input.channels);
    plan.inputRate = input.samplerate;
    plan.outputRate = options.rate ? options.rate : input.samplerate;
    plan.bits = integerBits(outputFormat & SF_FORMAT_SUBMASK);
    // Where integerBits gives 0 there is no grid to round to, so the dither option has no effect.
    plan.dither = plan.bits ? ditherKindFromOption(options.dither) : DitherKind::None;
    plan.seed = options.ditherSeed;
    DeliveryFacts& f = plan.facts;
    // Tested against the output rate, because dither runs after the conversion.
    if (plan.dither == DitherKind::Shaped && !shapingFitsRate(plan.outputRate)) {
        plan.dither = DitherKind::Tpdf;
        f.ditherNote = "shaped is made for 44100 and 48000 Hz; " + std::to_string(plan.outputRate) +
                       " Hz gets tpdf";
    }
    f.outputRate = plan.outputRate;
    f.outputChannels = plan.outputChannels;
    f.delayFrames = pluginDelay;
    f.keptDelay = options.keepDelay;
    f.ditherBits = plan.bits;
    f.ditherSeed = plan.seed;
    f.dualMono = options.dualMono && input.channels == 1;
    f.gapless = options.gapless;
    return plan;
}

DeliveryChain::DeliveryChain(const DeliveryPlan& plan)
    : plan_(plan), stillToDrop_(plan.dropFrames),
      dither_(plan.dither, plan.bits, plan.outputChannels, plan.seed) {
    // At equal rates converter_ stays null and samples pass through unconverted. Otherwise check
    // error() before the first add().
    if (plan.outputRate != plan.inputRate) {
        converter_ = std::make_unique<SampleRateConverter>(plan.outputChannels, plan.inputRate,
                                                           plan.outputRate);
        error_ = converter_->error();
    }
}

const std::string& DeliveryChain::error() const {
    return error_;
}

void DeliveryChain::add(const double* stereo, int64_t frames, std::vector<double>& out) {
    out.clear();
    // The delay may span blocks: with 600 frames to drop and blocks of 512, the first yields
    // nothing and the second loses 88 and delivers 424.
    const int64_t dropped = std::min(frames, stillToDrop_);
    stillToDrop_ -= dropped;
    stereo += 2 * dropped;
    frames -= dropped;
    if (frames <= 0) return;
    if (plan_.outputChannels == 2) return deliver(stereo, frames, out);
    mono_.resize(static_cast<size_t>(frames));
    // Takes the left channel alone; the right one is not mixed in.
    for (int64_t f = 0; f < frames; ++f)
        mono_[static_cast<size_t>(f)] = stereo[2 * f];
    deliver(mono_.data(), frames, out);
}

void DeliveryChain::deliver(const double* frames, int64_t count, std::vector<double>& out) {
    const size_t start = out.size();
    if (converter_)
        converter_->add(frames, count, out);
    else
        out.insert(out.end(), frames, frames + count * plan_.outputChannels);
    // Counted from what was appended, since a converter may return more or fewer frames than it
    // was given.
    const int64_t made = static_cast<int64_t>(out.size() - start) / plan_.outputChannels;
    dither_.apply(out.data() + start, made);
}

void DeliveryChain::finish(std::vector<double>& out) {
    out.clear();
    // Without a converter nothing is held back, so out stays empty.
    if (!converter_) return;
    converter_->finish(out);
    const int64_t made = static_cast<int64_t>(out.size()) / plan_.outputChannels;
    dither_.apply(out.data(), made);
}

DeliveryFacts DeliveryChain::facts(int64_t from, int64_t to) const {
    DeliveryFacts f = plan_.facts;
    f.outputFrames = to - from;
    const int64_t first = dither_.ditheredFrom();
    const bool dithered = first >= 0 && first < to;
    f.dither = ditherKindName(dithered ? dither_.kind() : DitherKind::None);
    // Made relative to `from`: dither starting at frame 1000 in the range 200 to 5000 gives 800,
    // and a start before the range gives 0.
    f.ditheredFrom = dithered ? std::max<int64_t>(0, first - from) : -1;
    // Replaces a note about the change from shaped to tpdf, as neither was applied in the end.
    if (f.ditherBits > 0 && dither_.kind() != DitherKind::None && !dithered)
        f.ditherNote = "the stream stayed on the " + std::to_string(f.ditherBits) +
                       "-bit grid, so it is written exactly";
    else if (f.ditherBits > 0 && plan_.dither == DitherKind::None)
        f.ditherNote = "--dither none: rounded to the nearest step";
    return f;
}

} // namespace render
