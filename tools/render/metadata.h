// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "file_chunks.h"
#include "flac_metadata.h"

#include <memory>
#include <string>
#include <vector>

namespace render {

// What an input file holds besides its audio, as read before the render.
struct Metadata {
    enum class Kind { None, Wav, Aiff, Flac } kind = Kind::None;
    std::vector<Chunk> chunks;              // WAV or AIFF chunks that are not the audio's own
    std::shared_ptr<FlacBlocks> flacBlocks; // FLAC blocks worth carrying
    TagList tags;                           // the common tags, by their Vorbis comment names
    std::vector<std::string> faults;        // items that could not be read, and why
};

// A chunk or block larger than this is left out and named: what the metadata of an audio file
// may reasonably hold, and the most a FLAC block can.
constexpr uint64_t kMaxMetadataItem = 16u << 20;

Metadata readMetadata(const std::string& path);

// What became of an input's metadata in its output.
struct MetadataOutcome {
    std::vector<std::string> carried;
    std::vector<std::string> dropped; // each with the reason
};

// Puts into the complete output open as fd (in libsndfile's outputFormat) whatever it can hold
// of the input's metadata: every item as it was where the container is the same (a
// broadcast-wave bext chunk with codingHistory appended as a line of its coding history), the
// common tags mapped across containers. What has no place, or describes the input's audio, is
// dropped and named. False only if the output could not be written.
bool carryMetadata(const Metadata& input, int fd, int outputFormat,
                   const std::string& scratchFolder, const std::string& codingHistory,
                   MetadataOutcome& outcome, std::string& error);

} // namespace render
