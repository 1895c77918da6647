// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "container_length.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

// "16", "24", "32f", "64f" as libsndfile subtypes; 0 for anything else.
int subtypeFromBitsOption(const std::string& bits);
// "wav", "flac", "aiff" as libsndfile major formats; 0 for anything else.
int majorFromFormatOption(const std::string& format);
// The major format a file name's extension names (.wav, .flac, .aif, .aiff), or 0.
int majorFromExtension(const std::string& path);
std::string majorName(int major);
// Bits per sample of an integer PCM subtype, or 0 for floats and coded formats.
int integerBits(int subtype);
std::string subtypeName(int subtype);

// The container that holds frames (kUnknownFrames: not known before the end) of the subtype:
// major itself, RF64 for a WAV past what the 32-bit sizes of a WAV file can count (written as
// a plain WAV after all if it stays small, where the length is unknown), or 0 for an AIFF
// past them.
constexpr int64_t kUnknownFrames = -1;
int containerFor(int major, int subtype, int channels, int64_t frames);

// Reads an audio file block by block as doubles in -1..1, interleaved. Integer PCM is scaled by
// exactly 2^-31 after libsndfile widens it to 32 bits, so every sample arrives unrounded.
class AudioReader {
  public:
    // With recover, a header that was never finished is read as if finished for the whole
    // frames the file holds (recovered() then says so) instead of refused.
    static bool open(const std::string& path, AudioReader& reader, std::string& error,
                     bool recover = false);
    AudioReader() = default;
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const SF_INFO& info() const { return info_; }
    // The frames the file's header announces, or kUnknownFrames (a stream from a pipe).
    int64_t announcedFrames() const;
    // Fills up to frames frames; returns how many were read (0 at the end).
    int64_t read(std::vector<double>& interleaved, int64_t frames);
    // Into room for `frames` frames.
    int64_t read(double* interleaved, int64_t frames);
    // False, with a reason, if a read failed or the file ended before what its header
    // announces (a file cut short or damaged), given the frames read in all.
    bool readWhole(int64_t framesRead, std::string& error) const;
    // False, with a reason, if the header announces more than the file holds, or no samples
    // where samples follow (a header that was never finished): known as soon as it is open.
    bool holdsWhatItAnnounces(std::string& error) const;
    // What --recover did, or nothing.
    const std::string& recovered() const { return recovered_; }

  private:
    bool reopenRepaired(const std::string& path, HeaderRepair repair, std::string& error);

    SNDFILE* file_ = nullptr;
    SF_INFO info_{};
    std::string cutShort_; // the header's claim that the file could not meet, if any
    bool lengthUnknown_ = false;
    std::string lengthMismatch_; // what the container's own lengths say against the file
    bool unfinished_ = false;
    int64_t declaredFrames_ = -1; // a frame count the header gives besides its sizes
    std::string recovered_;
    std::unique_ptr<RepairedFile> repaired_;
    std::vector<int32_t> intScratch_;
    std::vector<float> floatScratch_;
};

// Writes interleaved doubles to an open file descriptor, which the writer then owns.
// Integer PCM is rounded to the nearest step of its depth and clipped to its range here, not
// by libsndfile, whose float scaling is not the inverse of its reading.
class AudioWriter {
  public:
    static bool open(int fd, int format, int channels, int sampleRate, AudioWriter& writer,
                     std::string& error);
    AudioWriter() = default;
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // Writes the frames; stored, room for as many, receives the values as the file now holds
    // them.
    bool write(const double* interleaved, int64_t frames, double* stored, std::string& error);
    bool close(std::string& error);
    int64_t clippedSamples() const { return clipped_; }

    // The descriptor, written through libsndfile's virtual I/O so that every failed write is
    // seen: sf_close reports none of those it makes itself (the header's rewrite, a FLAC's last
    // frames), only the descriptor's close.
    struct Output {
        int fd = -1;
        int error = 0; // the first write's errno that failed, 0 if none
    };

  private:
    SNDFILE* file_ = nullptr;
    Output output_;
    int channels_ = 0;
    int subtype_ = 0;
    int major_ = 0;
    int64_t frames_ = 0;
    int64_t clipped_ = 0;
    std::vector<int32_t> intScratch_;
    std::vector<float> floatScratch_;
};

} // namespace render
