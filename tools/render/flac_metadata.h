// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <FLAC/metadata.h>

#include <string>
#include <utility>
#include <vector>

namespace render {

using TagList = std::vector<std::pair<std::string, std::string>>;

// Metadata blocks of a FLAC file, owned: the Vorbis comments, pictures, application blocks and
// cue sheet that a render carries over. Stream information, seek tables and padding describe
// the audio or the file and are the written file's own.
class FlacBlocks {
  public:
    FlacBlocks() = default;
    ~FlacBlocks();
    FlacBlocks(const FlacBlocks&) = delete;
    FlacBlocks& operator=(const FlacBlocks&) = delete;

    void add(FLAC__StreamMetadata* block) { blocks_.push_back(block); }
    const std::vector<FLAC__StreamMetadata*>& blocks() const { return blocks_; }

  private:
    std::vector<FLAC__StreamMetadata*> blocks_;
};

// The blocks worth carrying from the FLAC file at path; false if it is not a FLAC file. A
// comment that is not valid UTF-8 is left out of the block and named in faults.
bool readFlacBlocks(const std::string& path, FlacBlocks& blocks, std::vector<std::string>& faults);

// The (upper-case name, value) pairs of the blocks' Vorbis comments, in order.
TagList flacComments(const FlacBlocks& blocks);
// A Vorbis comment block of the pairs.
FLAC__StreamMetadata* flacCommentBlock(const TagList& tags);

// Puts copies of the blocks into the complete FLAC file open as fd, after its stream
// information, replacing comments and pictures it holds. When the file must grow, it is
// rewritten through a scratch file in scratchFolder.
bool writeFlacBlocks(int fd, const std::string& scratchFolder,
                     const std::vector<FLAC__StreamMetadata*>& blocks, std::string& error);

// "picture", "application block", ... for a block's type.
std::string flacBlockName(const FLAC__StreamMetadata* block);

} // namespace render
