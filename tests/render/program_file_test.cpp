// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The program file codec on its own: what it accepts, and each way a file can be malformed.
#include "aeffect.h"
#include "program_file.h"

#include <gtest/gtest.h>

using render::decodeProgramFile;
using render::encodeProgramFile;
using render::ProgramFile;

namespace {

// holdsChunk is left at its default, which the tests below rely on being true. The chunk is five
// bytes long, so a patched size of 6 is one byte too many.
ProgramFile chunkProgram() {
    ProgramFile program;
    program.pluginId = fourCharCode('k', 'v', 'r', 'n');
    program.pluginVersion = 1;
    program.numParams = 7;
    program.programName = "Warm";
    program.chunk = {1, 2, 3, 4, 5};
    return program;
}

// The empty braces zero the fields that are not set here.
AEffect effectWith(int32_t uniqueId, int32_t flags, int32_t numParams) {
    AEffect effect{};
    effect.uniqueID = uniqueId;
    effect.flags = flags;
    effect.numParams = numParams;
    return effect;
}

} // namespace

TEST(ProgramFileCodec, ChunkAndParameterProgramsRoundTrip) {
    ProgramFile decoded;
    std::string error;
    ASSERT_TRUE(decodeProgramFile(encodeProgramFile(chunkProgram()), decoded, error)) << error;
    EXPECT_TRUE(decoded.holdsChunk);
    EXPECT_EQ(decoded.pluginId, chunkProgram().pluginId);
    EXPECT_EQ(decoded.programName, "Warm");
    EXPECT_EQ(decoded.chunk, chunkProgram().chunk);

    // The copy still carries its chunk, and holdsChunk decides which of the two is encoded.
    // numParams stays 7 while three values are expected back, so the list's own length is what
    // counts.
    ProgramFile values = chunkProgram();
    values.holdsChunk = false;
    values.parameters = {0.25f, -1.5f, 1.0f};
    const std::vector<uint8_t> bytes = encodeProgramFile(values);
    // Bytes 8 to 11 hold the kind tag, the same place the malformed cases below patch.
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FxCk");
    ASSERT_TRUE(decodeProgramFile(bytes, decoded, error)) << error;
    EXPECT_FALSE(decoded.holdsChunk);
    EXPECT_EQ(decoded.parameters, values.parameters);
}

TEST(ProgramFileCodec, RefusesEveryTruncationAndMalformedHeader) {
    const std::vector<uint8_t> whole = encodeProgramFile(chunkProgram());
    // The name is a marker: a failed decode must leave its output argument alone, which the last
    // line of this test checks after all the failures.
    ProgramFile decoded = chunkProgram();
    decoded.programName = "untouched";
    std::string error;
    // The full length is left out, since that one decodes.
    for (size_t size = 0; size < whole.size(); ++size) {
        EXPECT_FALSE(decodeProgramFile({whole.begin(), whole.begin() + long(size)}, decoded, error))
            << size << " bytes";
    }

    // Overwrites bytes in place and keeps the length, so the patch must end inside the file.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> copy = whole;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + long(at));
        return copy;
    };
    // Numbers are big-endian: {0, 0, 1, 0} at offset 4 claims 256 bytes. That field does not count
    // the file's first 8 bytes, so size - 8 + 1 is the smallest claim that is too long.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"other container", patched(0, {'R', 'I', 'F', 'F'}), "not a VST program file"},
        {"bank", patched(8, {'F', 'B', 'C', 'h'}), "bank"},
        {"unknown kind", patched(8, {'a', 'b', 'c', 'd'}), "unknown program kind"},
        {"size beyond the file", patched(4, {0, 0, 1, 0}), "truncated"},
        {"size one byte beyond the file", patched(4, {0, 0, 0, uint8_t(whole.size() - 8 + 1)}),
         "truncated"},
        {"negative parameter count", patched(24, {0xFF, 0xFF, 0xFF, 0xFF}), "negative"},
        {"chunk beyond the file", patched(56, {0, 0, 0, 6}), "truncated"},
        {"negative chunk size", patched(56, {0x80, 0, 0, 0}), "negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeProgramFile(c.bytes, decoded, error));
        // The reason is a part of the message, so the rest of its wording may change freely.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(decoded.programName, "untouched");
}

TEST(ProgramFileCodec, FitsOnlyThePluginItWasWrittenFor) {
    const int32_t kvrn = fourCharCode('k', 'v', 'r', 'n');
    std::string error;
    EXPECT_TRUE(render::programFitsPlugin(chunkProgram(),
                                          effectWith(kvrn, effFlagsProgramChunks, 7), error));
    EXPECT_FALSE(render::programFitsPlugin(
        chunkProgram(), effectWith(fourCharCode('a', 'b', 'c', 'd'), effFlagsProgramChunks, 7),
        error));
    // The message must name the id the program was written for, not only that of the plug-in
    // offered.
    EXPECT_NE(error.find("'kvrn'"), std::string::npos) << error;
    // Id and count match, but a plug-in without effFlagsProgramChunks cannot take a chunk.
    EXPECT_FALSE(render::programFitsPlugin(chunkProgram(), effectWith(kvrn, 0, 7), error));
    ProgramFile values = chunkProgram();
    values.holdsChunk = false;
    values.parameters = {0.5f, 0.5f};
    // Two values are matched against the plug-in's count: 7 is refused and 2 accepted, although
    // numParams still says 7.
    EXPECT_FALSE(render::programFitsPlugin(values, effectWith(kvrn, 0, 7), error));
    EXPECT_TRUE(render::programFitsPlugin(values, effectWith(kvrn, 0, 2), error));
}
