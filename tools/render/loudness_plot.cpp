#include "loudness_plot.h"

#include "pending_output.h"
#include "report.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace render {

namespace {

// One scale for loudness (LUFS, left) and true peak (dBTP, right).
constexpr double kTopDb = 3.0, kBottomDb = -45.0, kGridDb = 6.0;
constexpr double kMargin = 14.0, kLeftAxis = 62.0, kRightAxis = 62.0, kTitle = 22.0,
                 kTimeAxis = 24.0, kLegend = 26.0;
constexpr double kFontSize = 13.0;

using Colour = PlotStyle::Colour;

struct Rect {
    double x, y, width, height;
};

// The plot area of one panel, and its scales.
struct Panel {
    Rect area;
    double seconds;
    double xOf(double t) const { return area.x + area.width * std::clamp(t / seconds, 0.0, 1.0); }
    double yOf(double db) const {
        const double clamped = std::clamp(db, kBottomDb, kTopDb);
        return area.y + area.height * (kTopDb - clamped) / (kTopDb - kBottomDb);
    }
};

void setColour(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
}

void text(cairo_t* cr, double x, double y, const std::string& s, double alignX = 0.0) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    cairo_move_to(cr, x - alignX * extents.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

std::string minutesSeconds(double t) {
    const long whole = std::lround(t);
    return std::to_string(whole / 60) + ":" + (whole % 60 < 10 ? "0" : "") +
           std::to_string(whole % 60);
}

// A tick spacing of whole seconds or minutes that gives at most about eight ticks, and no more
// than one for every 60 pixels.
double timeStep(double seconds, double width) {
    const double ticks = std::min(8.0, std::max(1.0, width / 60.0));
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0})
        if (seconds / step <= ticks) return step;
    return 3600.0 * std::ceil(seconds / 3600.0 / ticks);
}

// A spacing of file numbers, 1, 2 or 5 times a power of ten, that gives no more than one tick
// for every 60 pixels.
double fileStep(double files, double width) {
    const double ticks = std::max(1.0, width / 60.0);
    for (double decade = 1.0;; decade *= 10.0)
        for (double step : {decade, 2.0 * decade, 5.0 * decade})
            if (files / step <= ticks) return step;
}

// The x axis of a panel: its ticks' spacing and labels.
struct XAxis {
    double step;
    std::string (*label)(double);
    double first = 0.0;
};

// File i's slot runs from i to i + 1; its tick is in the middle.
std::string fileNumber(double middle) {
    return std::to_string(std::lround(middle + 0.5));
}

void drawAxes(cairo_t* cr, const Panel& p, const XAxis& x) {
    const Rect& a = p.area;
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
    cairo_rectangle(cr, a.x, a.y, a.width, a.height);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    // A small panel labels every other line, so that its labels keep apart.
    const int labelEvery = a.height < 16.0 * (kTopDb - kBottomDb) / kGridDb ? 2 : 1;
    int line = 0;
    for (double db = 0.0; db >= kBottomDb; db -= kGridDb, ++line) {
        const double y = std::round(p.yOf(db)) + 0.5;
        cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
        cairo_move_to(cr, a.x, y);
        cairo_line_to(cr, a.x + a.width, y);
        cairo_stroke(cr);
        if (line % labelEvery != 0) continue;
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        const std::string label = formatted("%.0f", db);
        // The units at the top line only, so that panels side by side keep their labels apart.
        const bool top = line == 0;
        text(cr, a.x - 6.0, y + 4.0, label + (top ? " LUFS" : ""), 1.0);
        text(cr, a.x + a.width + 6.0, y + 4.0, label + (top ? " dBTP" : ""));
    }
    for (double t = x.first; t <= p.seconds + 1e-9; t += x.step) {
        const double at = std::round(p.xOf(t)) + 0.5;
        cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
        cairo_move_to(cr, at, a.y);
        cairo_line_to(cr, at, a.y + a.height);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        text(cr, at, a.y + a.height + 16.0, x.label(t), 0.5);
    }
    // The reference loudness, solid so that it can be found and compared with a curve.
    setColour(cr, PlotStyle::kReferenceLine);
    const double y = std::round(p.yOf(PlotStyle::kReferenceLufs)) + 0.5;
    cairo_move_to(cr, a.x, y);
    cairo_line_to(cr, a.x + a.width, y);
    cairo_stroke(cr);
}

