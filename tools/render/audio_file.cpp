// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "audio_file.h"

#include "container_length.h"
#include "nearest_integer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

// The 0 doubles as a test: read and write take their integer path when this is non-zero and choose
// between float and double otherwise.
int integerBits(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
        return 32;
    default:
        return 0;
    }
}

namespace {

// Bytes per sample as a container stores it; 1 for coded formats, whose frames vary.
int storedSampleBytes(int subtype) {
    // 24-bit PCM gives 3. A coded format has 0 integer bits, and the max lifts that to 1, so
    // containerFor never divides by zero on its account.
    return subtype == SF_FORMAT_DOUBLE  ? 8
           : subtype == SF_FORMAT_FLOAT ? 4
                                        : std::max(1, integerBits(subtype) / 8);
}

// The 32-bit sizes of WAV and AIFF count the whole file; this leaves room for the header.
constexpr int64_t kMaxSampleBytes32 = (int64_t(1) << 32) - 65536;

std::string lowerCase(std::string text) {
    // tolower is undefined for negative values other than EOF, so each char is taken as unsigned;
    // bytes of a non-ASCII name could be negative otherwise.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The match is exact, so "32F" gives 0, whereas the format names below are accepted in any case.
int subtypeFromBitsOption(const std::string& bits) {
    if (bits == "16") return SF_FORMAT_PCM_16;
    if (bits == "24") return SF_FORMAT_PCM_24;
    if (bits == "32f") return SF_FORMAT_FLOAT;
    if (bits == "64f") return SF_FORMAT_DOUBLE;
    return 0;
}

int majorFromFormatOption(const std::string& format) {
    const std::string name = lowerCase(format);
    if (name == "wav") return SF_FORMAT_WAV;
    if (name == "flac") return SF_FORMAT_FLAC;
    if (name == "aiff") return SF_FORMAT_AIFF;
    return 0;
}

int majorFromExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in "/a.b/song" the dot is at 2 and the
    // slash at 4, so there is no extension and the result is 0.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    const std::string extension = lowerCase(path.substr(dot + 1));
    if (extension == "wav" || extension == "wave") return SF_FORMAT_WAV;
    if (extension == "flac") return SF_FORMAT_FLAC;
    if (extension == "aif" || extension == "aiff" || extension == "aifc") return SF_FORMAT_AIFF;
    return 0;
}

std::string majorName(int major) {
    SF_FORMAT_INFO info{};
    info.format = major;
    // This query is about the library and not an open file, hence the null handle. A format the
    // library has no name for is shown by its number.
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
        return info.name;
    return "format " + std::to_string(major);
}

std::string subtypeName(int subtype) {
    switch (subtype) {
    case SF_FORMAT_FLOAT:
        return "32-bit float";
    case SF_FORMAT_DOUBLE:
        return "64-bit float";
    default:
        if (const int bits = integerBits(subtype)) return std::to_string(bits) + "-bit PCM";
        SF_FORMAT_INFO info{};
        info.format = subtype;
        if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name)
            return info.name;
        return "encoding " + std::to_string(subtype);
    }
}

// Needs at least one channel, as it divides by the count. Only WAV, WAVEX and AIFF are held to the
// 32-bit limit; other formats come back unchanged.
int containerFor(int major, int subtype, int channels, int64_t frames) {
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX && major != SF_FORMAT_AIFF) return major;
    const int bytes = storedSampleBytes(subtype);
    // Dividing the limit avoids the overflow that multiplying frames by bytes and channels could
    // cause. For 24-bit stereo it is 4294901760 / 3 / 2 = 715816960 frames. An unknown length
    // counts as not fitting, since it may turn out too long.
    const bool fits = frames != kUnknownFrames && frames <= kMaxSampleBytes32 / bytes / channels;
    if (fits) return major;
    return major == SF_FORMAT_AIFF ? 0 : SF_FORMAT_RF64;
}

