// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render --plot: a picture of the stated size whose curves sit where the loudness
// says, and whose clipping marks sit where output samples clipped.
#include "font_caches.h"
#include "loudness_plot.h"
#include "render_test_support.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <numeric>

namespace {

using render::PlotStyle;

// Above this row the legend shows a swatch of every colour.
constexpr int kLegendBottom = 30;

// The picture's pixels of one colour below the legend (anti-aliased edges left out).
struct Pixels {
    std::vector<int> xs, ys;
};

Pixels pixelsOf(cairo_surface_t* image, const PlotStyle::Colour& colour) {
    Pixels found;
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    auto near = [](int byte, double channel) { return std::abs(byte - channel * 255.0) < 4.0; };
    for (int y = kLegendBottom; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            if (near(int(pixel >> 16 & 0xff), colour.red) &&
                near(int(pixel >> 8 & 0xff), colour.green) &&
                near(int(pixel & 0xff), colour.blue)) {
                found.xs.push_back(x);
                found.ys.push_back(y);
            }
        }
    return found;
}

int median(std::vector<int> values) {
    if (values.empty()) return -1;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The row that holds most of a colour's pixels: a horizontal line's.
int fullestRow(const Pixels& pixels) {
    std::map<int, int> counts;
    for (int y : pixels.ys)
        ++counts[y];
    return std::max_element(counts.begin(), counts.end(),
                            [](auto& a, auto& b) { return a.second < b.second; })
        ->first;
}

// Files as the plot's layout reads them: a name, a length, levels and what clipped.
struct FakeFiles {
    std::vector<std::unique_ptr<render::FileResult>> owned;
    std::vector<const render::FileResult*> files;
    void add(const std::string& name, double seconds, double truePeak = -3.0, int64_t clipped = 0) {
        auto file = std::make_unique<render::FileResult>();
        file->input = "/music/" + name;
        render::RenderReport& r = file->report;
        r.sampleRate = 48000;
        r.frames = std::llround(seconds * 48000);
        r.input = {-0.5, -0.4, -16.25};
        r.output = {-1.0, truePeak, -9.75};
        r.inputRangeLu = 12.5;
        r.outputRangeLu = 8.25;
        r.clippedSamples = clipped;
        files.push_back(file.get());
        owned.push_back(std::move(file));
    }
    render::PlotLayout layout() const { return render::layOutPlot(files); }
};

cairo_surface_t* loadPng(const std::string& path) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << path;
    return image;
}

TEST(RenderPlot, TheReferenceSinesCurveLiesOnTheMinus23Line) {
    // A 1 kHz sine at -23 dBFS in both channels reads -23 LUFS.
    ScratchFolder folder;
    AudioData sine{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, {}};
    const double amplitude = std::pow(10.0, -23.0 / 20.0);
    for (int f = 0; f < 20 * 48000; ++f) {
        const double v = double(float(amplitude * std::sin(2 * M_PI * 1000.0 * f / 48000.0)));
        sine.samples.insert(sine.samples.end(), {v, v});
    }
    writeAudio(folder.file("sine.wav"), sine);
    const ToolRun run = runRender({folder.file("sine.wav"), folder.file("out.wav"), "--plot",
                                   folder.file("curve.png"), "--quiet", "--set", "Drive=0.2"},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t* image = loadPng(folder.file("curve.png"));
    EXPECT_EQ(cairo_image_surface_get_width(image), 1600);
    EXPECT_EQ(cairo_image_surface_get_height(image), 900);

    const Pixels line = pixelsOf(image, PlotStyle::kReferenceLine);
    ASSERT_FALSE(line.xs.empty()) << "the -23 line shows before the curves' first point";
    const int lineRow = fullestRow(line);
    FakeFiles fake;
    fake.add("sine.wav", 20.0);
    const render::PlotRect area = fake.layout().panels.at(0).area;
    const double lineLeft = area.x, lineRight = area.right();
    // Drawn only once the short-term loudness's 3 s window is full, so with no ramp up to it.
    auto rows = [&](const PlotStyle::Colour& colour) {
        const Pixels curve = pixelsOf(image, colour);
        if (curve.xs.empty()) return std::vector<int>{};
        const int left = *std::min_element(curve.xs.begin(), curve.xs.end());
        EXPECT_NEAR(left, lineLeft + (lineRight - lineLeft) * 3.0 / 20.0, 3.0)
            << "the curve starts at 3 s of 20";
        EXPECT_NEAR(*std::max_element(curve.xs.begin(), curve.xs.end()), lineRight, 3.0);
        return curve.ys;
    };
    const std::vector<int> input = rows(PlotStyle::kInputLoudness);
    ASSERT_FALSE(input.empty());
    EXPECT_LE(*std::max_element(input.begin(), input.end()), lineRow + 2) << "no ramp below";
    EXPECT_GE(*std::min_element(input.begin(), input.end()), lineRow - 2);
    EXPECT_GT(median(rows(PlotStyle::kOutputLoudness)), lineRow + 20) << "Drive 0.2 turns it down";
    EXPECT_TRUE(pixelsOf(image, PlotStyle::kClipping).xs.empty()) << "nothing clipped";
    cairo_surface_destroy(image);
}

TEST(RenderPlot, ClippingIsMarkedWhereItHappenedInEachFilesPanel) {
    // Through the pass-through module into 16-bit samples: a second over full scale clips, at
    // the end of one file and at the start of the other.
    ScratchFolder folder;
    for (const bool clipsLate : {true, false}) {
        AudioData audio = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 10 * 44100);
        for (int64_t f = 0; f < audio.frames(); ++f) {
            const bool loud = clipsLate ? f >= 9 * 44100 : f < 44100;
            for (int c = 0; c < 2; ++c)
                audio.samples[size_t(2 * f + c)] *= loud ? 2.0 : 0.5;
        }
        writeAudio(folder.file(clipsLate ? "late.wav" : "early.wav"), audio);
    }
    const ToolRun run = runRender({folder.file("late.wav"), folder.file("early.wav"), "--out-dir",
                                   folder.file("out"), "--plugin", PASSTHROUGH_MODULE, "--bits",
                                   "16", "--plot", folder.file("clips.png"), "--quiet"},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t* image = loadPng(folder.file("clips.png"));
    const Pixels marks = pixelsOf(image, PlotStyle::kClipping);
    ASSERT_FALSE(marks.xs.empty());
    // One panel above the other, each as wide as the picture: the upper one's marks on the
    // right, the lower one's on the left.
    const int middle = 450;
    int upperRight = 0, lowerLeft = 0, elsewhere = 0;
    for (size_t i = 0; i < marks.xs.size(); ++i) {
        const bool upper = marks.ys[i]<middle, right = marks.xs[i]> 800;
        (upper && right ? upperRight : !upper && !right ? lowerLeft : elsewhere) += 1;
    }
    EXPECT_GT(upperRight, 0);
    EXPECT_GT(lowerLeft, 0);
    EXPECT_EQ(elsewhere, 0);
    cairo_surface_destroy(image);
}

TEST(RenderPlot, SvgIsWrittenByItsName) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, 16));
    const ToolRun run = runRender({folder.file("in.wav"), folder.file("out.wav"), "--plot",
                                   folder.file("curve.svg"), "--quiet"},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string svg = fileText(folder.file("curve.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("width=\"1600"), std::string::npos);
    EXPECT_NE(svg.find("height=\"900"), std::string::npos);
}