void drawCurve(cairo_t* cr, const Panel& p, const std::vector<CurvePoint>& curve,
               double CurvePoint::*value, const Colour& colour, double width) {
    setColour(cr, colour);
    cairo_set_line_width(cr, width);
    bool drawing = false;
    for (const CurvePoint& point : curve) {
        // Silence has no level: the curve breaks there.
        if (!std::isfinite(point.*value)) {
            drawing = false;
            continue;
        }
        const double x = p.xOf(point.seconds), y = p.yOf(point.*value);
        if (drawing)
            cairo_line_to(cr, x, y);
        else
            cairo_move_to(cr, x, y);
        drawing = true;
    }
    cairo_stroke(cr);
}

// Between its points a long file's loudness ranged from the lowest to the highest it took: a
// vertical stroke at each point, so that whatever fell between points shows in its column.
void drawSpans(cairo_t* cr, const Panel& p, const std::vector<CurvePoint>& curve,
               const Colour& colour) {
    setColour(cr, colour);
    cairo_set_line_width(cr, 1.0);
    for (const CurvePoint& point : curve) {
        if (!std::isfinite(point.highestLufs) || !(point.lowestLufs < point.highestLufs)) continue;
        const double x = std::round(p.xOf(point.seconds)) + 0.5;
        cairo_move_to(cr, x, p.yOf(point.lowestLufs));
        cairo_line_to(cr, x, p.yOf(point.highestLufs));
    }
    cairo_stroke(cr);
}

void drawClipping(cairo_t* cr, const Panel& p, const FileResult& file) {
    setColour(cr, PlotStyle::kClipping);
    const double rate = file.report.sampleRate;
    for (const ClipSpan& span : file.clips) {
        const double x0 = p.xOf(span.firstFrame / rate), x1 = p.xOf(span.endFrame / rate);
        cairo_rectangle(cr, x0, p.area.y, std::max(1.5, x1 - x0), 8.0);
    }
    cairo_fill(cr);
}

void drawPanel(cairo_t* cr, const Rect& box, const FileResult& file) {
    const RenderReport& r = file.report;
    Panel p{{box.x + kLeftAxis, box.y + kTitle, box.width - kLeftAxis - kRightAxis,
             box.height - kTitle - kTimeAxis},
            std::max(r.seconds(), 1e-3)};
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    const std::string name = validUtf8(file.input.substr(file.input.find_last_of('/') + 1));
    // A title longer than its panel stops at the panel's edge, short of its neighbour.
    cairo_save(cr);
    cairo_rectangle(cr, box.x, box.y, box.width - 8.0, kTitle);
    cairo_clip(cr);
    text(
        cr, p.area.x, box.y + 15.0,
        name + ":  in " + unpaddedLevel(r.input.loudnessLufs, "LUFS") + ", out " +
            unpaddedLevel(r.output.loudnessLufs, "LUFS") + ", true peak " +
            unpaddedLevel(r.output.truePeakDbtp, "dBTP") +
            (r.clippedSamples ? ", " + std::to_string(r.clippedSamples) + " samples clipped" : ""));
    cairo_restore(cr);
    drawAxes(cr, p, {timeStep(p.seconds, p.area.width), minutesSeconds});
    cairo_save(cr);
    cairo_rectangle(cr, p.area.x, p.area.y, p.area.width, p.area.height);
    cairo_clip(cr);
    const std::vector<CurvePoint> in = file.inputMeter->curve(), out = file.outputMeter->curve();
    drawCurve(cr, p, out, &CurvePoint::truePeakDbtp, PlotStyle::kOutputTruePeak, 1.0);
    drawSpans(cr, p, in, PlotStyle::kInputLoudness);
    drawSpans(cr, p, out, PlotStyle::kOutputLoudness);
    drawCurve(cr, p, in, &CurvePoint::shortTermLufs, PlotStyle::kInputLoudness, 2.0);
    drawCurve(cr, p, out, &CurvePoint::shortTermLufs, PlotStyle::kOutputLoudness, 2.0);
    drawClipping(cr, p, file);
    cairo_restore(cr);
}

