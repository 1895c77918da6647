// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "metadata.h"

#include "report.h"

#include <sndfile.h>

#include <cstring>

namespace render {

namespace {

// Where each common tag lives in each container: its Vorbis comment name (the form tags are
// kept in here), its RIFF INFO id and, for four of them, its AIFF text chunk.
struct TagPlace {
    const char* name;
    const char* infoId;
    const char* aiffId;
};
// The table is read in both directions: placeOfChunk() turns a chunk id into a tag name when an
// input is read, and placeOfName() turns that name into the id of another container. An IART entry
// from a WAV becomes ARTIST and then AUTH in an AIFF.
constexpr TagPlace kTagPlaces[] = {
    {"TITLE", "INAM", "NAME"},        {"ARTIST", "IART", "AUTH"},    {"ALBUM", "IPRD", nullptr},
    {"TRACKNUMBER", "ITRK", nullptr}, {"DATE", "ICRD", nullptr},     {"GENRE", "IGNR", nullptr},
    {"COMMENT", "ICMT", "ANNO"},      {"COPYRIGHT", "ICOP", "(c) "}, {"ISRC", "ISRC", nullptr},
    {"SOFTWARE", "ISFT", nullptr},
};

const TagPlace* placeOfName(const std::string& name) {
    for (const TagPlace& place : kTagPlaces)
        if (name == place.name) return &place;
    return nullptr;
}

const TagPlace* placeOfChunk(const std::string& id, bool aiff) {
    for (const TagPlace& place : kTagPlaces) {
        const char* placeId = aiff ? place.aiffId : place.infoId;
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined; an AIFF lookup meets null ids, for example in the ALBUM row.
        if (placeId && id == placeId) return &place;
    }
    return nullptr;
}

// Chunks that describe the input's audio or its layout on disk: the output has its own.
bool describesAudio(const std::string& id, bool aiff) {
    static const char* const kRiff[] = {"fmt ", "data", "fact", "ds64", "JUNK",
                                        "junk", "PAD ", "FLLR", "filr", "PEAK"};
    static const char* const kAiff[] = {"COMM", "SSND", "FVER", "CHAN", "PEAK"};
    // The two arrays differ in length and so in type; copying each into a vector gives both
    // branches of the conditional one type.
    for (const char* own : aiff ? std::vector<const char*>(std::begin(kAiff), std::end(kAiff))
                                : std::vector<const char*>(std::begin(kRiff), std::end(kRiff)))
        if (id == own) return true;
    return false;
}

std::string chunkName(const Chunk& chunk) {
    // The first four bytes of a LIST body are its list type, which tells one LIST from another in
    // the report. A shorter body is named by the plain id.
    if (chunk.id == "LIST" && chunk.body.size() >= 4)
        return "LIST " + chunkIdName(chunk.body.substr(0, 4));
    return chunkIdName(chunk.id);
}

std::string lowercase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Needs kind and chunks to be set already: kind decides whether tags are sought inside LIST chunks
// or in AIFF text chunks. A repeated tag gets an entry for each occurrence, in file order.
void readChunkTags(Metadata& metadata) {
    const bool aiff = metadata.kind == Metadata::Kind::Aiff;
    for (const Chunk& chunk : metadata.chunks) {
        if (!aiff && chunk.id == "LIST") {
            for (const auto& [id, text] : infoEntries(chunk))
                if (const TagPlace* place = placeOfChunk(id, false))
                    metadata.tags.emplace_back(place->name, text);
        } else if (aiff) {
            // The text ends at the first zero byte: a body of Song followed by two zeros gives
            // Song. A std::string keeps a terminator after its last byte, so strlen stops even in
            // a body without zeros.
            if (const TagPlace* place = placeOfChunk(chunk.id, true))
                metadata.tags.emplace_back(place->name,
                                           chunk.body.substr(0, std::strlen(chunk.body.c_str())));
        }
    }
}

// The bext chunk with a line added to its coding history, which follows the fixed fields.
constexpr size_t kBextFixedFields = 602;
bool withCodingHistory(Chunk& bext, const std::string& line) {
    if (bext.body.size() < kBextFixedFields) return false;
    // Cuts off zero padding after the existing history so that the new line follows it directly.
    // With 602 fixed bytes, 7 bytes of history and 100 zeros, the body shrinks from 709 to 609
    // bytes before the line and its CR LF are added. A body of exactly 602 bytes has an empty
    // history.
    bext.body.resize(kBextFixedFields + std::strlen(bext.body.c_str() + kBextFixedFields));
    bext.body += line + "\r\n";
    return true;
}

// Serves one carryMetadata() call. Its methods build what goes into the output and record the fate
// of items in outcome on the way, so running one of them twice would report its items twice.
struct Carrier {
    const Metadata& input;
    MetadataOutcome& outcome;
    const char* outputName;

