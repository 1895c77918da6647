// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "render_job.h"
#include "render_options.h"

#include <functional>
#include <string>
#include <vector>

namespace render {

// The renders of a batch, in order: each input named (a folder's audio files in name order),
// with its output in --out-dir named after it with the output format's extension. False, with
// a one-line reason, when the folder cannot be made or two inputs would share an output. A
// folder's entry that cannot be looked at (a symbolic link loop) is left out, in skipped with
// the reason.
bool planBatch(const Options& options, std::vector<FileResult>& files, std::string& error,
               std::vector<std::string>& skipped);

// A folder's audio files, by name; hidden files (such as another render's partial output)
// and files of other kinds are left out, entries that cannot be looked at are in skipped with
// why. error says why the folder could not be read.
std::vector<std::string> audioFilesIn(const std::string& folder, std::string& error,
                                      std::vector<std::string>& skipped);

// The frames an input's header announces; 0 if it cannot be read.
int64_t announcedFrames(const std::string& input, double* seconds = nullptr);

// Hands every file to renderOne, `workers` files at a time, each on a thread of its own.
void renderAll(std::vector<FileResult>& files, int workers,
               const std::function<void(FileResult&)>& renderOne);

} // namespace render
