// corvalith2-render --plot: a picture of the stated size whose curves sit where the loudness
// says, and whose clipping marks sit where output samples clipped.
#include "loudness_plot.h"
#include "render_test_support.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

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
    // Past the first quarter, where the short-term loudness has long had its whole window.
    auto settledRow = [&](const PlotStyle::Colour& colour) {
        const Pixels curve = pixelsOf(image, colour);
        if (curve.xs.empty()) return -1;
        const int right = *std::max_element(curve.xs.begin(), curve.xs.end());
        const int left = *std::min_element(curve.xs.begin(), curve.xs.end());
        EXPECT_GT(right - left, 1300) << "the curve spans the time axis";
        std::vector<int> rows;
        for (size_t i = 0; i < curve.xs.size(); ++i)
            if (curve.xs[i] > left + (right - left) / 4) rows.push_back(curve.ys[i]);
        return median(rows);
    };
    EXPECT_NEAR(settledRow(PlotStyle::kInputLoudness), lineRow, 1.0);
    EXPECT_GT(settledRow(PlotStyle::kOutputLoudness), lineRow + 20) << "Drive 0.2 turns it down";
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

// A file name need not be UTF-8; drawn as text, its stray bytes become replacement characters
// and every panel is drawn.
TEST(RenderPlot, AFileNameThatIsNotUtf8SpoilsNoPanel) {
    ScratchFolder folder;
    const std::vector<std::string> names = {"a-plain.wav", "b-latin1-\xe9t\xe9.wav",
                                            "c-cut-\xe2\x82.wav"};
    std::vector<std::string> args;
    for (const std::string& name : names) {
        writeAudio(folder.file(name),
                   toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 3 * 44100, 16));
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
