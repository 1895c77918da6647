// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "corvalith2.h"

#include "parameter_text.h"

#include <cstring>
#include <new>

namespace {

// Copies a whole identity text; the tables' texts fit their fields.
bool copyIdentity(std::string_view source, char* text, size_t maxLength) {
    // Keeps at most maxLength characters, and the zero byte lands at text[length], so the
    // destination needs room for maxLength + 1 bytes. A string_view carries no terminator of its
    // own, which is why the zero is written separately.
    const size_t length = source.size() < maxLength ? source.size() : maxLength;
    std::memcpy(text, source.data(), length);
    text[length] = 0;
    return true;
}

} // namespace

Corvalith2::Corvalith2(audioMasterCallback audioMaster, corvalith2::SeedDraw seedDraw)
    : AudioEffectX(audioMaster, kNumPrograms, corvalith2::kNumParameters), engine_(seedDraw) {
    // These views point at string literals, which live as long as the program, so the set owns no
    // text. canDo compares against them.
    canDoSet_ = {"plugAsChannelInsert", "plugAsSend", "x2in2out"};
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueId);
    canProcessReplacing(true);
    canDoubleReplacing(true);
    programsAreChunks(true);
    // sizeof a literal counts its zero byte, so 8 bytes are copied and the name is terminated.
    std::memcpy(programName_, "Default", sizeof "Default");
}

void Corvalith2::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
    // The rate is asked for on every call, so a changed rate reaches the engine with the next
    // block.
    engine_.processReplacing(inputs, outputs, sampleFrames, getSampleRate());
}

void Corvalith2::processDoubleReplacing(double** inputs, double** outputs, int32_t sampleFrames) {
    engine_.processDoubleReplacing(inputs, outputs, sampleFrames, getSampleRate());
}

void Corvalith2::setProgramName(char* name) {
    // The host's text is never read past its zero byte or the field's 24 characters.
    size_t length = 0;
    // The bound is tested before the character: a name of 24 or more characters ends the loop at
    // length 24 without name[24] being read. The zero below then goes into the field's last
    // element.
    while (length < kVstMaxProgNameLen && name[length] != 0)
        ++length;
    std::memcpy(programName_, name, length);
    programName_[length] = 0;
}

void Corvalith2::getProgramName(char* name) {
    // Bounded and terminated by its own write, whatever the field holds.
    size_t length = 0;
    while (length < kVstMaxProgNameLen && programName_[length] != 0) {
        name[length] = programName_[length];
        ++length;
    }
    name[length] = 0;
}

void Corvalith2::getParameterLabel(int32_t index, char* label) {
    corvalith2::writeParameterLabel(index, label);
}

void Corvalith2::getParameterDisplay(int32_t index, char* text) {
    corvalith2::writeParameterDisplay(index, engine_.getParameter(index), text);
}

void Corvalith2::getParameterName(int32_t index, char* text) {
    corvalith2::writeParameterName(index, text);
}

int32_t Corvalith2::getChunk(void** data, bool) {
    corvalith2::ParameterFloats values;
    // Values are stored at their parameter's index, the same order in which setChunk hands them
    // back to the engine.
    for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
        values[i] = engine_.getParameter(i);
    // Encoded into the member, not a local, because the pointer handed out has to outlive this
    // call.
    corvalith2::encodeStateChunk(values, chunk_);
    *data = chunk_.data();
    return corvalith2::kStateChunkSize;
}

int32_t Corvalith2::setChunk(void* data, int32_t byteSize, bool) {
    corvalith2::ParameterFloats values;
    // Decoding goes into a local array first, so a rejected block returns before any setParameter
    // call and leaves every current value as it was.
    if (!corvalith2::decodeStateChunk(data, byteSize, values)) return 0;
    for (int32_t i = 0; i < corvalith2::kNumParameters; ++i)
        engine_.setParameter(i, values[i]);
    return 0;
}

bool Corvalith2::getEffectName(char* name) {
    return copyIdentity("Corvalith2", name, kVstMaxEffectNameLen);
}

bool Corvalith2::getVendorString(char* text) {
    return copyIdentity("fenmoravik", text, kVstMaxVendorStrLen);
}

bool Corvalith2::getProductString(char* text) {
    return copyIdentity("fenmoravik Corvalith2", text, kVstMaxProductStrLen);
}

int32_t Corvalith2::canDo(char* text) {
    // The view measures its length up to the zero byte, so text must be terminated. Only an exact
    // match of the whole text, case included, answers 1; everything else gets -1.
    const std::string_view asked(text);
    for (std::string_view capability : canDoSet_)
        if (asked == capability) return 1;
    return -1;
}

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
    // When no memory can be had, the nothrow form yields null instead of throwing, and
    // VSTPluginMain passes that on to the host as a null result.
    return new (std::nothrow) Corvalith2(audioMaster);
}