// The -1 dBTP line is marked over the stretch where the output's true peak went above it, in
// that file's panel only.
TEST(RenderPlot, TruePeaksOverMinus1DbtpAreMarkedWhereTheyHappen) {
    ScratchFolder folder;
    // A 997 Hz sine: at 0.97 from 4 s to 6 s in one file (about -0.3 dBTP), at 0.8 throughout
    // the other (about -1.9 dBTP).
    for (const bool over : {true, false}) {
        AudioData audio{SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, {}};
        for (int f = 0; f < 10 * 44100; ++f) {
            const double t = f / 44100.0;
            const double level = !over ? 0.8 : t >= 4.0 && t < 6.0 ? 0.97 : 0.3;
            const double v = double(float(level * std::sin(2 * M_PI * 997.0 * t)));
            audio.samples.insert(audio.samples.end(), {v, v});
        }
        writeAudio(folder.file(over ? "over.wav" : "under.wav"), audio);
    }
    const ToolRun run = runRender({folder.file("over.wav"), folder.file("under.wav"), "--out-dir",
                                   folder.file("out"), "--plugin", PASSTHROUGH_MODULE, "--plot",
                                   folder.file("overs.png"), "--quiet"},
                                  folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    FakeFiles fake;
    fake.add("over.wav", 10.0, -0.3);
    fake.add("under.wav", 10.0);
    const render::PlotLayout layout = fake.layout();
    const render::PlotPanel &overPanel = layout.panels.at(0), &underPanel = layout.panels.at(1);
    cairo_surface_t* image = loadPng(folder.file("overs.png"));
    const Pixels marks = pixelsOf(image, PlotStyle::kOverLimit);
    int inOver = 0, inUnder = 0, misplaced = 0;
    const double slack = 0.25 * overPanel.area.width / 10.0; // a quarter of a second
    int left = PlotStyle::kWidth, right = 0;
    for (size_t i = 0; i < marks.xs.size(); ++i) {
        const render::PlotRect dot{double(marks.xs[i]), double(marks.ys[i]), 1, 1};
        if (underPanel.area.intersects(dot)) ++inUnder;
        if (!overPanel.area.intersects(dot)) continue;
        ++inOver;
        left = std::min(left, marks.xs[i]);
        right = std::max(right, marks.xs[i]);
        misplaced += std::abs(marks.ys[i] - overPanel.yOf(-1.0)) > 3.0;
    }
    EXPECT_GT(inOver, 100);
    EXPECT_EQ(inUnder, 0) << "the other file stays under -1 dBTP";
    EXPECT_EQ(misplaced, 0) << "the marks lie on the -1 dBTP line";
    EXPECT_NEAR(left, overPanel.xOf(4.0), slack);
    EXPECT_NEAR(right, overPanel.xOf(6.0), slack);
    cairo_surface_destroy(image);
}

// A file name need not be UTF-8; drawn as text, its stray bytes become replacement characters
// and every panel is drawn.
TEST(RenderPlot, AFileNameThatIsNotUtf8SpoilsNoPanel) {
    ScratchFolder folder;
    const std::vector<std::string> names = {"a-plain.wav", "b-latin1-\xe9t\xe9.wav",
                                            "c-cut-\xe2\x82.wav"};
    std::vector<std::string> args;
    for (const std::string& name : names) {
        writeAudio(folder.file(name),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 6 * 44100, 16));
        args.push_back(folder.file(name));
    }
    args.insert(args.end(), {"--out-dir", folder.file("out"), "--plugin", PASSTHROUGH_MODULE,
                             "--plot", folder.file("names.png"), "--quiet"});
    const ToolRun run = runRender(args, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t* image = loadPng(folder.file("names.png"));
    // Three panels one above the other: each holds its own loudness curve.
    const Pixels curve = pixelsOf(image, PlotStyle::kOutputLoudness);
    int perPanel[3] = {};
    for (int y : curve.ys)
        ++perPanel[std::min(2, (y - kLegendBottom) * 3 / (PlotStyle::kHeight - kLegendBottom))];
    for (int panel = 0; panel < 3; ++panel)
        EXPECT_GT(perPanel[panel], 100) << "panel " << panel;
    cairo_surface_destroy(image);
}

// More files than a grid keeps legible are summarised: one point for each file, in order.
TEST(RenderPlot, ManyFilesAreSummarisedAPointEach) {
    ScratchFolder folder;
    std::vector<std::string> args;
    for (int i = 0; i < 12; ++i) {
        AudioData audio = toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 44100);
        for (double& v : audio.samples)
            v *= std::pow(10.0, -i / 20.0); // a decibel quieter each
        const std::string name = folder.file(std::string(1, char('a' + i)) + ".wav");
        writeAudio(name, audio);
        args.push_back(name);
    }
    args.insert(args.end(), {"--out-dir", folder.file("out"), "--plugin", PASSTHROUGH_MODULE,
                             "--plot", folder.file("many.png"), "--quiet"});
    const ToolRun run = runRender(args, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    cairo_surface_t* image = loadPng(folder.file("many.png"));
    std::vector<int> columns = pixelsOf(image, PlotStyle::kOutputLoudness).xs;
    std::vector<int> rows = pixelsOf(image, PlotStyle::kOutputLoudness).ys;
    std::sort(columns.begin(), columns.end());
    int clusters = columns.empty() ? 0 : 1;
    for (size_t i = 1; i < columns.size(); ++i)
        clusters += columns[i] - columns[i - 1] > 3;
    EXPECT_EQ(clusters, 12);
    EXPECT_LT(*std::max_element(rows.begin(), rows.end()) -
                  *std::min_element(rows.begin(), rows.end()),
              200)
        << "a point each, a decibel apart, not a curve";
    cairo_surface_destroy(image);
}

} // namespace

