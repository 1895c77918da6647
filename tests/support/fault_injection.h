// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

// Starts a program under test with the failure-injection library (fault_injection.c) preloaded,
// optionally under a file-size limit, and reads back the file calls it logged.
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

// Which file call fails, and how: call as the library names it (write, close, fsync, linkat,
// open_tmpfile, ...), error an errno name or "short"; the first skip matching calls go through
// and count fail after them (-1: all). An empty call makes nothing fail.
struct InjectedFault {
    std::string call;
    std::string error = "EIO";
    long skip = 0, count = -1;
};

// What the child gets: the library, the paths its calls are matched against (a prefix), where
// it logs (empty: no log), and a limit on the size of the files it writes (-1: none; going past
// it then fails the write with EFBIG, SIGXFSZ being ignored, as under `ulimit -f`).
struct InjectionSetup {
    std::string library;
    std::string pathPrefix;
    InjectedFault fault;
    std::string logPath;
    long long fileSizeLimit = -1;
    std::string stdinBytes; // given on a pipe (up to a pipe's buffer) if not empty
};

inline std::vector<std::string> injectionEnvironment(const InjectionSetup& setup) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("CORVALITH2_FAULT_", 0) != 0)
            env.push_back(text);
    }
    env.push_back("LD_PRELOAD=" + setup.library);
    // A sanitizer's runtime would otherwise insist on coming first.
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    if (!setup.pathPrefix.empty()) env.push_back("CORVALITH2_FAULT_PATH=" + setup.pathPrefix);
    if (!setup.logPath.empty()) env.push_back("CORVALITH2_FAULT_LOG=" + setup.logPath);
    if (!setup.fault.call.empty()) {
        env.push_back("CORVALITH2_FAULT_CALL=" + setup.fault.call);
        env.push_back("CORVALITH2_FAULT_ERRNO=" + setup.fault.error);
        env.push_back("CORVALITH2_FAULT_SKIP=" + std::to_string(setup.fault.skip));
        env.push_back("CORVALITH2_FAULT_COUNT=" + std::to_string(setup.fault.count));
    }
    return env;
}

// Starts program with args (no shell), standard output and error into the given files;
// -1 if it cannot start.
inline pid_t startInjected(const std::string& program, const std::vector<std::string>& args,
                           const InjectionSetup& setup, const std::string& stdoutPath,
                           const std::string& stderrPath) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> env = injectionEnvironment(setup);
    std::vector<char*> argv, envp;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    int stdinPipe[2] = {-1, -1};
    if (!setup.stdinBytes.empty() && pipe(stdinPipe) != 0) return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        if (stdinPipe[1] >= 0) {
            close(stdinPipe[0]);
            if (pid > 0 &&
                write(stdinPipe[1], setup.stdinBytes.data(), setup.stdinBytes.size()) < 0)
                perror("writing the child's standard input");
            close(stdinPipe[1]);
        }
        return pid;
    }
    // In the child only calls that are safe after fork.
    const int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (stdinPipe[0] >= 0) {
        dup2(stdinPipe[0], 0);
        close(stdinPipe[1]);
    } else {
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
    }
    if (setup.fileSizeLimit >= 0) {
        const rlimit limit{rlim_t(setup.fileSizeLimit), rlim_t(setup.fileSizeLimit)};
        signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
}

// One call that the library logged.
struct LoggedCall {
    std::string call;
    uint64_t inode = 0;
    int fd = -1;
    int64_t bytes = 0, offset = -1;
    std::string path, newPath;
    bool failed = false;
};

inline std::vector<LoggedCall> loggedCalls(const std::string& logPath) {
    std::vector<LoggedCall> calls;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 6) continue;
        LoggedCall c;
        c.call = fields[0];
        c.inode = std::strtoull(fields[1].c_str(), nullptr, 10);
        c.fd = std::atoi(fields[2].c_str());
        c.bytes = std::strtoll(fields[3].c_str(), nullptr, 10);
        c.offset = std::strtoll(fields[4].c_str(), nullptr, 10);
        c.path = fields[5];
        if (fields.size() > 6) c.newPath = fields[6];
        c.failed = fields.size() > 7 && fields[7] == "failed";
        calls.push_back(c);
    }
    return calls;
}

inline bool isWrite(const LoggedCall& c) {
    return c.call == "write" || c.call == "pwrite" || c.call == "ftruncate";
}

inline bool isNaming(const LoggedCall& c) {
    return c.call == "link" || c.call == "linkat" || c.call == "rename" || c.call == "renameat" ||
           c.call == "renameat2";
}
