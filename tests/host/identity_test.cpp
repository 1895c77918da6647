// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The module as a host first meets it: the entry point, the AEffect record and the identity
// answers of the dispatcher, reached through dlopen alone.
#include "built_module.h"
#include "module_path.h"
#include "plugin_host.h"
#include "plugin_instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using vsthost::PluginInstance;

namespace {

// These tests drive the built module the way a host does: they call its entry with a host
// callback, read the record it fills in, and send opcodes through the dispatcher. Each test that
// needs a plug-in makes its own, so parameter changes in one cannot reach another. The counter
// below is the exception: it is shared between the callback and the entry point test, because a
// plain function pointer carries no state of its own.
int versionQueries = 0;
intptr_t VST2_CALLBACK hostWithoutVersion(AEffect* effect, int32_t opcode, int32_t, intptr_t, void*,
                                          float) {
    // The null effect is part of the condition: the version is asked for before an instance
    // exists, so a query that passed one would not be counted.
    if (opcode == audioMasterVersion && effect == nullptr) ++versionQueries;
    return 0;
}

} // namespace

TEST(EntryPoint, BothExportedNamesLeadToTheSameEntry) {
    std::string error;
    auto library = vsthost::DynamicLibrary::open(modulePath(), error);
    // An assertion, not an expectation, since the next lines dereference the library.
    ASSERT_TRUE(library) << error;
    EXPECT_NE(library->symbol("VSTPluginMain"), nullptr);
    EXPECT_NE(library->symbol("main"), nullptr);
}

TEST(EntryPoint, HostAnsweringVersionZeroGetsNoInstance) {
    // Cleared first so that the exact count below also holds when the test is repeated in one
    // process.
    versionQueries = 0;
    EXPECT_EQ(builtModule().entry()(hostWithoutVersion), nullptr);
    EXPECT_EQ(versionQueries, 1);
    EXPECT_EQ(builtModule().entry()(nullptr), nullptr);
}

TEST(Identity, RecordDescribesTheEffect) {
    auto plugin = newInstance();
    const AEffect* e = plugin->effect();
    EXPECT_EQ(e->magic, 0x56737450);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numPrograms, 0);
    EXPECT_EQ(e->numParams, 7);
    EXPECT_EQ(e->uniqueID, 0x6B76726E);
    EXPECT_EQ(e->flags, 0x1030);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_NE(e->processDoubleReplacing, nullptr);
}

TEST(Identity, DispatcherAnswers) {
    auto plugin = newInstance();
    EXPECT_EQ(plugin->effectName(), "Corvalith2");
    EXPECT_EQ(plugin->vendorString(), "fenmoravik");
    EXPECT_EQ(plugin->productString(), "fenmoravik Corvalith2");
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), 1);
    EXPECT_EQ(plugin->dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(plugin->dispatch(effGetProgram), 0);
    // Indices 7 and -1 lie outside the seven parameters, yet get the same answer as 0 and 6.
    for (int32_t index : {0, 6, 7, -1})
        EXPECT_EQ(plugin->dispatch(effCanBeAutomated, index), 1);
    EXPECT_EQ(plugin->dispatch(effEditGetRect), 0) << "no editor";
    EXPECT_EQ(plugin->dispatch(effGetTailSize), 0);
    EXPECT_EQ(plugin->dispatch(9999), 0);
}

TEST(Identity, NameIsWrittenWithItsZeroByteAndNothingBeyond) {
    auto plugin = newInstance();
    char buffer[64];
    // The filler makes any byte the plug-in leaves alone recognisable.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(plugin->dispatch(effGetEffectName, 0, 0, buffer), 1);
    // Twelve bytes are compared: ten letters and digits, the zero at index 10, and at index 11 an
    // 'x' that must have survived the call.
    EXPECT_EQ(std::memcmp(buffer, "Corvalith2\0x", 12), 0);
}

TEST(Identity, CanDoMatchesWholeCaseSensitiveStringsOnly) {
    auto plugin = newInstance();
    struct Case {
        const char* text;
        int32_t answer;
    };
    // The refused strings are near misses: wrong case, a bare prefix, a missing first letter, one
    // letter too many. A refusal is -1, distinct from the 0 that a null pointer gets.
    const Case cases[] = {
        {"plugAsChannelInsert", 1},
        {"plugAsSend", 1},
        {"x2in2out", 1},
        {"plugassend", -1},
        {"plugAs", -1},
        {"2in2out", -1},
        {"", -1},
        {"x2in2outs", -1},
        {"receiveVstMidiEvent", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin->canDo(c.text), c.answer) << c.text;
}

TEST(HostCalls, NullTextPointersAreIgnored) {
    auto plugin = newInstance();
    for (int32_t opcode : {effGetEffectName, effGetVendorString, effGetProductString, effCanDo,
                           effGetParamName, effGetParamLabel, effGetParamDisplay, effGetProgramName,
                           effSetProgramName, effGetChunk, effSetChunk})
        EXPECT_EQ(plugin->dispatch(opcode, 0, 28, nullptr), 0) << "opcode " << opcode;
    // The instance must still answer normally after all those calls.
    EXPECT_EQ(plugin->effectName(), "Corvalith2");
}

TEST(HostCalls, ParametersThroughTheRecord) {
    auto plugin = newInstance();
    // These values are exact in binary, so comparing floats for equality is sound.
    const float defaults[] = {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(plugin->getParameter(i), defaults[i]);
    // 1.5 reads back unchanged: values above 1 are stored without clamping.
    plugin->setParameter(2, 1.5f);
    EXPECT_EQ(plugin->getParameter(2), 1.5f);
    // Writes just past either end are dropped, and reads there give 0. Writing 0.25 rather than 0
    // would expose a value that had been stored.
    plugin->setParameter(7, 0.25f);
    plugin->setParameter(-1, 0.25f);
    EXPECT_EQ(plugin->getParameter(7), 0.0f);
    EXPECT_EQ(plugin->getParameter(-1), 0.0f);
}

TEST(HostCalls, ManyInstancesLiveSideBySideAndCloseIndependently) {
    auto first = newInstance();
    auto second = newInstance();
    // 0.25 differs from the default 0, so parameter storage shared between instances would show in
    // the second.
    first->setParameter(0, 0.25f);
    EXPECT_EQ(second->getParameter(0), 0.0f);
    // Closes the first instance while the second is open, which must keep working.
    first.reset();
    EXPECT_EQ(second->effectName(), "Corvalith2");
}
