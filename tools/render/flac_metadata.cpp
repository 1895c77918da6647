// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "flac_metadata.h"

#include "report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace render {

namespace {

// Copies metadata blocks from one FLAC file to another through libFLAC's chain and iterator. On
// reading, the wanted blocks are cloned out of the source's chain into a FlacBlocks, with unusable
// comments dropped and several comment blocks merged into one. On writing, the target's own blocks
// of the same types give way to copies of those passed in, and the file is either updated in place
// or rebuilt in a scratch file and copied back over the same descriptor. The tag functions turn
// comment blocks into name and value pairs and back. The deleters tie libFLAC and stdio handles to
// scope, so early returns release them.
struct ChainDeleter {
    void operator()(FLAC__Metadata_Chain* chain) const { FLAC__metadata_chain_delete(chain); }
};
using Chain = std::unique_ptr<FLAC__Metadata_Chain, ChainDeleter>;

struct IteratorDeleter {
    void operator()(FLAC__Metadata_Iterator* it) const { FLAC__metadata_iterator_delete(it); }
};
using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, IteratorDeleter>;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

size_t readFile(void* data, size_t size, size_t count, FLAC__IOHandle handle) {
    return std::fread(data, size, count, static_cast<FILE*>(handle));
}
size_t writeFile(const void* data, size_t size, size_t count, FLAC__IOHandle handle) {
    return std::fwrite(data, size, count, static_cast<FILE*>(handle));
}
int seekFile(FLAC__IOHandle handle, FLAC__int64 offset, int whence) {
    return fseeko(static_cast<FILE*>(handle), static_cast<off_t>(offset), whence);
}
FLAC__int64 tellFile(FLAC__IOHandle handle) {
    return ftello(static_cast<FILE*>(handle));
}
int atEndOfFile(FLAC__IOHandle handle) {
    return std::feof(static_cast<FILE*>(handle));
}
// The last entry, the close callback, is null: the File that owns the handle closes it.
const FLAC__IOCallbacks kFileCallbacks = {readFile, writeFile,   seekFile,
                                          tellFile, atEndOfFile, nullptr};

// Both reading and writing ask this, so the types taken from a source are the same ones replaced
// in the target.
bool isCarried(FLAC__MetadataType type) {
    return type == FLAC__METADATA_TYPE_VORBIS_COMMENT || type == FLAC__METADATA_TYPE_PICTURE ||
           type == FLAC__METADATA_TYPE_APPLICATION || type == FLAC__METADATA_TYPE_CUESHEET;
}

// The block's comments that are valid UTF-8 as Vorbis comments must be; the others named.
void dropInvalidComments(FLAC__StreamMetadata* block, std::vector<std::string>& faults) {
    auto& comments = block->data.vorbis_comment;
    // Counting down keeps the indexes still to be visited valid, since a deletion shifts the
    // entries after it. With three comments, i runs 2, 1, 0; with none, the body is skipped.
    for (uint32_t i = comments.num_comments; i-- > 0;) {
        const auto& entry = comments.comments[i];
        // Entries carry a length, so the text is built from that and not from a terminator. It is
        // a copy, still usable once the entry is deleted.
        const std::string text(reinterpret_cast<const char*>(entry.entry), entry.length);
        if (validUtf8(text) == text && text.find('=') != std::string::npos) continue;
        // The name may itself hold invalid bytes, so it is cleaned before it goes into a message.
        // Without a '=', find gives npos and the whole text serves as the name.
        std::string name = validUtf8(text.substr(0, text.find('=')));
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        faults.push_back("tag " + name + " (not valid UTF-8)");
        FLAC__metadata_object_vorbiscomment_delete_comment(block, i);
    }
}

// A file the size of the rewritten FLAC file, with no name, beside the output where the file
// system allows it.
File scratchFile(const std::string& folder) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Once fdopen succeeds the stream owns the descriptor; if it fails, the descriptor must be
        // closed here.
        if (FILE* file = fdopen(fd, "w+b")) return File(file);
        close(fd);
    }
    return File(std::tmpfile());
}

