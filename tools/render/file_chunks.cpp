// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "file_chunks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fcntl.h>
#include <memory>

namespace render {

namespace {

// Lists the chunks of a WAVE or AIFF file, appends new ones to a written file, and packs and
// unpacks INFO text lists. Reading and appending both identify the container from the first twelve
// bytes, which settles the byte order of the size fields: little-endian for the RIFF family,
// big-endian for AIFF. File access uses explicit positions, so the descriptor's own offset plays
// no part. Audio chunks are listed with an empty body, which marks their place without loading the
// samples.
uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t littleEndian64(const unsigned char* p) {
    return uint64_t(littleEndian32(p)) | uint64_t(littleEndian32(p + 4)) << 32;
}

// The casts come before the shifts because a plain byte would be promoted to int, where a high bit
// moved up by 24 places would reach the sign.
uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void putLittleEndian32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void putBigEndian32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// pread may return fewer bytes than asked, so the loop goes on until size is used up. End of file
// counts as failure, which is how a file shorter than its twelve-byte header is turned away.
bool readAt(int fd, void* data, size_t size, uint64_t at) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(at));
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        at += static_cast<uint64_t>(got);
    }
    return true;
}

// Carries on after a partial write. On failure, the bytes of earlier rounds stay in the file.
bool writeAt(int fd, const void* data, size_t size, uint64_t at) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = pwrite(fd, bytes, size, static_cast<off_t>(at));
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<size_t>(put);
        at += static_cast<uint64_t>(put);
    }
    return true;
}

// The container a file's first twelve bytes name.
ChunkContainer containerOf(const unsigned char* header) {
    // The form name sits at byte 0 and the kind at byte 8; the four bytes between them are the
    // size, which plays no part in the choice.
    const std::string form(reinterpret_cast<const char*>(header), 4);
    const std::string kind(reinterpret_cast<const char*>(header) + 8, 4);
    if ((form == "RIFF" || form == "RF64" || form == "BW64") && kind == "WAVE")
        return ChunkContainer::Riff;
    if (form == "FORM" && (kind == "AIFF" || kind == "AIFC")) return ChunkContainer::Aiff;
    return ChunkContainer::None;
}

// Closes the file on every way out of readChunks, and skips the -1 of a failed open. A copy would
// close the same descriptor twice, so it must have one owner.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

