// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The VST3 binary interface, its base half: the scalar types, result codes, interface IDs and
// their byte order, the reference-counted base interface, byte streams and the plug-in factory.
// Declared from the published facts of the interface (IDs, method order, record layouts); the
// record sizes are checked below against the sizes the interface fixes for 64-bit platforms.
//
// Every interface is a C++ class of pure virtual methods with no data and no virtual
// destructor, so that an object's first word points at a table of its methods in declaration
// order, as the interface lays them out.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define VST3_METHOD __stdcall
#else
#define VST3_METHOD
#endif

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using TChar = char16_t; // UTF-16
using String128 = TChar[128];
using FIDString = const char*;
using TUID = char[16];

// Windows builds use COM's values; other platforms the interface's own small numbers.
#if defined(_WIN32)
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kInternalError = static_cast<tresult>(0x80004005u);
constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;
#endif
constexpr tresult kResultTrue = kResultOk;

// A 16-byte ID written as four 32-bit words. On Windows the bytes follow COM's GUID layout
// (the first word and the two halves of the second little-endian); elsewhere all four words
// are stored big-endian.
struct Uid {
    char bytes[16];
};

constexpr Uid makeUid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    auto byte = [](uint32_t word, int shift) { return static_cast<char>((word >> shift) & 0xFF); };
#if defined(_WIN32)
    return {{byte(w1, 0), byte(w1, 8), byte(w1, 16), byte(w1, 24), byte(w2, 16), byte(w2, 24),
             byte(w2, 0), byte(w2, 8), byte(w3, 24), byte(w3, 16), byte(w3, 8), byte(w3, 0),
             byte(w4, 24), byte(w4, 16), byte(w4, 8), byte(w4, 0)}};
#else
    return {{byte(w1, 24), byte(w1, 16), byte(w1, 8), byte(w1, 0), byte(w2, 24), byte(w2, 16),
             byte(w2, 8), byte(w2, 0), byte(w3, 24), byte(w3, 16), byte(w3, 8), byte(w3, 0),
             byte(w4, 24), byte(w4, 16), byte(w4, 8), byte(w4, 0)}};
#endif
}

inline bool sameUid(const char* a, const Uid& b) {
    if (!a) return false;
    for (int i = 0; i < 16; ++i)
        if (a[i] != b.bytes[i]) return false;
    return true;
}

class FUnknown {
  public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult VST3_METHOD queryInterface(const TUID iid, void** object) = 0;
    virtual uint32_t VST3_METHOD addRef() = 0;
    virtual uint32_t VST3_METHOD release() = 0;
};

enum StreamSeekMode : int32_t { kIBSeekSet = 0, kIBSeekCur, kIBSeekEnd };

class IBStream : public FUnknown {
  public:
    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    virtual tresult VST3_METHOD read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult VST3_METHOD write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult VST3_METHOD seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult VST3_METHOD tell(int64_t* pos) = 0;
};

class IPluginBase : public FUnknown {
  public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult VST3_METHOD initialize(FUnknown* context) = 0;
    virtual tresult VST3_METHOD terminate() = 0;
};

enum FactoryFlags : int32_t {
    kNoFactoryFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4,
};

constexpr int32_t kManyInstances = 0x7FFFFFFF;

struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

struct PClassInfo {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    TChar name[64];
    uint32_t classFlags;
    char subCategories[128];
    TChar vendor[64];
    TChar version[64];
    TChar sdkVersion[64];
};

class IPluginFactory : public FUnknown {
  public:
    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult VST3_METHOD getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t VST3_METHOD countClasses() = 0;
    virtual tresult VST3_METHOD getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult VST3_METHOD createInstance(FIDString cid, FIDString iid, void** object) = 0;
};

class IPluginFactory2 : public IPluginFactory {
  public:
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult VST3_METHOD getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
  public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult VST3_METHOD getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult VST3_METHOD setHostContext(FUnknown* context) = 0;
};

using GetPluginFactoryProc = IPluginFactory*(VST3_METHOD*)();

static_assert(sizeof(PFactoryInfo) == 452, "factory info layout");
static_assert(sizeof(PClassInfo) == 116, "class info layout");
static_assert(sizeof(PClassInfo2) == 440, "class info 2 layout");
static_assert(sizeof(PClassInfoW) == 696, "unicode class info layout");

} // namespace vst3
