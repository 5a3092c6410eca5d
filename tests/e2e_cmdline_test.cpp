// The command line of the movra binary: options, their messages and exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pipe_util.h"
#include "transcript_util.h"

namespace {

const std::string NEED_HASH_SIZE = "You must specify a hash size: movra -hash <size>\n";
const std::string HASH_NOT_POSITIVE = "Hash table size must be positive!\n";
const std::string NEED_THREADS = "You must specify a thread count: movra -threads <count>\n";
const std::string THREADS_RANGE = "Thread count must be between 1 and 64!\n";
const std::string NEED_PROFILE = "You must specify a search profile: movra -search <classic|strong>\n";
const std::string NEED_PGN = "You must specify an input file: movra -mbook <PGN input> [<max ply>]\n";

const char *const GAMES_PGN = "[Event \"one\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Kf3 Kf6 1-0\n\n"
                              "[Event \"two\"]\n[Result \"0-1\"]\n\n1. e4 e5 2. d4 d5 0-1\n";

std::string joined(const std::vector<std::string> &args) {
    std::string text;
    for (const std::string &a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

} // namespace

// Errors found on the command line end the program at once, before the banner.
TEST(CommandLine, ErrorsEndWithCodeOne) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-hash"}, NEED_HASH_SIZE},
        {{"-HASH", "-1"}, HASH_NOT_POSITIVE},
        {{"/Hash", "-7mb"}, HASH_NOT_POSITIVE},
        {{"-hash", "-99999999999999999999999"}, HASH_NOT_POSITIVE},
        {{"-hash", "16", "-hash"}, NEED_HASH_SIZE},
        {{"-threads"}, NEED_THREADS},
        {{"-threads", "2", "/THREADS"}, NEED_THREADS},
        {{"-threads", "0"}, THREADS_RANGE},
        {{"-threads", "65"}, THREADS_RANGE},
        {{"-threads", "-2"}, THREADS_RANGE},
        {{"-threads", "two"}, THREADS_RANGE},
        {{"/Threads", "2x"}, THREADS_RANGE},
        {{"-threads", ""}, THREADS_RANGE},
        {{"-threads", "99999999999999999999999"}, THREADS_RANGE},
        {{"-mbook"}, NEED_PGN},
        {{"-search"}, NEED_PROFILE},
        {{"-search", "fast"}, NEED_PROFILE},
        {{"-search", "strong", "-search"}, NEED_PROFILE},
        {{"-search", "strongest"}, NEED_PROFILE},
        {{"/MBook"}, NEED_PGN},
        {{"-mbook", "games.pgn", "-3"}, "Max ply must be positive!\n"},
        {{"-tune"}, "You must specify a tunable: movra -tune <name>=<value>\n"},
        {{"-tune", "rfp_depth"}, "Unknown tunable or value out of its range: rfp_depth\n"},
        {{"-tune", "rfp_depth=99"}, "Unknown tunable or value out of its range: rfp_depth=99\n"},
        {{"-tune", "no_such=3"}, "Unknown tunable or value out of its range: no_such=3\n"},
        {{"-tune", "aspiration=20x"}, "Unknown tunable or value out of its range: aspiration=20x\n"},
        // Unknown arguments are reported lower-cased and skipped.
        {{"-Foo", "BAR", "-hash"},
         "\nUnrecognized command line argument: -foo\n\n"
         "\nUnrecognized command line argument: bar\n\n" +
             NEED_HASH_SIZE},
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        EXPECT_EQ(r.err, c.err) << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_EQ(r.exit_code, 1) << joined(c.args);
    }
}

// -book names the book file: one that is missing, unreadable or of the wrong size ends the start
// with code 1; a good one answers from any working directory.
TEST(CommandLine, BookFileOption) {
    const std::string dir = test::make_temp_dir();
    const std::string game = "[Event \"a\"]\n1. e4 e5 *\n\n";
    std::ofstream(dir + "/games.pgn") << game << game;
    ASSERT_EQ(test::run_binary({"-mbook", "games.pgn", "10"}, "", dir).exit_code, 0);
    const std::string book = dir + "/movra.obk";
    std::ofstream(dir + "/short.obk") << "abc";
    std::ofstream(dir + "/slack.obk", std::ios::binary)
        << std::ifstream(book, std::ios::binary).rdbuf() << "x";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-book"}, "You must specify a book file: movra -book <file>\n"},
        {{"-BOOK", dir + "/none.obk"}, "Couldn't open book file " + dir + "/none.obk!\n"},
        {{"-book", dir}, "Couldn't open book file " + dir + "!\n"},
        {{"-book", dir + "/short.obk"}, "File " + dir + "/short.obk is not a book!\n"},
        {{"-book", dir + "/slack.obk"}, "File " + dir + "/slack.obk is not a book!\n"},
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        EXPECT_EQ(r.err, c.err) << joined(c.args);
        EXPECT_EQ(r.out, "") << joined(c.args);
        EXPECT_EQ(r.exit_code, 1) << joined(c.args);
    }
    // From another directory, which holds no book of its own.
    const test::RunResult r = test::run_binary({"-book", book}, "xboard\nnew\ne2e4\nquit\n", "/");
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("0 0 0 0 (Book move)\nmove e7e5\n"), std::string::npos) << r.out;
}

// An unknown argument does not stop the start; a later -hash overrides an earlier one.
TEST(CommandLine, UnknownArgumentAndHashSize) {
    const test::RunResult r = test::run_binary({"-Foo", "/HASH", "32"}, "quit\n");
    EXPECT_EQ(r.err, "\nUnrecognized command line argument: -foo\n\n");
    EXPECT_EQ(r.out, test::session_start(test::memory_report(1048576)));
    EXPECT_EQ(r.exit_code, 0);
}

