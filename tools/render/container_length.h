#pragma once

#include <cstdint>
#include <string>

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
};

// Reads the declared lengths of the file at path; false if it is not one of those containers
// (or not a regular file), which then leaves the checks to libsndfile.
bool readDeclaredLength(const std::string& path, DeclaredLength& declared);

// An empty text if the file holds what its header declares. Otherwise why not, as "is cut
// short: ..." or, for a header that was never finished, "was never finished: ...", and
// unfinished says which.
std::string lengthMismatch(const DeclaredLength& declared, int64_t bytesPerFrame, bool& unfinished);

} // namespace render
