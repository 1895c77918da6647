// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "loudness_plot.h"

#include "report.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace render {

// Works out where the plot's panels, labels and legend go, without drawing them. layOutPlot
// measures text through cairo, places the legend, divides the remaining picture into a grid, and
// has the helpers append each panel's heading, ticks and dB labels to one PlotLayout. Measure
// carries the context and the font's height to them. A panel's area and span must be final before
// its ticks and labels are placed, because xOf and yOf derive positions from them; the drawing
// code uses the same two functions, so curves and labels agree.
double PlotPanel::xOf(double t) const {
    // The span must be above zero, which layOutPlot sees to. With an area 1000 wide and a span of
    // 200 s, 50 s lies 250 from the left edge; times outside the span land on the nearer edge.
    return area.x + area.width * std::clamp(t / span, 0.0, 1.0);
}

// The scale covers 48 dB downwards from +3, so 0 dB lies 3/48 of the height below the top and -21
// dB halfway. Levels off the scale, minus infinity included, land on its edge; NaN passes through
// clamp, so callers test for it first.
double PlotPanel::yOf(double db) const {
    const double clamped = std::clamp(db, PlotStyle::kBottomDb, PlotStyle::kTopDb);
    return area.y +
           area.height * (PlotStyle::kTopDb - clamped) / (PlotStyle::kTopDb - PlotStyle::kBottomDb);
}

void selectPlotFont(cairo_t* cr) {
    // A generic family, so the actual font and its widths depend on the machine: text has to be
    // measured, not assumed.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13.0);
}

namespace {

// In the picture's units, which are pixels in a PNG. kRow is the height given to a line of text,
// kTimeAxis the strip under a panel for its tick labels.
constexpr double kMargin = 14.0, kRow = 17.0, kAxisGap = 6.0, kTimeAxis = 20.0;
// Between panels: wide enough that one panel's lines and labels are not read as its
// neighbour's.
constexpr double kGutterX = 22.0, kGutterY = 14.0;
// Labels keep at least this far apart.
constexpr double kLabelGap = 8.0;

using Colour = PlotStyle::Colour;

// Text in a curve's colour, darker, to read as well as black text does.
constexpr Colour darker(const Colour& c) {
    return {0.7 * c.red, 0.7 * c.green, 0.7 * c.blue};
}

// Borrows the context, which must outlive it. Ascent and descent are read once by layOutPlot, so
// the font may not change while a Measure is in use.
struct Measure {
    cairo_t* cr;
    double ascent, descent;
    double width(const std::string& s) const {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, s.c_str(), &extents);
        // The advance, not the width of the ink: it counts spaces at the ends and is where
        // following text would start.
        return extents.x_advance;
    }
    PlotLabel at(const std::string& s, double x, double baseline,
                 const Colour& colour = PlotStyle::kText) const {
        return {s, x, baseline, {x, baseline - ascent, width(s), ascent + descent}, colour};
    }
    // The longest start of s, with an ellipsis, that fits in width.
    std::string fitted(const std::string& s, double room) const {
        if (width(s) <= room) return s;
        // Starting at the full size is valid, as s[s.size()] is the terminating null. A cut is
        // allowed where the byte after it starts a character: in a two-byte character the second
        // byte has the form 10xxxxxx, so n = 1 is skipped. This relies on valid UTF-8.
        for (size_t n = s.size(); n > 0; --n) {
            if ((static_cast<unsigned char>(s[n]) & 0xc0) == 0x80) continue; // inside a character
            const std::string cut = s.substr(0, n) + "\u2026";
            if (width(cut) <= room) return cut;
        }
        // Not even one character and the ellipsis fit, which is also the outcome for a negative
        // room.
        return "";
    }
};

