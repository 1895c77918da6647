// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render {

// The chunk containers of WAV (RIFF, RF64, BW64) and AIFF (FORM AIFF, AIFC): a header naming
// the container, then chunks of a four-character id, a size and a body padded to an even
// length. WAV sizes are little-endian, AIFF sizes big-endian.
enum class ChunkContainer { None, Riff, Aiff };

struct Chunk {
    std::string id;   // four characters
    std::string body; // without the pad byte
};

// A chunk's id as a report shows it: without its trailing spaces, unprintable bytes as '?'.
std::string chunkIdName(const std::string& id);

// What a file's chunk list holds: every chunk's id, with the bodies of those small enough to
// keep. The bodies of the audio chunks (data, SSND) are never read.
struct ChunkList {
    ChunkContainer container = ChunkContainer::None;
    std::vector<Chunk> chunks;       // in file order; audio chunks with empty bodies
    std::vector<std::string> faults; // chunks left out, with the reason
};

// The chunks of the file at path; container None for a file that is neither WAV nor AIFF.
// A chunk whose body is over maxBody bytes, or that runs past the end of the file, is left
// out and named in faults.
ChunkList readChunks(const std::string& path, uint64_t maxBody);

// Appends the chunks at the end of the complete file open as fd and corrects the container's
// size in its header (the RF64 size in its ds64 chunk). False, the file unchanged, if the
// file is not a chunk container, or a plain WAV or AIFF would pass its 4 GiB.
bool appendChunks(int fd, const std::vector<Chunk>& chunks, std::string& error);

// The LIST chunk of INFO entries for the (id, text) pairs, and the entries of one.
Chunk infoListChunk(const std::vector<std::pair<std::string, std::string>>& entries);
std::vector<std::pair<std::string, std::string>> infoEntries(const Chunk& list);

} // namespace render
