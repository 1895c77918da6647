#pragma once

#include "pending_output.h"
#include "render_job.h"

#include <cstddef>
#include <string>
#include <vector>

namespace render {

// The picture's size, and the colours of what it draws, as red, green, blue in 0..1.
struct PlotStyle {
    static constexpr int kWidth = 1600, kHeight = 900;
    // Up to this many files get a panel each, in a grid; more are summarised, a point each.
    static constexpr size_t kMostPanels = 9;
    struct Colour {
        double red, green, blue;
    };
    static constexpr Colour kInputLoudness{0.16, 0.42, 0.75};
    static constexpr Colour kOutputLoudness{0.93, 0.45, 0.05};
    static constexpr Colour kOutputTruePeak{0.55, 0.10, 0.60};
    static constexpr Colour kClipping{0.90, 0.00, 0.00};
    static constexpr Colour kReferenceLine{0.10, 0.60, 0.25};
    // The loudness the reference line marks, the broadcast target.
    static constexpr double kReferenceLufs = -23.0;
};

// How the panels stand: one column of up to three files, a near-square grid for more.
struct PanelGrid {
    size_t columns, rows;
};
PanelGrid panelGrid(size_t files);

// Draws, for each file that has a loudness curve, a panel of its short-term loudness before
// and after on one time axis, its output's true-peak envelope and where output samples
// clipped; for more files than a grid of panels keeps legible, one summary of every file's
// loudness before and after and true peak. As PNG or SVG by the name's ending, into output,
// which is left to be published.
bool drawPlot(const std::vector<const FileResult*>& files, const std::string& path, bool replace,
              PendingOutput& output, std::string& error);

} // namespace render
