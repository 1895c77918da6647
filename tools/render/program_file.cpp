// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "program_file.h"

#include "aeffect.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// Converts between a ProgramFile and the bytes of a VST 2 program file, whose numbers are stored
// most significant byte first. Loading goes in three steps, each relying on the one before:
// readProgramFileBytes() gets the whole file into memory, decodeProgramFile() checks the layout
// and fills the structure, and programFitsPlugin() compares it with the loaded plug-in.
// encodeProgramFile() is the way back and uses the same header layout, so a change to one side
// needs the same change to the other. The functions share no state; the loading steps report
// failure as false.
constexpr int32_t kContainerMagic = fourCharCode('C', 'c', 'n', 'K');
constexpr int32_t kChunkProgramMagic = fourCharCode('F', 'P', 'C', 'h');
constexpr int32_t kParameterProgramMagic = fourCharCode('F', 'x', 'C', 'k');
constexpr int32_t kChunkBankMagic = fourCharCode('F', 'B', 'C', 'h');
constexpr int32_t kParameterBankMagic = fourCharCode('F', 'x', 'B', 'k');
constexpr int32_t kFormatVersion = 1;
// The writer keeps the last byte for a terminator, so 27 are usable; the reader also accepts a
// name that fills all 28.
constexpr size_t kProgramNameBytes = 28;
// Magic, size, kind, format version, ID, plug-in version, parameter count, program name.
constexpr size_t kHeaderBytes = 7 * 4 + kProgramNameBytes;
// Far beyond any program's chunk; a larger file is something else.
constexpr off_t kMaxFileBytes = 16 << 20;

// Most significant byte first on any machine: 56 becomes 00 00 00 38. The shifts work on the
// unsigned bits, so negative values are written as their two's complement.
void putInt(std::vector<uint8_t>& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

// The inverse of putInt(). It does no bounds check: the caller must have made sure that offset + 4
// bytes exist.
int32_t intAt(const std::vector<uint8_t>& bytes, size_t offset) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits = (bits << 8) | bytes[offset + i];
    return static_cast<int32_t>(bits);
}

void putFloat(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putInt(out, static_cast<int32_t>(bits));
}

// Copies the bits unchanged, so a NaN or a value outside 0..1 gets through decoding; applyPreset()
// is where values are checked.
float floatAt(const std::vector<uint8_t>& bytes, size_t offset) {
    const auto bits = static_cast<uint32_t>(intAt(bytes, offset));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::string fourCharText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        // One byte outside printable ASCII makes the whole code a plain number, so messages never
        // carry control characters. Bytes from 0x80 up are caught whether char is signed
        // (negative, below 0x20) or not (above 0x7E).
        if (c < 0x20 || c > 0x7E) return std::to_string(code);
        text += c;
    }
    return "'" + text + "' (" + std::to_string(code) + ")";
}

std::vector<uint8_t> encodeProgramFile(const ProgramFile& program) {
    std::vector<uint8_t> out;
    putInt(out, kContainerMagic);
    putInt(out, 0); // the size of what follows, filled in below
    putInt(out, program.holdsChunk ? kChunkProgramMagic : kParameterProgramMagic);
    putInt(out, kFormatVersion);
    putInt(out, program.pluginId);
    putInt(out, program.pluginVersion);
    // The parameter form counts the values really written and ignores numParams, so the count and
    // the data cannot disagree.
    putInt(out, program.holdsChunk ? program.numParams
                                   : static_cast<int32_t>(program.parameters.size()));
    char name[kProgramNameBytes] = {};
    // Copies at most 27 bytes into a zeroed array, so a longer name is cut, the field stays
    // terminated and its unused bytes are zero.
    std::strncpy(name, program.programName.c_str(), kProgramNameBytes - 1);
    out.insert(out.end(), name, name + kProgramNameBytes);
    if (program.holdsChunk) {
        putInt(out, static_cast<int32_t>(program.chunk.size()));
        out.insert(out.end(), program.chunk.begin(), program.chunk.end());
    } else {
        for (float value : program.parameters)
            putFloat(out, value);
    }
    // The size leaves out the first two fields, 8 bytes. With 4 parameters the file has 56 + 16 =
    // 72 bytes and the field says 64; the decoder adds the 8 back.
    const auto rest = static_cast<int32_t>(out.size() - 8);
    std::vector<uint8_t> size;
    putInt(size, rest);
    std::copy(size.begin(), size.end(), out.begin() + 4);
    return out;
}

bool readProgramFileBytes(const std::string& path, std::vector<uint8_t>& bytes,
                          std::string& error) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait here and never reach the
    // check for a regular file. That check uses the open descriptor, so it concerns the very file
    // that is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status;
    bool ok = fstat(fd, &status) == 0;
    if (ok && !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        ok = false;
    } else if (ok && status.st_size > kMaxFileBytes) {
        error = std::to_string(status.st_size) + " bytes, far more than a program file holds";
        ok = false;
    }
    bytes.resize(ok ? static_cast<size_t>(status.st_size) : 0);
    // read() may return less than asked for, so it is repeated until the size found by fstat() is
    // reached. An end of file before that is an error, not a shorter result; bytes added to the
    // file after fstat() are not read.
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            error = got < 0 ? std::strerror(errno) : "the file shrank while it was read";
            ok = false;
        }
        done += got > 0 ? static_cast<size_t>(got) : 0;
    }
    close(fd);
    return ok;
}