// No two labels overlap, none leaves the picture, and none runs into a panel's plot area
// (other than a note that stands inside its own): for a grid of every size up to nine panels,
// the summary of up to thirty files, and files from a second long to three hours, with long
// names, clipping and true peaks over -1 dBTP.
TEST(RenderPlot, NoLabelsOverlapForAnyNumberOfFilesOrLength) {
    const double lengths[] = {1.0, 10800.0, 215.0, 2.5, 59.9, 3600.0, 7.0};
    const std::string names[] = {"a.wav",
                                 "01 - A Title Long Enough To Fill Its Whole Panel And Then Some "
                                 "More Of It, Remastered (Deluxe Edition).flac",
                                 "caf\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac.wav"};
    // And a catalogue's worth, whose summary has no room for every number.
    std::vector<size_t> counts(30);
    std::iota(counts.begin(), counts.end(), size_t(1));
    counts.push_back(400);
    for (const size_t count : counts) {
        FakeFiles fake;
        for (size_t i = 0; i < count; ++i)
            fake.add(names[i % 3], lengths[i % 7], i % 2 ? -0.2 : -6.0, i % 4 ? 0 : 12345678);
        const render::PlotLayout layout = fake.layout();
        ASSERT_EQ(layout.panels.size(), count <= PlotStyle::kMostPanels ? count : 1u);
        const render::PlotRect picture{0, 0, PlotStyle::kWidth, PlotStyle::kHeight};
        const auto& labels = layout.labels;
        for (size_t i = 0; i < labels.size(); ++i) {
            const render::PlotRect& box = labels[i].box;
            EXPECT_TRUE(picture.contains(box)) << count << " files: " << labels[i].text;
            EXPECT_GT(box.width, 0.0) << count << " files: an empty label";
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(box.intersects(labels[j].box))
                    << count << " files: \"" << labels[i].text << "\" and \"" << labels[j].text
                    << "\"";
            for (const render::PlotPanel& panel : layout.panels)
                EXPECT_TRUE(!box.intersects(panel.area) || panel.area.contains(box))
                    << count << " files: " << labels[i].text;
        }
        for (size_t i = 0; i < layout.panels.size(); ++i)
            for (size_t j = i + 1; j < layout.panels.size(); ++j)
                EXPECT_FALSE(layout.panels[i].box.intersects(layout.panels[j].box)) << count;
    }
}