// Replaces the content of fd with the scratch file's. A failure after the truncation leaves fd
// incomplete, so the caller must treat false as a lost output.
bool copyBack(FILE* scratch, int fd, std::string& error) {
    // The truncation comes last: if flushing or rewinding the scratch file fails, fd still has its
    // old content.
    if (fflush(scratch) != 0 || fseeko(scratch, 0, SEEK_SET) != 0 || ftruncate(fd, 0) != 0) {
        error = std::string("cannot rewrite the file: ") + std::strerror(errno);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    off_t at = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), scratch)) > 0;) {
        for (size_t done = 0; done < got;) {
            // pwrite may take less than asked, so the rest is offered again: of 1000 bytes with
            // 600 taken, the next call starts at buffer offset 600 and writes 400. The explicit
            // offset makes the descriptor's own position irrelevant.
            const ssize_t put = pwrite(fd, buffer.data() + done, got - done, at);
            if (put <= 0) {
                error = std::string("cannot rewrite the file: ") + std::strerror(errno);
                return false;
            }
            done += static_cast<size_t>(put);
            at += put;
        }
    }
    // fread returns 0 at the end and on an error alike; this tells them apart.
    if (std::ferror(scratch)) {
        error = "cannot read back the rewritten file";
        return false;
    }
    return true;
}

} // namespace

// Blocks handed to add() belong to this object, so they must be libFLAC objects that nobody else
// deletes.
FlacBlocks::~FlacBlocks() {
    for (FLAC__StreamMetadata* block : blocks_)
        FLAC__metadata_object_delete(block);
}

bool readFlacBlocks(const std::string& path, FlacBlocks& blocks, std::vector<std::string>& faults) {
    Chain chain(FLAC__metadata_chain_new());
    if (!chain || !FLAC__metadata_chain_read(chain.get(), path.c_str())) return false;
    Iterator it(FLAC__metadata_iterator_new());
    if (!it) return false;
    FLAC__metadata_iterator_init(it.get(), chain.get());
    // Borrowed: the block it points to is owned by blocks.
    FLAC__StreamMetadata* comments = nullptr; // a file may hold one; a second is merged into it
    do {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(it.get());
        // In a do-while, continue goes to the condition, so the iterator still advances.
        if (!isCarried(block->type)) continue;
        // The chain frees its blocks when this function returns, so what is kept must be a clone.
        FLAC__StreamMetadata* copy = FLAC__metadata_object_clone(block);
        if (!copy) {
            faults.push_back(flacBlockName(block) + " (out of memory)");
            continue;
        }
        if (copy->type != FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            blocks.add(copy);
            continue;
        }
        dropInvalidComments(copy, faults);
        if (!comments) {
            blocks.add(comments = copy);
            continue;
        }
        // The entries are copied (the final true) because the block they come from is deleted just
        // below.
        for (uint32_t i = 0; i < copy->data.vorbis_comment.num_comments; ++i)
            FLAC__metadata_object_vorbiscomment_append_comment(
                comments, copy->data.vorbis_comment.comments[i], true);
        FLAC__metadata_object_delete(copy);
    } while (FLAC__metadata_iterator_next(it.get()));
    return true;
}

TagList flacComments(const FlacBlocks& blocks) {
    TagList tags;
    for (const FLAC__StreamMetadata* block : blocks.blocks()) {
        if (block->type != FLAC__METADATA_TYPE_VORBIS_COMMENT) continue;
        const auto& comments = block->data.vorbis_comment;
        for (uint32_t i = 0; i < comments.num_comments; ++i) {
            const std::string text(reinterpret_cast<const char*>(comments.comments[i].entry),
                                   comments.comments[i].length);
            // The first '=' separates, so a value may contain more: "title=a=b" gives TITLE and
            // "a=b".
            const size_t equals = text.find('=');
            if (equals == std::string::npos) continue;
            std::string name = text.substr(0, equals);
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            tags.emplace_back(name, text.substr(equals + 1));
        }
    }
    return tags;
}