// Makes an id printable for messages: "fmt " becomes "fmt", and bytes outside printable ASCII
// become question marks.
std::string chunkIdName(const std::string& id) {
    std::string name;
    for (const char c : id)
        name += c >= 0x20 && c < 0x7f ? c : '?';
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

ChunkList readChunks(const std::string& path, uint64_t maxBody) {
    ChunkList list;
    const Descriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status;
    unsigned char header[12];
    // The descriptor is tested before fstat uses it. Only regular files pass, as the walk relies
    // on st_size for its bounds.
    if (file.fd < 0 || fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !readAt(file.fd, header, sizeof header, 0))
        return list;
    list.container = containerOf(header);
    if (list.container == ChunkContainer::None) return list;
    const bool riff = list.container == ChunkContainer::Riff;
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    // Filled from the ds64 chunk, which must come before the data chunk for its size to be of use
    // there.
    uint64_t rf64DataSize = 0;
    for (uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunkHeader[8];
        if (!readAt(file.fd, chunkHeader, 8, at)) break;
        const std::string id(reinterpret_cast<const char*>(chunkHeader), 4);
        uint64_t size = riff ? littleEndian32(chunkHeader + 4) : bigEndian32(chunkHeader + 4);
        const bool audio = riff ? id == "data" : id == "SSND";
        // In a 64-bit file the 32-bit field holds all ones as a marker, and the real length is the
        // one ds64 gave.
        if (riff && id == "data" && size == 0xFFFFFFFFu && rf64DataSize) size = rf64DataSize;
        const uint64_t body = at + 8;
        // The position of the next chunk cannot be known once a size passes the end, so the walk
        // stops. A cut-off audio chunk is still listed, to keep its place among the others;
        // another kind is named as a fault.
        if (body + size > fileSize) {
            if (!audio)
                list.faults.push_back(chunkIdName(id) +
                                      " (damaged: it runs past the end of the file)");
            if (audio) list.chunks.push_back({id, {}});
            break;
        }
        if (audio) {
            list.chunks.push_back({id, {}});
        } else if (size > maxBody) {
            // An oversized chunk is reported but its size is sound, so the walk steps over it and
            // goes on.
            list.faults.push_back(chunkIdName(id) + " (too large: " + std::to_string(size) +
                                  " bytes)");
        } else {
            Chunk chunk{id, std::string(static_cast<size_t>(size), '\0')};
            if (!readAt(file.fd, chunk.body.data(), chunk.body.size(), body)) break;
            // The data size fills bytes 8 to 15 of the ds64 body, after the RIFF size, hence the
            // minimum of 16.
            if (riff && id == "ds64" && size >= 16)
                rf64DataSize =
                    littleEndian64(reinterpret_cast<const unsigned char*>(chunk.body.data() + 8));
            list.chunks.push_back(std::move(chunk));
        }
        // Chunks start on even offsets, and the size field does not count the pad byte: a body at
        // 44 with size 5 puts the next header at 50.
        at = body + size + (size & 1);
    }
    return list;
}

// Needs a descriptor open for both reading and writing, and ids of at least four bytes. The chunks
// go on at the end of the file, and then the container's size field is brought up to date.
bool appendChunks(int fd, const std::vector<Chunk>& chunks, std::string& error) {
    struct stat status;
    unsigned char header[12];
    if (fstat(fd, &status) != 0 || !readAt(fd, header, sizeof header, 0)) {
        error = std::string("cannot read the written file: ") + std::strerror(errno);
        return false;
    }
    const ChunkContainer container = containerOf(header);
    if (container == ChunkContainer::None) {
        error = "the written file is not a chunk container";
        return false;
    }
    const bool riff = container == ChunkContainer::Riff;
    const bool rf64 = std::memcmp(header, "RF64", 4) == 0 || std::memcmp(header, "BW64", 4) == 0;
    uint64_t end = static_cast<uint64_t>(status.st_size);
    // Everything is gathered in memory first, so the final size is known and checked before the
    // file is touched.
    std::string bytes;
    if (end & 1) bytes.push_back('\0'); // the last chunk's pad byte
    for (const Chunk& chunk : chunks) {
        unsigned char chunkHeader[8];
        std::memcpy(chunkHeader, chunk.id.data(), 4);
        const auto size = static_cast<uint32_t>(chunk.body.size());
        riff ? putLittleEndian32(chunkHeader + 4, size) : putBigEndian32(chunkHeader + 4, size);
        bytes.append(reinterpret_cast<const char*>(chunkHeader), 8);
        bytes += chunk.body;
        if (chunk.body.size() & 1) bytes.push_back('\0');
    }
    const uint64_t newSize = end + bytes.size();
    // The size field leaves out the first 8 bytes of the file, so the largest total it can express
    // is 4294967303 bytes.
    if (!rf64 && newSize - 8 > 0xFFFFFFFFu) {
        error = "the file would pass the 4 GiB its size fields can count";
        return false;
    }
    // Written before the size is corrected, so that if this fails the header still gives the old
    // extent.
    if (!writeAt(fd, bytes.data(), bytes.size(), end)) {
        error = std::string("cannot write the metadata: ") + std::strerror(errno);
        return false;
    }
    bool patched;
    if (rf64) {
        // The RIFF size of an RF64 file lives in its ds64 chunk, which comes first.
        unsigned char riffSize[8];
        for (int i = 0; i < 8; ++i)
            riffSize[i] = static_cast<unsigned char>((newSize - 8) >> (8 * i));
        unsigned char ds64[4];
        // The ds64 header takes bytes 12 to 19, so its body, which opens with the RIFF size,
        // starts at 20. The id is confirmed first, to avoid overwriting some other chunk.
        patched = readAt(fd, ds64, 4, 12) && std::memcmp(ds64, "ds64", 4) == 0 &&
                  writeAt(fd, riffSize, 8, 20);
    } else {
        unsigned char size[4];
        // For example, a file of 1001 bytes that gains a pad byte and a 20-byte chunk ends at
        // 1022, and 1014 is stored.
        const auto counted = static_cast<uint32_t>(newSize - 8);
        riff ? putLittleEndian32(size, counted) : putBigEndian32(size, counted);
        patched = writeAt(fd, size, 4, 4);
    }
    if (!patched) {
        error = std::string("cannot correct the file's size: ") + std::strerror(errno);
        return false;
    }
    return true;
}

Chunk infoListChunk(const std::vector<std::pair<std::string, std::string>>& entries) {
    Chunk list{"LIST", "INFO"};
    for (const auto& [id, text] : entries) {
        unsigned char header[8];
        std::memcpy(header, id.data(), 4);
        // The stored size counts the closing zero byte but not the padding: "Song" is stored with
        // size 5 and takes 6 bytes.
        putLittleEndian32(header + 4, static_cast<uint32_t>(text.size() + 1));
        list.body.append(reinterpret_cast<const char*>(header), 8);
        list.body += text;
        list.body.push_back('\0');
        if ((text.size() + 1) & 1) list.body.push_back('\0');
    }
    return list;
}

// Undoes infoListChunk. Any chunk other than a LIST of kind INFO gives no entries, and a damaged
// list gives those before the damage.
std::vector<std::pair<std::string, std::string>> infoEntries(const Chunk& list) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (list.id != "LIST" || list.body.compare(0, 4, "INFO") != 0) return entries;
    const auto* bytes = reinterpret_cast<const unsigned char*>(list.body.data());
    for (size_t at = 4; at + 8 <= list.body.size();) {
        const size_t size = littleEndian32(bytes + at + 4);
        // The loop condition guarantees at least 8 bytes from here, so the subtraction cannot wrap
        // below zero.
        if (size > list.body.size() - at - 8) break;
        std::string text(list.body, at + 8, size);
        text.resize(std::strlen(text.c_str())); // the text ends at its first zero byte
        entries.emplace_back(list.body.substr(at, 4), text);
        at += 8 + size + (size & 1);
    }
    return entries;
}

} // namespace render
