// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace render {

// The folders searched for Corvalith2.so when no --plugin is given, in order: this program's
// own folder (the build puts both there), the VST folder installed beside it (bin/../lib/vst),
// each folder of VST_PATH (colon-separated), ~/.vst, /usr/local/lib/vst, /usr/lib/vst.
std::vector<std::string> pluginSearchFolders();
// The first regular file Corvalith2.so in those folders, as its canonical path; empty if none,
// with error naming every folder searched.
std::string findDefaultPlugin(std::string& error);
// The path with every link and relative step resolved, or the path itself if that fails.
std::string canonicalPath(const std::string& path);

} // namespace render
