// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// A failure-injection library for tests, preloaded (LD_PRELOAD) into a program under test; it
// never ships. It wraps the C library's file calls and, as its environment says, makes one kind
// of call fail and logs the calls it sees, so a test can check what a program does when a disk
// fills or a close fails, and in which order it syncs and names its files.
//
//   CORVALITH2_FAULT_PATH   only calls on files whose path starts with this are failed or logged
//                           (a descriptor's path is read from /proc/self/fd; an unnamed file
//                           shows as "FOLDER/#INODE (deleted)"); unset: every path
//   CORVALITH2_FAULT_CALL   the call to fail: read, write, pwrite, close, fsync, fdatasync,
//                           ftruncate, link, linkat, rename, renameat, renameat2, unlink, open
//                           (any open of a matching path) or open_tmpfile (only opens with
//                           O_TMPFILE)
//   CORVALITH2_FAULT_ERRNO  how it fails: an errno name (EIO, ENOSPC, EDQUOT, EFBIG, EXDEV,
//                           EPERM, EOPNOTSUPP, EINTR, EROFS) or a number; EIO when unset. For
//                           write and pwrite, "short" writes half the bytes (at least one) instead;
//                           "delayN" makes the call wait N milliseconds and then succeed
//   CORVALITH2_FAULT_SKIP   the first N matching calls go through (0)
//   CORVALITH2_FAULT_COUNT  how many fail after those (every one when unset)
//   CORVALITH2_FAULT_LOG    appends one line per matching call of those wrapped, whether it
//                           fails or not: call, file's inode (0 if none), descriptor (-1 if
//                           none), bytes, file offset before the call (-1 if none), path and,
//                           for link and rename, the new path, separated by tabs; failed calls
//                           end with a tab and "failed". A delayed call is preceded by a line
//                           "delay" with the call's name as its path.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static const char* matchPrefix;
static const char* failCall;
static int failErrno = EIO;
static int shortWrites;
static long delayMicroseconds;
static long skipCalls;
static long failCalls = -1;
static int logFd = -1;
static long matchingCalls; // of the failing kind, counted atomically

static int errnoFromName(const char* name) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT},
                 {"EFBIG", EFBIG},   {"EXDEV", EXDEV},   {"EPERM", EPERM},
                 {"EACCES", EACCES}, {"EINTR", EINTR},   {"EOPNOTSUPP", EOPNOTSUPP},
                 {"EROFS", EROFS},   {"EMLINK", EMLINK}, {"ENOENT", ENOENT}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(name, names[i].name) == 0) return names[i].value;
    return atoi(name) > 0 ? atoi(name) : EIO;
}

__attribute__((constructor)) static void readEnvironment(void) {
    matchPrefix = getenv("CORVALITH2_FAULT_PATH");
    failCall = getenv("CORVALITH2_FAULT_CALL");
    const char* how = getenv("CORVALITH2_FAULT_ERRNO");
    if (how && strcmp(how, "short") == 0)
        shortWrites = 1;
    else if (how && strncmp(how, "delay", 5) == 0)
        delayMicroseconds = 1000 * atol(how + 5);
    else if (how)
        failErrno = errnoFromName(how);
    if (getenv("CORVALITH2_FAULT_SKIP")) skipCalls = atol(getenv("CORVALITH2_FAULT_SKIP"));
    if (getenv("CORVALITH2_FAULT_COUNT")) failCalls = atol(getenv("CORVALITH2_FAULT_COUNT"));
    const char* log = getenv("CORVALITH2_FAULT_LOG");
    if (log)
        logFd = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                             0600);
}

static void* next(const char* name) {
    return dlsym(RTLD_NEXT, name);
}

static void pathOfDescriptor(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, size - 1);
    path[length > 0 ? length : 0] = '\0';
}

// A path as the log and the prefix see it: /proc/self/fd/N as the file it stands for.
static void resolvedPath(const char* given, char* path, size_t size) {
    int fd;
    char rest;
    if (given && sscanf(given, "/proc/self/fd/%d%c", &fd, &rest) == 1)
        pathOfDescriptor(fd, path, size);
    else
        snprintf(path, size, "%s", given ? given : "");
}

static int matches(const char* path) {
    return !matchPrefix || strncmp(path, matchPrefix, strlen(matchPrefix)) == 0;
}

static void logCall(const char* call, unsigned long long inode, int fd, long long bytes,
                    long long offset, const char* path, const char* newPath, int failed);

