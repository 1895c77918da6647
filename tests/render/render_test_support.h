// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// Runs the built corvalith2-render and makes and reads the small audio files its tests use,
// through libsndfile directly rather than through the tool's own reader and writer.
#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "render-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            found.insert(entry.path().filename().string());
        return found;
    }

  private:
    std::string path_;
};

// The tool's argument vector, for exec and spawn calls: its path, the arguments, a null pointer.
class ToolArgv {
  public:
    explicit ToolArgv(const std::vector<std::string>& args) : all_{RENDER_TOOL} {
        all_.insert(all_.end(), args.begin(), args.end());
        for (std::string& arg : all_)
            pointers_.push_back(arg.data());
        pointers_.push_back(nullptr);
    }
    ToolArgv(const ToolArgv&) = delete;
    ToolArgv& operator=(const ToolArgv&) = delete;
    char* const* data() const { return pointers_.data(); }

  private:
    std::vector<std::string> all_;
    std::vector<char*> pointers_;
};

// Starts the tool with the arguments as they are (no shell), its output caught in files in the
// folder, or its standard output sent to stdoutTo where that is given, and stdinBytes (up to
// a pipe's buffer) on a pipe as its standard input; -1 if it cannot start.
inline pid_t startRender(const std::vector<std::string>& args, const std::string& folder,
                         const std::string& stdoutTo = "", const std::string& stdinBytes = "") {
    const std::string outPath = stdoutTo.empty() ? folder + "/.stdout" : stdoutTo;
    const std::string errPath = folder + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    int stdinPipe[2] = {-1, -1};
    if (!stdinBytes.empty() && pipe(stdinPipe) == 0) {
        posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], 0);
        posix_spawn_file_actions_addclose(&actions, stdinPipe[1]);
    }
    ToolArgv argv(args);
    pid_t pid;
    if (posix_spawn(&pid, RENDER_TOOL, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (stdinPipe[1] >= 0) {
        close(stdinPipe[0]);
        if (write(stdinPipe[1], stdinBytes.data(), stdinBytes.size()) < 0) ADD_FAILURE();
        close(stdinPipe[1]);
    }
    return pid;
}

// Waits for a started tool, killed after timeoutSeconds if that is given (its exit code is then
// -1), and collects what it printed.
inline ToolRun finishRender(pid_t pid, const std::string& folder, double timeoutSeconds = 0) {
    ToolRun run;
    int status = 0;
    bool exited = pid > 0 && timeoutSeconds <= 0 && waitpid(pid, &status, 0) == pid;
    for (int waited = 0; pid > 0 && !exited && waited < timeoutSeconds * 100; ++waited) {
        exited = waitpid(pid, &status, WNOHANG) == pid;
        if (!exited) usleep(10000);
    }
    if (exited) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string outPath = folder + "/.stdout", errPath = folder + "/.stderr";
    run.err = fileText(errPath);
    run.out = fileText(outPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

inline ToolRun runRender(const std::vector<std::string>& args, const std::string& folder,
                         const std::string& stdoutTo = "") {
    return finishRender(startRender(args, folder, stdoutTo), folder);
}

// The arguments as one line, for a test's trace.
inline std::string commandLine(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args)
        line += " " + arg;
    return line;
}

// Samples as doubles in -1..1, interleaved; integer PCM read and written as exact steps.
struct AudioData {
    int format = 0, channels = 0, sampleRate = 0;
    std::vector<double> samples;
    int64_t frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

inline bool isFloatFormat(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

inline void writeAudio(const std::string& path, const AudioData& audio) {
    SF_INFO info{};
    info.format = audio.format;
    info.channels = audio.channels;
    info.samplerate = audio.sampleRate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    const int subtype = audio.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT) {
        std::vector<float> values(audio.samples.begin(), audio.samples.end());
        sf_writef_float(file, values.data(), audio.frames());
    } else if (subtype == SF_FORMAT_DOUBLE) {
        sf_writef_double(file, audio.samples.data(), audio.frames());
    } else {
        std::vector<int32_t> values;
        for (double v : audio.samples)
            values.push_back(static_cast<int32_t>(std::ldexp(v, 31)));
        sf_writef_int(file, values.data(), audio.frames());
    }
    sf_close(file);
}

inline AudioData readAudio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    AudioData audio;
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return audio;
    }
    audio.format = info.format;
    audio.channels = info.channels;
    audio.sampleRate = info.samplerate;
    const size_t count = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT) {
        std::vector<float> values(count);
        sf_readf_float(file, values.data(), info.frames);
        audio.samples.assign(values.begin(), values.end());
    } else if (subtype == SF_FORMAT_DOUBLE) {
        audio.samples.resize(count);
        sf_readf_double(file, audio.samples.data(), info.frames);
    } else {
        std::vector<int32_t> values(count);
        sf_readf_int(file, values.data(), info.frames);
        for (int32_t v : values)
            audio.samples.push_back(std::ldexp(double(v), -31));
    }
    sf_close(file);
    return audio;
}

// Two unrelated tone mixes, one per channel, on the sample grid of the given bit depth
// (0 for float), loud enough to reach the plug-in's clipper on peaks.
inline AudioData toneMix(int format, int channels, int sampleRate, int64_t frames, int bits = 0) {
    AudioData audio{format, channels, sampleRate, {}};
    for (int64_t f = 0; f < frames; ++f) {
        const double t = double(f) / sampleRate;
        const double left =
            0.55 * std::sin(2 * M_PI * 97 * t) + 0.3 * std::sin(2 * M_PI * 1831 * t);
        const double right = 0.6 * std::sin(2 * M_PI * 151 * t + 1.0) +
                             0.35 * std::sin(2 * M_PI * 3301 * t) * std::min(1.0, 0.5 + 0.25 * t);
        for (int c = 0; c < channels; ++c) {
            double v = c == 0 ? left : right;
            if (bits) v = std::ldexp(std::nearbyint(std::ldexp(v, bits - 1)), 1 - bits);
            audio.samples.push_back(bits ? v : double(float(v)));
        }
    }
    return audio;
}
