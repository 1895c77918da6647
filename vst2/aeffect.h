// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The VST 2.4 binary interface: the record a host and a plug-in share, the entry-point
// type, and the opcode, flag and category values both sides must agree on.
// Written from the published facts of the interface; layouts are checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// Fixes the memory layout and the numbering through which a host and a plug-in call each other
// without sharing any classes. The host reaches the plug-in through the function pointers stored
// in AEffect, and the plug-in reaches the host through an audioMasterCallback. Both general calls
// carry the same opcode, index, value, ptr and opt arguments, whose meaning depends on the opcode.
// Audio blocks and parameter values bypass the opcodes through pointers of their own. The two
// sides are compiled apart, so a moved field or a renumbered opcode breaks calls at run time.
#define VST2_CALLBACK __cdecl
#else
#define VST2_CALLBACK
#endif

// Hosts are built with 8-byte packing on every platform; the record must match theirs.
#pragma pack(push, 8)

struct AEffect;

using audioMasterCallback = intptr_t(VST2_CALLBACK*)(AEffect* effect, int32_t opcode, int32_t index,
                                                     intptr_t value, void* ptr, float opt);
using AEffectDispatcherProc = intptr_t(VST2_CALLBACK*)(AEffect* effect, int32_t opcode,
                                                       int32_t index, intptr_t value, void* ptr,
                                                       float opt);
using AEffectProcessProc = void(VST2_CALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                                int32_t sampleFrames);
using AEffectProcessDoubleProc = void(VST2_CALLBACK*)(AEffect* effect, double** inputs,
                                                      double** outputs, int32_t sampleFrames);
using AEffectSetParameterProc = void(VST2_CALLBACK*)(AEffect* effect, int32_t index,
                                                     float parameter);
using AEffectGetParameterProc = float(VST2_CALLBACK*)(AEffect* effect, int32_t index);

// Field order and widths are the contract: a change in either shifts what follows it. On 64-bit
// builds the compiler pads 4 bytes after magic and after flags so that the next 8-byte member is
// aligned.
struct AEffect {
    int32_t magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // the old accumulating call
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    // A bitwise OR of VstAEffectFlags values.
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    // Belongs to the plug-in side: audioeffect.cpp stores its AudioEffect pointer here and casts
    // it back on each call through the record.
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    // Pads the record to its full size: on 64-bit builds it starts at offset 136, and 136 + 56 =
    // 192.
    char future[56];
};

#pragma pack(pop)

// Packs four characters with the first in the highest byte. Each goes through unsigned char first,
// because a negative char would sign-extend and set the bits of the characters above it.
constexpr int32_t fourCharCode(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

// 'V', 's', 't', 'P' are 0x56, 0x73, 0x74, 0x50, so the value is 0x56737450.
constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');
constexpr int32_t kVstVersion = 2400;

// Text calls pass a bare char pointer with no size, so these limits are all that a writer has to
// bound its output by.
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxEffectNameLen = 32;

// Each value is a single bit, so flags combine by OR: effFlagsCanReplacing (16) with
// effFlagsProgramChunks (32) gives 48. The gaps in the shifts are part of the interface and must
// stay.
enum VstAEffectFlags : int32_t {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

enum VstPlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect,
    kPlugCategSynth,
    kPlugCategAnalysis,
    kPlugCategMastering,
    kPlugCategSpacializer,
    kPlugCategRoomFx,
    kPlugSurroundFx,
    kPlugCategRestoration,
    kPlugCategOfflineProcess,
    kPlugCategShell,
    kPlugCategGenerator,
};

// Host to plug-in.
enum AEffectOpcodes : int32_t {
    // Only this first value is written out and the rest count up from it, so an entry added,
    // removed or moved renumbers those after it. Opcodes that go unused here still have to hold
    // their place.
    effOpen = 0,
    effClose,
    effSetProgram,
    effGetProgram,
    effSetProgramName,
    effGetProgramName,
    effGetParamLabel,
    effGetParamDisplay,
    effGetParamName,
    effGetVu,
    // The rate travels in opt, whereas effSetBlockSize carries its number in value.
    effSetSampleRate,
    effSetBlockSize,
    effMainsChanged,
    effEditGetRect,
    effEditOpen,
    effEditClose,
    effEditDraw,
    effEditMouse,
    effEditKey,
    effEditIdle,
    effEditTop,
    effEditSleep,
    effIdentify,
    // ptr is the address of a pointer that the plug-in fills in, and the return value is the byte
    // count. For effSetChunk ptr is the data itself and value its size; in both, a nonzero index
    // means a single preset.
    effGetChunk,
    effSetChunk,
    effProcessEvents,
    effCanBeAutomated,
    effString2Parameter,
    effGetNumProgramCategories,
    effGetProgramNameIndexed,
    effCopyProgram,
    effConnectInput,
    effConnectOutput,
    effGetInputProperties,
    effGetOutputProperties,
    effGetPlugCategory,
    effGetCurrentPosition,
    effGetDestinationBuffer,
    effOfflineNotify,
    effOfflinePrepare,
    effOfflineRun,
    effProcessVarIo,
    effSetSpeakerArrangement,
    effSetBlockSizeAndSampleRate,
    effSetBypass,
    effGetEffectName,
    effGetErrorText,
    effGetVendorString,
    effGetProductString,
    effGetVendorVersion,
    effVendorSpecific,
    effCanDo,
    effGetTailSize,
    effIdle,
    effGetIcon,
    effSetViewPosition,
    effGetParameterProperties,
    effKeysRequired,
    effGetVstVersion,
    effEditKeyDown,
    effEditKeyUp,
    effSetEditKnob,
    effGetMidiProgramName,
    effGetCurrentMidiProgram,
    effGetMidiProgramCategory,
    effHasMidiProgramsChanged,
    effGetMidiKeyName,
    effBeginSetProgram,
    effEndSetProgram,
    effGetSpeakerArrangement,
    effShellGetNextPlugin,
    effStartProcess,
    effStopProcess,
    effSetTotalSampleToProcess,
    effSetPanLaw,
    effBeginLoadBank,
    effBeginLoadProgram,
    effSetProcessPrecision,
    effGetNumMidiInputChannels,
    effGetNumMidiOutputChannels,
};

// Plug-in to host.
enum AudioMasterOpcodes : int32_t {
    // Numbered one by one because the list has gaps, such as 4 and 5; without its explicit value
    // audioMasterWantMidi would become 4.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
};

#if INTPTR_MAX == INT64_MAX
// Stops the build if a compiler or packing setting lays the record out differently. The offsets
// checked next help to locate a shift that padding elsewhere could hide from the total size.
static_assert(sizeof(AEffect) == 192, "AEffect must match the hosts' 64-bit layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect::object offset");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect::uniqueID offset");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect double call offset");
#else
// With 4-byte pointers there is no padding: 22 fields of 4 bytes make 88, and the 56 reserved
// bytes bring it to 144.
static_assert(sizeof(AEffect) == 144, "AEffect must match the hosts' 32-bit layout");
#endif