// A thread count from 1 to 64 starts the engine as usual (Threads tests the searches).
TEST(CommandLine, ThreadCountStartsAsUsual) {
    for (const char *count : {"1", "64"}) {
        const test::RunResult r = test::run_binary({"-threads", count}, "quit\n");
        EXPECT_EQ(r.err, "") << count;
        EXPECT_EQ(r.out, test::session_start()) << count;
        EXPECT_EQ(r.exit_code, 0) << count;
    }
}

// Either profile starts the engine as usual and plays a legal move under the protocol; the case
// of the name does not matter, and the last -search counts.
TEST(CommandLine, SearchProfiles) {
    const std::vector<std::vector<std::string>> cases = {
        {"-search", "strong"},
        {"-SEARCH", "Strong"},
        {"/search", "classic"},
        {"-search", "classic", "-search", "strong"},
        {"-search", "strong", "-tune", "rfp_margin=96", "-TUNE", "aspiration=40"}};
    for (const auto &args : cases) {
        const test::RunResult r = test::run_binary(
            args, "xboard\nprotover 2\nnew\nvariant knightmate\nlevel 0 0:03 0\nnopost\ngo\n");
        EXPECT_EQ(r.err, "") << joined(args);
        EXPECT_EQ(r.exit_code, 0) << joined(args);
        const size_t at = r.out.find("\nmove ");
        ASSERT_NE(at, std::string::npos) << joined(args) << "\n" << r.out;
        const std::string move = r.out.substr(at + 6, 4);
        // Every legal first move of White: a pawn, a one-step piece or the royal piece's leap.
        const bool pawn = move[0] == move[2] && move[1] == '2' && (move[3] == '3' || move[3] == '4');
        const bool one_step = (move.substr(0, 2) == "b1" || move.substr(0, 2) == "g1") && move[3] == '2';
        EXPECT_TRUE(pawn || one_step || move == "e1d3" || move == "e1f3") << joined(args) << " " << move;
    }
}

// -tune reaches the engine's own move, not only analysis and pondering: the same search to
// depth 8 counts other nodes with a reduction changed, and the same again with its default.
TEST(CommandLine, TunedNumbersReachTheEnginesOwnMove) {
    auto nodes_line = [](const std::vector<std::string> &tune) {
        std::vector<std::string> args = {"-nopause", "-search", "strong"};
        args.insert(args.end(), tune.begin(), tune.end());
        const test::RunResult r = test::run_binary(args, "sd 8\ngo\nnodes\nquit\n");
        EXPECT_EQ(r.exit_code, 0) << joined(args);
        const size_t at = r.out.find("Number of nodes: ");
        return at == std::string::npos ? std::string("none") : r.out.substr(at, r.out.find('\n', at) - at);
    };
    const std::string defaults = nodes_line({});
    ASSERT_NE(defaults, "none");
    EXPECT_NE(nodes_line({"-tune", "lmr_divisor=300"}), defaults);
    EXPECT_EQ(nodes_line({"-tune", "lmr_divisor=225"}), defaults);
}

// A size that is not a number, or 0, leaves the table its default; no input at all ends the
// program with code 0.
TEST(CommandLine, HashSizeWithoutANumberAndNoInput) {
    const test::RunResult r = test::run_binary({"-hash", "64", "-hash", "lots"}, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, test::session_start());
    EXPECT_EQ(r.exit_code, 0);
}

// A size too large for any number saturates: the table cannot be allocated, and says so.
TEST(CommandLine, HugeHashSizeSaturates) {
    const test::RunResult r = test::run_binary({"-hash", "99999999999999999999999"}, "quit\n");
    EXPECT_EQ(r.err, "Couldn't allocate memory for hash tables!\n");
    EXPECT_EQ(r.out, test::BANNER);
    EXPECT_EQ(r.exit_code, 1);
}

// -mbook builds the book and ends; the max ply is defaulted, capped or taken as given, and
// the arguments after it are never read.
TEST(CommandLine, BookBuildingRuns) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int max_ply;
    };
    const Case cases[] = {
        {{"-mbook", "games.pgn"}, "No max ply set, max ply defaulted to 20.\n", 20},
        {{"-MBOOK", "games.pgn", "55"}, "Max ply set to 40 (max ply needs to be <= 40).\n", 40},
        {{"/mbook", "games.pgn", "0"}, "", 0},
        {{"-mbook", "games.pgn", "many"}, "", 0},
        {{"-mbook", "games.pgn", "12", "-hash", "-1", "-bogus"}, "", 12},
        {{"-hash", "4", "-mbook", "games.pgn", "40"}, "", 40},
    };
    for (const Case &c : cases) {
        const std::string dir = test::make_temp_dir();
        std::ofstream(dir + "/games.pgn") << GAMES_PGN;
        const test::RunResult r = test::run_binary(c.args, "", dir);
        const bool book_written = std::filesystem::exists(dir + "/movra.obk");
        std::filesystem::remove_all(dir);
        const std::string ply_line = "(Max book ply of " + std::to_string(c.max_ply) + ")\n";
        EXPECT_EQ(r.err, c.err) << joined(c.args);
        EXPECT_NE(r.out.find(ply_line), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("MovraKM version"), std::string::npos) << "no banner in a book run";
        EXPECT_TRUE(book_written) << joined(c.args);
        EXPECT_EQ(r.exit_code, 0) << joined(c.args);
    }
}

TEST(CommandLine, BookInputMissing) {
    const std::string dir = test::make_temp_dir();
    const test::RunResult r = test::run_binary({"-mbook", "missing.pgn", "10"}, "", dir);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(r.err, "Couldn't open file missing.pgn!\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 1);
}