// Why a file would not open, in words that do not assume the reader knows the library.
static std::string openFailure(const std::string& path, int code) {
    // The file system is asked first, so a path that cannot be looked up gets the system's own
    // reason, and an empty file is named as such before the library's code is considered.
    struct stat status;
    if (stat(path.c_str(), &status) != 0) return std::strerror(errno);
    if (S_ISREG(status.st_mode) && status.st_size == 0) return "the file is empty";
    switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
        return "not an audio file in a format this program reads (WAV, RF64, W64, AIFF, FLAC, "
               "CAF, OGG and others libsndfile knows)";
    case SF_ERR_MALFORMED_FILE:
        return "its header is damaged";
    case SF_ERR_UNSUPPORTED_ENCODING:
        return "its samples are in an encoding this program cannot read";
    case SF_ERR_SYSTEM:
        // With no handle, sf_strerror reports the last failed open, so no other file may be opened
        // between that failure and this call.
        return std::string("cannot be opened: ") + sf_strerror(nullptr);
    default:
        return std::string("cannot be read: ") + sf_strerror(nullptr);
    }
}

// True means the file can be read, not that it is whole. Doubts about its length are stored in the
// reader and reported later by holdsWhatItAnnounces and readWhole, so callers need to ask those
// too.
bool AudioReader::open(const std::string& path, AudioReader& reader, std::string& error,
                       bool recover) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        error = "a folder, not an audio file";
        return false;
    }
    // libsndfile expects a zeroed info when it opens a file for reading, the format field above
    // all.
    reader.info_ = SF_INFO{};
    reader.file_ = sf_open(path.c_str(), SFM_READ, &reader.info_);
    if (!reader.file_) {
        error = openFailure(path, sf_error(nullptr));
        return false;
    }
    // A WAV or AIFF file cut short opens with the frames that are there; its header's claim
    // is in the library's log, as "data : 352800 (should be 176378)". Writers that stream
    // mark a length they do not know with all ones.
    char log[8192] = {};
    // The buffer starts as zeros, so the searches below meet a terminator even if nothing is
    // written to it.
    sf_command(reader.file_, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* chunk : {"\ndata : ", "SSND : "}) {
        const char* line = std::strstr(log, chunk);
        long long claimed = 0, there = 0;
        const int found =
            line ? std::sscanf(line + std::strlen(chunk), "%lld (should be %lld)", &claimed, &there)
                 : 0;
        // The unknown-length marks are tested first; otherwise such a claim, being larger than
        // what is there, would be recorded as a file cut short.
        if (found >= 1 && (claimed == 0xFFFFFFFF || claimed == 0x7FFFFFFF))
            reader.lengthUnknown_ = true;
        else if (found == 2 && claimed > there)
            reader.cutShort_ = std::to_string(claimed) + " bytes of samples, the file holds " +
                               std::to_string(there);
    }
    // From a pipe, libsndfile takes a W64's length from a file size it does not have, and
    // cannot read a CAF at all (its reader seeks).
    struct stat opened;
    // libsndfile takes "-" as standard input. Input redirected from a regular file has a size and
    // can seek, so it does not count as a pipe.
    const bool pipe = path == "-" && fstat(STDIN_FILENO, &opened) == 0 && !S_ISREG(opened.st_mode);
    const int major = reader.info_.format & SF_FORMAT_TYPEMASK;
    if (pipe && major == SF_FORMAT_CAF) {
        error = majorName(major) + " cannot be read from a pipe: give the file's name";
        sf_close(reader.file_);
        // Cleared so that the destructor does not close the handle a second time.
        reader.file_ = nullptr;
        return false;
    }
    // With the length unknown, announcedFrames gives kUnknownFrames and readWhole leaves out its
    // comparison with the library's frame count.
    if (pipe && major == SF_FORMAT_W64) reader.lengthUnknown_ = true;
    // The lengths libsndfile does not hold against the file: RF64's and W64's, and a header
    // that a recorder never came back to finish.
    DeclaredLength declared;
    if (readDeclaredLength(path, declared)) {
        // For 24-bit stereo this is 3 * 2 = 6 bytes. Coded formats count one byte per sample,
        // which is not their real frame size.
        const int64_t frameBytes =
            storedSampleBytes(reader.info_.format & SF_FORMAT_SUBMASK) * reader.info_.channels;
        reader.lengthMismatch_ = lengthMismatch(declared, frameBytes, reader.unfinished_);
        reader.declaredFrames_ = declared.declaredFrames;
        HeaderRepair repair;
        // lengthMismatch must run first, as unfinished_ comes from it. Unless the header is
        // unfinished, recovery was asked for and a repair can be made, the mismatch stays recorded
        // and holdsWhatItAnnounces refuses the file.
        if (reader.unfinished_ && recover && repairHeader(declared, frameBytes, repair))
            return reader.reopenRepaired(path, std::move(repair), error);
    }
    return true;
}

