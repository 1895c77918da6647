// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Regression guard for the speed work on the chain: a fixed set of scenarios (every output
// mode, both precisions, several rates and block sizes, parameter, mode and rate changes
// between blocks, silence, hostile samples) rendered through the engine, each reduced to a
// digest of every output bit and compared with digests recorded from the literal chain.
// Any change that moves one output bit fails here.
//
// The digests hold for one platform's C library and compiler (sin, cos and pow are the
// library's), so the test runs only on Linux x86-64; elsewhere (the Windows build under Wine)
// it is compiled out. The C library has two variants of these functions, which differ in the
// last bit for some arguments: one with fused multiply-adds, which it picks on processors that
// have them, and a plain one. Each has its own table, picked by the bits of one sine that the
// two variants give differently. To record them again: CORVALITH2_PRINT_DIGESTS=1 and paste
// the table; for the plain variant on a processor with fused multiply-adds, run the test with
// GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2_Usable,-FMA_Usable,-AVX2,-FMA,-FMA4.
#if defined(__linux__) && defined(__x86_64__)

#include "control_settings.h"
#include "engine.h"
#include "music_signal.h"
#include "output_modes.h"
#include "parameters.h"
#include "runtime_math.h"
#include "state_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using corvalith2::Engine;
using corvalith2::OutputMode;

