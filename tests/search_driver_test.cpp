// The driver and its neighbours: time allotment, the time check and its one extension, the
// search's question for waiting input, the reports of the thinking, the line taken from the
// table, and think itself on a short clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search_util.h"

using search_test::coord;
using search_test::Snapshot;

namespace {

// What the search told its caller: every thinking report with its iteration, score and line,
// every accepted iteration, and how often it asked for input (answered with `waiting`).
struct RecordingReport : SearchReport {
    struct Thought {
        int depth, score;
        std::vector<std::string> line;
    };
    std::vector<Thought> thoughts;
    std::vector<int> iterations_done;

    void thinking(const ThinkingLine &line) override {
        Thought t{line.depth, line.score, {}};
        for (const Move &m : line.line) t.line.push_back(coord(m));
        thoughts.push_back(t);
    }
    void iteration_done(const IterationReport &r) override { iterations_done.push_back(r.thinking.depth); }
};

struct DriverTest : search_test::SearchTest {
    void SetUp() override {
        search_test::SearchTest::SetUp();
        if (HasFatalFailure()) return;
        set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    }
    // Puts the search start the given centiseconds into the past.
    void started_ago(int centis) {
        const WallTime now = wall_now();
        long total = now.seconds * 1000 + now.millis - static_cast<long>(centis) * 10;
        s.start = {total / 1000, total % 1000};
    }
};

// A search on the clock of the time control.
SearchLimits timed(const TimeControl &clock, int time_bank = 0) {
    SearchLimits limits;
    limits.timed = true;
    limits.time.clock = clock;
    limits.time.time_bank = time_bank;
    return limits;
}

} // namespace

TEST(AllocateTime, Examples) {
    struct Case {
        long moves, base, minutes;
        int bank;
        long left, opp, inc;
        int xboard, time, bank_after;
    } cases[] = {
        {30, 60000, 10, 0, 0, 0, 0, 0, 1900, 0},        // 10 x 6000 / 30 - 100
        {30, 60000, 10, 300, 0, 0, 0, 0, 2100, 100},    // two thirds of the bank spent
        {30, 60000, 10, -300, 0, 0, 0, 0, 1700, -100},  // an overdrawn bank shortens the move
        {40, 33000, 5, 0, 0, 0, 0, 0, 725, 0},          // level 40 5:30: the base in centiseconds
        {40, 6000, 1, 0, 0, 0, 0, 0, 75, 0},            // 40 in 1 minute: half the share, not 50
        {40, 3000, 0, 0, 0, 0, 0, 0, 37, 0},            // 40 in 30 s: never a negative allotment
        {0, 60000, 10, 0, 30000, 0, 0, 0, 1000, 0},     // g = 30
        {0, 60000, 10, 0, 5000, 5000, 0, 1, 83, 0},     // under a minute: g = 60
        {0, 60000, 10, 0, 30000, 0, 1000, 0, 2000, 0},  // the whole increment
        {0, 60000, 10, 0, 1000, 0, 600, 0, 433, 0},     // two thirds of the increment
        {0, 60000, 10, 0, 20000, 30000, 0, 1, 400, 0},  // opponent well ahead: g = 50
        {0, 60000, 10, 0, 30000, 20000, 0, 1, 2000, 0}, // own lead: g = 15
        {0, 60000, 10, 0, 30000, 20000, 0, 0, 1000, 0}, // clocks compared under the protocol only
        {0, 60000, 10, 0, 50000, 60000, 0, 1, 1666, 0}, // ahead by a sixth but TL >= 4M/5: g stays
        {0, 30000, 5, 0, 50000, 60000, 0, 1, 1250, 0},  // ... unless a short game without increment
    };
    for (const Case &c : cases) {
        TimeControl tc;
        tc.moves_to_tc = c.moves;
        tc.base_time = c.base;
        tc.minutes_per_game = c.minutes;
        tc.time_left = c.left;
        tc.opp_time = c.opp;
        tc.increment = c.inc;
        const TimeAllotment a = allocate_time(tc, c.bank, c.xboard != 0);
        EXPECT_EQ(a.time_for_move, c.time) << c.moves << " " << c.left << " " << c.inc;
        EXPECT_EQ(a.time_bank, c.bank_after) << c.moves << " " << c.left;
    }
}

TEST_F(DriverTest, ElapsedTimeCountsCentiseconds) {
    started_ago(250);
    const int e = elapsed_time(s);
    EXPECT_GE(e, 250);
    EXPECT_LT(e, 260);
    // 1 s and -0.999 s: a few milliseconds, not a whole second. The reading is taken early in its
    // second, so the clock cannot pass the next second before elapsed_time reads it.
    WallTime now = wall_now();
    while (now.millis >= 900) now = wall_now();
    s.start = {now.seconds - 1, 999};
    EXPECT_LT(elapsed_time(s), 100);
}