// The time axis reads in the file's own units: tenths of a second for a second's file, hours
// for three hours; its labels never fewer than two nor more than about eight.
TEST(RenderPlot, TimeLabelsSuitTheFilesLength) {
    const std::pair<double, std::vector<std::string>> cases[] = {
        {1.0, {"0:00.0", "0:01.0"}}, {10800.0, {"0:00:00", "3:00:00"}}, {240.0, {"0:00", "4:00"}}};
    for (const auto& [seconds, ends] : cases) {
        FakeFiles fake;
        fake.add("x.wav", seconds);
        const render::PlotLayout layout = fake.layout();
        const render::PlotRect& area = layout.panels.at(0).area;
        std::vector<std::string> under, inside;
        for (const render::PlotLabel& label : layout.labels) {
            if (label.box.y >= area.bottom()) under.push_back(label.text);
            if (area.contains(label.box)) inside.push_back(label.text);
        }
        // A file too short to fill the short-term window says why it has no curve.
        EXPECT_EQ(inside.size(), seconds < 3.0 ? 1u : 0u) << seconds;
        ASSERT_GE(under.size(), 2u) << seconds;
        EXPECT_LE(under.size(), 9u) << seconds;
        EXPECT_EQ(under.front(), ends.front()) << seconds;
        EXPECT_EQ(under.back(), ends.back()) << seconds;
    }
}
