// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

constexpr uint64_t kDefaultDitherSeed = 1;

// Everything the command line says. With --out-dir every file is an input; without it the
// files are IN and OUT of a single render.
struct Options {
    std::vector<std::string> files;
    std::string outDir;
    std::string plugin;
    std::vector<std::string> settings;
    std::string preset, savePreset;
    std::string format, bits;
    std::string plot;
    std::string truePeakMeter = "interpolator"; // or "libebur128", for comparison
    std::string loudnessMeter = "builtin";      // or "libebur128", for comparison
    int precision = 0;                          // 0: the best the plug-in offers
    int blockSize = 512;
    int jobs = 0; // 0: one per core
    bool list = false, force = false, skipExisting = false, json = false, quiet = false;
    bool stripMetadata = false, lenientPreset = false;
    // Delivery: dither to the output's word length, sample rate, alignment, gapless sets,
    // mono kept mono.
    std::string dither = "tpdf";
    bool ditherGiven = false;
    uint64_t ditherSeed = kDefaultDitherSeed;
    int rate = 0; // 0: the input's
    bool keepDelay = false, gapless = false, dualMono = false;
    int channels = 0; // 0: the input's; 2 writes a mono input as two channels
    bool jobsGiven = false;
    bool recover = false; // read an input whose header was never finished to its end

    bool batch() const { return !outDir.empty(); }
    bool rendering() const { return batch() || files.size() == 2; }
};

constexpr int kMaxBlock = 1 << 20;

// Parses the command line into options. Returns an exit status when the program is done
// (after --help, or after printing a one-line error), nothing when it should go on.
std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& options);

} // namespace render
