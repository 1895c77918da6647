// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "delivery_refusals.h"

#include "batch.h"

#include <sndfile.h>

#include <filesystem>

namespace render {

namespace {

// The input's header, if it can be read without consuming the input (not standard input).
bool header(const std::string& path, SF_INFO& info) {
    // Standard input can be read only once, so probing it here would take the header away from the
    // render itself.
    if (path == "-") return false;
    // libsndfile expects format to be 0 when it opens a file for reading, so the struct is cleared
    // first; the caller passes it in uninitialised.
    info = SF_INFO{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    sf_close(file);
    return true;
}

bool isFloat(int subtype) {
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// The inputs named, a folder standing for its audio files.
std::vector<FileResult> namedInputs(const Options& options) {
    std::vector<FileResult> files;
    // Outside batch mode only the first entry counts as an input; with an empty list the minimum
    // is 0 and the loop does not run.
    const size_t named =
        options.batch() ? options.files.size() : std::min<size_t>(1, options.files.size());
    for (size_t i = 0; i < named; ++i) {
        // The error_code overload keeps is_directory from throwing. A path that cannot be examined
        // counts as no folder and stays in the list under its own name.
        std::error_code failure;
        std::vector<std::string> inputs = {options.files[i]};
        if (options.batch() && std::filesystem::is_directory(options.files[i], failure)) {
            std::string error;
            std::vector<std::string> skipped;
            inputs = audioFilesIn(options.files[i], error, skipped);
        }
        for (const std::string& input : inputs) {
            files.emplace_back();
            files.back().input = input;
        }
    }
    return files;
}

} // namespace

std::string deliveryRefusal(const Options& options) {
    if (!options.rendering()) return "";
    const std::vector<FileResult> files = namedInputs(options);
    // The count is taken after folders are expanded, so a single folder holding three audio files
    // is enough in batch mode.
    if (options.gapless && files.size() < 2)
        return "--gapless needs two or more inputs; " + (files.empty()
                                                             ? std::string("there are none")
                                                             : files[0].input + " is the only one");
    // Points into files, which must not grow or be reordered while this is in use.
    const FileResult* first = nullptr;
    SF_INFO firstInfo{};
    for (const FileResult& file : files) {
        SF_INFO info;
        if (!header(file.input, info)) continue; // the render says why it cannot be read
        // With --bits absent the input's own sample format decides. The mask strips the container
        // bits, so a float WAV and a float AIFF are treated alike.
        if (options.ditherGiven && options.dither != "none" && options.bits.empty() &&
            isFloat(info.format & SF_FORMAT_SUBMASK))
            return "--dither " + options.dither + ": " + file.input +
                   " would be written as floating point, which takes no dither (give --bits 16 "
                   "or 24)";
        if (!options.gapless) continue;
        // The first input with a readable header becomes the reference. Comparing each later one
        // with it is enough, as equality carries over: 44100 Hz stereo followed by 48000 Hz stereo
        // is refused at the second file.
        if (!first) {
            first = &file;
            firstInfo = info;
        } else if (info.samplerate != firstInfo.samplerate || info.channels != firstInfo.channels) {
            return "--gapless: " + first->input + " (" + std::to_string(firstInfo.samplerate) +
                   " Hz, " + std::to_string(firstInfo.channels) + " ch) and " + file.input + " (" +
                   std::to_string(info.samplerate) + " Hz, " + std::to_string(info.channels) +
                   " ch) differ in sample rate or channels: a gapless set is one stream";
        }
    }
    return "";
}

} // namespace render