// The whole length, not t, decides whether hours are shown, so that one panel's labels share a
// form. In a file of 90 s with a step of 0.5, 75.5 s gives 1:15.5; in one of two hours, 4500 s
// gives 1:15:00.
std::string clock(double t, double step, double seconds) {
    // Rounding to tenths before splitting lets a carry reach the minutes: 59.96 s becomes 600
    // tenths and so 1:00.0, never 0:60.0.
    const long tenths = std::lround(t * 10.0), whole = tenths / 10;
    std::string s = seconds >= 3600.0 ? std::to_string(whole / 3600) +
                                            formatted(":%02.0f", double(whole / 60 % 60))
                                      : std::to_string(whole / 60);
    s += formatted(":%02.0f", double(whole % 60));
    if (step < 1.0) s += "." + std::to_string(tenths % 10);
    return s;
}

// A tick spacing of at most about eight ticks, each label clear of the next.
double timeStep(const Measure& m, double seconds, double width) {
    // Tried from the smallest up. For 200 s, 15 would make over 13 intervals and is passed over;
    // 30 makes under 7 and is taken if its labels have room.
    for (double step :
         {0.1,   0.2,   0.5,   1.0,   2.0,    5.0,    10.0,   15.0,    30.0,    60.0,
          120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 18000.0, 36000.0, 86400.0}) {
        // The last tick has the largest time and so stands for the longest label.
        const std::string widest = clock(std::floor(seconds / step) * step, step, seconds);
        if (seconds / step <= 8.0 && width * step / seconds >= m.width(widest) + 3 * kLabelGap)
            return step;
    }
    // No listed step serves, as in a very long file or a very narrow panel: the whole length
    // becomes the step.
    return seconds;
}

// Tick labels under a panel, each centred on its tick but kept inside the panel's width; one
// that would come too near the last one kept is left out (its grid line stays).
void timeLabels(const Measure& m, PlotPanel& p, const std::vector<std::string>& texts,
                PlotLayout& layout) {
    const double baseline = p.area.bottom() + 4.0 + m.ascent;
    // The leftmost x at which the next label may start; minus infinity lets the first one through.
    double free = -HUGE_VAL;
    for (size_t i = 0; i < p.ticks.size(); ++i) {
        const double w = m.width(texts[i]);
        // Moving a label inwards at the right edge can bring it too near the one before, so the
        // test below uses the moved position. A label 40 wide kept at 280 ends at 320, and the
        // next may start from 328.
        const double x = std::clamp(p.xOf(p.ticks[i]) - w / 2, p.area.x, p.area.right() - w);
        if (x < free) continue;
        layout.labels.push_back(m.at(texts[i], x, baseline));
        free = x + w + kLabelGap;
    }
}

// The dB labels beside a panel: LUFS on the left, dBTP on the right, the units at the top line.
void levelLabels(const Measure& m, const PlotPanel& p, bool left, bool right, PlotLayout& layout) {
    const double spacing =
        p.area.height * PlotStyle::kGridDb / (PlotStyle::kTopDb - PlotStyle::kBottomDb);
    // Labels thin out to every second grid line when the lines are closer than the text is high.
    // An area 128 high has a line every 16; text 16 high needs 18, so 0, -12, -24 and -36 are
    // labelled.
    const int every = spacing < m.ascent + m.descent + 2.0 ? 2 : 1;
    int line = 0;
    for (double db = 0.0; db >= PlotStyle::kBottomDb; db -= PlotStyle::kGridDb, ++line) {
        if (line % every != 0) continue;
        // Centres the text's height on the grid line: with an ascent of 12 and a descent of 4 the
        // baseline lies 4 below it, and the text reaches 8 either way.
        const double baseline = p.yOf(db) + (m.ascent - m.descent) / 2;
        const std::string number = formatted("%.0f", db);
        if (left) {
            const std::string s = number + (line == 0 ? " LUFS" : "");
            // Set flush right against the axis, so that numbers of different lengths end at the
            // same x.
            layout.labels.push_back(m.at(s, p.area.x - kAxisGap - m.width(s), baseline));
        }
        if (right)
            layout.labels.push_back(
                m.at(number + (line == 0 ? " dBTP" : ""), p.area.right() + kAxisGap, baseline));
    }
}

std::string loudnessFigures(const char* what, const Levels& levels, double rangeLu, bool longForm) {
    return std::string(what) + " " + unpaddedLevel(levels.loudnessLufs, "LUFS") +
           (longForm ? ", loudness range " : ", LRA ") + formatted("%.1f LU", rangeLu);
}

