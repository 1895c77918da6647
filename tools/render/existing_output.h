#pragma once

#include "render_job.h"
#include "render_options.h"

namespace render {

// Measures a file that --skip-existing left alone, its input and the output already there, as
// a render would have measured them, so that the album's figures and the plot take it in.
// False if either cannot be read; the file then stays out of them.
bool measureExisting(const Options& options, FileResult& result);

} // namespace render
