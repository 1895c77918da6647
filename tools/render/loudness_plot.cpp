// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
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

using Colour = PlotStyle::Colour;

// Draws the loudness plot with cairo and hands it, as PNG or SVG, to a PendingOutput. drawPlot
// opens the output and the surface; draw then has layOutPlot find the positions, and paints the
// panels, the legend's swatches and the text in that order. A panel gets its axes first and over
// them either one file's curves or the summary's points. The helpers share the context's colour,
// line width and dashes, which stay as last set, so dashes are turned off again after use. A
// failed call stays in cairo's status until drawPlot reads it.
void setColour(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgb(cr, c.red, c.green, c.blue);
}

// Uses the colour, width and dashes already set, and strokes at once so that the caller may change
// them for the next line. The half added to the rounded y centres a line one unit wide on a pixel
// row; on a whole y it would smear over two.
void horizontal(cairo_t* cr, const PlotPanel& p, double db) {
    const double y = std::round(p.yOf(db)) + 0.5;
    cairo_move_to(cr, p.area.x, y);
    cairo_line_to(cr, p.area.right(), y);
    cairo_stroke(cr);
}

// A count of 0 is cairo's way of turning dashes off.
void dashed(cairo_t* cr, bool on) {
    const double dashes[] = {6.0, 4.0};
    cairo_set_dash(cr, dashes, on ? 2 : 0, 0.0);
}

void drawAxes(cairo_t* cr, const PlotPanel& p) {
    const PlotRect& a = p.area;
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
    cairo_rectangle(cr, a.x, a.y, a.width, a.height);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
    // Runs from -6 to -42, as -48 lies below the scale. The line at 0 is left to the darker stroke
    // further down.
    for (double db = -PlotStyle::kGridDb; db >= PlotStyle::kBottomDb; db -= PlotStyle::kGridDb)
        horizontal(cr, p, db);
    for (double t : p.ticks) {
        const double at = std::round(p.xOf(t)) + 0.5;
        cairo_move_to(cr, at, a.y);
        cairo_line_to(cr, at, a.bottom());
        cairo_stroke(cr);
    }
    // Full scale, and the true-peak limit a delivery asks for.
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    horizontal(cr, p, 0.0);
    // Drawn after the grid so that it lies on top, and the dashes end before the reference line,
    // which must come out solid.
    setColour(cr, PlotStyle::kTruePeakLimit);
    dashed(cr, true);
    horizontal(cr, p, PlotStyle::kTruePeakLimitDbtp);
    dashed(cr, false);
    // The reference loudness, solid so that it can be found and compared with a curve.
    setColour(cr, PlotStyle::kReferenceLine);
    horizontal(cr, p, PlotStyle::kReferenceLufs);
}

void drawLoudness(cairo_t* cr, const PlotPanel& p, const std::vector<CurvePoint>& curve,
                  const Colour& colour) {
    setColour(cr, colour);
    cairo_set_line_width(cr, 2.0);
    // False at the start and after a gap, so that the next measurable point begins a new piece of
    // the path with a move instead of a line across the gap.
    bool drawing = false;
    for (const CurvePoint& point : curve) {
        // Silence has no level, nor has the short-term loudness before its window is full:
        // the curve breaks there.
        if (!std::isfinite(point.shortTermLufs)) {
            drawing = false;
            continue;
        }
        const double x = p.xOf(point.seconds), y = p.yOf(point.shortTermLufs);
        if (drawing)
            cairo_line_to(cr, x, y);
        else
            cairo_move_to(cr, x, y);
        drawing = true;
    }
    cairo_stroke(cr);
}

// Each point's true peak is the highest since the previous point: held over that stretch.
void drawPeaks(cairo_t* cr, const PlotPanel& p, const std::vector<CurvePoint>& curve) {
    setColour(cr, PlotStyle::kOutputTruePeak);
    cairo_set_line_width(cr, 1.0);
    bool drawing = false;
    // The first point's peak covers the time from the file's start. With -3 dBTP at 0.1 s and -6
    // at 0.2 s, the path runs level at -3 from 0 to 0.1, drops there to -6 and runs level to 0.2.
    double previous = 0.0;
    for (const CurvePoint& point : curve) {
        if (std::isfinite(point.truePeakDbtp)) {
            const double y = p.yOf(point.truePeakDbtp);
            if (drawing)
                cairo_line_to(cr, p.xOf(previous), y);
            else
                cairo_move_to(cr, p.xOf(previous), y);
            cairo_line_to(cr, p.xOf(point.seconds), y);
        }
        drawing = std::isfinite(point.truePeakDbtp);
        // Moves on past silent points too, so that the next level begins where its own stretch
        // does and is not held back over the silence.
        previous = point.seconds;
    }
    cairo_stroke(cr);
}

