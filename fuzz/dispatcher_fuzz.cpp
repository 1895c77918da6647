// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The host-facing surface: a byte string becomes a sequence of host calls through the AEffect
// record, interleaved with small processing blocks in both precisions. Every buffer the
// plug-in is handed is exactly as large as the interface promises, on the heap, so that a
// write or read one byte beyond it is caught.
#include "corvalith2.h"
#include "fuzz_input.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using corvalith2::fuzz::ByteReader;
using corvalith2::fuzz::hostFloat;
using corvalith2::fuzz::hostIndex;
using corvalith2::fuzz::hostValue;

namespace {

constexpr int32_t kParameters = 7;
constexpr uint8_t kUnwritten = 0xA5;

void require(bool condition) {
    if (!condition) std::abort();
}

intptr_t VST2_CALLBACK fuzzHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// A host's text buffer of the interface's size for the opcode, and the checks on what the
// plug-in wrote into it.
struct TextBuffer {
    explicit TextBuffer(size_t maxLength) : bytes(maxLength + 1, kUnwritten) {}

    bool untouched() const {
        for (uint8_t b : bytes)
            if (b != kUnwritten) return false;
        return true;
    }
    bool terminated() const { return std::memchr(bytes.data(), 0, bytes.size()) != nullptr; }
    char* text() { return reinterpret_cast<char*>(bytes.data()); }

    std::vector<uint8_t> bytes;
};

class HostSession {
  public:
    HostSession() { create(); }
    ~HostSession() { close(); }

    void create() {
        AudioEffect* instance = createEffectInstance(fuzzHost);
        require(instance != nullptr);
        effect = instance->getAeffect();
        lastChunk = nullptr;
        lastChunkSize = 0;
    }

    void close() {
        if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }

    void setParameter(ByteReader& in) {
        const int32_t index = hostIndex(in);
        effect->setParameter(effect, index, hostFloat(in));
    }

    void getParameter(ByteReader& in) {
        const int32_t index = hostIndex(in);
        const float value = effect->getParameter(effect, index);
        if (index < 0 || index >= kParameters) require(value == 0.0f && !std::signbit(value));
    }

    void dispatch(ByteReader& in) {
        static constexpr int32_t kOpcodes[] = {
            effOpen,
            effSetProgram,
            effGetProgram,
            effSetProgramName,
            effGetProgramName,
            effGetParamLabel,
            effGetParamDisplay,
            effGetParamName,
            effSetSampleRate,
            effSetBlockSize,
            effMainsChanged,
            effGetChunk,
            effSetChunk,
            effCanBeAutomated,
            effGetPlugCategory,
            effGetEffectName,
            effGetVendorString,
            effGetProductString,
            effGetVendorVersion,
            effCanDo,
            effGetVstVersion,
            effEditGetRect,
            effEditOpen,
            effEditIdle,
            effProcessEvents,
            effSetBypass,
            effGetTailSize,
            effStartProcess,
            effStopProcess,
            effSetProcessPrecision,
        };
        constexpr uint8_t kOpcodeCount = sizeof kOpcodes / sizeof kOpcodes[0];
        const uint8_t selector = in.byte();
        int32_t opcode =
            selector < 4 * kOpcodeCount ? kOpcodes[selector % kOpcodeCount] : in.raw<int32_t>();
        // Closing is the session's own last call; another opcode stands in for it here.
        if (opcode == effClose) opcode = effIdle;
        const int32_t index = hostIndex(in);
        const intptr_t value = hostValue(in);
        const float opt = hostFloat(in);

        switch (opcode) {
        case effSetProgramName: {
            std::vector<uint8_t> name = programNameBytes(in);
            call(opcode, index, value, name.data(), opt);
            break;
        }
        case effGetProgramName:
            writesText(opcode, index, value, opt, kVstMaxProgNameLen, true);
            break;
        case effGetParamLabel:
        case effGetParamDisplay:
        case effGetParamName: {
            const bool isParameter = index >= 0 && index < kParameters;
            // Dither shows no label for a value that selects no output mode.
            const bool mustWrite =
                isParameter && !(opcode == effGetParamDisplay && index == kParameters - 1);
            TextBuffer buffer =
                writesText(opcode, index, value, opt, kVstMaxParamStrLen, mustWrite);
            if (!isParameter) require(buffer.untouched());
            break;
        }
        case effGetEffectName:
            require(writesText(opcode, index, value, opt, kVstMaxEffectNameLen, true).terminated());
            break;
        case effGetVendorString:
        case effGetProductString:
            writesText(opcode, index, value, opt, kVstMaxVendorStrLen, true);
            break;
        case effCanDo: {
            std::vector<uint8_t> text = in.bytes(in.upTo(40));
            text.push_back(0);
            const intptr_t answer = call(opcode, index, value, text.data(), opt);
            require(answer == 1 || answer == -1);
            break;
        }
        case effGetChunk: {
            void* data = nullptr;
            const intptr_t size = call(opcode, index, value, &data, opt);
            require(size == 28 && data != nullptr);
            // Read the whole block as a host saving it would.
            std::vector<uint8_t> copy(static_cast<size_t>(size));
            std::memcpy(copy.data(), data, copy.size());
            lastChunk = data;
            lastChunkSize = size;
            break;
        }
        case effSetChunk:
            setChunk(in, index, opt);
            break;
        default:
            // The opcodes without a pointer argument, and those answered with 0 that must not
            // look at their pointer at all.
            call(opcode, index, value, nullptr, opt);
            break;
        }
    }

