// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "container_length.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// Reads the sizes a RIFF, W64 or AIFF header declares, compares them with the size on disk, and
// can present the file to libsndfile with those sizes corrected. readDeclaredLength tries one
// reader per container; each checks its tags, notes the outer size, and lets findSamples walk to
// the samples. The DeclaredLength this fills, offsets of the size fields included, is what
// lengthMismatch judges and repairHeader turns into patches. RepairedFile then lays those patches
// over the bytes as they are read, leaving the disk untouched.
constexpr uint32_t kAllOnes32 = 0xFFFFFFFF;

// Owns the descriptor and reads by absolute offset with pread, so that no read depends on an
// earlier one. A failed open shows in regular(), which must be asked before the rest is used.
class FileBytes {
  public:
    explicit FileBytes(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~FileBytes() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    bool regular(int64_t& size) const {
        struct stat status;
        if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return false;
        size = status.st_size;
        return true;
    }
    // A short read counts as failure, so a field that runs past the end of the file is never half
    // used.
    bool read(int64_t at, void* into, size_t count) const {
        return at >= 0 && pread(fd_, into, count, at) == static_cast<ssize_t>(count);
    }
    // An unsigned integer of `bytes` bytes at `at`, in either byte order.
    bool number(int64_t at, int bytes, bool bigEndian, uint64_t& value) const {
        // Holds eight bytes, so `bytes` may be at most 8. Big-endian 00 00 01 02 is taken from its
        // last byte backwards: 2, then 1 << 8, which gives 258.
        unsigned char raw[8];
        if (!read(at, raw, static_cast<size_t>(bytes))) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t(raw[bigEndian ? bytes - 1 - i : i]) << (8 * i);
        return true;
    }
    // Compares four bytes only; for W64's 16-byte ids that is just their start.
    bool tagIs(int64_t at, const char* tag) const {
        char raw[4];
        return read(at, raw, 4) && std::memcmp(raw, tag, 4) == 0;
    }

  private:
    int fd_;
};

struct Layout {
    int64_t firstChunk; // where the chunks after the outer header start
    int idBytes;        // 4, or a GUID's 16
    int sizeBytes;      // 4 or 8
    bool bigEndian;
    bool sizeCountsHeader; // W64 sizes count the chunk's own header
    int align;             // chunks start on 2 or 8 bytes
};

// For values from zero up: 45 aligned to 2 gives 46, 41 aligned to 8 gives 48, and 48 stays 48.
int64_t alignedUp(int64_t value, int align) {
    return (value + align - 1) / align * align;
}

// Whether whole, plausible chunks run from `at` exactly to the end of the file.
bool chunksReachTheEnd(const FileBytes& file, const Layout& layout, int64_t at, int64_t end) {
    // The limit of 64 bounds the walk; a file with more chunks than that after its samples counts
    // as not reaching the end.
    for (int chunks = 0; at < end && chunks < 64; ++chunks) {
        unsigned char id[4];
        uint64_t size = 0;
        if (!file.read(at, id, 4) ||
            !file.number(at + layout.idBytes, layout.sizeBytes, layout.bigEndian, size))
            return false;
        // Chunk ids are printable ASCII. Sample bytes that follow an unfinished header seldom pass
        // for one, which is how the two cases are told apart.
        for (unsigned char c : id)
            if (c < 0x20 || c > 0x7E) return false;
        const int64_t header = layout.idBytes + layout.sizeBytes;
        const int64_t body = layout.sizeCountsHeader ? int64_t(size) - header : int64_t(size);
        if (body < 0 || body > end - at - header) return false;
        at = alignedUp(at + header + body, layout.align);
    }
    // Not an exact match, because aligning the last chunk can step past the end where its pad byte
    // is absent. Nothing at all after the samples also counts as reaching it.
    return at >= end;
}

// Walks the chunks after the outer header to the samples' chunk.
bool findSamples(const FileBytes& file, const Layout& layout, DeclaredLength& d,
                 int64_t ds64DataBytes) {
    const bool aiff = layout.bigEndian;
    const char* samplesTag = aiff ? "SSND" : "data";
    const int64_t header = layout.idBytes + layout.sizeBytes;
    for (int64_t at = layout.firstChunk; at + header <= d.fileBytes;) {
        uint64_t size = 0;
        if (!file.number(at + layout.idBytes, layout.sizeBytes, layout.bigEndian, size))
            return false;
        if (!file.tagIs(at, samplesTag)) {
            const int64_t body = layout.sizeCountsHeader ? int64_t(size) - header : int64_t(size);
            // Keeps the addition below from overflowing, and a negative body from moving the walk
            // backwards.
            if (body < 0 || size > uint64_t(INT64_MAX / 2)) return false;
            at = alignedUp(at + header + body, layout.align);
            continue;
        }
        d.sampleSizeField = at + layout.idBytes;
        d.sampleSizeFieldBytes = layout.sizeBytes;
        d.bigEndianField = layout.bigEndian;
        d.sampleOffset = at + header;
        // A W64 size of 1024 includes the 24-byte chunk header, so it declares 1000 bytes of
        // samples.
        if (layout.sizeCountsHeader) d.sampleSizeExtra = header;
        if (aiff) {
            uint64_t offset = 0;
            if (!file.number(at + header, 4, true, offset)) return false;
            // SSND starts with two four-byte numbers, offset and block size, and then `offset`
            // bytes before the first sample. With offset 0, a size of 1008 means 1000 bytes of
            // samples.
            d.sampleSizeExtra = 8 + int64_t(offset);
            d.sampleOffset = at + header + d.sampleSizeExtra;
        }
        // Writers that cannot seek back leave these values in a four-byte field, so they mean "to
        // the end" and not a length. In RF64 all ones instead points to the ds64 chunk, which is
        // why that case is tested first.
        const bool streaming = layout.sizeBytes == 4 && (size == kAllOnes32 || size == 0x7FFFFFFF);
        if (ds64DataBytes >= 0 && size == kAllOnes32)
            d.declaredSampleBytes = ds64DataBytes;
        else if (streaming)
            d.declaredSampleBytes = -1;
        else
            d.declaredSampleBytes = std::max<int64_t>(0, int64_t(size) - d.sampleSizeExtra);
        // Zero is ambiguous: either a truly empty file or a header never filled in. What follows
        // the samples' start decides.
        if (d.declaredSampleBytes == 0)
            d.emptyAndFinished = chunksReachTheEnd(file, layout, d.sampleOffset, d.fileBytes);
        return true;
    }
    return false;
}

// AIFF's COMM chunk counts the frames too.
void findFrameCount(const FileBytes& file, DeclaredLength& d) {
    // A walk of its own, as COMM may lie before or after the samples, where findSamples stops.
    // Without a COMM chunk the field stays -1 and repairHeader leaves it out.
    for (int64_t at = 12; at + 18 <= d.fileBytes;) {
        uint64_t size = 0;
        if (!file.number(at + 4, 4, true, size)) return;
        if (file.tagIs(at, "COMM")) {
            // Eight bytes of chunk header and two of channel count come before the frame count.
            d.frameCountField = at + 10;
            return;
        }
        at = alignedUp(at + 8 + int64_t(size), 2);
    }
}

bool readRiff(const FileBytes& file, DeclaredLength& d) {
    const bool rf64 = file.tagIs(0, "RF64") || file.tagIs(0, "BW64");
    if (!(file.tagIs(0, "RIFF") || rf64) || !file.tagIs(8, "WAVE")) return false;
    uint64_t riffSize = 0;
    // The result needs no check: the tag at 8 has been read, so bytes 4 to 7 exist.
    file.number(4, 4, false, riffSize);
    int64_t ds64DataBytes = -1;
    d.container = rf64 ? "RF64" : "WAV";
    d.outerSizeField = 4;
    if (rf64) {
        uint64_t riff64 = 0, data64 = 0, frames64 = 0;
        // ds64 has to be the first chunk. Its body starts at 20 and holds the file size, the data
        // size and the frame count, eight bytes each.
        if (!file.tagIs(12, "ds64") || !file.number(20, 8, false, riff64) ||
            !file.number(28, 8, false, data64) || !file.number(36, 8, false, frames64))
            return false;
        d.declaredFileBytes = int64_t(riff64) + 8;
        ds64DataBytes = int64_t(data64);
        if (frames64 > 0) d.declaredFrames = int64_t(frames64);
    } else if (riffSize != kAllOnes32 && riffSize != 0) {
        // The outer size leaves out the tag and itself, 8 bytes together. Zero and all ones give
        // no length, so declaredFileBytes stays -1 and no check is made against it.
        d.declaredFileBytes = int64_t(riffSize) + 8;
    }
    return findSamples(file, {12, 4, 4, false, false, 2}, d, ds64DataBytes);
}

bool readW64(const FileBytes& file, DeclaredLength& d) {
    static const unsigned char kRiffTail[12] = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6,
                                                0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    unsigned char tail[12];
    if (!file.tagIs(0, "riff") || !file.read(4, tail, 12) || std::memcmp(tail, kRiffTail, 12) ||
        !file.tagIs(24, "wave"))
        return false;
    uint64_t size = 0;
    file.number(16, 8, false, size);
    d.container = "W64";
    d.outerSizeField = 16;
    // Nothing is added here, unlike RIFF and AIFF, since W64's outer size covers the whole file.
    d.declaredFileBytes = int64_t(size);
    // The first chunk is at 40: a 16-byte id, an 8-byte size and the 16-byte "wave" id come before
    // it.
    return findSamples(file, {40, 16, 8, false, true, 8}, d, -1);
}

bool readAiff(const FileBytes& file, DeclaredLength& d) {
    if (!file.tagIs(0, "FORM") || !(file.tagIs(8, "AIFF") || file.tagIs(8, "AIFC"))) return false;
    uint64_t size = 0;
    file.number(4, 4, true, size);
    d.container = "AIFF";
    d.outerSizeField = 4;
    if (size != kAllOnes32 && size != 0x7FFFFFFF && size != 0)
        d.declaredFileBytes = int64_t(size) + 8;
    findFrameCount(file, d);
    return findSamples(file, {12, 4, 4, true, false, 2}, d, -1);
}

} // namespace