// Whether this matching call of the given kind is to fail; a delayed one waits instead, after a
// line "delay" with the call's name as its path, so that a test sees it under way.
static int failsNow(const char* call) {
    if (!failCall || strcmp(failCall, call) != 0) return 0;
    const long number = __atomic_fetch_add(&matchingCalls, 1, __ATOMIC_SEQ_CST);
    const int chosen = number >= skipCalls && (failCalls < 0 || number < skipCalls + failCalls);
    if (chosen && delayMicroseconds > 0) {
        logCall("delay", 0, -1, 0, -1, call, NULL, 0);
        usleep((useconds_t)delayMicroseconds);
        return 0;
    }
    return chosen;
}

static void logCall(const char* call, unsigned long long inode, int fd, long long bytes,
                    long long offset, const char* path, const char* newPath, int failed) {
    if (logFd < 0) return;
    char line[8400];
    const int length =
        snprintf(line, sizeof line, "%s\t%llu\t%d\t%lld\t%lld\t%s\t%s%s\n", call, inode, fd, bytes,
                 offset, path, newPath ? newPath : "", failed ? "\tfailed" : "");
    if (length > 0) syscall(SYS_write, logFd, line, (size_t)length < sizeof line ? length : 0);
}

static unsigned long long inodeOfDescriptor(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 ? (unsigned long long)status.st_ino : 0;
}

static unsigned long long inodeOfPath(const char* path) {
    struct stat status;
    return lstat(path, &status) == 0 ? (unsigned long long)status.st_ino : 0;
}

// The calls on a descriptor: what to log, and whether to fail. Returns 1 to fail it.
static int onDescriptor(const char* call, int fd, long long bytes, long long offset) {
    char path[4096];
    pathOfDescriptor(fd, path, sizeof path);
    if (!matches(path)) return 0;
    const int fail = failsNow(call);
    logCall(call, inodeOfDescriptor(fd), fd, bytes, offset, path, NULL, fail);
    return fail;
}

static long long currentOffset(int fd) {
    return (long long)lseek(fd, 0, SEEK_CUR);
}

EXPORT ssize_t read(int fd, void* data, size_t size) {
    static ssize_t (*real)(int, void*, size_t);
    if (!real) real = (ssize_t(*)(int, void*, size_t))next("read");
    if (onDescriptor("read", fd, (long long)size, currentOffset(fd))) {
        errno = failErrno;
        return -1;
    }
    return real(fd, data, size);
}

EXPORT ssize_t write(int fd, const void* data, size_t size) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t))next("write");
    if (onDescriptor("write", fd, (long long)size, currentOffset(fd))) {
        if (shortWrites && size > 1) return real(fd, data, size / 2);
        if (!shortWrites) {
            errno = failErrno;
            return -1;
        }
    }
    return real(fd, data, size);
}

static ssize_t positionedWrite(const char* name, int fd, const void* data, size_t size,
                               off_t offset) {
    ssize_t (*real)(int, const void*, size_t, off_t) =
        (ssize_t(*)(int, const void*, size_t, off_t))next(name);
    if (onDescriptor("pwrite", fd, (long long)size, (long long)offset)) {
        if (shortWrites && size > 1) return real(fd, data, size / 2, offset);
        if (!shortWrites) {
            errno = failErrno;
            return -1;
        }
    }
    return real(fd, data, size, offset);
}

EXPORT ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return positionedWrite("pwrite", fd, data, size, offset);
}

EXPORT ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return positionedWrite("pwrite64", fd, data, size, offset);
}

// A call on a descriptor that either fails or goes to the C library's own.
#define DESCRIPTOR_CALL(name, type, declaration, arguments, bytes)                                 \
    EXPORT int name declaration {                                                                  \
        static int(*real) type;                                                                    \
        if (!real) real = (int(*) type)next(#name);                                                \
        if (onDescriptor(#name, fd, bytes, -1)) {                                                  \
            errno = failErrno;                                                                     \
            return -1;                                                                             \
        }                                                                                          \
        return real arguments;                                                                     \
    }

DESCRIPTOR_CALL(fsync, (int), (int fd), (fd), 0)
DESCRIPTOR_CALL(fdatasync, (int), (int fd), (fd), 0)
DESCRIPTOR_CALL(ftruncate, (int, off_t), (int fd, off_t length), (fd, length), (long long)length)

// close is logged and failed after the descriptor's path is read, and the descriptor is closed
// even when the call is made to fail, as the kernel does on an error at close.
EXPORT int close(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))next("close");
    const int fail = onDescriptor("close", fd, 0, -1);
    const int result = real(fd);
    if (fail) {
        errno = failErrno;
        return -1;
    }
    return result;
}

