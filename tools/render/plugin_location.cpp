// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "plugin_location.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

// Finds the plug-in's shared object by trying an ordered list of folders and taking the first hit.
// pluginSearchFolders() builds the list afresh on each call from the running program's path, a
// build-time folder, the environment and two fixed folders; findDefaultPlugin() walks it, so the
// order of the pushes is the order of preference. A source that yields no folder is left out, and
// a folder that does not exist just gives no match.
constexpr const char* kModuleName = "Corvalith2.so";

// Keeps the trailing slash, so /opt/x/bin/tool gives /opt/x/bin/ and a relative folder can be
// appended as it is. readlink() writes no terminator, hence the explicit length.
std::string ownFolder() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    const std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1);
}

// CORVALITH2_INSTALLED_VST_DIR is relative to this program's folder, or absolute when the VST
// folder was configured as an absolute path.
std::string installedVstFolder(const std::string& own) {
    const std::string configured = CORVALITH2_INSTALLED_VST_DIR;
    if (!configured.empty() && configured[0] == '/') return configured;
    return own.empty() ? "" : own + configured;
}

// stat() follows links, so a link to a regular file counts; any failure counts as no.
bool isRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::vector<std::string> pluginSearchFolders() {
    std::vector<std::string> folders;
    const std::string own = ownFolder();
    if (!own.empty()) folders.push_back(own);
    if (const std::string installed = installedVstFolder(own); !installed.empty())
        folders.push_back(installed);
    if (const char* vstPath = std::getenv("VST_PATH")) {
        const std::string list = vstPath;
        // Empty entries are skipped: "/a::/b" gives /a (0 to 2), nothing at 3, then /b (4 to 6,
        // where min() turns npos into the size); start becomes 7 and the loop ends.
        for (size_t start = 0; start <= list.size();) {
            const size_t end = std::min(list.find(':', start), list.size());
            if (end > start) folders.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.vst");
    folders.push_back("/usr/local/lib/vst");
    folders.push_back("/usr/lib/vst");
    return folders;
}

std::string canonicalPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string findDefaultPlugin(std::string& error) {
    std::string searched;
    for (const std::string& folder : pluginSearchFolders()) {
        // back() needs a non-empty folder, which holds for every entry pluginSearchFolders()
        // pushes.
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + kModuleName;
        if (isRegularFile(candidate)) return canonicalPath(candidate);
        searched += (searched.empty() ? "" : ", ") + canonicalPath(folder);
    }
    error = std::string("no ") + kModuleName + " in " + searched +
            " (give --plugin PATH, or set VST_PATH)";
    return "";
}

} // namespace render
