// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "batch.h"

#include "audio_file.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <system_error>
#include <thread>

namespace render {

namespace fs = std::filesystem;

namespace {

// Turns the inputs named in the options into a list of renders, then runs such a list on several
// threads. planBatch comes first: it expands folders, names an output for each input and makes the
// output folder, and renders nothing itself. renderAll then shares the entries out through one
// atomic counter. An input's format comes from its extension where that tells it, and from opening
// the file only where it does not.
int inputMajor(const std::string& path) {
    if (const int named = majorFromExtension(path)) return named;
    if (path == "-") return 0; // standard input is read once, by the render
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    return info.format & SF_FORMAT_TYPEMASK;
}

// The input's folder is dropped and only its last extension replaced: with "out" as the folder,
// takes/a.b.wav becomes out/a.b plus the extension. Inputs of one name from two folders therefore
// meet here, and planBatch must catch them.
std::string outputFor(const Options& options, const std::string& input) {
    const fs::path path(input);
    std::string extension = extensionOf(outputMajor(options, inputMajor(input)));
    if (extension.empty()) extension = path.extension().string();
    return (fs::path(options.outDir) / path.stem()).string() + extension;
}

} // namespace

std::vector<std::string> audioFilesIn(const std::string& folder, std::string& error,
                                      std::vector<std::string>& skipped) {
    std::vector<std::string> found;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(folder, failure)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.' || !majorFromExtension(name)) continue;
        // A link that leads nowhere (or round in a loop) is this entry's trouble alone.
        std::error_code unreadable;
        if (entry.is_regular_file(unreadable))
            found.push_back(entry.path().string());
        else if (unreadable)
            skipped.push_back(entry.path().string() + ": " + unreadable.message());
    }
    if (failure) error = "cannot read the folder " + folder + ": " + failure.message();
    // Directory order is unspecified; sorting makes the batch run in the same order each time.
    std::sort(found.begin(), found.end());
    return found;
}

bool planBatch(const Options& options, std::vector<FileResult>& files, std::string& error,
               std::vector<std::string>& skipped) {
    std::vector<std::string> inputs;
    for (const std::string& named : options.files) {
        std::error_code failure;
        if (!fs::is_directory(named, failure)) {
            inputs.push_back(named);
            continue;
        }
        const std::vector<std::string> found = audioFilesIn(named, error, skipped);
        // A non-empty error is the only sign that a folder failed, so the caller must pass error
        // in empty.
        if (!error.empty()) return false;
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    if (inputs.empty()) {
        error = "no audio files (.wav, .flac, .aif, .aiff) in " + options.files.front();
        return false;
    }
    std::map<std::string, std::string> inputByOutput;
    for (const std::string& input : inputs) {
        FileResult file;
        file.input = input;
        file.output = outputFor(options, input);
        // emplace keeps the first entry, so a/x.wav and then b/x.wav finds a/x.wav still there to
        // name in the message.
        const auto [at, isNew] = inputByOutput.emplace(file.output, input);
        if (!isNew) {
            error = at->second + " and " + input + " would both be written as " + file.output;
            return false;
        }
        files.push_back(std::move(file));
    }
    std::error_code failure;
    // Made only once the whole plan stands, so that a refused batch leaves no new folder behind.
    fs::create_directories(options.outDir, failure);
    if (failure || !fs::is_directory(options.outDir)) {
        error = "cannot make the folder " + options.outDir +
                (failure ? ": " + failure.message() : ": a file of that name exists");
        return false;
    }
    return true;
}

int64_t announcedFrames(const std::string& input, double* seconds) {
    if (input == "-") return 0; // standard input is read once, by the render
    SF_INFO info{};
    SNDFILE* file = sf_open(input.c_str(), SFM_READ, &info);
    if (!file) return 0;
    sf_close(file);
    // Left untouched when the input is "-" or cannot be opened, so callers should set a value
    // beforehand.
    if (seconds) *seconds = info.samplerate > 0 ? double(info.frames) / info.samplerate : 0.0;
    return info.frames;
}

void renderAll(std::vector<FileResult>& files, int workers,
               const std::function<void(FileResult&)>& renderOne) {
    std::atomic<size_t> next{0};
    auto work = [&] {
        // fetch_add gives each index to one thread only, so no entry is rendered twice; renderOne
        // itself runs on several threads at once.
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            renderOne(files[i]);
        }
    };
    // With 3 files and 8 workers this is 3: two new threads and the calling one. Zero or negative
    // workers count as 1.
    const size_t threads = std::min(files.size(), static_cast<size_t>(std::max(1, workers)));
    std::vector<std::thread> running;
    for (size_t t = 1; t < threads; ++t)
        running.emplace_back(work);
    work();
    for (std::thread& thread : running)
        thread.join();
}

} // namespace render