// A file's two lines above its panel: its name and true peak, then its integrated loudness
// and loudness range before and after, in the colours of their curves.
void fileHeading(const Measure& m, const PlotPanel& p, PlotLayout& layout) {
    const RenderReport& r = p.file->report;
    const double first = p.box.y + m.ascent, second = first + kRow;
    const std::string peak =
        "true peak " + unpaddedLevel(r.output.truePeakDbtp, "dBTP") +
        (r.clippedSamples ? ", " + std::to_string(r.clippedSamples) +
                                (r.clippedSamples == 1 ? " sample" : " samples") + " clipped"
                          : "");
    // The peak text is never shortened; the name gets what is left of the line, and is dropped if
    // that is too little.
    const double peakWidth = m.width(peak);
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
    // The name is made valid UTF-8 before fitted looks for character boundaries and before cairo
    // sees it, since bad text would put the context in an error state.
    const std::string name = validUtf8(p.file->input.substr(p.file->input.find_last_of('/') + 1));
    const std::string shown = m.fitted(name, p.area.width - peakWidth - 3 * kLabelGap);
    if (!shown.empty()) layout.labels.push_back(m.at(shown, p.area.x, first));
    layout.labels.push_back(m.at(peak, p.area.right() - peakWidth, first,
                                 r.output.truePeakDbtp > PlotStyle::kTruePeakLimitDbtp
                                     ? darker(PlotStyle::kOverLimit)
                                     : PlotStyle::kText));
    // Tries the long wording first and falls back to the short one, which is taken whatever its
    // width; its second half is then cut to the room left.
    for (const bool longForm : {true, false}) {
        const std::string before = loudnessFigures("before", r.input, r.inputRangeLu, longForm);
        const std::string after = loudnessFigures("after", r.output, r.outputRangeLu, longForm);
        const double gap = 3 * kLabelGap;
        if (longForm && m.width(before) + gap + m.width(after) > p.area.width) continue;
        layout.labels.push_back(m.at(before, p.area.x, second, darker(PlotStyle::kInputLoudness)));
        // Both uses of back() mean the label for before: the arguments are evaluated ahead of the
        // push.
        layout.labels.push_back(m.at(
            m.fitted(after, p.area.right() - layout.labels.back().box.right() - gap),
            layout.labels.back().box.right() + gap, second, darker(PlotStyle::kOutputLoudness)));
        break;
    }
    // Too short to fill the short-term loudness's window: no curve, and the panel says why.
    if (r.seconds() < CurvePoint::kShortTermWindowSeconds) {
        const std::string why = m.fitted(
            formatted("no short-term loudness: it needs 3 s, the file is %.1f s", r.seconds()),
            p.area.width - 2 * kLabelGap);
        layout.labels.push_back(m.at(why, p.area.x + kLabelGap, p.area.bottom() - m.descent - 6.0));
    }
}

void fileTicks(const Measure& m, PlotPanel& p, PlotLayout& layout) {
    const double step = timeStep(m, p.span, p.area.width);
    std::vector<std::string> texts;
    // Rounding each sum to tenths keeps steps such as 0.1 from drifting as they add up, and the
    // 1e-9 keeps a tick that falls on the file's very end.
    for (double t = 0.0; t <= p.span + 1e-9; t = std::round((t + step) * 10.0) / 10.0) {
        p.ticks.push_back(t);
        texts.push_back(clock(t, step, p.span));
    }
    timeLabels(m, p, texts, layout);
}

