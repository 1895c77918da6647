// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "audioeffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Turns calls made through the C function pointers of an AEffect record into virtual calls on the
// object that owns the record. The constructor fills in the record and stores the object's address
// in it, and the entry functions read that address back on each call. Opcodes arrive at the most
// derived dispatcher: AudioEffectX answers the descriptive ones and hands the rest to AudioEffect,
// which covers lifetime, settings, text and chunks. effClose destroys the object and the record
// inside it, so it has to be the last call.
AudioEffect* instanceOf(AEffect* effect) {
    return static_cast<AudioEffect*>(effect->object);
}

intptr_t VST2_CALLBACK dispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                     void* ptr, float opt) {
    return instanceOf(effect)->dispatcher(opcode, index, value, ptr, opt);
}

// Adds nothing to the outputs. The record still gets a real function here, so a host that makes
// the old call does not jump through a null pointer.
void VST2_CALLBACK accumulatingProcessEntry(AEffect*, float**, float**, int32_t) {}

void VST2_CALLBACK processReplacingEntry(AEffect* effect, float** inputs, float** outputs,
                                         int32_t sampleFrames) {
    instanceOf(effect)->processReplacing(inputs, outputs, sampleFrames);
}

void VST2_CALLBACK processDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                               int32_t sampleFrames) {
    instanceOf(effect)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

void VST2_CALLBACK setParameterEntry(AEffect* effect, int32_t index, float value) {
    instanceOf(effect)->setParameter(index, value);
}

float VST2_CALLBACK getParameterEntry(AEffect* effect, int32_t index) {
    return instanceOf(effect)->getParameter(index);
}

// Clamps instead of truncating: on a 64-bit build a plain cast would turn 4294967296 into 0, while
// this gives 2147483647. Where intptr_t is 32 bits wide neither test can be true.
int32_t saturateToInt32(intptr_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

} // namespace

// cEffect() zeroes the whole record first, so fields not assigned below, such as user and the
// reserved ones, are 0 or null.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster(audioMaster), cEffect() {
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = accumulatingProcessEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    // Double precision is not announced here although its entry is filled in below; a subclass
    // turns it on with canDoubleReplacing.
    cEffect.flags = effFlagsCanReplacing;
    cEffect.initialDelay = 0;
    cEffect.ioRatio = 1.0f;
    // Here this is an AudioEffect*, exactly the type instanceOf casts back to. Storing a subclass
    // pointer could give a wrong address under multiple inheritance.
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

// Touches only the given bits: with flags at 16, setting 32 gives 48, and clearing 32 gives 16
// again.
void AudioEffect::setFlag(int32_t flag, bool state) {
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

// Reports zero bytes and leaves the caller's pointer unwritten, so a plug-in with state to save
// overrides both chunk calls.
int32_t AudioEffect::getChunk(void**, bool) {
    return 0;
}
int32_t AudioEffect::setChunk(void*, int32_t, bool) {
    return 0;
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        // The object must have been created with new. The virtual destructor runs the subclass's
        // cleanup, and no member may be touched after this line, including in a dispatcher that
        // called this one.
        delete this;
        return 1;
    case effSetProgramName:
        if (text) setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text) getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text) getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text) getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text) getParameterName(index, text);
        return 0;
    case effSetSampleRate:
        // Some hosts send 0 before they are ready; one block at such a rate would poison the
        // filters for the life of the instance, so only a usable rate is taken.
        if (std::isfinite(opt) && opt > 0.0f) setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(saturateToInt32(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effGetChunk:
        // An override can write through data without a check of its own. effSetChunk has no such
        // test, so its override receives ptr as the host sent it, null included.
        if (!ptr) return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        return setChunk(ptr, saturateToInt32(value), index != 0);
    default:
        // No programs, no editor: effGetProgram, the editor opcodes and everything else is 0.
        return 0;
    }
}

// A subclass that adds opcodes follows the same pattern: answer its own and pass the others down,
// or lifetime calls such as effClose are lost.
intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
    char* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetEffectName:
        return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString:
        return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
        return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return text ? canDo(text) : 0;
    case effGetVstVersion:
        return getVstVersion();
    default:
        // The qualified name makes this a non-virtual call; an unqualified one would come back
        // here without end.
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

// Runs when effMainsChanged arrives with a nonzero value. An override must call this version to
// keep the MIDI request.
void AudioEffectX::resume() {
    char midiEvents[] = "receiveVstMidiEvent";
    // Sent only if canDo answers exactly 1. The default canDo returns 0, so a plug-in that does
    // not override it never asks for MIDI.
    if (canDo(midiEvents) == 1 && audioMaster)
        audioMaster(&cEffect, audioMasterWantMidi, 0, 1, nullptr, 0.0f);
}

