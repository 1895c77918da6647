// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "suggestion.h"

#include <algorithm>
#include <cctype>

namespace render {

namespace {

// Levenshtein distance over lower-cased letters.
size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the distance table is enough: after round i, row[j] is the distance between the
    // first i letters of a and the first j of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, since the next column needs it as its diagonal.
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // Two swapped letters count as two edits: "gian" is 2 away from "gain", still within
            // closestMatch's smallest allowance.
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates) {
    const size_t allowed = std::max<size_t>(2, word.size() / 3);
    std::string best;
    // Starting one above the allowance lets the single comparison below enforce the limit too;
    // being strict, it keeps the earlier of two equally near candidates.
    size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const size_t distance = editDistance(word, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string match = closestMatch(word, candidates);
    return match.empty() ? "" : " (did you mean " + match + "?)";
}

} // namespace render
