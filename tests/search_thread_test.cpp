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
    std::vector<long> total_at_thought;
    void thinking(const ThinkingLine &line) override { total_at_thought.push_back(line.nodes); }
    void iteration_done(const IterationReport &r) override {
        own_nodes = r.thinking.nodes; // before the helpers' counts come in at the end, a lower bound
        own_qnodes = r.qnodes;
    }
};

// The workers of the profile the service searched with, the main one first.
std::vector<SearchWorker *> workers_of(SearchService &service, int profile) {
    std::vector<SearchWorker *> out;
    if (profile == PROFILE_STRONG)
        for (auto &w : service.pool->strong) out.push_back(w.get());
    else
        for (auto &w : service.pool->classic) out.push_back(w.get());
    return out;
}

struct ThreadSearch : search_test::SearchTest {
    SearchService service;
    NodeReport report;
    SearchResult result;
    void SetUp() override {
        search_test::SearchTest::SetUp();
        service.tt = &tt;
        service.network = &nnue_embedded();
        service.report = &report;
    }
    Move run(int count, SearchLimits limits) {
        EXPECT_EQ(set_search_threads(service, count), count);
        SearchRequest request;
        request.pos = pos;
        request.limits = limits;
        result = run_search_now(service, request);
        return result.best;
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

// With one thread the service's search is the profile's deepening itself, node for node.
TEST_F(ThreadSearch, OneThreadIsThinkItself) {
    const char *fen = "r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - -";
    set_up(fen);
    const Move alone = deepen(5);
    const long nodes = s.nodes;
    const int score = s.root_score;
    set_up(fen);
    const Move parallel = run(1, to_depth(5));
    EXPECT_EQ(coord(parallel), coord(alone));
    EXPECT_EQ(result.nodes, nodes);
    EXPECT_EQ(result.score, score);
    EXPECT_TRUE(service.pool->helpers.empty());
    EXPECT_EQ(workers_of(service, PROFILE_CLASSIC).size(), 1u);
}

// Searches to a fixed depth with two and four threads: the main thread's move, its score and
// verdict where they are forced, the positions of all threads as found, and node totals that
// are the main thread's count plus every helper's.
TEST_F(ThreadSearch, HelpersSearchBesideTheMainThread) {
    struct Case {
        const char *fen;
        int depth;
        int score, outcome; // checked when the score is a mate or the game ends
    } cases[] = {
        {"r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - -", 6, 0, 0},
        {"2r2rk1/pp2qppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/2RQ1RK1 b - -", 6, 0, 0},
        {"8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - -", 8, 0, 0},
        {"k7/2p5/1p6/8/8/8/7R/4K3 w - -", 5, MATE - 2, RESULT_WHITE_MATES}, // mate in one
        {"k7/1rp5/1p6/8/8/8/7R/4K3 w - -", 6, MATE - 4, 0},                 // mate in two
        {"k7/2p5/1pP5/1P6/8/8/8/4K3 b - -", 4, 0, RESULT_STALEMATE},        // no move at all
    };
    for (const int profile : {PROFILE_CLASSIC, PROFILE_STRONG})
        for (const int count : {2, 4}) {
            for (const Case &c : cases) {
                const std::string what = std::string(c.fen) + " threads " + std::to_string(count) +
                                         " profile " + std::to_string(profile);
                set_up(c.fen);
                report = NodeReport{};
                const Snapshot before(pos);
                SearchLimits limits = to_depth(c.depth);
                limits.profile = profile;
                const Move best = run(count, limits);
                if (c.outcome == RESULT_STALEMATE) {
                    EXPECT_EQ(best.from, 0) << what;
                } else {
                    EXPECT_TRUE(legal(best)) << what << " " << coord(best);
                }
                if (c.score != 0) {
                    EXPECT_EQ(result.score, c.score) << what;
                }
                EXPECT_EQ(search_test::outcome(pos, best), c.outcome) << what;

                const std::vector<SearchWorker *> workers = workers_of(service, profile);
                ASSERT_EQ(workers.size(), static_cast<size_t>(count)) << what;
                ASSERT_EQ(service.pool->helpers.size(), static_cast<size_t>(count - 1)) << what;
                long own_nodes = 0, own_qnodes = 0;
                for (const SearchWorker *w : workers) {
                    Snapshot left(w->pos);
                    left.p = before.p;
                    EXPECT_TRUE(left.unchanged()) << what << " thread " << w->helper;
                    EXPECT_EQ(w->shared, nullptr) << what;
                    if (w->helper == 0) continue;
                    own_nodes += w->nodes;
                    own_qnodes += w->qnodes;
                }
                // The totals are the main thread's count plus every helper's.
                EXPECT_GE(result.nodes, report.own_nodes) << what;
                EXPECT_EQ(result.nodes, workers[0]->nodes) << what;
                EXPECT_GE(result.nodes, own_nodes) << what;
                EXPECT_GE(result.qnodes, own_qnodes) << what;
                // The thinking lines count the helpers' nodes too, as far as they have reported.
                for (size_t i = 1; i < report.total_at_thought.size(); i++)
                    EXPECT_GE(report.total_at_thought[i], report.total_at_thought[i - 1]) << what;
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
            const Snapshot before(pos);
            SearchLimits limits;
            limits.profile = profile;
            limits.timed = true;
            limits.time.clock.moves_to_tc = 0;
            // Twenty seconds: a move of about half a second in either profile.
            limits.time.clock.time_left = c.input_waits ? 60000 : 2000;
            ASSERT_EQ(set_search_threads(service, 4), 4);
            SearchRequest request;
            request.pos = pos;
            request.limits = limits;
            start_search(service, request);
            if (c.input_waits) stop_search(service);
            result = wait_search(service);
            const Move best = result.best;
            EXPECT_TRUE(legal(best)) << c.why;
            EXPECT_EQ(result.stopped, c.input_waits) << c.why;
            const std::vector<SearchWorker *> workers = workers_of(service, profile);
            if (!c.input_waits) {
                EXPECT_LT(workers[0]->iteration_depth, MAX_DEPTH) << c.why;
            }
            long helper_nodes = 0;
            for (const SearchWorker *h : workers) {
                Snapshot left(h->pos);
                left.p = before.p;
                EXPECT_TRUE(left.unchanged()) << c.why;
                EXPECT_EQ(h->shared, nullptr) << c.why;
                if (h->helper == 0) continue;
                EXPECT_LT(h->iteration_depth, MAX_DEPTH) << c.why << " helper " << h->helper;
                helper_nodes += h->nodes;
            }
            // Half a second is ample for the helpers to start and search, in the slowest build too.
            if (!c.input_waits) {
                EXPECT_GT(helper_nodes, 0) << c.why;
            }
        }
}