bool AudioReader::reopenRepaired(const std::string& path, HeaderRepair repair, std::string& error) {
    // Taken now because repair is moved from below, before the message needs the number.
    const int64_t frames = repair.frames;
    sf_close(file_);
    info_ = SF_INFO{};
    // The call fills repaired_, a member, so it lives as long as the reader. The destructor's body
    // closes file_ before members are destroyed, so the handle goes first.
    file_ = RepairedFile::open(path, std::move(repair), info_, repaired_);
    if (!file_) {
        error = sf_strerror(nullptr);
        return false;
    }
    // These findings describe the header as it was before the repair. Left in place, they would
    // make holdsWhatItAnnounces and readWhole refuse the recovered file.
    lengthMismatch_.clear();
    unfinished_ = false;
    cutShort_.clear();
    recovered_ = "was never finished: " + std::to_string(frames) +
                 " frames read to the end of the file (--recover)";
    return true;
}

bool AudioReader::holdsWhatItAnnounces(std::string& error) const {
    if (lengthMismatch_.empty()) return true;
    error = lengthMismatch_;
    return false;
}

int64_t AudioReader::announcedFrames() const {
    // SF_COUNT_MAX is the library's own sign for a length it cannot tell; lengthUnknown_ adds the
    // cases found in open.
    return info_.frames == SF_COUNT_MAX || lengthUnknown_ ? kUnknownFrames : info_.frames;
}

// Call this after the last read, with the total of all frames read. The first check that fails
// gives the reason. In a stereo file of 1000 frames, a declared count of 2000 passes as one taken
// over both channels, while 1500 is refused. A declaredFrames_ of -1 never exceeds the total.
bool AudioReader::readWhole(int64_t framesRead, std::string& error) const {
    if (!holdsWhatItAnnounces(error)) return false;
    // Some writers count RF64's samples over all channels rather than per channel.
    if (declaredFrames_ > framesRead && declaredFrames_ != framesRead * info_.channels) {
        error = "is cut short: its header announces " + std::to_string(declaredFrames_) +
                " frames, " + std::to_string(framesRead) + " could be read";
        return false;
    }
    // The library has already lowered its frame count to what is there, so the comparison below
    // would pass such a file; only the claim kept from the log shows the loss.
    if (!cutShort_.empty()) {
        error = "is cut short: its header announces " + cutShort_;
        return false;
    }
    if (announcedFrames() != kUnknownFrames && framesRead < announcedFrames()) {
        error = "is cut short or damaged: its header announces " +
                std::to_string(announcedFrames()) + " frames, " + std::to_string(framesRead) +
                " could be read";
        return false;
    }
    // Catches a read error that the counts cannot show, for example in a stream whose length was
    // not announced.
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        error = std::string("cannot be read: ") + sf_strerror(file_);
        return false;
    }
    return true;
}

AudioReader::~AudioReader() {
    if (file_) sf_close(file_);
}

int64_t AudioReader::read(std::vector<double>& interleaved, int64_t frames) {
    // The vector is sized for the frames asked for, not those read. After a short read its tail is
    // not audio from this call, so use the returned count.
    interleaved.resize(static_cast<size_t>(frames) * static_cast<size_t>(info_.channels));
    return read(interleaved.data(), frames);
}

