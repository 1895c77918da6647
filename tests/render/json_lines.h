// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "render_test_support.h"

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

// The objects of a JSON Lines report, one a line; anything but JSON throws, failing the test.
inline std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The JSON report of rendering `input` in `folder` to out.wav with the extra options; the run
// must succeed.
inline nlohmann::json renderedReport(const ScratchFolder& folder, const std::string& input,
                                     const std::vector<std::string>& extra) {
    std::vector<std::string> args = {input, folder.file("out.wav"), "--json", "--force"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = runRender(args, folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return nlohmann::json::parse(run.out);
}