// The caller owns the block returned; null means that a pair was refused or memory ran out.
FLAC__StreamMetadata* flacCommentBlock(const TagList& tags) {
    FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    if (!block) return nullptr;
    for (const auto& [name, value] : tags) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        // The entry's text is allocated by the first call, and the false in the second hands it to
        // the block instead of copying it.
        if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, name.c_str(),
                                                                            value.c_str()) ||
            !FLAC__metadata_object_vorbiscomment_append_comment(block, entry, false)) {
            FLAC__metadata_object_delete(block);
            return nullptr;
        }
    }
    return block;
}

bool writeFlacBlocks(int fd, const std::string& scratchFolder,
                     const std::vector<FLAC__StreamMetadata*>& blocks, std::string& error) {
    // Closing a stream closes its descriptor, so the stream gets a duplicate and the caller's fd
    // stays open.
    const int own = dup(fd);
    File file(own >= 0 ? fdopen(own, "r+b") : nullptr);
    if (!file) {
        if (own >= 0) close(own);
        error = std::string("cannot open the written file: ") + std::strerror(errno);
        return false;
    }
    Chain chain(FLAC__metadata_chain_new());
    Iterator it(FLAC__metadata_iterator_new());
    if (!chain || !it ||
        !FLAC__metadata_chain_read_with_callbacks(chain.get(), file.get(), kFileCallbacks)) {
        error = "cannot read the written file's metadata";
        return false;
    }
    FLAC__metadata_iterator_init(it.get(), chain.get());
    // Advancing before the first look skips the stream information, which must stay first.
    // Deletion leaves a padding block of equal size and steps the iterator back to the block
    // before, so the next advance lands on that padding and passes over it.
    while (FLAC__metadata_iterator_next(it.get())) {
        const FLAC__MetadataType type = FLAC__metadata_iterator_get_block_type(it.get());
        if (isCarried(type)) FLAC__metadata_iterator_delete_block(it.get(), true);
    }
    FLAC__metadata_iterator_init(it.get(), chain.get()); // at the stream information
    for (const FLAC__StreamMetadata* block : blocks) {
        FLAC__StreamMetadata* copy = FLAC__metadata_object_clone(block);
        // A successful insertion moves the iterator to the new block, so the blocks keep their
        // order, and gives the copy to the chain. After a failure the copy is still ours to
        // delete.
        if (!copy || !FLAC__metadata_iterator_insert_block_after(it.get(), copy)) {
            if (copy) FLAC__metadata_object_delete(copy);
            error = "out of memory for the metadata";
            return false;
        }
    }
    bool written;
    // Padding at the end of the metadata can absorb growth, leaving the audio where it is. The
    // padding argument must be the same here and in the write calls, as libFLAC refuses a write
    // call that doesn't match this answer.
    if (!FLAC__metadata_chain_check_if_tempfile_needed(chain.get(), true)) {
        written = FLAC__metadata_chain_write_with_callbacks(chain.get(), true, file.get(),
                                                            kFileCallbacks);
    } else {
        File scratch = scratchFile(scratchFolder);
        // libFLAC writes the complete new file to the scratch stream and leaves the original
        // alone; copyBack then moves it over.
        written =
            scratch &&
            FLAC__metadata_chain_write_with_callbacks_and_tempfile(
                chain.get(), true, file.get(), kFileCallbacks, scratch.get(), kFileCallbacks) &&
            copyBack(scratch.get(), fd, error);
        // A non-empty error is taken as copyBack's message and kept, so error must come in empty.
        // Otherwise the chain's status is reported below.
        if (!written && !error.empty()) return false;
    }
    // In-place writes may still sit in the stream's buffer. Flushing here catches a failure that
    // FileCloser would discard.
    if (!written || std::fflush(file.get()) != 0) {
        error = std::string("cannot write the metadata: ") +
                FLAC__Metadata_ChainStatusString[FLAC__metadata_chain_status(chain.get())];
        return false;
    }
    return true;
}

std::string flacBlockName(const FLAC__StreamMetadata* block) {
    switch (block->type) {
    case FLAC__METADATA_TYPE_VORBIS_COMMENT:
        return "tags";
    case FLAC__METADATA_TYPE_PICTURE:
        return "picture";
    case FLAC__METADATA_TYPE_APPLICATION:
        return "application block";
    case FLAC__METADATA_TYPE_CUESHEET:
        return "cue sheet";
    default:
        return "metadata block";
    }
}

} // namespace render
