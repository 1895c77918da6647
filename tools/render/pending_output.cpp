// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "pending_output.h"

#include "interruption.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// A hidden name beside the destination stays within the 255 bytes a file name may have.
constexpr size_t kNameBytes = 255;

std::string errnoText() {
    return std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    // The slash is kept, so /a.wav gives / rather than an empty folder name.
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// ".NAME.partial-XXXXXX" beside path, NAME shortened where the whole would be too long.
std::string hiddenPattern(const std::string& path, const char* what) {
    const std::string suffix = std::string(".") + what + "-XXXXXX";
    // One byte is set aside for the leading dot. With partial the suffix has 15 bytes, which
    // leaves 239 for the name: 1 + 239 + 15 = 255.
    const std::string name = nameOf(path).substr(0, kNameBytes - 1 - suffix.size());
    // A path without a slash gets no folder part, because folderOf() would return a dot and the
    // name would begin with two.
    return (path.find('/') == std::string::npos ? "" : folderOf(path)) + "." + name + suffix;
}

// A name from the pattern that nothing has yet; the X's become letters.
std::string freeName(const std::string& pattern) {
    static std::atomic<unsigned> counter{0}; // batches publish from several threads
    std::string name = pattern;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Process, call and attempt all enter the seed, which is then written as six base-26
        // digits, lowest first: a seed of 27 gives bbaaaa.
        unsigned long seed = static_cast<unsigned long>(getpid()) * 7919u + ++counter * 104729u +
                             static_cast<unsigned long>(attempt);
        for (size_t i = name.size() - 6; i < name.size(); ++i, seed /= 26)
            name[i] = static_cast<char>('a' + seed % 26);
        struct stat status;
        if (lstat(name.c_str(), &status) != 0 && errno == ENOENT) return name;
    }
    return name;
}

// The folder's entries to disk, so that a name just given survives a power loss. Best effort:
// the file itself is already whole on disk, and a folder that cannot be synced loses no data.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

} // namespace

