// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "delivery_report.h"

#include <nlohmann/json.hpp>

namespace render {

namespace {

// Words the facts of one render in two forms, as indented lines for the text report and as members
// of a JSON object. Both forms read the same DeliveryFacts and leave it unchanged. A ditherBits of
// 0 means floating-point output in either form, and the bit count and seed are then left out.
std::string frames(int64_t count) {
    return std::to_string(count) + (count == 1 ? " frame" : " frames");
}

// The cases are tested in order, and float output returns before the note is looked at. With 16
// bits, "none" and no note the result is "none, rounded to 16 bits"; with "tpdf" and seed 7 it is
// "tpdf to 16 bits, seed 7". A ditheredFrom of 0 or -1 adds no starting frame.
std::string ditherText(const DeliveryFacts& f) {
    if (f.ditherBits == 0) return "none: floating-point output";
    const std::string bits = std::to_string(f.ditherBits) + " bits";
    if (f.dither == "none")
        return f.ditherNote.empty() ? "none, rounded to " + bits : "none: " + f.ditherNote;
    std::string text = f.dither + " to " + bits + ", seed " + std::to_string(f.ditherSeed);
    if (f.ditheredFrom > 0)
        text += ", from frame " + std::to_string(f.ditheredFrom) +
                " (the stream sat on the output's grid before)";
    if (!f.ditherNote.empty()) text += " (" + f.ditherNote + ")";
    return text;
}

} // namespace

std::string deliveryText(const DeliveryFacts& f, int inputRate) {
    std::string text = "  written: " + std::to_string(f.outputRate) + " Hz";
    if (f.outputRate != inputRate) text += " (converted from " + std::to_string(inputRate) + " Hz)";
    text += ", " + std::to_string(f.outputChannels) +
            (f.outputChannels == 1 ? " channel" : " channels") + ", " + frames(f.outputFrames);
    if (f.gapless) text += ", a piece of one gapless stream";
    text += "\n  alignment: ";
    // Zero delay is tested first, so --keep-delay on a plug-in without delay does not claim that
    // anything was kept.
    if (f.delayFrames == 0)
        text += "the plug-in has no delay";
    else if (f.keptDelay)
        text += "as the plug-in gives it, " + frames(f.delayFrames) + " late (--keep-delay)";
    else
        text += "the plug-in's delay of " + frames(f.delayFrames) + " taken off";
    text += "\n  dither: " + ditherText(f) + "\n";
    if (f.dualMono) text += "  loudness: mono measured as played on two loudspeakers\n";
    return text;
}

// The ordered JSON type keeps members in the order they are inserted, so the order of these
// statements is the order in the report.
void addDeliveryJson(nlohmann::ordered_json& object, const DeliveryFacts& f) {
    object["output_sample_rate"] = f.outputRate;
    object["output_channels"] = f.outputChannels;
    object["output_frames"] = f.outputFrames;
    // A delay of 0 gives compensated false even without --keep-delay, since nothing was taken off.
    object["alignment"] = {{"plugin_delay_frames", f.delayFrames},
                           {"compensated", !f.keptDelay && f.delayFrames > 0}};
    nlohmann::ordered_json dither = {{"applied", f.dither}};
    if (f.ditherBits > 0) {
        dither["bits"] = f.ditherBits;
        if (f.dither != "none") {
            dither["seed"] = f.ditherSeed;
            dither["from_frame"] = f.ditheredFrom;
        }
    }
    if (!f.ditherNote.empty()) dither["note"] = f.ditherNote;
    object["dither"] = dither;
    object["dual_mono"] = f.dualMono;
    object["gapless"] = f.gapless;
}

} // namespace render