    void drop(const std::string& item, const std::string& why) {
        outcome.dropped.push_back(item + " (" + why + ")");
    }
    void noPlace(const std::string& item) { drop(item, std::string("no place in ") + outputName); }
    void carried(const std::string& item) { outcome.carried.push_back(item); }
    void tagCarried(const std::string& name) { carried(lowercase(name)); }

    // The tags whose text another container can take: UTF-8, as Vorbis comments must be.
    TagList validTags() {
        TagList valid;
        for (const auto& [name, value] : input.tags) {
            if (validUtf8(value) == value)
                valid.emplace_back(name, value);
            else
                drop("tag " + lowercase(validUtf8(name)), "not valid UTF-8");
        }
        return valid;
    }

    // Same container: every chunk as it was, but those the output has of its own.
    std::vector<Chunk> sameChunks(const std::string& codingHistory) {
        const bool aiff = input.kind == Metadata::Kind::Aiff;
        std::vector<Chunk> kept;
        for (const Chunk& chunk : input.chunks) {
            // PEAK is in both lists of describesAudio(), so the next test leaves it out; it is
            // reported here because the other chunks skipped there go unnamed.
            if (chunk.id == "PEAK") drop("PEAK", "the output's peaks are its own");
            if (describesAudio(chunk.id, aiff)) continue;
            // The edit of the coding history works in place and input is const, hence the copy. A
            // bext chunk too short for its fixed fields has no point where a history could start
            // and is left out whole.
            Chunk copy = chunk;
            if (!aiff && copy.id == "bext" && !withCodingHistory(copy, codingHistory)) {
                drop("bext", "damaged: shorter than its fixed fields");
                continue;
            }
            carried(chunkName(copy));
            kept.push_back(std::move(copy));
        }
        return kept;
    }

    // Another container: the tags that have a place there; every other item is named.
    std::vector<Chunk> mappedChunks(bool aiff) {
        std::vector<std::pair<std::string, std::string>> info;
        std::vector<Chunk> chunks;
        for (const auto& [name, value] : validTags()) {
            const TagPlace* place = placeOfName(name);
            // Null has two causes: a tag without a row in the table, and a row without an id for
            // this container, as for TRACKNUMBER going to AIFF.
            const char* id = place ? (aiff ? place->aiffId : place->infoId) : nullptr;
            if (!id) {
                noPlace("tag " + lowercase(validUtf8(name)));
                continue;
            }
            tagCarried(name);
            // AIFF gets one chunk per tag, while RIFF entries are gathered to go into a single
            // LIST chunk after the loop.
            if (aiff)
                chunks.push_back({id, value});
            else
                info.emplace_back(id, value);
        }
        if (!info.empty()) chunks.push_back(infoListChunk(info));
        return chunks;
    }

