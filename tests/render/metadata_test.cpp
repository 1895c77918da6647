// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// What corvalith2-render keeps of an input besides its audio: tags and pictures of FLAC files,
// the chunks of WAV files, and the common tags across containers; what it cannot keep is named
// in the report, and the audio is rendered all the same.
#include "render_test_support.h"

#include <FLAC/metadata.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Chunks = std::vector<std::pair<std::string, std::string>>;

// Appends the value as four bytes, lowest first, which is how RIFF stores its sizes. Shifting
// makes the result the same on a host of either byte order: 0x00012345 is appended as 45 23 01 00.
void put32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// The reverse of put32: it begins with the highest byte, at + 3, and works down. The bytes from at
// to at + 3 must exist, as nothing here checks for them.
uint32_t get32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
    // overwrite the higher bits.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The chunks of a WAV file's bytes, in order.
Chunks wavChunks(const std::string& bytes) {
    Chunks chunks;
    // The first chunk follows the 12 bytes of "RIFF", the size and "WAVE". The loop ends when
    // fewer than the 8 bytes of a chunk header are left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = get32(bytes, at + 4);
        // A size that runs past the end of the file gives a shortened body, because substr stops
        // at the end of the string.
        chunks.emplace_back(bytes.substr(at, 4), bytes.substr(at + 8, size));
        // A body of odd length is followed by a pad byte that its size does not count: a 3-byte
        // body moves the position on by 8 + 3 + 1 = 12.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// A small WAV file written by libsndfile, with the chunks added after its audio.
void writeWavWith(const std::string& path, const Chunks& extra) {
    writeAudio(path, toneMix(SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 4410, 24));
    std::string bytes = fileText(path);
    for (const auto& [id, body] : extra) {
        bytes += id;
        // The size is that of the body alone; the pad byte for an odd length comes after it and
        // stays uncounted, as wavChunks expects.
        put32(bytes, static_cast<uint32_t>(body.size()));
        bytes += body;
        if (body.size() & 1) bytes.push_back('\0');
    }
    std::string size;
    // The RIFF size at offset 4 counts everything after the first 8 bytes. It has to grow with the
    // added chunks, or a reader that goes by it would stop before them.
    put32(size, static_cast<uint32_t>(bytes.size() - 8));
    bytes.replace(4, 4, size);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the body of a LIST chunk of type INFO. Each entry's size counts the terminating zero but
// not the pad byte: "Take 3" has size 7 and takes up 8 bytes after its header.
std::string infoList(const Chunks& entries) {
    std::string body = "INFO";
    for (const auto& [id, text] : entries) {
        body += id;
        put32(body, static_cast<uint32_t>(text.size() + 1));
        body += text + '\0';
        if ((text.size() + 1) & 1) body.push_back('\0');
    }
    return body;
}

// A small FLAC file with the comments ("NAME=value") and, if given, a picture.
void writeFlacWith(const std::string& path, const std::vector<std::string>& comments,
                   const std::string& picture = "") {
    writeAudio(path, toneMix(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, 4410, 16));
    FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
    ASSERT_TRUE(FLAC__metadata_chain_read(chain, path.c_str()));
    FLAC__Metadata_Iterator* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init(it, chain);
    // The comments go into the one comment block a FLAC file may have.
    FLAC__StreamMetadata* tags = nullptr;
    // Stops on the comment block without stepping past it, or on the last block if there is none,
    // so that a new block is inserted at the end of the chain.
    do {
        if (FLAC__metadata_iterator_get_block_type(it) == FLAC__METADATA_TYPE_VORBIS_COMMENT)
            tags = FLAC__metadata_iterator_get_block(it);
    } while (!tags && FLAC__metadata_iterator_next(it));
    if (!tags) {
        tags = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        // Once inserted, the block belongs to the chain and is freed with it; tags stays usable
        // for the comments below.
        ASSERT_TRUE(FLAC__metadata_iterator_insert_block_after(it, tags));
    }
    for (const std::string& comment : comments) {
        // The entry only borrows the comment's bytes. The true passed to the append call makes
        // libFLAC copy them, so the const_cast never leads to a write into the caller's string.
        FLAC__StreamMetadata_VorbisComment_Entry entry{
            static_cast<FLAC__uint32>(comment.size()),
            reinterpret_cast<FLAC__byte*>(const_cast<char*>(comment.data()))};
        FLAC__metadata_object_vorbiscomment_append_comment(tags, entry, true);
    }
    if (!picture.empty()) {
        FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
        FLAC__metadata_object_picture_set_mime_type(block, const_cast<char*>("image/png"), true);
        block->data.picture.width = block->data.picture.height = 1; // libFLAC finds none of 0x0
        block->data.picture.depth = 24;
        FLAC__metadata_object_picture_set_data(
            block, reinterpret_cast<FLAC__byte*>(const_cast<char*>(picture.data())),
            static_cast<FLAC__uint32>(picture.size()), true);
        ASSERT_TRUE(FLAC__metadata_iterator_insert_block_after(it, block));
    }
    // The iterator goes before the chain is written, since writing may rearrange the blocks it
    // points to. Deleting the chain then frees the blocks, including those inserted here.
    FLAC__metadata_iterator_delete(it);
    ASSERT_TRUE(FLAC__metadata_chain_write(chain, true, false));
    FLAC__metadata_chain_delete(chain);
}

// Reads the tags back through libFLAC. An unreadable file and one without tags both give an empty
// map, and of several comments with one name the last is kept.
std::map<std::string, std::string> flacTags(const std::string& path) {
    std::map<std::string, std::string> found;
    FLAC__StreamMetadata* tags = nullptr;
    if (!FLAC__metadata_get_tags(path.c_str(), &tags)) return found;
    for (uint32_t i = 0; i < tags->data.vorbis_comment.num_comments; ++i) {
        const auto& entry = tags->data.vorbis_comment.comments[i];
        const std::string text(reinterpret_cast<char*>(entry.entry), entry.length);
        // Splits at the first '=', so a value may contain more of them. A comment without one
        // becomes both name and value, as npos + 1 wraps round to 0.
        found[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    }
    FLAC__metadata_object_delete(tags);
    return found;
}

std::string flacPicture(const std::string& path) {
    FLAC__StreamMetadata* picture = nullptr;
    // The -1 values and null pointers lift every restriction on type, MIME type, description,
    // size, depth and colours, so any picture in the file will do.
    if (!FLAC__metadata_get_picture(
            path.c_str(), &picture, static_cast<FLAC__StreamMetadata_Picture_Type>(-1), nullptr,
            nullptr, unsigned(-1), unsigned(-1), unsigned(-1), unsigned(-1)))
        return "";
    const std::string data(reinterpret_cast<char*>(picture->data.picture.data),
                           picture->data.picture.data_length);
    FLAC__metadata_object_delete(picture);
    return data;
}

struct Render {
    ToolRun run;
    nlohmann::json report;
};

// Runs the tool with the pass-through module on names inside the folder. The report is parsed only
// after exit status 0 and is null otherwise, so a test checks the status before it looks into the
// report.
Render render(const ScratchFolder& folder, const std::string& in, const std::string& out,
              std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {folder.file(in), folder.file(out), "--plugin",
                                     PASSTHROUGH_MODULE, "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    Render r{runRender(args, folder.path()), {}};
    if (r.run.exitCode == 0) r.report = nlohmann::json::parse(r.run.out);
    return r;
}

// Part of an item's text is enough, so the tests need not fix the whole wording. An empty list
// gives false, and an item that is not a string throws.
bool mentions(const nlohmann::json& list, const std::string& text) {
    for (const auto& item : list)
        if (item.get<std::string>().find(text) != std::string::npos) return true;
    return false;
}

const std::string kIsrc = "GBAYE0601498";

TEST(Metadata, TitleAndIsrcSurviveEveryPairOfContainers) {
    ScratchFolder folder;
    writeFlacWith(folder.file("in.flac"), {"TITLE=Lantern Hour", "ISRC=" + kIsrc, "ARTIST=Vey"});
    writeWavWith(folder.file("in.wav"),
                 {{"LIST", infoList({{"INAM", "Lantern Hour"}, {"ISRC", kIsrc}})}});

    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {"in.flac", "flac-to-flac.flac"}, {"in.wav", "wav-to-flac.flac"}}) {
        const Render r = render(folder, in, out);
        ASSERT_EQ(r.run.exitCode, 0) << in << ": " << r.run.err;
        const auto tags = flacTags(folder.file(out));
        // The count comes first because at() throws for a missing name; this way a lost tag shows
        // up as an ordinary mismatch with "".
        EXPECT_EQ(tags.count("TITLE") ? tags.at("TITLE") : "", "Lantern Hour") << out;
        EXPECT_EQ(tags.count("ISRC") ? tags.at("ISRC") : "", kIsrc) << out;
        EXPECT_TRUE(mentions(r.report["metadata"]["carried"], "isrc") ||
                    mentions(r.report["metadata"]["carried"], "tags"))
            << r.run.out;
        // The samples must be exactly equal, so carrying the tags may not disturb the audio.
        EXPECT_EQ(readAudio(folder.file(out)).samples, readAudio(folder.file(in)).samples) << out;
    }

    const Render r = render(folder, "in.flac", "flac-to-wav.wav", {"--bits", "16"});
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    std::string info;
    for (const auto& [id, body] : wavChunks(fileText(folder.file("flac-to-wav.wav"))))
        if (id == "LIST") info = body;
    EXPECT_NE(info.find("INAM"), std::string::npos);
    EXPECT_NE(info.find("Lantern Hour"), std::string::npos);
    EXPECT_NE(info.find("ISRC"), std::string::npos);
    EXPECT_NE(info.find(kIsrc), std::string::npos);
}

TEST(Metadata, APictureSurvivesFlacToFlacAndIsNamedWhereItHasNoPlace) {
    ScratchFolder folder;
    // Just the opening bytes are a PNG's; the other 5000 are filler. The picture can therefore
    // come back equal only if its bytes are copied and not decoded and encoded again.
    const std::string picture = "\x89PNG\r\n\x1a\n" + std::string(5000, 'p');
    writeFlacWith(folder.file("in.flac"), {"TITLE=Cover"}, picture);

    ASSERT_EQ(render(folder, "in.flac", "out.flac").run.exitCode, 0);
    EXPECT_EQ(flacPicture(folder.file("out.flac")), picture);

    // A picture that WAV cannot hold must not fail the run: the status is still 0, and the loss is
    // told in the report.
    const Render wav = render(folder, "in.flac", "out.wav", {"--bits", "16"});
    ASSERT_EQ(wav.run.exitCode, 0) << wav.run.err;
    EXPECT_TRUE(mentions(wav.report["metadata"]["dropped"], "picture (no place in WAV)"))
        << wav.run.out;
}

TEST(Metadata, WavChunksSurviveWavToWavInOrderAndByteForByte) {
    ScratchFolder folder;
    // 256 + 346 = 602 bytes make up the fixed part, and the coding history follows with 15 bytes,
    // 13 characters and the line end. The offsets 602 + 15 below rest on these lengths.
    const std::string bext = std::string(256, 'd') + std::string(346, '\0') + "A=PCM,F=44100\r\n";
    // The "abcd" body is 3 bytes long, so the pad byte has to be handled on the way in and out for
    // LIST to be found after it.
    const Chunks extra = {{"bext", bext},
                          {"iXML", "<BWFXML><SCENE>12</SCENE></BWFXML>"},
                          {"abcd", std::string("\x01\x02\x03", 3)},
                          {"LIST", infoList({{"INAM", "Take 3"}})}};
    writeWavWith(folder.file("in.wav"), extra);

    const Render r = render(folder, "in.wav", "out.wav");
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err;
    Chunks kept;
    // Sets aside the chunks that describe or hold the audio, which were not among the added ones.
    // What is left must match extra in number and order.
    for (const auto& chunk : wavChunks(fileText(folder.file("out.wav"))))
        if (chunk.first != "fmt " && chunk.first != "data" && chunk.first != "PEAK" &&
            chunk.first != "fact")
            kept.push_back(chunk);
    ASSERT_EQ(kept.size(), extra.size());
    EXPECT_EQ(kept[0].first, "bext");
    EXPECT_EQ(kept[0].second.substr(0, 602 + 15), bext) << "the coding history keeps its lines";
    // What follows the original 617 bytes is a further line of coding history, which must be a PCM
    // entry and end its line as the first does.
    const std::string added = kept[0].second.substr(602 + 15);
    EXPECT_EQ(added.substr(0, 7), "A=PCM,F") << added;
    EXPECT_EQ(added.substr(added.size() - 2), "\r\n");
    // Starts at 1 because bext, at 0, is the one body that is allowed to grow.
    for (size_t i = 1; i < extra.size(); ++i)
        EXPECT_EQ(kept[i], extra[i]) << extra[i].first;
    EXPECT_EQ(readAudio(folder.file("out.wav")).frames(), 4410);
}

TEST(Metadata, BadItemsAreDroppedAndNamedAndTheAudioIsRendered) {
    ScratchFolder folder;
    // libFLAC writes no comment that is not UTF-8; such a file comes from a careless tagger.
    writeFlacWith(folder.file("bad-tag.flac"), {"TITLE=Fine", "ARTIST=@@"});
    std::string bytes = fileText(folder.file("bad-tag.flac"));
    // Both strings are 9 bytes long, so the lengths stored in the comment block stay right. The
    // byte 0xff never occurs in UTF-8.
    bytes.replace(bytes.find("ARTIST=@@"), 9, "ARTIST=\xff\xfe");
    std::ofstream(folder.file("bad-tag.flac"), std::ios::binary) << bytes;
    // The body is 16 × 1048576 + 1 = 16777217 bytes, one more than 16 MiB. The small LIST after it
    // must still be kept.
    writeWavWith(folder.file("huge.wav"), {{"ID3 ", std::string((16u << 20) + 1, 'x')},
                                           {"LIST", infoList({{"INAM", "Kept"}})}});
    struct Case {
        std::string in, out, dropped, keptTag;
    };
    for (const Case& c : {Case{"bad-tag.flac", "bad-tag.wav", "artist (not valid UTF-8)", "Fine"},
                          Case{"huge.wav", "huge-out.wav", "ID3 (too large", "Kept"}}) {
        const Render r = render(folder, c.in, c.out, {"--bits", "24"});
        ASSERT_EQ(r.run.exitCode, 0) << c.in << ": " << r.run.err;
        EXPECT_TRUE(mentions(r.report["metadata"]["dropped"], c.dropped)) << r.run.out;
        EXPECT_NE(fileText(folder.file(c.out)).find(c.keptTag), std::string::npos) << c.out;
        EXPECT_EQ(readAudio(folder.file(c.out)).frames(), 4410) << c.out;
    }
}

TEST(Metadata, StripMetadataWritesNone) {
    ScratchFolder folder;
    writeFlacWith(folder.file("in.flac"), {"TITLE=Lantern Hour", "ISRC=" + kIsrc});
    ASSERT_EQ(render(folder, "in.flac", "out.flac", {"--strip-metadata"}).run.exitCode, 0);
    // flacTags is also empty for a file it cannot read, which is why the exit status is asserted
    // first.
    EXPECT_EQ(flacTags(folder.file("out.flac")).count("ISRC"), 0u);
}

} // namespace