// Between its points a long file's loudness ranged from the lowest to the highest it took: a
// vertical stroke at each point, so that whatever fell between points shows in its column.
void drawSpans(cairo_t* cr, const PlotPanel& p, const std::vector<CurvePoint>& curve,
               const Colour& colour) {
    setColour(cr, colour);
    cairo_set_line_width(cr, 1.0);
    for (const CurvePoint& point : curve) {
        // The negated comparison also turns away a lowest value that is NaN, and a point whose two
        // values are equal. A lowest of minus infinity passes, and yOf puts it on the panel's
        // bottom edge.
        if (!std::isfinite(point.highestLufs) || !(point.lowestLufs < point.highestLufs)) continue;
        const double x = std::round(p.xOf(point.seconds)) + 0.5;
        cairo_move_to(cr, x, p.yOf(point.lowestLufs));
        cairo_line_to(cr, x, p.yOf(point.highestLufs));
    }
    cairo_stroke(cr);
}

// A thick stretch of the -1 dBTP line over [from, to) of the panel's span.
void overMark(cairo_t* cr, const PlotPanel& p, double from, double to) {
    // Only adds a rectangle to the path; the caller sets the colour and fills. The least width of
    // 2 keeps a very short stretch visible in a long file.
    const double x0 = p.xOf(from), x1 = p.xOf(to);
    const double y = std::round(p.yOf(PlotStyle::kTruePeakLimitDbtp));
    // Five units high from y - 2 to y + 3, which centres it on y + 0.5, where horizontal draws the
    // limit's line.
    cairo_rectangle(cr, x0, y - 2.0, std::max(2.0, x1 - x0), 5.0);
}

// Each point's true peak is the highest since the previous point.
void drawOvers(cairo_t* cr, const PlotPanel& p, const std::vector<CurvePoint>& curve) {
    setColour(cr, PlotStyle::kOverLimit);
    double previous = 0.0;
    for (const CurvePoint& point : curve) {
        // A peak of exactly -1 dBTP is within the limit. Silence, at minus infinity, fails the
        // comparison as well, so it needs no test of its own.
        if (point.truePeakDbtp > PlotStyle::kTruePeakLimitDbtp)
            overMark(cr, p, previous, point.seconds);
        previous = point.seconds;
    }
    cairo_fill(cr);
}

void drawIntegrated(cairo_t* cr, const PlotPanel& p, double lufs, const Colour& colour) {
    // Silence must be left out here: yOf would clamp minus infinity to the bottom edge, and the
    // line would read as a loudness of -45.
    if (!std::isfinite(lufs)) return;
    // Fainter than the curve, so that the curve reads above it.
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, 0.6);
    cairo_set_line_width(cr, 1.5);
    dashed(cr, true);
    horizontal(cr, p, lufs);
    dashed(cr, false);
}

void drawClipping(cairo_t* cr, const PlotPanel& p, const FileResult& file) {
    setColour(cr, PlotStyle::kClipping);
    // Held as a double so that frames divide into fractions of a second: frame 22050 at 44100 Hz
    // lies at 0.5 s.
    const double rate = file.report.sampleRate;
    for (const ClipSpan& span : file.clips) {
        const double x0 = p.xOf(span.firstFrame / rate), x1 = p.xOf(span.endFrame / rate);
        // A few clipped samples are far narrower than a pixel in most files, hence the least width
        // of 1.5. The marks hang from the panel's top edge.
        cairo_rectangle(cr, x0, p.area.y, std::max(1.5, x1 - x0), 8.0);
    }
    cairo_fill(cr);
}

void drawFile(cairo_t* cr, const PlotPanel& p) {
    const FileResult& file = *p.file;
    // The saved state is what lifts the clip again at the end; without it the next panels, the
    // legend and the text would be cut to this panel's area.
    cairo_save(cr);
    cairo_rectangle(cr, p.area.x, p.area.y, p.area.width, p.area.height);
    // xOf and yOf keep the points inside the area, but a line's thickness or a mark's least width
    // can still reach past its edge.
    cairo_clip(cr);
    const std::vector<CurvePoint> in = file.inputMeter->curve(), out = file.outputMeter->curve();
    // Later calls cover earlier ones: the faint integrated lines lie underneath, the curves above
    // the peaks and spans, and the marks for overs and clipping on top, where nothing hides them.
    drawIntegrated(cr, p, file.report.input.loudnessLufs, PlotStyle::kInputLoudness);
    drawIntegrated(cr, p, file.report.output.loudnessLufs, PlotStyle::kOutputLoudness);
    drawPeaks(cr, p, out);
    drawSpans(cr, p, in, PlotStyle::kInputLoudness);
    drawSpans(cr, p, out, PlotStyle::kOutputLoudness);
    drawLoudness(cr, p, in, PlotStyle::kInputLoudness);
    drawLoudness(cr, p, out, PlotStyle::kOutputLoudness);
    drawOvers(cr, p, out);
    drawClipping(cr, p, file);
    cairo_restore(cr);
}

