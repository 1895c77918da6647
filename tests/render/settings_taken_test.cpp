// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// corvalith2-render renders with the settings the user gave, or not at all: a preset or --set
// value that the plug-in does not hold as given stops the run, and the report lists what was
// applied.
#include "aeffect.h"
#include "program_file.h"
#include "render_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// A program of the built plug-in whose chunk holds the values.
void writeChunkProgram(const std::string& path, const std::vector<float>& values) {
    render::ProgramFile program;
    program.pluginId = fourCharCode('k', 'v', 'r', 'n');
    program.pluginVersion = 1;
    // Seven, to agree with the seven values each caller passes and the seven settings the report
    // lists further down.
    program.numParams = 7;
    program.holdsChunk = true;
    for (const float value : values) {
        // The float's bits go into the chunk lowest byte first, whatever the byte order of the
        // host: 0.25f is 0x3E800000 and is stored as 00 00 80 3E. Copying the bits also carries
        // not-a-number through unchanged. Seven values make 28 bytes.
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i)
            program.chunk.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    const std::vector<uint8_t> bytes = render::encodeProgramFile(program);
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before a tool run opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(SettingsTaken, APresetWhoseValuesThePluginIgnoresStopsTheRunUnlessLenient) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"), toneMix(SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, 4410));
    // The plug-in keeps its own values where a chunk holds not-a-number.
    writeChunkProgram(folder.file("nan.fxp"), {0.25f, NAN, 0.5f, 0.5f, 0.5f, NAN, 1.0f});
    // Differs from nan.fxp only at indexes 1 and 5, so a different outcome can only come from the
    // two not-a-number values.
    writeChunkProgram(folder.file("good.fxp"), {0.25f, 0.1f, 0.5f, 0.5f, 0.5f, 0.7f, 1.0f});

    const ToolRun refused = runRender(
        {folder.file("in.wav"), folder.file("out.wav"), "--preset", folder.file("nan.fxp")},
        folder.path());
    EXPECT_EQ(refused.exitCode, 2);
    // Index 1 is Glue and index 5 is Drive; the message names both, in parameter order.
    EXPECT_NE(refused.err.find("does not hold Glue, Drive as the preset"), std::string::npos)
        << refused.err;
    // The refusal leaves no output behind, which also lets the next run write the same name
    // without --force.
    EXPECT_EQ(folder.names().count("out.wav"), 0u);

    const ToolRun lenient = runRender({folder.file("in.wav"), folder.file("out.wav"), "--preset",
                                       folder.file("nan.fxp"), "--lenient-preset", "--quiet"},
                                      folder.path());
    EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
    // The warning has to appear even though --quiet is given.
    EXPECT_NE(lenient.err.find("warning: the plug-in does not hold Glue, Drive"), std::string::npos)
        << lenient.err;

    // Writes to a new name, because out.wav now exists from the lenient run and an existing output
    // makes a run without --force fail.
    const ToolRun taken = runRender({folder.file("in.wav"), folder.file("taken.wav"), "--preset",
                                     folder.file("good.fxp"), "--quiet"},
                                    folder.path());
    EXPECT_EQ(taken.exitCode, 0) << taken.err;
    EXPECT_EQ(taken.err, "");
}

TEST(SettingsTaken, TheReportListsEachParameterAsApplied) {
    ScratchFolder folder;
    writeAudio(folder.file("in.wav"),
               toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 4410, 24));
    const ToolRun run = runRender({folder.file("in.wav"), folder.file("out.wav"), "--set",
                                   "Drive=0.7", "--set", "Dither=Zell", "--json"},
                                  folder.path());
    // Stops here on failure, since parsing output that is not JSON would throw and hide the tool's
    // own message.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["report_version"], 1);
    const auto& settings = report["settings"];
    ASSERT_EQ(settings.size(), 7u) << run.out;
    EXPECT_EQ(settings[5]["name"], "Drive");
    // The plug-in holds single precision, so the expected value is 0.7f widened (about
    // 0.69999999), not the double 0.7. The display text cuts that to six decimals, where rounding
    // would give 0.700000.
    EXPECT_EQ(settings[5]["value"].get<double>(), double(0.7f));
    EXPECT_EQ(settings[5]["display"], "0.699999");
    EXPECT_EQ(settings[6]["name"], "Dither");
    EXPECT_EQ(settings[6]["display"], "Zell");
    EXPECT_EQ(report["output"]["channels"], 2);
    EXPECT_EQ(report["output"]["bits"], "24");

    // A parameter set twice holds the last value given.
    const ToolRun twice = runRender({folder.file("in.wav"), folder.file("twice.wav"), "--set",
                                     "Drive=1", "--set", "Drive=0.25", "--json"},
                                    folder.path());
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    // 0.25 is exact in single precision, so it needs no cast, unlike 0.7 above.
    EXPECT_EQ(nlohmann::json::parse(twice.out)["settings"][5]["value"].get<double>(), 0.25);

    const ToolRun text = runRender(
        {folder.file("in.wav"), folder.file("text.wav"), "--set", "Dither=Zell"}, folder.path());
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Dither Zell"), std::string::npos) << text.out;
}

} // namespace