// Many files, one point of each: its integrated loudness before and after and its output's
// true peak, over the file's number, a mark above those that clipped.
void drawSummary(cairo_t* cr, const Rect& box, const std::vector<const FileResult*>& files) {
    const double count = double(files.size());
    Panel p{{box.x + kLeftAxis, box.y + kTitle, box.width - kLeftAxis - kRightAxis,
             box.height - kTitle - kTimeAxis},
            count};
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text(cr, p.area.x, box.y + 15.0,
         std::to_string(files.size()) + " files, one point each, by their number in the run");
    const double step = fileStep(count, p.area.width);
    drawAxes(cr, p, {step, fileNumber, step - 0.5});
    const double radius = std::clamp(p.area.width / count / 3.0, 1.0, 4.0);
    for (size_t i = 0; i < files.size(); ++i) {
        const RenderReport& r = files[i]->report;
        const double x = p.xOf(double(i) + 0.5);
        const std::pair<Colour, double> points[] = {
            {PlotStyle::kOutputTruePeak, r.output.truePeakDbtp},
            {PlotStyle::kInputLoudness, r.input.loudnessLufs},
            {PlotStyle::kOutputLoudness, r.output.loudnessLufs}};
        for (const auto& [colour, db] : points) {
            if (!std::isfinite(db)) continue;
            setColour(cr, colour);
            cairo_arc(cr, x, p.yOf(db), radius, 0.0, 2.0 * M_PI);
            cairo_fill(cr);
        }
        if (r.clippedSamples > 0) {
            setColour(cr, PlotStyle::kClipping);
            cairo_rectangle(cr, x - radius, p.area.y, 2.0 * radius, 8.0);
            cairo_fill(cr);
        }
    }
}

void drawLegend(cairo_t* cr, bool summary) {
    const std::pair<Colour, const char*> entries[] = {
        {PlotStyle::kInputLoudness, summary ? "loudness before" : "short-term loudness before"},
        {PlotStyle::kOutputLoudness, summary ? "loudness after" : "short-term loudness after"},
        {PlotStyle::kOutputTruePeak, "true peak after"},
        {PlotStyle::kClipping, "clipped samples"},
        {PlotStyle::kReferenceLine, "-23 LUFS"}};
    double x = kMargin + kLeftAxis;
    for (const auto& [colour, label] : entries) {
        setColour(cr, colour);
        cairo_rectangle(cr, x, kMargin + 2.0, 18.0, 8.0);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        text(cr, x + 24.0, kMargin + 11.0, label);
        x += 250.0;
    }
}

void draw(cairo_t* cr, const std::vector<const FileResult*>& files) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);
    const size_t count = files.size();
    const bool summary = count > PlotStyle::kMostPanels;
    drawLegend(cr, summary);
    if (summary) {
        drawSummary(cr,
                    {kMargin, kMargin + kLegend, PlotStyle::kWidth - 2 * kMargin,
                     PlotStyle::kHeight - 2 * kMargin - kLegend},
                    files);
        return;
    }
    const auto [columns, rows] = panelGrid(count);
    const double width = (PlotStyle::kWidth - 2 * kMargin) / double(columns);
    const double height = (PlotStyle::kHeight - 2 * kMargin - kLegend) / double(rows);
    for (size_t i = 0; i < count; ++i)
        drawPanel(cr,
                  {kMargin + double(i % columns) * width,
                   kMargin + kLegend + double(i / columns) * height, width, height - 6.0},
                  *files[i]);
}

cairo_status_t toPending(void* closure, const unsigned char* data, unsigned int length) {
    std::string error;
    return static_cast<PendingOutput*>(closure)->writeAll(data, length, error)
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

PanelGrid panelGrid(size_t files) {
    const size_t columns = files <= 3 ? 1 : static_cast<size_t>(std::ceil(std::sqrt(files)));
    return {columns, (files + columns - 1) / columns};
}

bool drawPlot(const std::vector<const FileResult*>& files, const std::string& path, bool replace,
              PendingOutput& output, std::string& error) {
    if (!PendingOutput::create(path, replace, output, error)) return false;
    const bool svg = endsWith(path, ".svg");
    cairo_surface_t* surface =
        svg ? cairo_svg_surface_create_for_stream(toPending, &output, PlotStyle::kWidth,
                                                  PlotStyle::kHeight)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, PlotStyle::kWidth, PlotStyle::kHeight);
    cairo_t* cr = cairo_create(surface);
    draw(cr, files);
    // A failed drawing call leaves the context in an error state that later calls ignore.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    const bool drawn = status == CAIRO_STATUS_SUCCESS;
    if (!drawn) {
        error = "cannot draw the plot " + path + ": " + cairo_status_to_string(status);
    } else if (svg) {
        cairo_surface_finish(surface);
        status = cairo_surface_status(surface);
    } else {
        status = cairo_surface_write_to_png_stream(surface, toPending, &output);
    }
    cairo_surface_destroy(surface);
    // The text's fonts leave caches behind in cairo and fontconfig; nothing draws after this.
    cairo_debug_reset_static_data();
    FcFini();
    if (drawn && status != CAIRO_STATUS_SUCCESS)
        error = "cannot write the plot " + path + ": " + cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

} // namespace render
