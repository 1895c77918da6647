// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "pending_output.h"
#include "render_job.h"

#include <cstddef>
#include <string>
#include <vector>

// The drawing context, declared as the drawing library declares it.
typedef struct _cairo cairo_t;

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
    // The -1 dBTP line, and its marks where the output's true peak went over it.
    static constexpr Colour kTruePeakLimit{0.45, 0.45, 0.45};
    static constexpr Colour kOverLimit{0.00, 0.62, 0.78};
    static constexpr Colour kText{0.15, 0.15, 0.15};
    // The loudness the reference line marks, the broadcast target.
    static constexpr double kReferenceLufs = -23.0;
    // The highest true peak a delivery usually allows.
    static constexpr double kTruePeakLimitDbtp = -1.0;
    // One scale for loudness (LUFS, left) and true peak (dBTP, right), a grid line every 6 dB.
    static constexpr double kTopDb = 3.0, kBottomDb = -45.0, kGridDb = 6.0;
};

struct PlotRect {
    double x, y, width, height;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool intersects(const PlotRect& o) const {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    bool contains(const PlotRect& o) const {
        return o.x >= x && o.right() <= right() && o.y >= y && o.bottom() <= bottom();
    }
};

// One piece of text, drawn from (x, baseline) in its colour; box holds its whole line height.
struct PlotLabel {
    std::string text;
    double x, baseline;
    PlotRect box;
    PlotStyle::Colour colour;
};

// One panel: a file's curves over seconds, or every file's points over its number.
struct PlotPanel {
    PlotRect box, area;
    const FileResult* file; // nullptr for the summary
    double span;            // seconds, or files
    std::vector<double> ticks;
    double xOf(double t) const;
    double yOf(double db) const;
};

// A legend entry's colour sample; a line sample for what is drawn as a line.
struct PlotSwatch {
    PlotRect box;
    PlotStyle::Colour colour;
    bool line, dashed;
};

// Where everything goes, found without drawing, so that no two labels can overlap.
struct PlotLayout {
    std::vector<PlotPanel> panels;
    std::vector<PlotLabel> labels;
    std::vector<PlotSwatch> swatches;
};

// Lays out the picture for these files; only their reports are read. Text is measured in the
// font cr has, or the plot's own font in a scratch context.
PlotLayout layOutPlot(const std::vector<const FileResult*>& files, cairo_t* cr = nullptr);
void selectPlotFont(cairo_t* cr);

// Draws, for each file that has a loudness curve, a panel of its short-term loudness before
// and after on one time axis (from the moment its window is full), its integrated loudness
// and loudness range, its output's true-peak envelope with lines at 0 and -1 dBTP and marks
// where it went over -1 dBTP, and where output samples clipped; for more files than a grid of
// panels keeps legible, one summary of every file's loudness before and after and true peak.
// As PNG or SVG by the name's ending, into output, which is left to be published.
bool drawPlot(const std::vector<const FileResult*>& files, const std::string& path, bool replace,
              PendingOutput& output, std::string& error);

} // namespace render
