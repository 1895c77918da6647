#include "pending_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace render {

namespace {

mode_t creationMode() {
    // The mode a plain new file would get; mkstemp's own 0600 would hide the result from others.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string errnoText() {
    return std::strerror(errno);
}

} // namespace

bool fileExists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool PendingOutput::create(const std::string& destination, PendingOutput& output,
                           std::string& error) {
    const size_t slash = destination.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : destination.substr(0, slash + 1);
    const std::string name =
        slash == std::string::npos ? destination : destination.substr(slash + 1);
    if (name.empty()) {
        error = destination + " names a folder, not a file";
        return false;
    }
    std::string pattern =
        (slash == std::string::npos ? "" : folder) + "." + name + ".partial-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back(0);
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        error = "cannot create a file in " + folder + ": " + errnoText();
        return false;
    }
    output.discard();
    output.fd_ = fd;
    output.temporary_ = path.data();
    output.destination_ = destination;
    if (fchmod(fd, creationMode()) != 0) {
        error = "cannot set the mode of " + output.temporary_ + ": " + errnoText();
        output.discard();
        return false;
    }
    return true;
}

PendingOutput::~PendingOutput() {
    discard();
}

void PendingOutput::discard() {
    if (fd_ >= 0) close(fd_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
    fd_ = -1;
    temporary_.clear();
}

int PendingOutput::duplicateDescriptor() const {
    return dup(fd_);
}

bool PendingOutput::writeAll(const void* data, size_t size, std::string& error) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = "cannot write " + temporary_ + ": " + errnoText();
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool PendingOutput::commit(bool replace, std::string& error) {
    if (fsync(fd_) != 0) {
        error = "cannot write " + temporary_ + " to disk: " + errnoText();
        return false;
    }
    close(fd_);
    fd_ = -1;
    if (!replace) {
        // link() fails where the name exists, which a check followed by rename() could miss;
        // file systems without hard links fall back to that check.
        if (link(temporary_.c_str(), destination_.c_str()) == 0) {
            unlink(temporary_.c_str());
            temporary_.clear();
            return true;
        }
        if (errno == EEXIST || fileExists(destination_)) {
            error = destination_ + " exists (give --force to replace it)";
            return false;
        }
    }
    if (rename(temporary_.c_str(), destination_.c_str()) != 0) {
        error = "cannot create " + destination_ + ": " + errnoText();
        return false;
    }
    temporary_.clear();
    return true;
}

} // namespace render