bool checkDestination(const std::string& path, bool replace, std::string& error) {
    struct stat status;
    // lstat looks at the link itself, so a symbolic link is refused instead of followed. A path
    // that cannot be examined counts as free, and trouble with it is left to later calls to
    // report.
    if (lstat(path.c_str(), &status) != 0) return true;
    if (!S_ISREG(status.st_mode)) {
        error = path + " is " + kindOf(status.st_mode) + "; only regular files are replaced";
        return false;
    }
    if (!replace) {
        error = path + " exists (give --force to replace it, or --skip-existing to keep it)";
        return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    // Inode numbers are unique within one device, hence both fields. stat follows links, so two
    // paths that reach one file through a symbolic or hard link compare equal.
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // Not both there yet: the same name in the same folder is the same file to be.
    return nameOf(a) == nameOf(b) && stat(folderOf(a).c_str(), &first) == 0 &&
           stat(folderOf(b).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool PendingOutput::create(const std::string& destination, bool replace, PendingOutput& output,
                           std::string& error) {
    if (destination == kStandardOutput) {
        output.discard();
        output.destination_ = destination;
        output.toStandardOutput_ = true;
        const char* folder = std::getenv("TMPDIR");
        // The output is built in a nameless file and copied out by publish(), so standard output
        // receives nothing before then.
        output.fd_ =
            open(folder && *folder ? folder : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (output.fd_ >= 0) return true;
        error = std::string("cannot create a temporary file for standard output: ") + errnoText();
        return false;
    }
    if (nameOf(destination).empty()) {
        error = destination + " names a folder, not a file";
        return false;
    }
    if (!checkDestination(destination, replace, error)) return false;
    const std::string folder = folderOf(destination);
    output.discard();
    output.destination_ = destination;
    output.replace_ = replace;
    // The destination's own folder is used because a link or rename cannot cross file systems.
    // Mode 0666 is narrowed by the umask, as for other newly created files.
    output.fd_ = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (output.fd_ >= 0) return true;
    // These codes can mean that O_TMPFILE is not supported, EISDIR coming from kernels that do not
    // know the flag. Other errors, such as a missing folder, would stop a named file too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        error = "cannot create a file in " + folder + ": " + errnoText();
        return false;
    }
    // A file system without unnamed files: a hidden name, removed again on failure.
    output.temporary_ = freeName(hiddenPattern(destination, "partial"));
    // Registered before the file is created, so that its name is already known when the file
    // appears.
    output.interruptionSlot_ = removedOnInterruption(output.temporary_.c_str());
    output.fd_ = open(output.temporary_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (output.fd_ < 0) {
        forgetRemovedOnInterruption(output.interruptionSlot_);
        output.interruptionSlot_ = -1;
        error = "cannot create a file in " + folder + ": " + errnoText();
        output.temporary_.clear();
        return false;
    }
    return true;
}

PendingOutput::~PendingOutput() {
    discard();
}

void PendingOutput::discard() {
    if (fd_ >= 0) close(fd_);
    // publish() clears temporary_, so a later discard, including the destructor's, leaves the
    // published file in place.
    if (!temporary_.empty()) unlink(temporary_.c_str());
    forgetRemovedOnInterruption(interruptionSlot_);
    interruptionSlot_ = -1;
    fd_ = -1;
    temporary_.clear();
    published_ = false;
}

int PendingOutput::duplicateDescriptor() const {
    // The copy shares its file position with fd_, so writing or seeking through either moves both.
    // Closing the copy leaves fd_ open.
    return fcntl(fd_, F_DUPFD_CLOEXEC, 0);
}

bool PendingOutput::writeAll(const void* data, size_t size, std::string& error) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write may take fewer bytes than offered, and the loop goes on with the rest. Zero
        // counts as failure, since retrying it might not end.
        if (written <= 0) {
            error = "cannot write " + destination_ + ": " + errnoText();
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool PendingOutput::copyToStandardOutput(std::string& error) {
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        // pread takes its own offset, because the position of fd_ is wherever the last writer left
        // it. A file of 150000 bytes can arrive as 65536, 65536 and 18928, and then a read of 0
        // ends the loop.
        const ssize_t got = pread(fd_, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = "cannot read back the output: " + errnoText();
            return false;
        }
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                write(STDOUT_FILENO, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                error = "cannot write to standard output: " + errnoText();
                return false;
            }
            done += put;
        }
        at += got;
    }
}

bool PendingOutput::prepare(std::string& error) {
    if (toStandardOutput_) return true;
    // Checked again because something may have taken the name since create().
    if (!checkDestination(destination_, replace_, error)) return false;
    struct stat existing;
    // A replacement takes over the permission bits of the old file, unaffected by the umask. Where
    // there is no old file, lstat fails and the mode from creation stays.
    if (lstat(destination_.c_str(), &existing) == 0 && fchmod(fd_, existing.st_mode & 07777) != 0) {
        error = "cannot give " + destination_ + " its permissions: " + errnoText();
        return false;
    }
    // The contents are synced before publish() gives them the name, so that after a power loss the
    // name does not lead to data that was still in memory.
    if (fsync(fd_) != 0) {
        error = "cannot write " + destination_ + " to disk: " + errnoText();
        return false;
    }
    return true;
}

// Gives the file the name; fails where the name exists.
bool PendingOutput::linkInPlace(const std::string& name, std::string& error) {
    if (!temporary_.empty()) {
        if (link(temporary_.c_str(), name.c_str()) == 0) return true;
        // File systems without hard links: a rename, after a check that could race.
        struct stat status;
        if (errno != EEXIST && lstat(name.c_str(), &status) != 0 &&
            rename(temporary_.c_str(), name.c_str()) == 0) {
            // The rename used up the temporary name, so publish() has nothing left to unlink.
            temporary_.clear();
            return true;
        }
    } else {
        // A nameless file is reached through its /proc entry, which is a symbolic link;
        // AT_SYMLINK_FOLLOW makes linkat link the open file rather than that entry.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
    }
    error =
        errno == EEXIST
            ? destination_ + " exists (give --force to replace it, or --skip-existing to keep it)"
            : "cannot create " + destination_ + ": " + errnoText();
    return false;
}

bool PendingOutput::publish(std::string& error) {
    if (toStandardOutput_) return copyToStandardOutput(error);
    struct stat status;
    // Without replace_ the name is treated as new whatever is there, so that linking fails if a
    // file has appeared. withdraw() uses placedNew_ to tell a file it may delete from one that
    // took the place of another.
    placedNew_ = !replace_ || lstat(destination_.c_str(), &status) != 0;
    if (placedNew_) {
        if (!linkInPlace(destination_, error)) return false;
    } else {
        // The old file stays reachable until finish(); the new one takes its name atomically.
        const std::string incoming = freeName(hiddenPattern(destination_, "partial"));
        if (!linkInPlace(incoming, error)) return false;
        keptAside_ = freeName(hiddenPattern(destination_, "previous"));
        // A second name for the old file, made without copying its data, lets withdraw() bring it
        // back after the rename below.
        if (link(destination_.c_str(), keptAside_.c_str()) != 0) keptAside_.clear();
        if (rename(incoming.c_str(), destination_.c_str()) != 0) {
            error = "cannot replace " + destination_ + ": " + errnoText();
            unlink(incoming.c_str());
            if (!keptAside_.empty()) unlink(keptAside_.c_str());
            keptAside_.clear();
            return false;
        }
    }
    if (!temporary_.empty()) unlink(temporary_.c_str());
    forgetRemovedOnInterruption(interruptionSlot_);
    interruptionSlot_ = -1;
    temporary_.clear();
    published_ = true;
    syncFolder(folderOf(destination_));
    return true;
}

void PendingOutput::withdraw() {
    if (!published_) return;
    // The rename puts the old file back over the new one in one step, so the destination is not
    // missing in between.
    if (!keptAside_.empty())
        rename(keptAside_.c_str(), destination_.c_str());
    else if (placedNew_)
        unlink(destination_.c_str());
    keptAside_.clear();
    published_ = false;
}

void PendingOutput::finish() {
    if (!keptAside_.empty()) unlink(keptAside_.c_str());
    keptAside_.clear();
    published_ = false;
}

bool prepareAll(const std::vector<PendingOutput*>& outputs, std::string& error) {
    // Run before publishAll(), this brings out failed checks, permissions and syncs while no
    // destination has changed yet.
    for (PendingOutput* output : outputs)
        if (!output->prepare(error)) return false;
    return true;
}

bool publishAll(const std::vector<PendingOutput*>& outputs, std::string& error) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i]->publish(error)) continue;
        // Undoes the outputs before the failed one, newest first. If the third of three fails, i
        // is 2 and the loop withdraws 1 and then 0; comparing before decrementing makes the
        // unsigned index stop correctly. withdraw() passes over standard output, which publish()
        // does not mark as published.
        while (i-- > 0)
            outputs[i]->withdraw();
        return false;
    }
    // The old files are given up once every output has its name, since until then a failure could
    // call for them again.
    for (PendingOutput* output : outputs)
        output->finish();
    return true;
}

} // namespace render