TEST_F(DriverTest, TimeCheckExtendsOnceWhenTheScoreDropped) {
    struct Case {
        int allotment, elapsed;
        long left;
        int dropped, may_extend;
        int stop, allotment_after, may_extend_after;
    } cases[] = {
        {1000, 1000, 6000, 1, 1, 0, 2000, 0}, // doubled
        {1000, 1000, 5000, 1, 1, 1, 1000, 0}, // 5 x 1000 >= 5000: stop instead
        {1000, 1000, 6000, 0, 1, 1, 1000, 1}, // no drop: stop
        {1000, 1000, 6000, 1, 0, 1, 1000, 0}, // the second overrun always stops
        {1000, 500, 6000, 0, 1, 0, 1000, 1},  // time left: nothing happens
    };
    for (const Case &c : cases) {
        s.clock.time_for_move = c.allotment;
        s.clock.clock_left = c.left;
        s.score_dropped = c.dropped;
        s.clock.may_extend = c.may_extend;
        s.stop = false;
        started_ago(c.elapsed);
        check_time(s);
        EXPECT_EQ(s.stop, c.stop) << c.left << " " << c.dropped << " " << c.may_extend;
        EXPECT_EQ(s.clock.time_for_move, c.allotment_after);
        EXPECT_EQ(s.clock.may_extend, c.may_extend_after);
    }
}

// The caller's request to stop (a line under the protocol, in the shell) is seen with every clock
// check; whether a line counts is the shell's answer, tested in the session tests.
TEST_F(DriverTest, StopRequestStopsTheSearch) {
    SearchControl control;
    s.clock.time_for_move = 100000;
    started_ago(0);
    s.control = &control;
    check_time(s);
    EXPECT_EQ(s.stop, 0);

    control.stop = true;
    s.control = nullptr; // no caller: nothing asks
    check_time(s);
    EXPECT_EQ(s.stop, 0);
    s.control = &control;
    check_time(s);
    EXPECT_EQ(s.stop, 1);

    // A line sent early stops the search only from iteration 4 on.
    s.stop = false;
    for (s.iteration_depth = 2; s.iteration_depth <= 4; s.iteration_depth++) {
        s.nodes = CLOCK_CHECK_NODES - 1;
        search_root(s, s.iteration_depth);
        EXPECT_EQ(s.stop, s.iteration_depth == 4 ? 1 : 0) << s.iteration_depth;
    }
}

TEST_F(DriverTest, LineFromTheTableStopsAtTheFirstUnusableMove) {
    // The table holds e2e4, then e7e5, then a move that is not legal after them.
    const Snapshot before(pos);
    pos.ply = 1;
    struct Step {
        MoveList list;
        Undo undo;
    } steps[2];
    const char *line[] = {"e2e4", "e7e5"};
    for (int i = 0; i < 2; i++) {
        Step &step = steps[i];
        step.list.count = 1;
        ASSERT_TRUE(parse_coord_move(pos, line[i], &step.list.moves[0]));
        store_hash(tt, pos, EXACT, 5, 0, step.list.moves[0]);
        ASSERT_TRUE(try_move(pos, step.list, 0, step.undo));
    }
    store_hash(tt, pos, EXACT, 5, 0, Move{0, E2, E4, EMPTY, 0, 0, 0}); // the pawn is gone from e2
    for (int i = 1; i >= 0; i--) take_back(pos, steps[i].list, 0, steps[i].undo);
    ASSERT_TRUE(before.unchanged());

    s.iteration_depth = 6;
    s.pv_length[1] = 2;
    pv_from_hash(s, s.iteration_depth);
    EXPECT_EQ(s.pv_length[1], 3);
    EXPECT_EQ(coord(s.pv[1][1]), "e2e4");
    EXPECT_EQ(coord(s.pv[1][2]), "e7e5");
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(pos.ply, 1);

    // Nothing in the table for this position: the line stays as it was.
    ASSERT_TRUE(test::play(pos, "d2d4"));
    s.pv_length[1] = 2;
    pv_from_hash(s, s.iteration_depth);
    EXPECT_EQ(s.pv_length[1], 2);
}

TEST_F(DriverTest, ThinkOnAShortClock) {
    const Snapshot before(pos);
    TimeControl clock;
    clock.moves_to_tc = 0;
    clock.time_left = 300; // under a minute, no increment: 300 / 60 = 5 centiseconds
    clock.opp_time = 300;
    clock.increment = 0;
    SearchLimits limits = timed(clock);
    RecordingReport report;
    s.report = &report;
    const Move best = think_classic(s, limits);
    EXPECT_EQ(s.clock.time_for_move, 5);
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(s.verdict, 0);
    Move legal;
    EXPECT_TRUE(parse_coord_move(pos, coord(best).c_str(), &legal)) << coord(best);
    EXPECT_EQ(limits.time.time_bank, 0); // only a conventional control banks time
    // Depths 1 and 2 report no thinking, depth 3 always comes, and nothing goes past the time test.
    ASSERT_FALSE(report.thoughts.empty());
    EXPECT_EQ(report.thoughts.front().depth, 3);
    bool depth3_done = false;
    for (const RecordingReport::Thought &t : report.thoughts) {
        EXPECT_NE(t.depth, 1);
        EXPECT_NE(t.depth, 2);
        if (t.depth == 3) depth3_done = true;
    }
    EXPECT_TRUE(depth3_done);
    // Every accepted iteration is reported, in order, from depth 1 on.
    ASSERT_GE(report.iterations_done.size(), 3u);
    for (size_t i = 0; i < report.iterations_done.size(); i++)
        EXPECT_EQ(report.iterations_done[i], int(i) + 1);
}