    // Covers what the tag mapping does not see. That mapping works from input.tags, so chunks and
    // INFO entries that became tags are passed over here and are not reported twice.
    void nameUnmappedChunks() {
        const bool aiff = input.kind == Metadata::Kind::Aiff;
        for (const Chunk& chunk : input.chunks) {
            if (chunk.id == "PEAK") drop("PEAK", "the output's peaks are its own");
            if (describesAudio(chunk.id, aiff) || placeOfChunk(chunk.id, aiff)) continue;
            // compare() stops at the end of the body, so a LIST body under four bytes is merely
            // unequal to INFO and is named as a chunk below.
            if (!aiff && chunk.id == "LIST" && chunk.body.compare(0, 4, "INFO") == 0) {
                for (const auto& [id, text] : infoEntries(chunk))
                    if (!placeOfChunk(id, false)) noPlace("tag " + chunkIdName(id));
                continue;
            }
            noPlace(chunkName(chunk));
        }
        if (input.flacBlocks)
            for (const FLAC__StreamMetadata* block : input.flacBlocks->blocks())
                if (block->type != FLAC__METADATA_TYPE_VORBIS_COMMENT)
                    noPlace(flacBlockName(block));
    }
};

} // namespace

Metadata readMetadata(const std::string& path) {
    Metadata metadata;
    auto blocks = std::make_shared<FlacBlocks>();
    // FLAC is tried first, and a file not accepted as FLAC is then read as chunks. One that fits
    // neither keeps kind None, with no chunks or tags.
    if (readFlacBlocks(path, *blocks, metadata.faults)) {
        metadata.kind = Metadata::Kind::Flac;
        metadata.tags = flacComments(*blocks);
        metadata.flacBlocks = std::move(blocks);
        return metadata;
    }
    ChunkList list = readChunks(path, kMaxMetadataItem);
    if (list.container == ChunkContainer::None) return metadata;
    metadata.kind =
        list.container == ChunkContainer::Aiff ? Metadata::Kind::Aiff : Metadata::Kind::Wav;
    metadata.chunks = std::move(list.chunks);
    metadata.faults = std::move(list.faults);
    readChunkTags(metadata);
    return metadata;
}

bool carryMetadata(const Metadata& input, int fd, int outputFormat,
                   const std::string& scratchFolder, const std::string& codingHistory,
                   MetadataOutcome& outcome, std::string& error) {
    // Done before the early returns, so that unreadable items are reported even when nothing else
    // can be carried.
    for (const std::string& fault : input.faults)
        outcome.dropped.push_back(fault);
    // outputFormat also holds the sample encoding and byte order; the mask keeps the container.
    // SF_FORMAT_WAV | SF_FORMAT_PCM_24 gives SF_FORMAT_WAV.
    const int major = outputFormat & SF_FORMAT_TYPEMASK;
    const bool toFlac = major == SF_FORMAT_FLAC;
    const bool toAiff = major == SF_FORMAT_AIFF;
    const bool toWav =
        major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    Carrier carrier{input, outcome, toFlac ? "FLAC" : toAiff ? "AIFF" : "WAV"};
    if (input.kind == Metadata::Kind::None) return true;
    if (!toFlac && !toAiff && !toWav) {
        carrier.drop("metadata", "not carried into this output format");
        return true;
    }
    if (toFlac) {
        if (input.kind == Metadata::Kind::Flac) {
            for (const FLAC__StreamMetadata* block : input.flacBlocks->blocks())
                block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT
                    ? void(outcome.carried.push_back("tags"))
                    : carrier.carried(flacBlockName(block));
            return input.flacBlocks->blocks().empty() ||
                   writeFlacBlocks(fd, scratchFolder, input.flacBlocks->blocks(), error);
        }
        carrier.nameUnmappedChunks();
        const TagList tags = carrier.validTags();
        if (tags.empty()) return true;
        FlacBlocks blocks;
        FLAC__StreamMetadata* comments = flacCommentBlock(tags);
        if (!comments) {
            carrier.drop("tags", "not valid as Vorbis comments");
            return true;
        }
        // Tags count as carried once the comment block exists, so refused ones appear among the
        // dropped items alone.
        for (const auto& [name, value] : tags)
            carrier.tagCarried(name);
        blocks.add(comments);
        return writeFlacBlocks(fd, scratchFolder, blocks.blocks(), error);
    }
    // FLAC needs its own test: going from FLAC to WAV, both sides of the comparison are false and
    // therefore equal, though the containers differ.
    const bool sameContainer =
        (input.kind == Metadata::Kind::Aiff) == toAiff && input.kind != Metadata::Kind::Flac;
    std::vector<Chunk> chunks;
    if (sameContainer) {
        chunks = carrier.sameChunks(codingHistory);
    } else {
        carrier.nameUnmappedChunks();
        chunks = carrier.mappedChunks(toAiff);
    }
    return chunks.empty() || appendChunks(fd, chunks, error);
}

} // namespace render
