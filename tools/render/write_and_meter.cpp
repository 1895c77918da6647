// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "write_and_meter.h"

namespace render {

void WriteAndMeter::write(const double* samples, int64_t frames) {
    if (failed()) return;
    const int64_t clippedBefore = writer_.clippedSamples();
    // The samples as stored are made where the output meter reads them.
    double* stored = outputWorker_.claim(frames);
    if (!writer_.write(samples, frames, stored, error_)) {
        failed_ = true;
        return;
    }
    if (const int64_t clipped = writer_.clippedSamples() - clippedBefore) {
        if (!clips_.empty() && written_ - clips_.back().endFrame < clipGap_) {
            clips_.back().endFrame = written_ + frames;
            clips_.back().samples += clipped;
        } else {
            clips_.push_back({written_, written_ + frames, clipped});
        }
    }
    written_ += frames;
    outputWorker_.commit(frames);
}

} // namespace render