namespace {

// All six values sit at the ends of the range 0 to 1. renderAll pairs this setting with 8000 Hz in
// each mode, and changingScenario reaches it in its last block.
constexpr ControlSettings kExtreme = {"extreme", 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
constexpr ControlSettings kOutside = {"outside", 1.3f, -0.2f, 1.7f, 1.2f, 2.0f, -0.4f};

// The output mode is chosen through the dither value, which goes in together with the setting, so
// one call between two blocks changes the parameters and the mode at once.
void apply(Engine& engine, const ControlSettings& s, OutputMode mode) {
    applySettings(engine, s, corvalith2::ditherValueFor(mode));
}

// FNV-1a over the output bits; every not-a-number hashes as one, since IEEE-754 leaves its
// payload open and the compiler picks the operand order of commutative operations.
struct Digest {
    // Starts at the 64-bit FNV-1a offset basis and carries on through every add, so the digest
    // depends on the order of the calls as well as on the samples.
    uint64_t value = 14695981039346656037ull;
    // Hashes 4 bytes for a float and 8 for a double, so the two precisions need digests of their
    // own. Because the bytes count, 0.0 and -0.0 differ here although they compare equal.
    template <class Sample> void add(const std::vector<Sample>& samples) {
        for (Sample s : samples) {
            if (std::isnan(s)) s = std::numeric_limits<Sample>::quiet_NaN();
            unsigned char bytes[sizeof(Sample)];
            std::memcpy(bytes, &s, sizeof s);
            // FNV-1a mixes the byte in before it multiplies; the other order is a different hash.
            // The unsigned product wraps modulo 2 to the power 64, which the language defines.
            for (unsigned char b : bytes)
                value = (value ^ b) * 1099511628211ull;
        }
    }
};

// A loud stretch of music that runs into a clipper-driving passage, with 5 ms of silence and a
// few hostile samples spliced in.
struct Input {
    // Kept in double for both precisions; render narrows to the sample type, so the float and
    // double scenarios at one rate start from the same signal.
    std::vector<double> left, right;
    Input(double rate, bool hostile) {
        // The stretch is 0.2 s long and starts 0.9 s into the music: begin = 43200 and frames =
        // 9600 at 48000 Hz, 7200 and 1600 at 8000 Hz.
        const size_t begin = static_cast<size_t>(0.9 * rate),
                     frames = static_cast<size_t>(0.2 * rate);
        const MusicSignal music(rate, begin + frames);
        left.assign(music.left.begin() + begin, music.left.end());
        right.assign(music.right.begin() + begin, music.right.end());
        // At 48000 Hz the silence runs from frame 3200 up to but not including 3440. It ends
        // before the middle of the input, where the hostile samples go, so the two do not overlap.
        for (size_t i = frames / 3; i < frames / 3 + static_cast<size_t>(0.005 * rate); ++i)
            left[i] = right[i] = 0.0;
        if (hostile) {
            // 1e30 still fits a float, while 4.9e-324 is the smallest positive double and becomes
            // zero when narrowed. The digest can tell -0.0 from 0.0 if the sign reaches the
            // output.
            const double values[] = {1e30, -1e30, 1e-30, 4.9e-324, -0.0, 7.0, -7.0};
            // The steps of 11 and 13 frames put a value on both channels at once for k = 0 and on
            // different frames after that. The last ones land 66 and 78 frames past the middle,
            // which fits even the input of 1600 frames.
            for (size_t k = 0; k < std::size(values); ++k)
                left[frames / 2 + 11 * k] = right[frames / 2 + 13 * k] = values[k];
        }
    }
};

// Runs one block through the engine in the precision of Sample and adds the output to the digest.
// begin + frames must not exceed the input's length. With zero frames the digest stays as it is,
// but the engine still gets the call.
template <class Sample>
void render(Engine& engine, const Input& input, size_t begin, size_t frames, float rate,
            Digest& digest) {
    // The range constructor converts each double to Sample. For float the values must fit its
    // range: 1e30 does, the largest double does not, and changingScenario renders that one in
    // double.
    const std::vector<Sample> l(input.left.begin() + begin, input.left.begin() + begin + frames);
    const std::vector<Sample> r(input.right.begin() + begin, input.right.begin() + begin + frames);
    std::vector<Sample> outL(frames), outR(frames);
    const Sample* in[] = {l.data(), r.data()};
    Sample* out[] = {outL.data(), outR.data()};
    // if constexpr drops the call that does not fit Sample; an ordinary if would have to compile
    // both, and the pointer types match only one.
    if constexpr (sizeof(Sample) == sizeof(float))
        engine.processReplacing(in, out, static_cast<int32_t>(frames), rate);
    else
        engine.processDoubleReplacing(in, out, static_cast<int32_t>(frames), rate);
    // The whole left block is hashed before the right one, so the digest also depends on where the
    // input is split. A changed list of block sizes needs new recorded digests even if the
    // engine's samples stay the same.
    digest.add(outL);
    digest.add(outR);
}

// One engine, one setting and mode, the input in blocks of a repeating pattern of sizes.
template <class Sample>
uint64_t steadyScenario(const ControlSettings& setting, OutputMode mode, float rate, int seed,
                        std::vector<size_t> blockSizes) {
    // Each Sample type has its own cache, because a static in a template belongs to one
    // instantiation. try_emplace builds the Input only for a rate not seen before, and references
    // into a std::map stay valid when entries are added.
    static std::map<float, Input> inputs;
    const Input& input = inputs.try_emplace(rate, rate, true).first->second;
    // A lambda without captures can still read a static local. The seed is assigned in a statement
    // of its own because an initializer on the static would run only in the first call.
    static int seedValue;
    seedValue = seed;
    Engine engine([] { return seedValue; });
    apply(engine, setting, mode);
    Digest digest;
    // k picks the block size and begin counts frames. blockSizes must not be empty, since its size
    // is the divisor, and needs a size above zero or begin would never reach the end.
    for (size_t begin = 0, k = 0; begin < input.left.size(); ++k) {
        // The last block takes what is left: at 44100 Hz, 8820 frames in blocks of 512 make 17
        // full blocks and one of 116.
        const size_t n = std::min(blockSizes[k % blockSizes.size()], input.left.size() - begin);
        render<Sample>(engine, input, begin, n, rate, digest);
        begin += n;
    }
    return digest.value;
}

// One engine through every mode in turn, with settings, rate and precision changing between
// blocks, a block of zero frames, a block with an infinity and a not-a-number that the input
// guard takes as silence, and a block of the largest finite samples, which overflow the chain
// and make the engine restart its state.
uint64_t changingScenario(int seed, int firstMode) {
    // Built once and shared by all calls. It is made for 48000 Hz whatever rate the engine is told
    // below, so a rate change alters the processing and not the samples.
    static const Input input(48000.0, false);
    static int seedValue;
    seedValue = seed;
    Engine engine([] { return seedValue; });
    const ControlSettings* settings[] = {&kAllActiveControls, &kDefaultControls, &kExtreme,
                                         &kOutside};
    // The eight sizes add up to 5527 frames. In the second round blocks 8 to 13 reach frame 6958,
    // and block 14 asks for 4096, gets the remaining 2642 and is the last.
    const size_t sizes[] = {1, 7, 64, 333, 1024, 2, 4096, 0};
    const float rates[] = {48000.0f, 44100.0f, 96000.0f, 22050.0f, 192000.0f};
    Digest digest;
    size_t begin = 0;
    // The block number, not begin, drives the patterns below. Block 7 has zero frames and leaves
    // begin where it is, yet the number still goes up, so the loop moves on.
    for (int block = 0; begin < input.left.size(); ++block) {
        // The mode changes with every block, the setting after seven. Block 7 thus brings the
        // second setting in a call without frames. firstMode shifts which mode meets which size
        // and rate.
        apply(engine, *settings[block / 7 % 4],
              corvalith2::kOutputModes[(firstMode + block) % corvalith2::kNumChainModes]);
        // A rate holds for three blocks: blocks 0 to 2 run at 48000 Hz and blocks 12 to 14 at
        // 192000 Hz.
        const float rate = rates[block / 3 % 5];
        const size_t n = std::min(sizes[block % 8], input.left.size() - begin);
        if (block == 10 || block == 12) {
            // A copy, since the static input is shared and a sample poisoned in it would stay for
            // later calls.
            Input poisoned = input;
            if (block == 10) {
                // Block 10 starts at frame 5535 with 64 frames, so the infinity goes to left frame
                // 5567 and the not-a-number to right frame 5556: each channel is bad where the
                // other is good.
                poisoned.left[begin + n / 2] = std::numeric_limits<double>::infinity();
                poisoned.right[begin + n / 3] = std::nan("");
            } else {
                // Block 12 starts at frame 5932 with 1024 frames, which puts the value at frame
                // 6444 of both channels. It is finite, so a test for finite input does not catch
                // it.
                poisoned.left[begin + n / 2] = poisoned.right[begin + n / 2] =
                    std::numeric_limits<double>::max();
            }
            render<double>(engine, poisoned, begin, n, rate, digest);
        } else if (block % 2) {
            // Odd blocks run in float and even ones in double, so the state left by one precision
            // is taken up by the other. The empty block 7 goes through the float call.
            render<float>(engine, input, begin, n, rate, digest);
        } else {
            render<double>(engine, input, begin, n, rate, digest);
        }
        begin += n;
    }
    return digest.value;
}

// Files each digest under a name such as default/mode0/44100/float. The names are the keys of the
// recorded tables, so a name changed here must change there too. The map sorts them, which gives
// the order of the table rows.
std::map<std::string, uint64_t> renderAll() {
    std::map<std::string, uint64_t> digests;
    // Two settings, seven modes, three rates and two precisions give 84 entries; the two loops
    // further down add seven each, 98 in all.
    for (const ControlSettings* setting : {&kDefaultControls, &kAllActiveControls}) {
        for (OutputMode mode : corvalith2::kOutputModes) {
            for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
                // The rate goes through int so that the name reads 44100 and not 44100.000000, as
                // std::to_string would write a float.
                const std::string name = std::string(setting->name) + "/" +
                                         corvalith2::outputModeName(mode) + "/" +
                                         std::to_string(static_cast<int>(rate));
                digests[name + "/float"] = steadyScenario<float>(*setting, mode, rate, 1, {512});
                // The five sizes add up to 1192 frames, so the uneven pattern repeats seven times
                // within the 8820 frames at 44100 Hz.
                digests[name + "/double"] =
                    steadyScenario<double>(*setting, mode, rate, 7, {1, 63, 64, 65, 999});
            }
        }
    }
    // At 8000 Hz the input has 1600 frames, fewer than the block size of 4095, so all of it goes
    // through in a single call.
    for (OutputMode mode : corvalith2::kOutputModes)
        digests["extreme/" + std::string(corvalith2::outputModeName(mode)) + "/8000/double"] =
            steadyScenario<double>(kExtreme, mode, 8000.0f, 32767, {4095});
    for (int first = 0; first < 7; ++first)
        digests["changing/from" + std::to_string(first)] = changingScenario(300 + first, first);
    return digests;
}

// Recorded from the literal chain (the stages as written, before the fast chain was wired in),
// with the C library's fused multiply-add variants.
const std::map<std::string, uint64_t> kRecordedWithFusedMultiplyAdd = {
    {"allActive/mode0/192000/double", 0xab0b940c04f5f9d2ull},
    {"allActive/mode0/192000/float", 0x32db8dbdcc619406ull},
    {"allActive/mode0/44100/double", 0x633db2972ea43045ull},
    {"allActive/mode0/44100/float", 0x92d08f9d043bf0a8ull},
    {"allActive/mode0/96000/double", 0x3753b9fee69b6ce0ull},
    {"allActive/mode0/96000/float", 0x270efb14b3afccfcull},
    {"allActive/mode1/192000/double", 0xbd1dab074b650ca1ull},
    {"allActive/mode1/192000/float", 0x5a1f8f06b04b8010ull},
    {"allActive/mode1/44100/double", 0x5f2926581328c9b4ull},
    {"allActive/mode1/44100/float", 0x974866f6518c86c6ull},
    {"allActive/mode1/96000/double", 0x3850d29bf867c0ffull},
    {"allActive/mode1/96000/float", 0xba6458cc2045c61cull},
    {"allActive/mode2/192000/double", 0x9d07f47f9d0c4586ull},
    {"allActive/mode2/192000/float", 0x2953d0c612e10e73ull},
    {"allActive/mode2/44100/double", 0xc3da5701f44d6d3aull},
    {"allActive/mode2/44100/float", 0x19d7cc3614c33ce2ull},
    {"allActive/mode2/96000/double", 0xf8c8111128536dc0ull},
    {"allActive/mode2/96000/float", 0xf5a1c755476324c4ull},
    {"allActive/mode3/192000/double", 0x29bc2e32bfe97663ull},
    {"allActive/mode3/192000/float", 0x0df206fcfe290747ull},
    {"allActive/mode3/44100/double", 0x1da3ee2e46fd92a2ull},
    {"allActive/mode3/44100/float", 0x96f90b5f8698d11cull},
    {"allActive/mode3/96000/double", 0x0c028fab32d4ae5full},
    {"allActive/mode3/96000/float", 0xeafbc0f82661fc95ull},
    {"allActive/mode4/192000/double", 0x0206f62eb65a0397ull},
    {"allActive/mode4/192000/float", 0x61bf69ac05edaf6aull},
    {"allActive/mode4/44100/double", 0x8ebc0df4183a9e1eull},
    {"allActive/mode4/44100/float", 0xa0a62502dc002103ull},
    {"allActive/mode4/96000/double", 0x5adda9ce3f89795bull},
    {"allActive/mode4/96000/float", 0x7a0680974ae11d3dull},
    {"allActive/mode5/192000/double", 0xac356ccced548d40ull},
    {"allActive/mode5/192000/float", 0xf4c5ebbcd8e2d569ull},
    {"allActive/mode5/44100/double", 0x1c89c82c60b000bbull},
    {"allActive/mode5/44100/float", 0xec495fb74c4be2c0ull},
    {"allActive/mode5/96000/double", 0xc1bf809893849c14ull},
    {"allActive/mode5/96000/float", 0x58b572ebb2593ae3ull},
    {"allActive/unchanged/192000/double", 0xd260d7544e704400ull},
    {"allActive/unchanged/192000/float", 0x89152a6b9cf13d72ull},
    {"allActive/unchanged/44100/double", 0x96a547bc2af0ea88ull},
    {"allActive/unchanged/44100/float", 0xedcc4f00d55f9f35ull},
    {"allActive/unchanged/96000/double", 0xe830e1f767a127dbull},
    {"allActive/unchanged/96000/float", 0x5504224b70f6e393ull},
    {"changing/from0", 0x7d5d66c9054d8dafull},
    {"changing/from1", 0xb9abd20bafecb53aull},
    {"changing/from2", 0x959c597287f5e029ull},
    {"changing/from3", 0x6ac7a9efda82e554ull},
    {"changing/from4", 0x6dff38564559ab73ull},
    {"changing/from5", 0x764e433fe6282eb9ull},
    {"changing/from6", 0xf41c8c62260eda22ull},
    {"default/mode0/192000/double", 0x21213895ebe5198cull},
    {"default/mode0/192000/float", 0x25c05ec7fe562190ull},
    {"default/mode0/44100/double", 0x3ac4f590f63906b8ull},
    {"default/mode0/44100/float", 0xf6a69062f57e4bb9ull},
    {"default/mode0/96000/double", 0xe9f15e5cda98ce59ull},
    {"default/mode0/96000/float", 0x522e7a8c81ed66bdull},
    {"default/mode1/192000/double", 0xd6f6142452f5102full},
    {"default/mode1/192000/float", 0xff744470a4a88b0full},
    {"default/mode1/44100/double", 0x2fb164c5d4c62ba8ull},
    {"default/mode1/44100/float", 0xd7bcea756d46993full},
    {"default/mode1/96000/double", 0x6d0df231f9bea76bull},
    {"default/mode1/96000/float", 0x300fa9b15268c000ull},
    {"default/mode2/192000/double", 0x982abab7463dadc6ull},
    {"default/mode2/192000/float", 0xd36deb5ca69e002eull},
    {"default/mode2/44100/double", 0xaa1636942e9a70beull},
    {"default/mode2/44100/float", 0xa3cad1a02863522aull},
    {"default/mode2/96000/double", 0xa1da095a395c872cull},
    {"default/mode2/96000/float", 0x6077834f1887d902ull},
    {"default/mode3/192000/double", 0xfe99b8c30e186bf1ull},
    {"default/mode3/192000/float", 0xfd31bc332298320eull},
    {"default/mode3/44100/double", 0x8b73dc4ff9d8a6e2ull},
    {"default/mode3/44100/float", 0x82d23bbde4690afcull},
    {"default/mode3/96000/double", 0xfc1f384d33f211bfull},
    {"default/mode3/96000/float", 0xed0a5e4056c2ebc0ull},
    {"default/mode4/192000/double", 0xa4777764e86324f7ull},
    {"default/mode4/192000/float", 0x5270c9b3796a2c5aull},
    {"default/mode4/44100/double", 0x052ded99ea4e202dull},
    {"default/mode4/44100/float", 0xad8b57761aaaaba8ull},
    {"default/mode4/96000/double", 0xd2dd608eb8bb4052ull},
    {"default/mode4/96000/float", 0xa2e24372866f0e5full},
    {"default/mode5/192000/double", 0xca91f7f5023e7027ull},
    {"default/mode5/192000/float", 0xadd0a430986abb16ull},
    {"default/mode5/44100/double", 0x68337d4f886695f1ull},
    {"default/mode5/44100/float", 0x20dcb2f6b335b292ull},
    {"default/mode5/96000/double", 0xe89192dfde4bf569ull},
    {"default/mode5/96000/float", 0xfcd8a17ed11f3018ull},
    {"default/unchanged/192000/double", 0x626f6737a60f1178ull},
    {"default/unchanged/192000/float", 0xb424fe7b2cc7a8f5ull},
    {"default/unchanged/44100/double", 0xbab177f1800567feull},
    {"default/unchanged/44100/float", 0x6d036d0e9b7d5b51ull},
    {"default/unchanged/96000/double", 0xad8d4867ef6cba58ull},
    {"default/unchanged/96000/float", 0x9d606fc73e2083bcull},
    {"extreme/mode0/8000/double", 0x7b3eb92993bfa4c9ull},
    {"extreme/mode1/8000/double", 0xbc47239cf68f718dull},
    {"extreme/mode2/8000/double", 0xf773d2dec7a95dc2ull},
    {"extreme/mode3/8000/double", 0x008dd09e73cbb264ull},
    {"extreme/mode4/8000/double", 0xcf1195499db476beull},
    {"extreme/mode5/8000/double", 0x07b9e53c526818b5ull},
    {"extreme/unchanged/8000/double", 0xc47845e8b5d46d34ull},
};

// The same scenarios with the C library's plain variants.
const std::map<std::string, uint64_t> kRecordedPlain = {
    {"allActive/mode0/192000/double", 0xab0b940c04f5f9d2ull},
    {"allActive/mode0/192000/float", 0x32db8dbdcc619406ull},
    {"allActive/mode0/44100/double", 0x633db2972ea43045ull},
    {"allActive/mode0/44100/float", 0x92d08f9d043bf0a8ull},
    {"allActive/mode0/96000/double", 0x3753b9fee69b6ce0ull},
    {"allActive/mode0/96000/float", 0x270efb14b3afccfcull},
    {"allActive/mode1/192000/double", 0xbd1dab074b650ca1ull},
    {"allActive/mode1/192000/float", 0x5a1f8f06b04b8010ull},
    {"allActive/mode1/44100/double", 0x5f2926581328c9b4ull},
    {"allActive/mode1/44100/float", 0x974866f6518c86c6ull},
    {"allActive/mode1/96000/double", 0x3850d29bf867c0ffull},
    {"allActive/mode1/96000/float", 0xba6458cc2045c61cull},
    {"allActive/mode2/192000/double", 0x9d07f47f9d0c4586ull},
    {"allActive/mode2/192000/float", 0x2953d0c612e10e73ull},
    {"allActive/mode2/44100/double", 0xc3da5701f44d6d3aull},
    {"allActive/mode2/44100/float", 0x19d7cc3614c33ce2ull},
    {"allActive/mode2/96000/double", 0xf8c8111128536dc0ull},
    {"allActive/mode2/96000/float", 0xf5a1c755476324c4ull},
    {"allActive/mode3/192000/double", 0x29bc2e32bfe97663ull},
    {"allActive/mode3/192000/float", 0x0df206fcfe290747ull},
    {"allActive/mode3/44100/double", 0x1da3ee2e46fd92a2ull},
    {"allActive/mode3/44100/float", 0x96f90b5f8698d11cull},
    {"allActive/mode3/96000/double", 0x0c028fab32d4ae5full},
    {"allActive/mode3/96000/float", 0xeafbc0f82661fc95ull},
    {"allActive/mode4/192000/double", 0xdf48154d15d96a63ull},
    {"allActive/mode4/192000/float", 0x61bf69ac05edaf6aull},
    {"allActive/mode4/44100/double", 0x21a7cbc24822cef7ull},
    {"allActive/mode4/44100/float", 0xa0a62502dc002103ull},
    {"allActive/mode4/96000/double", 0xefe4f24a75f2e6d3ull},
    {"allActive/mode4/96000/float", 0x7a0680974ae11d3dull},
    {"allActive/mode5/192000/double", 0xeeb66b9b41b4b62eull},
    {"allActive/mode5/192000/float", 0xf4c5ebbcd8e2d569ull},
    {"allActive/mode5/44100/double", 0x3bceea49bce37d32ull},
    {"allActive/mode5/44100/float", 0xec495fb74c4be2c0ull},
    {"allActive/mode5/96000/double", 0x446337a5903fdce9ull},
    {"allActive/mode5/96000/float", 0x58b572ebb2593ae3ull},
    {"allActive/unchanged/192000/double", 0xb379a6996e02c6bfull},
    {"allActive/unchanged/192000/float", 0x89152a6b9cf13d72ull},
    {"allActive/unchanged/44100/double", 0xfc94f3d26891bcb6ull},
    {"allActive/unchanged/44100/float", 0xedcc4f00d55f9f35ull},
    {"allActive/unchanged/96000/double", 0xac75f3b3070d92cbull},
    {"allActive/unchanged/96000/float", 0x5504224b70f6e393ull},
    {"changing/from0", 0xf889f6b4ffa4aca4ull},
    {"changing/from1", 0xf2f859312fabe67cull},
    {"changing/from2", 0xca25cf3c9761f78bull},
    {"changing/from3", 0x2f7ad22d8a2797b3ull},
    {"changing/from4", 0xcb0bd05856dd7b99ull},
    {"changing/from5", 0xc1750088f6d8a283ull},
    {"changing/from6", 0xaaa216f443283835ull},
    {"default/mode0/192000/double", 0x21213895ebe5198cull},
    {"default/mode0/192000/float", 0x25c05ec7fe562190ull},
    {"default/mode0/44100/double", 0x3ac4f590f63906b8ull},
    {"default/mode0/44100/float", 0xf6a69062f57e4bb9ull},
    {"default/mode0/96000/double", 0xe9f15e5cda98ce59ull},
    {"default/mode0/96000/float", 0x522e7a8c81ed66bdull},
    {"default/mode1/192000/double", 0xd6f6142452f5102full},
    {"default/mode1/192000/float", 0xff744470a4a88b0full},
    {"default/mode1/44100/double", 0x2fb164c5d4c62ba8ull},
    {"default/mode1/44100/float", 0xd7bcea756d46993full},
    {"default/mode1/96000/double", 0x6d0df231f9bea76bull},
    {"default/mode1/96000/float", 0x300fa9b15268c000ull},
    {"default/mode2/192000/double", 0x982abab7463dadc6ull},
    {"default/mode2/192000/float", 0xd36deb5ca69e002eull},
    {"default/mode2/44100/double", 0xaa1636942e9a70beull},
    {"default/mode2/44100/float", 0xa3cad1a02863522aull},
    {"default/mode2/96000/double", 0xa1da095a395c872cull},
    {"default/mode2/96000/float", 0x6077834f1887d902ull},
    {"default/mode3/192000/double", 0xfe99b8c30e186bf1ull},
    {"default/mode3/192000/float", 0xfd31bc332298320eull},
    {"default/mode3/44100/double", 0x8b73dc4ff9d8a6e2ull},
    {"default/mode3/44100/float", 0x82d23bbde4690afcull},
    {"default/mode3/96000/double", 0xfc1f384d33f211bfull},
    {"default/mode3/96000/float", 0xed0a5e4056c2ebc0ull},
    {"default/mode4/192000/double", 0xdda45adba9342b2cull},
    {"default/mode4/192000/float", 0x5270c9b3796a2c5aull},
    {"default/mode4/44100/double", 0xefec3338cea00322ull},
    {"default/mode4/44100/float", 0xad8b57761aaaaba8ull},
    {"default/mode4/96000/double", 0x8ea78cf5257cb164ull},
    {"default/mode4/96000/float", 0xa2e24372866f0e5full},
    {"default/mode5/192000/double", 0xea0294846df509f8ull},
    {"default/mode5/192000/float", 0xadd0a430986abb16ull},
    {"default/mode5/44100/double", 0x4e63d288ccc7fbb9ull},
    {"default/mode5/44100/float", 0x20dcb2f6b335b292ull},
    {"default/mode5/96000/double", 0xdd6b902a6355795dull},
    {"default/mode5/96000/float", 0xfcd8a17ed11f3018ull},
    {"default/unchanged/192000/double", 0x659b44b4f9016f0cull},
    {"default/unchanged/192000/float", 0xb424fe7b2cc7a8f5ull},
    {"default/unchanged/44100/double", 0x83c67cb81524bf96ull},
    {"default/unchanged/44100/float", 0x6d036d0e9b7d5b51ull},
    {"default/unchanged/96000/double", 0x5fd7be540d7ca19bull},
    {"default/unchanged/96000/float", 0x9d606fc73e2083bcull},
    {"extreme/mode0/8000/double", 0x7b3eb92993bfa4c9ull},
    {"extreme/mode1/8000/double", 0xbc47239cf68f718dull},
    {"extreme/mode2/8000/double", 0xf773d2dec7a95dc2ull},
    {"extreme/mode3/8000/double", 0x008dd09e73cbb264ull},
    {"extreme/mode4/8000/double", 0xae5f3ae1706914d1ull},
    {"extreme/mode5/8000/double", 0x8ffe4ad988b9eecaull},
    {"extreme/unchanged/8000/double", 0xae8d168223182971ull},
};

// Ties a table to the library variant it was recorded with. digests is a reference, so no table is
// copied and each must outlive its entry here.
struct RecordedDigests {
    uint64_t sineBits; // of sin(kFingerprintArgument)
    const char* library;
    const std::map<std::string, uint64_t>& digests;
};
// At this argument the two variants give neighbouring doubles, whose bits end in 9422 and 9423. An
// argument where they agree could not tell the tables apart.
constexpr double kFingerprintArgument = -1.0343705399731151;
// The maps stand above this array because a translation unit initializes such objects in order of
// definition. sineBits has to differ between entries, since the search in the test keeps the last
// match.
const RecordedDigests kRecordedSets[] = {
    {0xbfeb815bc58f9422ull, "with fused multiply-adds", kRecordedWithFusedMultiplyAdd},
    {0xbfeb815bc58f9423ull, "plain", kRecordedPlain},
};

} // namespace

