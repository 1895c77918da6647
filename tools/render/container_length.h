// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

// What a WAV, WAVEX, RF64, W64, AIFF or AIFF-C file's own header declares of its length, read
// chunk by chunk, so that it can be held against what the file holds: libsndfile opens such a
// file with the frames that are there and says nothing when a length it does not check
// (RF64's ds64, W64's sizes) promises more, or when a header was never finished.
struct DeclaredLength {
    std::string container;            // "WAV", "RF64", "W64", "AIFF"
    int64_t fileBytes = 0;            // the size on disk
    int64_t declaredFileBytes = -1;   // the whole file, by its outer size; -1 if not given
    int64_t sampleOffset = 0;         // where the samples start
    int64_t declaredSampleBytes = -1; // -1: to the end of the file (a streaming writer's mark)
    int64_t declaredFrames = -1;      // RF64's sample count, where its writer filled it in
    int64_t sampleSizeField = -1;     // where the sample size lies in the header
    int sampleSizeFieldBytes = 0;     // 4, or 8 for RF64 and W64
    bool bigEndianField = false;
    int64_t sampleSizeExtra = 0;   // what the field counts besides the samples (AIFF: 8 + offset)
    bool emptyAndFinished = false; // no samples, and whole chunks follow them to the end
    int64_t outerSizeField = -1;   // the whole file's size field, of sampleSizeFieldBytes
    int64_t frameCountField = -1;  // AIFF's COMM frame count (4 bytes, big-endian)
};

// A header as it would read with its sizes finished for what the file holds, in whole frames:
// byte ranges of the file to read as other bytes.
struct HeaderRepair {
    struct Patch {
        int64_t at;
        std::string bytes;
    };
    std::vector<Patch> patches;
    int64_t frames = 0;
};
// False for a container whose sizes cannot be finished this way (RF64).
bool repairHeader(const DeclaredLength& declared, int64_t bytesPerFrame, HeaderRepair& repair);

// The file at path as libsndfile reads it with the repair's bytes in place; the file itself is
// never written. Keep it for as long as the SNDFILE it opened.
class RepairedFile {
  public:
    static SNDFILE* open(const std::string& path, HeaderRepair repair, SF_INFO& info,
                         std::unique_ptr<RepairedFile>& kept);
    ~RepairedFile();
    RepairedFile(const RepairedFile&) = delete;
    RepairedFile& operator=(const RepairedFile&) = delete;

  private:
    RepairedFile() = default;
    static sf_count_t length(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* into, sf_count_t count, void* self);
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self);

    int fd_ = -1;
    int64_t size_ = 0, position_ = 0;
    HeaderRepair repair_;
};

// Reads the declared lengths of the file at path; false if it is not one of those containers
// (or not a regular file), which then leaves the checks to libsndfile.
bool readDeclaredLength(const std::string& path, DeclaredLength& declared);

// An empty text if the file holds what its header declares. Otherwise why not, as "is cut
// short: ..." or, for a header that was never finished, "was never finished: ...", and
// unfinished says which.
std::string lengthMismatch(const DeclaredLength& declared, int64_t bytesPerFrame, bool& unfinished);

} // namespace render