// Many files, one point of each: its integrated loudness before and after and its output's
// true peak, over the file's number, a mark above those that clipped.
void drawSummary(cairo_t* cr, const PlotPanel& p, const std::vector<const FileResult*>& files) {
    const double count = double(files.size());
    // A third of a file's slot, held between 1 and 4: a slot 9 units wide gives a radius of 3, one
    // 60 wide gives 4. The division is sound because a summary is laid out only for more than
    // kMostPanels files.
    const double radius = std::clamp(p.area.width / count / 3.0, 1.0, 4.0);
    for (size_t i = 0; i < files.size(); ++i) {
        const RenderReport& r = files[i]->report;
        const double x = p.xOf(double(i) + 0.5);
        // In drawing order, so that the loudness after stays visible where the points coincide.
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
        if (r.output.truePeakDbtp > PlotStyle::kTruePeakLimitDbtp) {
            setColour(cr, PlotStyle::kOverLimit);
            // The mark sits on the limit's line, not at the peak's own level, and takes the middle
            // three fifths of the slot to stand apart from a neighbour's.
            overMark(cr, p, double(i) + 0.2, double(i) + 0.8);
            cairo_fill(cr);
        }
        if (r.clippedSamples > 0) {
            setColour(cr, PlotStyle::kClipping);
            cairo_rectangle(cr, x - radius, p.area.y, 2.0 * radius, 8.0);
            cairo_fill(cr);
        }
    }
}

void drawSwatch(cairo_t* cr, const PlotSwatch& s) {
    setColour(cr, s.colour);
    if (!s.line) {
        cairo_rectangle(cr, s.box.x, s.box.y, s.box.width, s.box.height);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, 2.0);
    dashed(cr, s.dashed);
    const double y = std::round(s.box.y + s.box.height / 2);
    cairo_move_to(cr, s.box.x, y);
    cairo_line_to(cr, s.box.right(), y);
    cairo_stroke(cr);
    dashed(cr, false);
}

void draw(cairo_t* cr, const std::vector<const FileResult*>& files) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Has to come before the layout, which measures text in the context's current font; the labels
    // are later shown in that same font, so their boxes hold.
    selectPlotFont(cr);
    const PlotLayout layout = layOutPlot(files, cr);
    for (const PlotPanel& p : layout.panels) {
        drawAxes(cr, p);
        if (p.file)
            drawFile(cr, p);
        else
            drawSummary(cr, p, files);
    }
    for (const PlotSwatch& s : layout.swatches)
        drawSwatch(cr, s);
    for (const PlotLabel& l : layout.labels) {
        setColour(cr, l.colour);
        cairo_move_to(cr, l.x, l.baseline);
        cairo_show_text(cr, l.text.c_str());
    }
}

// Cairo calls this for each piece of the encoded picture. The error text is dropped here: the
// status makes cairo record a write error, from which drawPlot words its own message.
cairo_status_t toPending(void* closure, const unsigned char* data, unsigned int length) {
    std::string error;
    return static_cast<PendingOutput*>(closure)->writeAll(data, length, error)
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

bool endsWith(const std::string& text, const std::string& ending) {
    // The length is compared first because the subtraction below is unsigned and would wrap for a
    // text shorter than the ending.
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

bool drawPlot(const std::vector<const FileResult*>& files, const std::string& path, bool replace,
              PendingOutput& output, std::string& error) {
    // Comes before any cairo object exists, so a failure has nothing to free, and the SVG surface
    // needs the output as its stream from the start.
    if (!PendingOutput::create(path, replace, output, error)) return false;
    // The match is exact: any other ending, .SVG in capitals included, gives a PNG.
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
    // Kept apart because status is reused for the writing, and the two failures are reported in
    // different words.
    const bool drawn = status == CAIRO_STATUS_SUCCESS;
    if (!drawn) {
        error = "cannot draw the plot " + path + ": " + cairo_status_to_string(status);
    } else if (svg) {
        // Finishing writes out the rest of the SVG, so the status is complete only after it. The
        // PNG is encoded as a whole in the other branch.
        cairo_surface_finish(surface);
        status = cairo_surface_status(surface);
    } else {
        status = cairo_surface_write_to_png_stream(surface, toPending, &output);
    }
    cairo_surface_destroy(surface);
    // The text's fonts leave caches behind in cairo and fontconfig; nothing draws after this.
    cairo_debug_reset_static_data();
    // Comes after cairo's reset, since cairo's font caches hold fontconfig objects. The reset in
    // turn requires that no cairo object is left, which is why the context and the surface are
    // destroyed above.
    FcFini();
    if (drawn && status != CAIRO_STATUS_SUCCESS)
        error = "cannot write the plot " + path + ": " + cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

} // namespace render
