// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace render {

// The candidate a mistyped word most likely meant, compared without regard to case: the
// nearest by edit distance, if it is near enough to be a slip (at most a third of the word's
// letters, and at least two); empty otherwise.
std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean X?)" for the closest match, or empty.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates);

} // namespace render
