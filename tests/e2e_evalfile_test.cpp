// -evalfile: the strong profile's network from a file. A file that cannot be evaluated ends the
// start with code 1 and its reason; a good one is played with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pipe_util.h"

namespace {

const std::string TINY = std::string(MOVRA_SOURCE_DIR) + "/tests/data/nnue_tiny.nnue";

} // namespace

TEST(EvalFile, BadFilesEndTheStart) {
    const std::string dir = test::make_temp_dir();
    std::ofstream(dir + "/short.nnue") << "MVKMNNUE";
    std::ofstream(dir + "/text.nnue") << "not a network, but long enough to hold a header's bytes\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-evalfile"}, "You must specify a network file: movra -evalfile <file>\n"},
        {{"-evalfile", dir + "/none.nnue"}, "Network file " + dir + "/none.nnue cannot be read!\n"},
        {{"-evalfile", dir}, "Network file " + dir + " cannot be read!\n"},
        {{"-search", "strong", "-evalfile", dir + "/short.nnue"},
         "Network file " + dir + "/short.nnue has the wrong size for its shape (truncated?)!\n"},
        {{"-evalfile", dir + "/text.nnue"},
         "Network file " + dir + "/text.nnue is not a network file of this version!\n"},
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, 1);
    }
    std::filesystem::remove_all(dir);
}

// The strong profile searches with the file's network: its scores are the fixture network's,
// not the embedded one's.
TEST(EvalFile, StrongProfilePlaysWithTheFilesNetwork) {
    const std::string input = "xboard\nprotover 2\npost\nnew\nsd 2\ngo\nquit\n";
    const test::RunResult mine = test::run_binary({"-search", "strong", "-evalfile", TINY}, input);
    const test::RunResult embedded = test::run_binary({"-search", "strong"}, input);
    EXPECT_EQ(mine.exit_code, 0) << mine.err;
    EXPECT_EQ(embedded.exit_code, 0) << embedded.err;
    EXPECT_NE(mine.out.find("\nmove "), std::string::npos) << mine.out;
    EXPECT_NE(embedded.out.find("\nmove "), std::string::npos) << embedded.out;
    EXPECT_NE(mine.out, embedded.out);
}