bool readDeclaredLength(const std::string& path, DeclaredLength& declared) {
    declared = DeclaredLength{};
    const FileBytes file(path);
    if (!file.regular(declared.fileBytes)) return false;
    // The readers ask for different first tags, so at most one gets as far as filling in fields.
    // On false some of them may be set, and the caller should not use them.
    return readRiff(file, declared) || readW64(file, declared) || readAiff(file, declared);
}

namespace {

// The inverse of FileBytes::number: 258 in four big-endian bytes is 00 00 01 02.
std::string encoded(uint64_t value, int bytes, bool bigEndian) {
    std::string raw(static_cast<size_t>(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        raw[static_cast<size_t>(bigEndian ? bytes - 1 - i : i)] = char(value >> (8 * i) & 0xFF);
    return raw;
}

} // namespace

bool repairHeader(const DeclaredLength& d, int64_t bytesPerFrame, HeaderRepair& repair) {
    if (d.container == "RF64" || d.sampleSizeField < 0 || bytesPerFrame <= 0) return false;
    const int64_t present = d.fileBytes - d.sampleOffset;
    // Everything from the first sample to the end counts as samples, rounded down to whole frames.
    // A WAV of 1050 bytes with samples at 44 and 4-byte frames has 1006 bytes present: 251 frames,
    // and a size field of 1004.
    repair.frames = present / bytesPerFrame;
    const int64_t samples = repair.frames * bytesPerFrame;
    const int width = d.sampleSizeFieldBytes;
    // All ones in a four-byte field would be read as the streaming mark, so the largest size
    // written is one less.
    if (width == 4 && samples + d.sampleSizeExtra > int64_t(0xFFFFFFFE)) return false;
    repair.patches = {{d.sampleSizeField,
                       encoded(uint64_t(samples + d.sampleSizeExtra), width, d.bigEndianField)}};
    const int64_t outer = d.container == "W64" ? d.fileBytes : d.fileBytes - 8;
    repair.patches.push_back({d.outerSizeField, encoded(uint64_t(outer), width, d.bigEndianField)});
    if (d.frameCountField >= 0)
        repair.patches.push_back({d.frameCountField, encoded(uint64_t(repair.frames), 4, true)});
    return true;
}

std::string lengthMismatch(const DeclaredLength& d, int64_t bytesPerFrame, bool& unfinished) {
    unfinished = false;
    const int64_t present = d.fileBytes - d.sampleOffset;
    // Less than one frame after the header is not worth recovering, so such a file passes as
    // empty.
    if (d.declaredSampleBytes == 0 && !d.emptyAndFinished && present >= bytesPerFrame) {
        unfinished = true;
        return "was never finished: its header announces 0 bytes of samples, and " +
               std::to_string(present) + " bytes follow (what a recorder that stopped " +
               "suddenly leaves); give --recover to read them to the end of the file";
    }
    // Only a shortfall counts, since other chunks may follow the samples. With samples at 44 in a
    // file of 3044 bytes, a declared 4000 is compared with 3000 and reported.
    if (d.declaredSampleBytes > present)
        return "is cut short: its header announces " + std::to_string(d.declaredSampleBytes) +
               " bytes of samples, the file holds " + std::to_string(std::max<int64_t>(0, present));
    // A missing pad byte after odd-sized samples is common and harmless.
    if (d.declaredFileBytes > d.fileBytes + 1)
        return "is cut short: its header announces a file of " +
               std::to_string(d.declaredFileBytes) + " bytes, it has " +
               std::to_string(d.fileBytes);
    return "";
}

SNDFILE* RepairedFile::open(const std::string& path, HeaderRepair repair, SF_INFO& info,
                            std::unique_ptr<RepairedFile>& kept) {
    std::unique_ptr<RepairedFile> file(new RepairedFile);
    file->fd_ = ::open(path.c_str(), O_RDONLY);
    struct stat status;
    if (file->fd_ < 0 || fstat(file->fd_, &status) != 0) return nullptr;
    file->size_ = status.st_size;
    file->repair_ = std::move(repair);
    SF_VIRTUAL_IO io = {length, seek, read, write, tell};
    // libsndfile gets the object's plain address for its callbacks; moving the unique_ptr into
    // kept does not change it. If opening fails, kept is left as it was and the descriptor closes
    // with the local object.
    SNDFILE* opened = sf_open_virtual(&io, SFM_READ, &info, file.get());
    if (opened) kept = std::move(file);
    return opened;
}

RepairedFile::~RepairedFile() {
    if (fd_ >= 0) ::close(fd_);
}

sf_count_t RepairedFile::length(void* self) {
    return static_cast<RepairedFile*>(self)->size_;
}

sf_count_t RepairedFile::seek(sf_count_t offset, int whence, void* self) {
    RepairedFile& file = *static_cast<RepairedFile*>(self);
    const int64_t base = whence == SEEK_CUR ? file.position_ : whence == SEEK_END ? file.size_ : 0;
    // Positions before the start become 0. One past the end is kept, and read() then returns 0
    // there.
    file.position_ = std::max<int64_t>(0, base + offset);
    return file.position_;
}

sf_count_t RepairedFile::read(void* into, sf_count_t count, void* self) {
    RepairedFile& file = *static_cast<RepairedFile*>(self);
    const ssize_t got = pread(file.fd_, into, static_cast<size_t>(count), file.position_);
    if (got <= 0) return 0;
    auto* bytes = static_cast<char*>(into);
    for (const HeaderRepair::Patch& patch : file.repair_.patches)
        for (size_t i = 0; i < patch.bytes.size(); ++i) {
            // The patch byte's place within this read, which may cover only part of a patch. For a
            // four-byte patch at 40 read from 42, the first two bytes fall at -2 and -1 and are
            // skipped, and the third lands at 0.
            const int64_t at = patch.at + int64_t(i) - file.position_;
            if (at >= 0 && at < got) bytes[at] = patch.bytes[i];
        }
    // Advanced only after the patches, which are placed relative to where this read began.
    file.position_ += got;
    return got;
}

sf_count_t RepairedFile::tell(void* self) {
    return static_cast<RepairedFile*>(self)->position_;
}

} // namespace render
