// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "render_job.h"

#include <string>
#include <vector>

namespace render {

// The whole set's figures: the measured files' material (rendered, or skipped with the output
// that was there) taken as one programme.
struct AlbumSummary {
    int rendered = 0, skipped = 0, failed = 0;
    int measured = 0;
    double inputLufs = 0.0, outputLufs = 0.0;
    double highestTruePeakDbtp = 0.0;
};

AlbumSummary summarise(const std::vector<FileResult>& files);

// One file's levels before and after, or why it was not rendered.
std::string fileText(const FileResult& file);
// Per file the levels before and after, or why it was not rendered; then the album's figures
// and the list of files that failed.
std::string batchText(const std::vector<FileResult>& files, const AlbumSummary& album);

// The version of the JSON report's layout (docs/report-json.md); it changes when a field
// changes meaning or goes, not when one is added.
constexpr int kReportVersion = 1;

// One JSON document for a single rendered file.
std::string fileJsonDocument(const FileResult& file);
// JSON Lines: one object per file, then one summary object.
std::string batchJsonLines(const std::vector<FileResult>& files, const AlbumSummary& album);

} // namespace render