bool decodeProgramFile(const std::vector<uint8_t>& bytes, ProgramFile& program,
                       std::string& error) {
    // The length is tested first because intAt() would read past the end of a shorter file.
    if (bytes.size() < 4 || intAt(bytes, 0) != kContainerMagic) {
        error = "not a VST program file (no 'CcnK' at its start)";
        return false;
    }
    if (bytes.size() < kHeaderBytes) {
        error = "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the header";
        return false;
    }
    const int32_t kind = intAt(bytes, 8);
    // Banks start with the same container magic, so only the kind tells them apart; they get a
    // message of their own instead of "unknown program kind".
    if (kind == kChunkBankMagic || kind == kParameterBankMagic) {
        error = "a bank file (.fxb), not a program file";
        return false;
    }
    if (kind != kChunkProgramMagic && kind != kParameterProgramMagic) {
        error = "unknown program kind " + fourCharText(kind) + ", expected 'FPCh' or 'FxCk'";
        return false;
    }
    // Widened to 64 bits so that adding 8 cannot overflow. Only a file shorter than announced is
    // refused; extra bytes at the end are accepted.
    const int64_t declaredSize = intAt(bytes, 4);
    if (declaredSize < 0 || static_cast<uint64_t>(declaredSize) + 8 > bytes.size()) {
        error = "truncated: its header announces " + std::to_string(declaredSize + 8) +
                " bytes, the file has " + std::to_string(bytes.size());
        return false;
    }
    const int32_t numParams = intAt(bytes, 24);
    if (numParams < 0) {
        error = "malformed: negative parameter count";
        return false;
    }

    // Filled apart from the caller's program and moved there at the end, so a failure further down
    // leaves that one untouched.
    ProgramFile decoded;
    decoded.pluginId = intAt(bytes, 16);
    decoded.pluginVersion = intAt(bytes, 20);
    decoded.numParams = numParams;
    const char* name = reinterpret_cast<const char*>(bytes.data() + 7 * 4);
    // strnlen() stops at the field's end, since a name of 28 bytes has no terminator.
    decoded.programName.assign(name, strnlen(name, kProgramNameBytes));
    decoded.holdsChunk = kind == kChunkProgramMagic;
    if (decoded.holdsChunk) {
        if (bytes.size() < kHeaderBytes + 4) {
            error = "truncated: no chunk size";
            return false;
        }
        const int64_t chunkSize = intAt(bytes, kHeaderBytes);
        if (chunkSize < 0) {
            error = "malformed: negative chunk size";
            return false;
        }
        const size_t chunkStart = kHeaderBytes + 4;
        // The subtraction cannot wrap, because the file was found to hold at least chunkStart
        // bytes. In a file of 100 bytes, 40 are left for the chunk, so a size of 41 is refused.
        if (static_cast<uint64_t>(chunkSize) > bytes.size() - chunkStart) {
            error = "truncated: the chunk needs " + std::to_string(chunkSize) + " bytes, " +
                    std::to_string(bytes.size() - chunkStart) + " are left";
            return false;
        }
        decoded.chunk.assign(bytes.begin() + chunkStart, bytes.begin() + chunkStart + chunkSize);
    } else {
        // Multiplied in 64 bits, so a huge count cannot wrap to a small one. It also bounds the
        // loop below: a count of 1000000 in a file of 100 bytes needs 4000000 where 44 are left.
        if (static_cast<uint64_t>(numParams) * 4 > bytes.size() - kHeaderBytes) {
            error = "truncated: " + std::to_string(numParams) + " parameter values do not fit";
            return false;
        }
        for (int32_t i = 0; i < numParams; ++i)
            decoded.parameters.push_back(floatAt(bytes, kHeaderBytes + 4 * static_cast<size_t>(i)));
    }
    program = std::move(decoded);
    return true;
}

// The plug-in version is not compared, so a program saved by another version of the same plug-in
// passes. For a chunk the parameter count is not compared either; applyPreset() checks its size
// and the resulting values.
bool programFitsPlugin(const ProgramFile& program, const AEffect& effect, std::string& error) {
    if (program.pluginId != effect.uniqueID) {
        error = "it is for the plug-in with unique ID " + fourCharText(program.pluginId) +
                ", this plug-in's is " + fourCharText(effect.uniqueID);
        return false;
    }
    if (program.holdsChunk && !(effect.flags & effFlagsProgramChunks)) {
        error = "it holds a chunk, and this plug-in does not take chunks";
        return false;
    }
    if (!program.holdsChunk && program.parameters.size() != static_cast<size_t>(effect.numParams)) {
        error = "it holds " + std::to_string(program.parameters.size()) +
                " parameter values, this plug-in has " + std::to_string(effect.numParams);
        return false;
    }
    return true;
}

} // namespace render