int64_t AudioReader::read(double* interleaved, int64_t frames) {
    const int channels = info_.channels;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    const int subtype = info_.format & SF_FORMAT_SUBMASK;
    sf_count_t got;
    // Integers of every depth arrive left-justified in 32 bits. A 16-bit sample of 16384 becomes
    // 1073741824, and times 2^-31 that is exactly 0.5.
    if (integerBits(subtype)) {
        intScratch_.resize(count);
        got = sf_readf_int(file_, intScratch_.data(), frames);
        // Runs over the frames received, since the scratch buffer holds nothing from this read
        // beyond them.
        for (size_t i = 0; i < static_cast<size_t>(got) * static_cast<size_t>(channels); ++i)
            interleaved[i] = intScratch_[i] * (1.0 / 2147483648.0);
    } else if (subtype == SF_FORMAT_FLOAT) {
        floatScratch_.resize(count);
        got = sf_readf_float(file_, floatScratch_.data(), frames);
        for (size_t i = 0; i < static_cast<size_t>(got) * static_cast<size_t>(channels); ++i)
            interleaved[i] = floatScratch_[i];
    } else {
        // Doubles need no conversion, and coded formats are left to the library's own decoding to
        // double.
        got = sf_readf_double(file_, interleaved, frames);
    }
    return got;
}

