// The parallel search: helper threads beside the main one on the shared table. Which move the
// threads settle on may differ from run to run; the tests hold what must not: a legal move of
// the main thread, the verdicts, the position left as found, the nodes of every thread counted,
// and helpers that stop with the main thread. scripts/test runs them under ThreadSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_util.h"

using search_test::coord;
using search_test::Snapshot;

namespace {

// The main thread's figures as the search reported them.
struct NodeReport : SearchReport {
    long own_nodes = 0, own_qnodes = 0; // the main thread's counts at its last accepted iteration
    std::vector<long> own_at_thought, total_at_thought;
    void thinking(const SearchState &s, int) override {
        own_at_thought.push_back(s.nodes);
        total_at_thought.push_back(searched_nodes(s));
    }
    void iteration_done(const SearchState &s, Move) override {
        own_nodes = s.nodes;
        own_qnodes = s.qnodes;
    }
};

struct ThreadSearch : search_test::SearchTest {
    SearchThreads threads;
    NodeReport report;
    Move run(int count, SearchLimits limits) {
        threads.count = count;
        s.report = &report;
        return think_parallel(s, limits, threads);
    }
    // The move is one the position allows.
    bool legal(Move m) {
        Move found;
        return m.from != 0 && parse_coord_move(pos, coord(m).c_str(), &found) != 0;
    }
};

SearchLimits to_depth(int depth) {
    SearchLimits limits;
    limits.depth = depth;
    return limits;
}

} // namespace

// With one thread the parallel search is think() itself, node for node.
TEST_F(ThreadSearch, OneThreadIsThinkItself) {
    const char *fen = "r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - -";
    set_up(fen);
    const Move alone = deepen(5);
    const long nodes = s.nodes;
    const int score = s.root_score;
    set_up(fen);
    const Move parallel = run(1, to_depth(5));
    EXPECT_EQ(coord(parallel), coord(alone));
    EXPECT_EQ(s.nodes, nodes);
    EXPECT_EQ(s.root_score, score);
    EXPECT_TRUE(threads.helpers.empty());
}

// Searches to a fixed depth with two and four threads: the main thread's move, its score and
// verdict where they are forced, the positions of all threads as found, and node totals that
// are the main thread's count plus every helper's.
TEST_F(ThreadSearch, HelpersSearchBesideTheMainThread) {
    struct Case {
        const char *fen;
        int depth;
        int score, verdict; // checked when the score is a mate or the verdict a game end
    } cases[] = {
        {"r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - -", 6, 0, 0},
        {"2r2rk1/pp2qppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/2RQ1RK1 b - -", 6, 0, 0},
        {"8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - -", 8, 0, 0},
        {"k7/2p5/1p6/8/8/8/7R/4K3 w - -", 5, MATE - 2, RESULT_WHITE_MATES}, // mate in one
        {"k7/1rp5/1p6/8/8/8/7R/4K3 w - -", 6, MATE - 4, 0},                // mate in two
        {"k7/2p5/1pP5/1P6/8/8/8/4K3 b - -", 4, 0, RESULT_STALEMATE},       // no move at all
    };
    for (const int profile : {PROFILE_CLASSIC, PROFILE_STRONG})
    for (const int count : {2, 4}) {
        for (const Case &c : cases) {
            const std::string what =
                std::string(c.fen) + " threads " + std::to_string(count) + " profile " + std::to_string(profile);
            set_up(c.fen);
            report = NodeReport{};
            const Snapshot before(pos);
            SearchLimits limits = to_depth(c.depth);
            limits.profile = profile;
            const Move best = run(count, limits);
            EXPECT_TRUE(before.unchanged()) << what;
            if (c.verdict == RESULT_STALEMATE) {
                EXPECT_EQ(best.from, 0) << what;
            } else {
                EXPECT_TRUE(legal(best)) << what << " " << coord(best);
            }
            if (c.score != 0) {
                EXPECT_EQ(s.root_score, c.score) << what;
            }
            EXPECT_EQ(s.verdict, c.verdict) << what;
            EXPECT_EQ(s.shared, nullptr) << what;

            ASSERT_EQ(threads.helpers.size(), static_cast<size_t>(count - 1)) << what;
            long helper_nodes = 0, helper_qnodes = 0;
            for (const auto &h : threads.helpers) {
                Snapshot helper(h->pos);
                helper.p = before.p;
                EXPECT_TRUE(helper.unchanged()) << what << " helper " << h->helper;
                EXPECT_EQ(h->shared, nullptr) << what;
                helper_nodes += h->nodes;
                helper_qnodes += h->qnodes;
            }
            EXPECT_EQ(s.nodes, report.own_nodes + helper_nodes) << what;
            EXPECT_EQ(s.qnodes, report.own_qnodes + helper_qnodes) << what;
            // The thinking lines count the helpers' nodes too, as far as they have reported.
            for (size_t i = 0; i < report.own_at_thought.size(); i++) {
                EXPECT_GE(report.total_at_thought[i], report.own_at_thought[i]) << what;
                if (i > 0) {
                    EXPECT_GE(report.total_at_thought[i], report.total_at_thought[i - 1]) << what;
                }
            }
        }
    }
}

// A search without a depth limit ends when the main thread's clock or the input says so; the
// helpers, which see neither, stop with it in the middle of their iterations. (A waiting line
// cuts every iteration short, so the main thread runs through its depths at once.)
TEST_F(ThreadSearch, HelpersStopWithTheMainThread) {
    struct Case {
        bool input_waits;
        const char *why;
    } cases[] = {
        {false, "the allotment is used up"},
        {true, "the caller asks it to stop"},
    };
    for (const int profile : {PROFILE_CLASSIC, PROFILE_STRONG})
    for (const Case &c : cases) {
        set_up("r1b2rk1/pp1nqppp/2pbpn2/3p4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - -");
        report = NodeReport{};
        SearchControl control;
        control.stop = c.input_waits;
        s.control = &control;
        const Snapshot before(pos);
        SearchLimits limits;
        limits.profile = profile;
        limits.timed = true;
        limits.clock.moves_to_tc = 0;
        // Twenty seconds: a move of about half a second in either profile.
        limits.clock.time_left = c.input_waits ? 60000 : 2000;
        const Move best = run(4, limits);
        s.control = nullptr;
        EXPECT_TRUE(legal(best)) << c.why;
        EXPECT_TRUE(before.unchanged()) << c.why;
        if (!c.input_waits) {
            EXPECT_LT(s.iteration_depth, MAX_DEPTH) << c.why;
        }
        long helper_nodes = 0;
        for (const auto &h : threads.helpers) {
            EXPECT_LT(h->iteration_depth, MAX_DEPTH) << c.why << " helper " << h->helper;
            EXPECT_EQ(h->shared, nullptr) << c.why;
            helper_nodes += h->nodes;
        }
        // Half a second is ample for the helpers to start and search, in the slowest build too.
        if (!c.input_waits) {
            EXPECT_GT(helper_nodes, 0) << c.why;
        }
    }
}
