// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Records the C library's sines, cosines and powers that the engine calls while it processes
// the benchmark's signal, with their arguments, for the chain benchmark's floor: linked with
// its calls to them wrapped (bench/CMakeLists.txt), so that whatever the chain skips or caches
// is left out. Each file holds the arrays' counts and values, in the order read by
// chain_bench.cpp.
//   corvalith2_bench_calls FOLDER
#include "bench_settings.h"
#include "parameter_table.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

struct Recording {
    std::vector<double> sines, cosines, powerBases, powerExponents;
};
Recording* recording = nullptr;

} // namespace

extern "C" {
double __real_sin(double);
double __real_cos(double);
void __real_sincos(double, double*, double*);
double __real_pow(double, double);

double __wrap_sin(double x) {
    if (recording) recording->sines.push_back(x);
    return __real_sin(x);
}
double __wrap_cos(double x) {
    if (recording) recording->cosines.push_back(x);
    return __real_cos(x);
}
void __wrap_sincos(double x, double* sine, double* cosine) {
    if (recording) {
        recording->sines.push_back(x);
        recording->cosines.push_back(x);
    }
    __real_sincos(x, sine, cosine);
}
double __wrap_pow(double x, double y) {
    if (recording) {
        recording->powerBases.push_back(x);
        recording->powerExponents.push_back(y);
    }
    return __real_pow(x, y);
}
}

namespace {

// The fast chain over the signal in blocks of kBlockFrames, in the default output mode: the
// modes call nothing of the library, and only the guard's noise in the signal's silent
// stretches, which modes 2, 3 and 5 advance, can move an argument.
Recording recordCalls(const Settings& settings, float rate) {
    Buffers<double> buffers(signalAt(rate));
    Engine engine([] { return 1; });
    applySettings(engine, settings, corvalith2::kParameterTable[corvalith2::kDither].defaultValue);
    const int32_t frames = static_cast<int32_t>(buffers.inL.size());
    Recording calls;
    recording = &calls;
    for (int32_t start = 0; start < frames; start += kBlockFrames) {
        const int32_t n = std::min(kBlockFrames, frames - start);
        const double* in[] = {buffers.inL.data() + start, buffers.inR.data() + start};
        double* out[] = {buffers.outL.data() + start, buffers.outR.data() + start};
        engine.processDoubleReplacing(in, out, n, rate);
    }
    recording = nullptr;
    return calls;
}

bool writeArray(std::FILE* file, const std::vector<double>& values) {
    const uint64_t count = values.size();
    return std::fwrite(&count, sizeof count, 1, file) == 1 &&
           std::fwrite(values.data(), sizeof(double), count, file) == count;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const Settings* settings : {&kDefaultSettings, &kAllActive}) {
        for (float rate : {44100.0f, 192000.0f}) {
            const Recording calls = recordCalls(*settings, rate);
            const std::string path =
                std::string(argv[1]) + "/" + requiredCallsName(settings->name, rate);
            std::FILE* file = std::fopen(path.c_str(), "wb");
            const bool written =
                file && writeArray(file, calls.sines) && writeArray(file, calls.cosines) &&
                writeArray(file, calls.powerBases) && writeArray(file, calls.powerExponents);
            if (file) std::fclose(file);
            if (!written) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
