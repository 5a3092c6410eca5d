// A book built with -mbook answers the opponent's moves in a game under the protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pipe_util.h"

TEST(BookInPlay, BuiltBookAnswersUnderTheProtocol) {
    const std::string dir = test::make_temp_dir();
    // Kf3 and Kf6 are the royal pieces' leaps, which the protocol writes as e1f3 and e8f6.
    const std::string game = "[Event \"a\"]\n1. e4 e5 2. Kf3 Kf6 *\n\n";
    std::ofstream(dir + "/games.pgn") << game << game;
    const test::RunResult built = test::run_binary({"-mbook", "games.pgn", "10"}, "", dir);
    ASSERT_EQ(built.exit_code, 0) << built.err;

    // Runs in the same directory without -book, so the engine must find the book the first run
    // left there.
    const test::RunResult r = test::run_binary({}, "xboard\nnew\ne2e4\ne1f3\nquit\n", dir);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.exit_code, 0);
    // One string covers both replies, so nothing may be printed between them.
    const std::string answers = "0 0 0 0 (Book move)\nmove e7e5\n0 0 0 0 (Book move)\nmove e8f6\n";
    EXPECT_NE(r.out.find(answers), std::string::npos) << r.out;
}