    template <class Sample> void process(ByteReader& in) {
        int32_t frames = static_cast<int32_t>(in.upTo(80));
        if (frames > 64) frames = -static_cast<int32_t>(in.upTo(3)); // zero or fewer frames
        const size_t length = frames > 0 ? static_cast<size_t>(frames) : 0;
        std::vector<Sample> inL(length), inR(length), outL(length), outR(length);
        const uint8_t fill = in.byte();
        if (fill & 1) {
            const Sample constant = static_cast<Sample>(hostFloat(in));
            std::fill(inL.begin(), inL.end(), constant);
            std::fill(inR.begin(), inR.end(), constant);
        } else {
            for (size_t i = 0; i < length; ++i) {
                inL[i] = in.raw<Sample>();
                inR[i] = in.raw<Sample>();
            }
        }
        Sample* inputs[] = {inL.data(), inR.data()};
        Sample* separateOutputs[] = {outL.data(), outR.data()};
        // Hosts may hand the same arrays as inputs and outputs.
        Sample** outputs = (fill & 2) ? inputs : separateOutputs;
        if constexpr (sizeof(Sample) == sizeof(float))
            effect->processReplacing(effect, inputs, outputs, frames);
        else
            effect->processDoubleReplacing(effect, inputs, outputs, frames);
    }

  private:
    intptr_t call(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    TextBuffer writesText(int32_t opcode, int32_t index, intptr_t value, float opt,
                          size_t maxLength, bool mustWrite) {
        TextBuffer buffer(maxLength);
        call(opcode, index, value, buffer.text(), opt);
        if (mustWrite) require(buffer.terminated());
        return buffer;
    }

    // A terminated text of any length, or an unterminated run of at least the 24 characters
    // that the plug-in may read.
    static std::vector<uint8_t> programNameBytes(ByteReader& in) {
        const uint8_t shape = in.byte();
        std::vector<uint8_t> name = in.bytes(in.upTo(48));
        if (shape & 1) {
            name.push_back(0);
        } else if (name.size() < kVstMaxProgNameLen) {
            name.resize(kVstMaxProgNameLen, static_cast<uint8_t>('n'));
        }
        return name;
    }

    void setChunk(ByteReader& in, int32_t index, float opt) {
        const uint8_t shape = in.byte() % 4;
        std::vector<uint8_t> block;
        void* data = nullptr;
        intptr_t declared = 0;
        if (shape == 0 && lastChunk) {
            // A host restoring what it just saved, straight from the plug-in's own block.
            data = lastChunk;
            declared = lastChunkSize;
        } else if (shape == 1) {
            data = nullptr;
            declared = hostValue(in);
        } else {
            block = in.bytes(in.upTo(64));
            data = block.data();
            declared = static_cast<intptr_t>(block.size());
            // The host may declare less than it hands over, never more.
            if (shape == 3) declared = -static_cast<intptr_t>(in.upTo(4)) + (declared / 2);
        }
        float expected[kParameters] = {};
        const bool whole = data && declared >= 28;
        if (whole) {
            for (int32_t i = 0; i < kParameters; ++i) {
                float v;
                std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * i, sizeof v);
                // A not-a-number leaves its parameter as it was.
                expected[i] = std::isnan(v) ? effect->getParameter(effect, i)
                                            : (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));
            }
        }
        call(effSetChunk, index, declared, data, opt);
        if (!whole) return;
        for (int32_t i = 0; i < kParameters; ++i) {
            const float stored = effect->getParameter(effect, i);
            require(std::memcmp(&stored, &expected[i], sizeof stored) == 0);
        }
    }

    AEffect* effect = nullptr;
    void* lastChunk = nullptr;
    intptr_t lastChunkSize = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    HostSession session;
    for (int calls = 0; calls < 256 && !in.exhausted(); ++calls) {
        switch (in.byte() % 6) {
        case 0:
            session.setParameter(in);
            break;
        case 1:
            session.getParameter(in);
            break;
        case 2:
            session.process<float>(in);
            break;
        case 3:
            session.process<double>(in);
            break;
        case 4:
            session.dispatch(in);
            break;
        default:
            if (in.byte() == 0xFF) {
                // The host closes the instance, with its last chunk block out, and opens another.
                session.close();
                session.create();
            } else {
                session.dispatch(in);
            }
            break;
        }
    }
    return 0;
}