void summaryTicks(const Measure& m, PlotPanel& p, PlotLayout& layout) {
    const double count = p.span;
    // The last number has the most digits, so its width serves for the rest.
    const double widest = m.width(std::to_string(long(count)));
    // 1, 2 or 5 times a power of ten: the smallest that keeps the numbers apart.
    double step = 0.0;
    // With 500 files over a width of 1400 and 40 needed per label, a step of 10 gives 28 and 20
    // gives 56, so 20 is taken. The test on step == 0.0 keeps the first that fits, and the growing
    // decades make sure one does.
    for (double decade = 1.0; step == 0.0; decade *= 10.0)
        for (double s : {decade, 2.0 * decade, 5.0 * decade})
            if (step == 0.0 && p.area.width * s / count >= widest + 2 * kLabelGap) step = s;
    std::vector<std::string> texts;
    // File i's slot runs from i to i + 1; its tick is in the middle. File 1 is always shown.
    for (double number = 1.0; number <= count;
         number = number == 1.0 && step > 1.0 ? step : number + step) {
        // After 1 the numbers go to the step itself and not to 1 + step: with a step of 20 they
        // run 1, 20, 40, so that the later ones stay round.
        p.ticks.push_back(number - 0.5);
        texts.push_back(std::to_string(long(number)));
    }
    timeLabels(m, p, texts, layout);
}

// Under each file's number its output's loudness range, where every file has room for it.
bool rangesFit(const Measure& m, const PlotPanel& p) {
    // The width of one file's slot against a range of two digits and a decimal, with a label gap's
    // room on either side.
    return p.area.width / p.span >= m.width("99.9") + 2 * kLabelGap;
}

void summaryRanges(const Measure& m, const PlotPanel& p,
                   const std::vector<const FileResult*>& files, PlotLayout& layout) {
    // One row below the tick labels, in the row layOutPlot takes off the area's height beforehand;
    // without that the text would run out of the panel's box.
    const double baseline = p.area.bottom() + 4.0 + m.ascent + kRow;
    const Colour colour = darker(PlotStyle::kOutputLoudness);
    layout.labels.push_back(m.at("LRA", p.area.x - kAxisGap - m.width("LRA"), baseline, colour));
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string s = formatted("%.1f", files[i]->report.outputRangeLu);
        layout.labels.push_back(m.at(s, p.xOf(double(i) + 0.5) - m.width(s) / 2, baseline, colour));
    }
}

void legend(const Measure& m, bool summary, PlotLayout& layout) {
    struct Entry {
        Colour colour;
        const char* text;
        // The defaults let most entries leave these out. The entry with inSummary false is the
        // dashed integrated line, which a summary does not need because its first two entries
        // already stand for integrated loudness.
        bool line, dashed, inSummary = true, bothCurves = false;
    };
    const Entry entries[] = {
        {PlotStyle::kInputLoudness,
         summary ? "integrated loudness before" : "short-term loudness before", !summary, false},
        {PlotStyle::kOutputLoudness,
         summary ? "integrated loudness after" : "short-term loudness after", !summary, false},
        {PlotStyle::kText, "integrated loudness", true, true, false, true},
        {PlotStyle::kOutputTruePeak, "true peak after", !summary, false},
        {PlotStyle::kTruePeakLimit, "-1 dBTP", true, true},
        {PlotStyle::kOverLimit, "true peak over -1 dBTP", false, false},
        {PlotStyle::kClipping, "clipped samples", false, false},
        {PlotStyle::kReferenceLine, "-23 LUFS", true, false}};
    double x = kMargin;
    const double baseline = kMargin + m.ascent - 4.0;
    for (const Entry& e : entries) {
        if (summary && !e.inSummary) continue;
        // Centred half an ascent above the baseline, level with the middle of the text; drawSwatch
        // runs a line sample through the box's middle.
        const PlotRect box{x, baseline - m.ascent / 2 - 4.0, 22.0, 8.0};
        if (e.bothCurves) {
            // The integrated loudness is drawn in each curve's colour: half of each.
            layout.swatches.push_back(
                {{box.x, box.y, 10.0, box.height}, PlotStyle::kInputLoudness, true, true});
            // Two pieces of 10 with a gap of 2 fill the same 22 units as a single sample, so the
            // text starts at the same distance.
            layout.swatches.push_back(
                {{box.x + 12.0, box.y, 10.0, box.height}, PlotStyle::kOutputLoudness, true, true});
        } else {
            layout.swatches.push_back({box, e.colour, e.line, e.dashed});
        }
        layout.labels.push_back(m.at(e.text, x + 28.0, baseline));
        // Entries follow one another by their measured widths, so a longer text pushes the later
        // ones to the right.
        x = layout.labels.back().box.right() + 3 * kLabelGap;
    }
}

} // namespace

