// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "plugin_host.h"
#include "render_job.h"
#include "render_options.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace render {

// Renders the files, in order, as one continuous stream through one plug-in instance that is
// set up and not yet active, and cuts the output at the inputs' boundaries: each output holds
// what its own input became, as long as it (times the rate ratio, rounded, where --rate
// converts; the cuts lie where the whole stream's rounded lengths put them). One file is a
// single render. Each file's outcome is in its result; pieceDone is told of each as soon as
// its output is complete (or the set failed), progress of every block's input frames.
void renderStream(const vsthost::PluginInstance& plugin, const Options& options,
                  const std::vector<FileResult*>& files,
                  const std::function<void(int64_t)>& progress,
                  const std::function<void(FileResult&)>& pieceDone);

} // namespace render
