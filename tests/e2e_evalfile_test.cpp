// -evalfile: the strong profile's network from a file. A file that cannot be evaluated ends the
// start with code 1 and its reason; a good one is played with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipe_util.h"

namespace {

const std::string TINY = std::string(MOVRA_SOURCE_DIR) + "/tests/data/nnue_tiny.nnue";
const std::string TINY2 = std::string(MOVRA_SOURCE_DIR) + "/tests/data/nnue_tiny2m.nnue";

} // namespace

TEST(EvalFile, BadFilesEndTheStart) {
    const std::string dir = test::make_temp_dir();
    std::ofstream(dir + "/short.nnue") << "MVKMNNUE";
    std::ofstream(dir + "/text.nnue") << "not a network, but long enough to hold a header's bytes\n";
    {
        // A version-2 network whose bucket map names a bucket it lacks (byte 44: a1's bucket).
        std::ifstream in(TINY2, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 144u);
        bytes[44] = 99;
        std::ofstream(dir + "/map.nnue", std::ios::binary) << bytes;
    }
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
        {{"-evalfile", dir + "/map.nnue"},
         "Network file " + dir + "/map.nnue has a bucket map that does not fit its buckets!\n"},
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.exit_code, 1);
    }
    std::filesystem::remove_all(dir);
}

// The strong profile searches with the file's network (version 1 or 2): its scores are the
// fixture network's, not the embedded one's.
TEST(EvalFile, StrongProfilePlaysWithTheFilesNetwork) {
    const std::string input = "xboard\nprotover 2\npost\nnew\nsd 2\ngo\nquit\n";
    const test::RunResult embedded = test::run_binary({"-search", "strong", "-nopause"}, input);
    EXPECT_EQ(embedded.exit_code, 0) << embedded.err;
    EXPECT_NE(embedded.out.find("\nmove "), std::string::npos) << embedded.out;
    for (const std::string &file : {TINY, TINY2}) {
        const test::RunResult mine =
            test::run_binary({"-search", "strong", "-nopause", "-evalfile", file}, input);
        EXPECT_EQ(mine.exit_code, 0) << file << mine.err;
        EXPECT_NE(mine.out.find("\nmove "), std::string::npos) << file << mine.out;
        EXPECT_NE(mine.out, embedded.out) << file;
    }
}
