// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AEffect;

namespace render {

// A VST 2 program file (.fxp): the 'CcnK' container holding either the plug-in's opaque chunk
// ('FPCh') or one value per parameter ('FxCk'). Header fields are big-endian.
struct ProgramFile {
    int32_t pluginId = 0;
    int32_t pluginVersion = 0;
    int32_t numParams = 0;
    std::string programName;
    bool holdsChunk = true;
    std::vector<uint8_t> chunk;    // when holdsChunk
    std::vector<float> parameters; // otherwise
};

std::vector<uint8_t> encodeProgramFile(const ProgramFile& program);

// Reads a program file's bytes; false, with a one-line reason, for anything but a regular file
// of a program file's size. Opening never waits (on a FIFO, say).
bool readProgramFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// False, with a one-line reason, for anything but one whole program file.
bool decodeProgramFile(const std::vector<uint8_t>& bytes, ProgramFile& program, std::string& error);

// False, with a one-line reason, if the program was not written by this plug-in or does not
// match its shape (another unique ID, a chunk for a plug-in without chunks, a parameter count).
bool programFitsPlugin(const ProgramFile& program, const AEffect& effect, std::string& error);

// 'kvrn' for 0x6B76726E; the number alone when the bytes are not printable.
std::string fourCharText(int32_t code);

} // namespace render