// Calls that give a file a name or take it away: logged with the inode of the file they name.
static int onNaming(const char* call, int oldDir, const char* oldPath, int newDir,
                    const char* newPath) {
    char from[4096], to[4096];
    resolvedPath(oldPath, from, sizeof from);
    resolvedPath(newPath, to, sizeof to);
    if (!matches(from) && !(newPath && matches(to))) return 0;
    const int fail = failsNow(call);
    unsigned long long inode = 0;
    if (oldPath) {
        struct stat status;
        if (fstatat(oldDir, oldPath, &status, 0) == 0) inode = (unsigned long long)status.st_ino;
    }
    (void)newDir;
    logCall(call, inode, -1, 0, -1, from, newPath ? to : NULL, fail);
    return fail;
}

#define NAMING_CALL(name, type, declaration, arguments, oldDir, oldPath, newDir, newPath)          \
    EXPORT int name declaration {                                                                  \
        static int(*real) type;                                                                    \
        if (!real) real = (int(*) type)next(#name);                                                \
        if (onNaming(#name, oldDir, oldPath, newDir, newPath)) {                                   \
            errno = failErrno;                                                                     \
            return -1;                                                                             \
        }                                                                                          \
        return real arguments;                                                                     \
    }

NAMING_CALL(link, (const char*, const char*), (const char* from, const char* to), (from, to),
            AT_FDCWD, from, AT_FDCWD, to)
NAMING_CALL(linkat, (int, const char*, int, const char*, int),
            (int fromDir, const char* from, int toDir, const char* to, int flags),
            (fromDir, from, toDir, to, flags), fromDir, from, toDir, to)
NAMING_CALL(rename, (const char*, const char*), (const char* from, const char* to), (from, to),
            AT_FDCWD, from, AT_FDCWD, to)
NAMING_CALL(renameat, (int, const char*, int, const char*),
            (int fromDir, const char* from, int toDir, const char* to), (fromDir, from, toDir, to),
            fromDir, from, toDir, to)
NAMING_CALL(renameat2, (int, const char*, int, const char*, unsigned),
            (int fromDir, const char* from, int toDir, const char* to, unsigned flags),
            (fromDir, from, toDir, to, flags), fromDir, from, toDir, to)
NAMING_CALL(unlink, (const char*), (const char* path), (path), AT_FDCWD, path, AT_FDCWD, NULL)

// Opens: "open" fails any open of a matching path, "open_tmpfile" only those that ask for an
// unnamed file, as on a file system that has none.
static int onOpen(int dir, const char* path, int flags) {
    char resolved[4096];
    resolvedPath(path, resolved, sizeof resolved);
    if (!matches(resolved)) return 0;
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const int fail = failsNow(unnamed ? "open_tmpfile" : "open") || (unnamed && failsNow("open"));
    (void)dir;
    logCall(unnamed ? "open_tmpfile" : "open", inodeOfPath(resolved), -1, 0, -1, resolved, NULL,
            fail);
    return fail;
}

static int openNamed(const char* name, const char* path, int flags, mode_t mode) {
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))next(name);
    if (onOpen(AT_FDCWD, path, flags)) {
        errno = failErrno;
        return -1;
    }
    return real(path, flags, mode);
}

static int openInFolder(const char* name, int dir, const char* path, int flags, mode_t mode) {
    int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))next(name);
    if (onOpen(dir, path, flags)) {
        errno = failErrno;
        return -1;
    }
    return real(dir, path, flags, mode);
}

#define MODE_ARGUMENT(flags)                                                                       \
    mode_t mode = 0;                                                                               \
    if ((flags)&O_CREAT || ((flags)&O_TMPFILE) == O_TMPFILE) {                                     \
        va_list rest;                                                                              \
        va_start(rest, flags);                                                                     \
        mode = va_arg(rest, mode_t);                                                               \
        va_end(rest);                                                                              \
    }

EXPORT int open(const char* path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return openNamed("open", path, flags, mode);
}

EXPORT int open64(const char* path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return openNamed("open64", path, flags, mode);
}

EXPORT int openat(int dir, const char* path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return openInFolder("openat", dir, path, flags, mode);
}

EXPORT int openat64(int dir, const char* path, int flags, ...) {
    MODE_ARGUMENT(flags)
    return openInFolder("openat64", dir, path, flags, mode);
}