// Renders everything, picks the table by the sine and compares entry by entry. Rendering and
// printing come first, so that digests for a library without a table are printed before the test
// fails.
TEST(OutputDigest, EveryScenarioRendersTheRecordedBits) {
    const std::map<std::string, uint64_t> digests = renderAll();
    // Only the presence of the variable counts, so an empty value or 0 prints too. The comparison
    // still follows.
    if (std::getenv("CORVALITH2_PRINT_DIGESTS")) {
        // Each line is a finished table row; the zero-filled width of 16 keeps leading zeros, as
        // in 0x008dd09e73cbb264.
        for (const auto& [name, value] : digests)
            std::printf("    {\"%s\", 0x%016llxull},\n", name.c_str(),
                        static_cast<unsigned long long>(value));
    }
    const uint64_t sineBits = bitsOf(runtimeSin(kFingerprintArgument));
    const RecordedDigests* set = nullptr;
    for (const RecordedDigests& candidate : kRecordedSets)
        if (candidate.sineBits == sineBits) set = &candidate;
    // An ASSERT leaves the test here, so set is not null when it is used below.
    ASSERT_NE(set, nullptr) << "no digests recorded for a C library whose sin("
                            << kFingerprintArgument << ") has the bits 0x" << std::hex << sineBits
                            << "; CORVALITH2_PRINT_DIGESTS=1 prints them for a new table";
    SCOPED_TRACE(std::string("digests of the C library's ") + set->library + " variants");
    const std::map<std::string, uint64_t>& recordedSet = set->digests;
    // Equal sizes and every rendered name found in the table mean that both hold the same names.
    // Without this check a recorded scenario that is no longer rendered would go unnoticed.
    ASSERT_EQ(digests.size(), recordedSet.size()) << "record the digests again";
    for (const auto& [name, value] : digests) {
        const auto recorded = recordedSet.find(name);
        // An ASSERT, because the end iterator must not be dereferenced on the next line.
        ASSERT_NE(recorded, recordedSet.end()) << name;
        // An EXPECT, so that one run lists every scenario whose bits have moved.
        EXPECT_EQ(value, recorded->second) << name;
    }
}

#endif