// The root reports each new best move from the third iteration on, before the driver reports
// the iteration's end: depths 3 and 4 report at least twice (the first move searched always
// raises the root's full window), depths 1 and 2 not at all.
TEST_F(DriverTest, RootReportsNewBestMovesFromTheThirdIteration) {
    RecordingReport report;
    s.report = &report;
    deepen(4);
    int reports[5] = {0, 0, 0, 0, 0};
    for (const RecordingReport::Thought &t : report.thoughts) {
        ASSERT_GE(t.depth, 1);
        ASSERT_LE(t.depth, 4);
        reports[t.depth]++;
    }
    EXPECT_EQ(reports[1], 0);
    EXPECT_EQ(reports[2], 0);
    EXPECT_GE(reports[3], 2);
    EXPECT_GE(reports[4], 2);
}

// A fixed time per move that is already used up: depths 1 to 3 are searched, depth 4 stops at
// its first clock check, and no later iteration begins (each would only stop again, and with
// many threads on few cores cost the clock what it does not have). Likewise for a stop the
// caller asks for.
TEST_F(DriverTest, NoIterationBeginsAfterTheStop) {
    for (const bool asked : {false, true}) {
        set_up("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -");
        SearchControl control;
        control.stop = asked;
        s.control = &control;
        SearchLimits limits;
        limits.timed = true;
        limits.time.fixed_time = asked ? 100000 : 20;
        started_ago(asked ? 0 : 1000);
        const Move best = think_classic(s, limits);
        s.control = nullptr;
        EXPECT_NE(best.from, 0) << asked;
        EXPECT_TRUE(s.stop) << asked;
        EXPECT_EQ(s.iteration_depth, 4) << asked;
    }
}

TEST_F(DriverTest, ThinkWithNoTimeStillSearchesThreeDepthsAndBanks) {
    TimeControl clock;
    clock.moves_to_tc = 30;
    clock.base_time = 0;
    clock.increment = 0;
    SearchLimits limits = timed(clock, -300); // an overdrawn bank: an allotment of -200
    RecordingReport report;
    s.report = &report;
    const Move best = think_classic(s, limits);
    EXPECT_NE(best.from, 0);
    ASSERT_FALSE(report.thoughts.empty());
    EXPECT_EQ(report.thoughts.back().depth, 3);
    EXPECT_LE(limits.time.time_bank, -300);
}

TEST_F(DriverTest, ThinkStopsAtDepthThirty) {
    // Stalemate: every iteration returns at once, so only the depth limit ends the loop.
    set_up("k7/2p5/1pP5/1P6/8/8/8/4K3 b - -");
    TimeControl clock;
    clock.moves_to_tc = 30;
    clock.base_time = 60000;
    SearchLimits limits = timed(clock);
    RecordingReport report;
    s.report = &report;
    const Move best = think_classic(s, limits);
    EXPECT_EQ(best.from, 0);
    EXPECT_EQ(s.verdict, RESULT_STALEMATE);
    const std::vector<RecordingReport::Thought> &out = report.thoughts;
    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(out.front().depth, 3);
    EXPECT_EQ(out.front().score, 0);
    EXPECT_TRUE(out.front().line.empty());
    EXPECT_EQ(out.back().depth, 30);
    EXPECT_EQ(out.back().score, 0);
    EXPECT_TRUE(out.back().line.empty());
    EXPECT_GT(limits.time.time_bank, 1800); // 1900 allotted, almost none used
    EXPECT_LE(limits.time.time_bank, 1900);
}

TEST_F(DriverTest, ThinkFindsTheMateAndSaysSo) {
    set_up("k7/2p5/1p6/8/8/8/7R/4K3 w - -");
    TimeControl clock;
    clock.moves_to_tc = 0;
    clock.time_left = 300;
    clock.opp_time = 300;
    SearchLimits limits = timed(clock);
    testing::internal::CaptureStdout();
    const Move best = think_classic(s, limits); // no report: the search itself prints nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(search_test::outcome(pos, best), RESULT_WHITE_MATES);
    EXPECT_EQ(s.last_root_score, MATE - 2);
    const std::string text = coord(best);
    EXPECT_TRUE(text == "h2h8" || text == "h2a2") << text;
}