namespace {

// The pointer is the address of the writer's own output_, given to sf_open_virtual, so the writer
// must stay where it is while its file is open.
int descriptorOf(void* output) {
    return static_cast<AudioWriter::Output*>(output)->fd;
}

sf_count_t outputLength(void* output) {
    struct stat status;
    return fstat(descriptorOf(output), &status) == 0 ? status.st_size : -1;
}

sf_count_t outputSeek(sf_count_t offset, int whence, void* output) {
    return lseek(descriptorOf(output), offset, whence);
}

sf_count_t outputTell(void* output) {
    return lseek(descriptorOf(output), 0, SEEK_CUR);
}

sf_count_t outputRead(void* data, sf_count_t bytes, void* output) {
    ssize_t got;
    do
        got = ::read(descriptorOf(output), data, static_cast<size_t>(bytes));
    while (got < 0 && errno == EINTR);
    // A failed read is passed on as 0 bytes, which the library sees as a short read; unlike a
    // failed write, it is not kept in Output.
    return got < 0 ? 0 : got;
}

// write may take less than it is given: if 40000 of 65536 bytes are taken, the next turn offers
// the remaining 25536 from offset 40000. An interrupted call is simply tried again.
sf_count_t outputWrite(const void* data, sf_count_t bytes, void* output) {
    auto& out = *static_cast<AudioWriter::Output*>(output);
    const auto* at = static_cast<const char*>(data);
    sf_count_t done = 0;
    while (done < bytes) {
        const ssize_t written = ::write(out.fd, at + done, static_cast<size_t>(bytes - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Only the first failure is kept, as later ones may merely follow from it. A write
            // that takes nothing sets no errno, so it is recorded as EIO, and leaving the loop
            // keeps it from turning for ever.
            if (!out.error) out.error = written < 0 ? errno : EIO;
            break;
        }
        done += written;
    }
    return done;
}

// The order must match SF_VIRTUAL_IO: length, seek, read, write, tell. Length and tell have the
// same signature, so swapping them would still compile.
SF_VIRTUAL_IO outputIo = {outputLength, outputSeek, outputRead, outputWrite, outputTell};

} // namespace

// The descriptor passes to the writer whatever the outcome: on failure it is closed here, so the
// caller must not close it again.
bool AudioWriter::open(int fd, int format, int channels, int sampleRate, AudioWriter& writer,
                       std::string& error) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    // Set before the library opens, because its callbacks use the descriptor from then on.
    writer.output_ = Output{fd, 0};
    writer.file_ = sf_open_virtual(&outputIo, SFM_WRITE, &info, &writer.output_);
    if (!writer.file_) {
        error = writer.output_.error ? std::strerror(writer.output_.error) : sf_strerror(nullptr);
        ::close(fd);
        // Keeps the destructor from closing this number again, when it might already belong to
        // another file.
        writer.output_.fd = -1;
        return false;
    }
    writer.channels_ = channels;
    writer.subtype_ = format & SF_FORMAT_SUBMASK;
    writer.major_ = format & SF_FORMAT_TYPEMASK;
    // Without a PEAK chunk, whose time stamp would make each render's file differ.
    sf_command(writer.file_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // RF64 for a stream of unknown length; a plain WAV after all if it stays small.
    if (writer.major_ == SF_FORMAT_RF64)
        sf_command(writer.file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    return true;
}

AudioWriter::~AudioWriter() {
    // The library goes first: closing it can still write the header or last frames through the
    // descriptor.
    if (file_) sf_close(file_);
    if (output_.fd >= 0) ::close(output_.fd);
}

bool AudioWriter::write(const double* interleaved, int64_t frames, double* stored,
                        std::string& error) {
    // The total includes this block before the check, so a block that would pass the limit is
    // refused before any of it is written, and later calls are refused too.
    frames_ += frames;
    // For WAV past the limit containerFor answers RF64, for AIFF 0; either differs from major_.
    // FLAC and RF64 come back as themselves and pass.
    if (containerFor(major_, subtype_, channels_, frames_) != major_) {
        error = "more samples than " + majorName(major_) + " can hold (4 GiB)";
        return false;
    }
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
    sf_count_t written;
    if (const int bits = integerBits(subtype_)) {
        const double scale = std::ldexp(1.0, bits - 1);
        // A power of two's reciprocal is exact, so multiplying by it is dividing by the scale.
        const double step = 1.0 / scale;
        // The range is one step shorter above than below. At 16 bits, 1.0 scales to 32768 and is
        // clipped to 32767, while -1.0 becomes -32768 and fits.
        const double highest = scale - 1.0;
        const int shift = 32 - bits; // libsndfile takes integers left-justified in 32 bits
        intScratch_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            double steps = nearestInteger(interleaved[i] * scale);
            // NaN has to go before the range test, where both comparisons would be false, and
            // before the cast to an integer, which is undefined for it.
            if (std::isnan(steps)) {
                ++clipped_; // written as silence
                steps = 0.0;
            }
            if (steps > highest || steps < -scale) {
                // Counts single samples and not frames, so a stereo frame clipped in both channels
                // adds 2.
                ++clipped_;
                steps = std::clamp(steps, -scale, highest);
            }
            const auto value = static_cast<int64_t>(steps);
            // The shift is done unsigned because shifting a negative signed value left was
            // undefined before C++20. At 16 bits, -1 becomes 0xFFFF0000, which is -65536 as a
            // signed number.
            intScratch_[i] = static_cast<int32_t>(static_cast<uint32_t>(value) << shift);
            // Taken from the rounded and clipped steps, so that figures measured from stored
            // describe the file and not the signal before it.
            stored[i] = steps * step;
        }
        written = sf_writef_int(file_, intScratch_.data(), frames);
    } else if (subtype_ == SF_FORMAT_FLOAT) {
        floatScratch_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Floats are not clipped, so values beyond 1 are kept and clipped_ does not move.
            // stored is read back from the float to include the rounding to single precision.
            floatScratch_[i] = static_cast<float>(interleaved[i]);
            stored[i] = floatScratch_[i];
        }
        written = sf_writef_float(file_, floatScratch_.data(), frames);
    } else {
        std::copy(interleaved, interleaved + count, stored);
        written = sf_writef_double(file_, interleaved, frames);
    }
    if (written != frames) {
        // The system's reason, such as a full disk, is preferred to the library's, which knows
        // only that the write fell short.
        error = output_.error ? std::strerror(output_.error) : sf_strerror(file_);
        return false;
    }
    return true;
}

// Call this after a successful open to learn whether everything reached the file; the destructor
// closes too but reports nothing. Both handles are cleared here, so the destructor then has
// nothing left to do.
bool AudioWriter::close(std::string& error) {
    const int result = sf_close(file_);
    file_ = nullptr;
    const int closed = ::close(output_.fd);
    // Saved at once, since any later library call may change errno.
    const int closeError = errno;
    output_.fd = -1;
    // Checked after sf_close, because writes made while closing can fail too and show up only
    // here.
    if (output_.error) {
        error = std::strerror(output_.error);
        return false;
    }
    if (result != 0 || closed != 0) {
        // The handle is gone by now, so the text is looked up from the result code and not from
        // the file.
        error = result != 0 ? sf_error_number(result) : std::strerror(closeError);
        return false;
    }
    return true;
}

} // namespace render
