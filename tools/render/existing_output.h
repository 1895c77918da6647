// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "render_job.h"
#include "render_options.h"

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace render {

// The frames a render of an input of inputFrames frames writes.
int64_t expectedOutputFrames(const Options& options, const SF_INFO& input, int64_t inputFrames);

// Measures a file that --skip-existing would leave alone, its input and the output already
// there, as a render would have measured them, so that the album's figures and the plot take
// it in. False, with why the output cannot stand (it cannot be read whole as audio, or it does
// not hold the frames the input gives), if it is to be rendered again.
bool measureExisting(const Options& options, FileResult& result, std::string& why);

} // namespace render