PlotLayout layOutPlot(const std::vector<const FileResult*>& files, cairo_t* cr) {
    cairo_surface_t* scratch = nullptr;
    if (!cr) {
        // Measuring needs a context but no picture, so one pixel is enough. A context passed in
        // must already have its font selected.
        scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cr = cairo_create(scratch);
        selectPlotFont(cr);
    }
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const Measure m{cr, font.ascent, font.descent};
    PlotLayout layout;
    const bool summary = files.size() > PlotStyle::kMostPanels;
    legend(m, summary, layout);
    const double top = kMargin + kRow + 8.0, bottom = PlotStyle::kHeight - kMargin;
    // Room for the widest number on the scale together with its unit, although the unit is written
    // only at the 0 line.
    const double leftAxis = kAxisGap + m.width("-42 LUFS"),
                 rightAxis = kAxisGap + m.width("-42 dBTP");
    const size_t count = summary ? 1 : files.size();
    // Up to three files are stacked in one column, which gives time the full width. Beyond that
    // the grid is near square: 4 files make 2 by 2, and 5 make 3 columns and 2 rows.
    const size_t columns = count <= 3 ? 1 : static_cast<size_t>(std::ceil(std::sqrt(count)));
    const size_t rows = (count + columns - 1) / columns;
    // The dB labels take room only at the outer sides, not between columns; the panels of a row
    // share one scale at one height.
    const double areaWidth =
        (PlotStyle::kWidth - 2 * kMargin - leftAxis - rightAxis - double(columns - 1) * kGutterX) /
        double(columns);
    const double cellHeight = (bottom - top - double(rows - 1) * kGutterY) / double(rows);
    const double heading = (summary ? 1 : 2) * kRow + 4.0;
    for (size_t i = 0; i < count; ++i) {
        const size_t column = i % columns, row = i / columns;
        // The last panel also gets labels on its right when its row is not full, as nothing stands
        // beside it there: of 5 files in 3 columns, the fifth is in the middle column.
        const bool left = column == 0, right = column == columns - 1 || i == count - 1;
        PlotPanel p;
        p.area = {kMargin + leftAxis + double(column) * (areaWidth + kGutterX),
                  top + double(row) * (cellHeight + kGutterY) + heading, areaWidth,
                  cellHeight - heading - kTimeAxis};
        // The box takes in the heading, the time axis and whichever dB labels this panel has,
        // while area is just where curves are drawn.
        p.box = {p.area.x - (left ? leftAxis : 0.0), p.area.y - heading,
                 p.area.width + (left ? leftAxis : 0.0) + (right ? rightAxis : 0.0), cellHeight};
        p.file = summary ? nullptr : files[i];
        // The lower limit keeps xOf from dividing by zero for a file without frames.
        p.span = summary ? double(files.size()) : std::max(files[i]->report.seconds(), 1e-3);
        if (summary) {
            const bool ranges = rangesFit(m, p);
            // Must happen before the ticks, the ranges and the level labels are placed, as they
            // are positioned from the area.
            if (ranges) p.area.height -= kRow;
            layout.labels.push_back(m.at(
                std::to_string(files.size()) +
                    " files, a point each by its number in the run: integrated loudness before "
                    "and after, true peak after" +
                    (ranges ? "; under its number each file's loudness range after, in LU" : ""),
                p.area.x, p.box.y + m.ascent));
            summaryTicks(m, p, layout);
            if (ranges) summaryRanges(m, p, files, layout);
        } else {
            fileHeading(m, p, layout);
            fileTicks(m, p, layout);
        }
        levelLabels(m, p, left, right, layout);
        // Moved last, since levelLabels still reads the panel and the tick helpers have stored its
        // ticks in it.
        layout.panels.push_back(std::move(p));
    }
    // Destroys only what was made here; a context passed in stays the caller's. The layout holds
    // plain values and does not need the context any more.
    if (scratch) {
        cairo_destroy(cr);
        cairo_surface_destroy(scratch);
    }
    return layout;
}

} // namespace render
