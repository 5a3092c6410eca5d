// "movra bench": the fixed-depth bench from the command line, as engine testers' frameworks run
// it. Its node count is the signature the golden test pins, for either profile; a depth applies
// to every position; a word it does not take is an error; "bench" anywhere but first is, in the
// plain start, the unknown argument it always was.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pipe_util.h"
#include "test_util.h"

namespace {

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The per-position counts ("Position  3 of 14, depth  6: 237715 nodes") and their depths.
struct Positions {
    long sum = 0;
    int count = 0;
    std::vector<int> depths;
};
Positions positions_of(const std::vector<std::string> &lines) {
    Positions p;
    for (const std::string &line : lines) {
        int index = 0, of = 0, depth = 0;
        long nodes = 0;
        if (std::sscanf(line.c_str(), "Position %d of %d, depth %d: %ld nodes", &index, &of, &depth,
                        &nodes) == 4) {
            p.sum += nodes;
            p.count++;
            p.depths.push_back(depth);
        }
    }
    return p;
}

} // namespace

// The signatures, from both profiles and in the ways the profile can be named; the last two
// lines are the total and the speed, and nothing else of the engine (banner, prompt) appears.
TEST(Bench, CommandLineGivesThePinnedSignature) {
    struct Case {
        std::vector<std::string> args;
        long signature;
    };
    const Case cases[] = {
        {{"bench", "strong"}, test::STRONG_BENCH_SIGNATURE},
        {{"BENCH", "-search", "Strong"}, test::STRONG_BENCH_SIGNATURE},
#ifndef MOVRA_CHECKS
        // The builds that check the board after every move take a minute over the classic bench;
        // there Golden.BenchSignatureAndSearchTrace runs it in the test's own process.
        {{"bench"}, test::BENCH_SIGNATURE},
#endif
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "", "", 300000);
        const std::string what = c.args.back();
        ASSERT_EQ(r.exit_code, 0) << what << "\n" << r.err;
        EXPECT_EQ(r.err, "") << what;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_GE(lines.size(), 2u) << what;
        EXPECT_EQ(lines[lines.size() - 2], "Nodes searched: " + std::to_string(c.signature)) << what;
        long nps = -1;
        EXPECT_EQ(std::sscanf(lines.back().c_str(), "Nodes/second: %ld", &nps), 1) << lines.back();
        EXPECT_GT(nps, 0) << what;
        const Positions p = positions_of(lines);
        EXPECT_EQ(p.count, 14) << what;
        EXPECT_EQ(p.sum, c.signature) << what;
        EXPECT_EQ(r.out.find("Movra>"), std::string::npos) << what;
        EXPECT_EQ(r.out.find("MovraKM version"), std::string::npos) << what;
    }
}

// A depth replaces every position's own; the total is still the sum of the positions.
TEST(Bench, DepthAppliesToEveryPosition) {
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"bench", "3"}, {"bench", "classic", "3"}, {"bench", "strong", "3"}}) {
        const test::RunResult r = test::run_binary(args, "");
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        const Positions p = positions_of(lines);
        ASSERT_EQ(p.count, 14);
        for (int depth : p.depths) EXPECT_EQ(depth, 3);
        EXPECT_EQ(lines[lines.size() - 2], "Nodes searched: " + std::to_string(p.sum));
    }
}

// Words the bench does not take end it with status 2 and its usage, before any search.
TEST(Bench, UnknownWordsAreErrors) {
    for (const char *word : {"0", "31", "-3", "fast", "7x"}) {
        const test::RunResult r = test::run_binary({"bench", word}, "");
        EXPECT_EQ(r.exit_code, 2) << word;
        EXPECT_EQ(r.out, "") << word;
        EXPECT_NE(r.err.find("Usage: movra bench [DEPTH] [classic|strong]"), std::string::npos) << word;
    }
}

// Only the first argument starts the bench: elsewhere a plain start reports it and plays on.
TEST(Bench, LaterArgumentIsAnUnknownOneAsBefore) {
    const test::RunResult r = test::run_binary({"-hash", "8", "bench"}, "quit\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.err.find("\nUnrecognized command line argument: bench\n\n"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("Movra> "), std::string::npos);
    EXPECT_EQ(r.out.find("Nodes searched"), std::string::npos);
}
