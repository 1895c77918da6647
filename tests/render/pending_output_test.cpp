// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Outputs that go together: published all or none, and a replaced file back when one fails.
#include "pending_output.h"
#include "render_test_support.h"

#include <gtest/gtest.h>

namespace {

// Puts two outputs through create, write, prepareAll and publishAll, and makes the second fail at
// the last step. What is then on disk shows whether the first was taken back, both when its name
// was free and when it replaced a file.
void writeText(render::PendingOutput& output, const std::string& text) {
    std::string error;
    ASSERT_TRUE(output.writeAll(text.data(), text.size(), error)) << error;
}

} // namespace

TEST(PendingOutputs, AFailureToPublishOneWithdrawsThoseAlreadyInPlace) {
    for (bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
        ScratchFolder folder;
        if (replacing) std::ofstream(folder.file("first.wav")) << "the user's";
        std::string error;
        render::PendingOutput first, second;
        // The flag differs on purpose: true lets first.wav replace an existing file, while false
        // makes second.fxp give way to one.
        ASSERT_TRUE(render::PendingOutput::create(folder.file("first.wav"), true, first, error));
        ASSERT_TRUE(render::PendingOutput::create(folder.file("second.fxp"), false, second, error));
        writeText(first, "rendered");
        writeText(second, "preset");
        // This must succeed, as second.fxp is still free. Only then does the conflict arise during
        // publishing, with the first output ahead of it in the list.
        ASSERT_TRUE(render::prepareAll({&first, &second}, error)) << error;
        // Another program takes the second name between the checks and the publishing.
        std::ofstream(folder.file("second.fxp")) << "someone else's";

        EXPECT_FALSE(render::publishAll({&first, &second}, error));
        EXPECT_NE(error.find("second.fxp exists"), std::string::npos) << error;
        EXPECT_EQ(fileText(folder.file("second.fxp")), "someone else's");
        if (replacing) {
            EXPECT_EQ(fileText(folder.file("first.wav")), "the user's");
        }
        // The exact set of names also rules out leftover temporary files and any saved copy of the
        // replaced file.
        const std::set<std::string> expected =
            replacing ? std::set<std::string>{"first.wav", "second.fxp"}
                      : std::set<std::string>{"second.fxp"};
        EXPECT_EQ(folder.names(), expected);
    }
}
