// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "render_job.h"
#include "render_options.h"

#include <string>
#include <vector>

namespace render {

// The delivery options that do not fit the files of the run, found from the inputs' headers
// before anything is loaded, made or written: --dither with an output that is floating point by the
// input's own format, --gapless with fewer than two inputs or with inputs that differ in rate
// or channels. A one-line message naming the option, or empty.
std::string deliveryRefusal(const Options& options);

} // namespace render
