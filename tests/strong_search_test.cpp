// The strong profile: mates and tactics, roots with no move to play, the position left as found, the
// exchange evaluation, repetitions when ahead, and the time plan.
#include <gtest/gtest.h>

#include <string>

#include "search/strong.h"
#include "search_util.h"

using search_test::coord;
using search_test::outcome;
using search_test::Snapshot;

namespace {

// The rules a switch turns on, each alone and all together; the tests that find mates and legal
// moves run with each set.
constexpr int RULES_MAX = 12;
const char *const rule_sets[][RULES_MAX] = {
    {},
    {"singular=1"},
    {"capture_history=1"},
    {"correction=1"},
    {"probcut=1"},
    {"history_prune=2000"},
    {"improving_futility=1"},
    {"qsearch_table=1"},
    {"singular=1", "singular_double=1"},
    {"razoring=1"},
    {"singular=1", "singular_double=1", "capture_history=1", "correction=1", "probcut=1",
     "history_prune=2000", "improving_futility=1", "qsearch_table=1", "time_nodes=1", "razoring=1"},
};

std::string rule_names(const char *const (&set)[RULES_MAX]) {
    std::string names = "rules:";
    for (const char *rule : set)
        if (rule != nullptr) names += std::string(" ") + rule;
    return names;
}

struct StrongTest : search_test::WorkerTest<StrongWorker> {
    StrongTunables tunables; // of every search of the test
    bool use_rules(const char *const (&set)[RULES_MAX]) {
        tunables = StrongTunables{};
        for (const char *rule : set)
            if (rule != nullptr && !set_tunable(tunables, rule)) return false;
        return true;
    }
    Move deepen_strong(int depth) {
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        limits.depth = depth;
        limits.tunables = tunables;
        s.start = wall_now();
        return think_strong(s, limits);
    }
    // The classic profile's deepening of the same position on the same table.
    Move deepen_classic(int depth) {
        auto classic = std::make_unique<ClassicWorker>();
        classic->pos = pos;
        classic->tt = &tt;
        classic->start = wall_now();
        SearchLimits limits;
        limits.depth = depth;
        return think_classic(*classic, limits);
    }
    // The move is one of the position's legal moves.
    bool legal(Move m) {
        MoveList list;
        list.count = 0;
        gen_moves(pos, list);
        Undo undo;
        bool found = false;
        for (int i = 0; i < list.count; i++) {
            const Move &c = list.moves[i];
            if (c.from != m.from || c.target != m.target || c.promoted != m.promoted) continue;
            found = try_move(pos, list, i, undo);
            take_back(pos, list, i, undo);
        }
        return found;
    }
    bool mates(Move m) { return search_test::mates(pos, m); }
    void play(const char *text) {
        Move m;
        ASSERT_TRUE(parse_coord_move(pos, text, &m)) << text;
        play_game_move(pos, m);
    }
};

} // namespace

// Mates in one and two for either side, found at every depth and with every set of rules; the
// mate in one ends the game, and the line of the mate in two ends in mate. Knightmate's own nets:
// the royal piece walled in by its own pawns, and a one-step piece that guards the mating rook
// like a king would.
TEST_F(StrongTest, FindsMates) {
    struct Case {
        const char *fen;
        int depth, score, result;
    } cases[] = {
        {"k7/2p5/1p6/8/8/8/7R/4K3 w - -", 1, MATE - 2, RESULT_WHITE_MATES},
        {"k7/2p5/1p6/8/8/8/7R/4K3 w - -", 8, MATE - 2, RESULT_WHITE_MATES},
        {"4k3/7r/8/8/8/1P6/2P5/K7 b - -", 6, MATE - 2, RESULT_BLACK_MATES},
        {"k7/1rp5/1p6/8/8/8/7R/4K3 w - -", 4, MATE - 4, 0},
        {"k7/1rp5/1p6/8/8/8/7R/4K3 w - -", 9, MATE - 4, 0},
        {"7k/8/5N2/8/8/8/8/K5R1 w - -", 6, MATE - 2, RESULT_WHITE_MATES}, // N on f6 guards g6 and f7
    };
    for (const auto &rules : rule_sets)
        for (const Case &c : cases) {
            SCOPED_TRACE(rule_names(rules));
            ASSERT_TRUE(use_rules(rules));
            set_up(c.fen);
            const Snapshot before(pos);
            const Move best = deepen_strong(c.depth);
            EXPECT_TRUE(before.unchanged()) << c.fen;
            EXPECT_EQ(s.root_score, c.score) << c.fen << " depth " << c.depth;
            EXPECT_EQ(outcome(pos, best), c.result) << c.fen << " depth " << c.depth;
            ASSERT_TRUE(legal(best)) << c.fen << " " << coord(best);
            if (c.score == MATE - 2) {
                EXPECT_TRUE(mates(best)) << c.fen << " " << coord(best);
            }
            if (c.score == MATE - 4) {
                ASSERT_GE(s.pv_length[1], 4) << c.fen;
                play(coord(s.pv[1][1]).c_str());
                play(coord(s.pv[1][2]).c_str());
                EXPECT_TRUE(mates(s.pv[1][3])) << c.fen;
            }
        }
}

TEST_F(StrongTest, NoLegalMoveAndFiftyMoveVerdicts) {
    struct Case {
        const char *fen;
        int fifty, result, score;
    } cases[] = {
        {"k7/2p5/1pP5/1P6/8/8/8/4K3 b - -", 0, RESULT_STALEMATE, 0},
        {"k6R/2p5/1p6/8/8/8/8/4K3 b - -", 0, RESULT_WHITE_MATES, 1 - MATE},
        {"4k3/8/8/8/8/1P6/2P5/K6r w - -", 0, RESULT_BLACK_MATES, 1 - MATE},
        {"4k3/r7/8/8/8/8/7R/4K3 w - -", 101, RESULT_FIFTY_MOVES, 0},
    };
    for (const Case &c : cases) {
        set_up(c.fen);
        pos.fifty = c.fifty;
        s.root_score = 12345;
        const Move best = deepen_strong(4);
        EXPECT_EQ(best.from, 0) << c.fen;
        EXPECT_EQ(outcome(pos, best), c.result) << c.fen;
        EXPECT_EQ(s.root_score, c.score) << c.fen;
    }
}

// Openings, middlegames, endings and promotions, with every set of rules: a legal move, the
// position as it was, and the same search twice gives the same nodes (nothing of one search
// leaks into the next once the tables are cleared: histories and corrections).
TEST_F(StrongTest, LegalMoveAndPositionLeftAsFound) {
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -",
        "2r2rk1/pp2qppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/2RQ1RK1 b - -",
        "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - -",
        "1n2k3/P6P/8/8/8/8/p6p/1N2K3 w - -",
        "4k3/8/8/3PP3/8/8/2r5/4K2R w K -",
    };
    for (const auto &rules : rule_sets)
        for (const char *fen : fens) {
            SCOPED_TRACE(rule_names(rules));
            ASSERT_TRUE(use_rules(rules));
            long nodes[2];
            for (long &n : nodes) {
                set_up(fen);
                clear_strong_tables(s);
                const Snapshot before(pos);
                const Move best = deepen_strong(9);
                EXPECT_TRUE(before.unchanged()) << fen;
                EXPECT_TRUE(legal(best)) << fen << " " << coord(best);
                EXPECT_EQ(outcome(pos, best), 0) << fen;
                n = s.nodes;
            }
            EXPECT_EQ(nodes[0], nodes[1]) << fen;
        }
}

// A search stopped inside an iteration plays the last best move it reported: a move that raised
// the root's alpha before the stop is the new best, not the last finished iteration's. The
// report stops the search at once (as a stop that comes between two root moves) at the first
// line whose move differs from the best of the last finished iteration; in some positions that
// line comes from the root inside an iteration, which the test checks happens.
TEST_F(StrongTest, StoppedIterationKeepsTheMoveThatRaisedAlpha) {
    struct StopAtNewBest : SearchReport {
        StrongWorker *search = nullptr;
        Move last_done = no_move; // the best of the last finished iteration
        int last_done_depth = 0;
        Move new_best = no_move; // the first move of the line that differed
        int new_best_depth = 0;
        void thinking(const ThinkingLine &t) override {
            if (new_best.from != 0 || last_done.from == 0 || t.line.empty()) return;
            if (same_move(t.line[0], last_done)) return;
            new_best = t.line[0];
            new_best_depth = t.depth;
            search->stop = true;
        }
        void iteration_done(const IterationReport &r) override {
            last_done = r.best;
            last_done_depth = r.thinking.depth;
        }
    };
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -",
        "2r2rk1/pp2qppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/2RQ1RK1 b - -",
        "r2qkb1r/pp1n1ppp/2p1pn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQkq -",
        "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - -",
        "4k3/pp3ppp/8/3p4/8/5N2/PPP2PPP/4K3 w - -",
    };
    int inside = 0;
    for (const char *fen : fens) {
        set_up(fen);
        clear_strong_tables(s);
        StopAtNewBest report;
        report.search = &s;
        s.report = &report;
        const Move best = deepen_strong(12);
        s.report = nullptr;
        if (report.new_best.from == 0) continue; // the best move never changed
        EXPECT_EQ(coord(best), coord(report.new_best)) << fen << " depth " << report.new_best_depth;
        if (report.new_best_depth > report.last_done_depth) inside++;
    }
    EXPECT_GE(inside, 1);
}

// The tunables reach the search on every thread: the same search with one number changed
// searches another tree, and with the defaults again the same one as before (the reduction
// table of the thread is rebuilt each time). A name and its range are checked when it is set.
TEST_F(StrongTest, TunablesReachTheSearch) {
    const char *fen = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -";
    auto nodes_with = [&](const StrongTunables &t) {
        set_up(fen);
        clear_strong_tables(s);
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        limits.depth = 9;
        limits.tunables = t;
        s.start = wall_now();
        think_strong(s, limits);
        return s.nodes;
    };
    const StrongTunables defaults;
    const long base = nodes_with(defaults);
    StrongTunables changed;
    ASSERT_TRUE(set_tunable(changed, "lmr_divisor=300"));
    EXPECT_NE(nodes_with(changed), base);
    ASSERT_TRUE(set_tunable(changed, "lmr_divisor=225"));
    ASSERT_TRUE(set_tunable(changed, "rfp_margin=160"));
    EXPECT_NE(nodes_with(changed), base);
    EXPECT_EQ(nodes_with(defaults), base);

    for (const char *bad :
         {"rfp_margin", "rfp_margin=", "=5", "rfp_margin=161", "rfp_margin=39", "nothing=3", "rfp_margin=8x"})
        EXPECT_FALSE(set_tunable(changed, bad)) << bad;
    EXPECT_EQ(changed.rfp_margin, 160);
    // Every default lies in its range, and every step fits inside it.
    for (const Tunable &entry : tunable_table) {
        EXPECT_TRUE(entry.lowest <= entry.value && entry.value <= entry.highest) << entry.name;
        EXPECT_TRUE(entry.step > 0 && entry.step <= entry.highest - entry.lowest) << entry.name;
        EXPECT_EQ(defaults.*entry.field, entry.value) << entry.name;
    }
}

// The exchange on the target square, the least valuable attacker first; the one-step piece
// recaptures like a king, the royal piece like a knight but never into an attack.
TEST_F(StrongTest, StaticExchange) {
    struct Case {
        const char *fen, *move;
        int value;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - -", "e4d5", 100},                 // a free pawn
        {"4k3/8/2p5/3p4/4P3/8/8/4K3 w - -", "e4d5", 0},                 // pawn for pawn
        {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - -", "d2d5", 100 - 900},         // the queen for a pawn
        {"4k3/8/2p5/3p4/8/3R4/3R4/4K3 w - -", "d3d5", 100 - 500 + 100}, // two rooks against pawns
        {"4k3/3n4/8/3p4/8/8/3R4/4K3 w - -", "d2d5", 100},       // the one-step piece on d7 does not reach d5
        {"4k3/8/4n3/3p4/8/8/3R4/4K3 w - -", "d2d5", 100 - 500}, // it guards d5 from e6
        {"4k3/8/8/3p4/8/8/3R4/4K3 w - -", "d2d5", 100},
        {"8/8/4k3/3p4/8/8/3R4/4K3 w - -", "d2d5", 100}, // the royal piece on e6 does not guard d5
        {"8/8/2k5/3p4/8/8/3R4/4K3 w - -", "d2d5", 100},
        {"8/8/8/3p4/1k6/8/3R4/4K3 w - -", "d2d5", 100 - 500}, // from b4 it leaps to d5
        {"4k3/8/4n3/8/8/8/3R4/4K3 w - -", "d2d5", -500},      // a quiet move onto a guarded square
    };
    for (const Case &c : cases) {
        set_up(c.fen);
        Move m;
        ASSERT_TRUE(parse_coord_move(pos, c.move, &m)) << c.fen << " " << c.move;
        EXPECT_EQ(see(pos, m), c.value) << c.fen << " " << c.move;
    }
}

// White is a rook up and has shuffled: the start position has been on the board twice, and a2a1
// would let Black's g6h8 bring it a third time. The table holds what an earlier search of this
// game found for the position after a2a1, when that position was no repetition: a win. The
// classic search takes that score and walks into the draw; the strong one takes no table score
// where the game's positions are in reach, sees the draw, and plays on.
TEST_F(StrongTest, NoRepetitionWhenAhead) {
    const char *fen = "7k/8/8/8/8/8/8/R3K3 w - -";
    const char *game[] = {"a1a2", "h8g6", "a2a1", "g6h8", "a1a2", "h8g6"};
    auto set_up_game = [&] {
        set_up(fen);
        for (const char *m : game) play(m);
        ensure_history_room(pos);
        // The earlier search's entry for the position after a2a1, Black to move: lost for Black.
        MoveList list;
        list.count = 1;
        ASSERT_TRUE(parse_coord_move(pos, "a2a1", &list.moves[0]));
        Undo undo;
        pos.ply = 1;
        ASSERT_TRUE(try_move(pos, list, 0, undo));
        store_hash(tt, pos, EXACT, 60, -900, no_move);
        take_back(pos, list, 0, undo);
        pos.ply = 0;
    };
    for (int depth : {4, 8}) {
        set_up_game();
        EXPECT_EQ(coord(deepen_classic(depth)), "a2a1") << "the classic search, depth " << depth;
        set_up_game();
        const Move best = deepen_strong(depth);
        EXPECT_NE(coord(best), "a2a1") << "depth " << depth;
        EXPECT_TRUE(legal(best));
        EXPECT_GT(s.root_score, 200) << "depth " << depth;
    }
    // The same below the root, off the principal line: the node after a2a1, searched with a null
    // window on the draw, gives the draw rather than the table's loss for Black.
    set_up_game();
    s.tables.root_count = pos.history_count;
    s.tables.root_side = pos.side;
    s.tables.contempt = 0;
    s.iteration_depth = 4;
    MoveList list;
    list.count = 1;
    ASSERT_TRUE(parse_coord_move(pos, "a2a1", &list.moves[0]));
    Undo undo;
    pos.ply = 1;
    ASSERT_TRUE(try_move(pos, list, 0, undo));
    EXPECT_GE(strong::search(s, -1, 0, 4, true), 0);
    take_back(pos, list, 0, undo);
}

// Under 40 moves in 2 minutes, spending each move's soft limit uses most of the period by move
// 40, and the hard limit never reaches the clock, whatever the moves take in between.
TEST(StrongTimePlan, SpendsThePeriodEvenlyAndNeverTheWholeClock) {
    TimeControl tc;
    tc.moves_to_tc = 40;
    tc.base_time = 12000;
    tc.increment = 0;
    for (const char *mode : {"soft", "hard"}) {
        long clock = 12000;
        for (int move = 0; move < 40; move++) {
            tc.time_left = clock;
            const StrongTimePlan plan = strong_time_plan(tc, move, true);
            ASSERT_GT(plan.soft, 0);
            ASSERT_LE(plan.soft, plan.hard);
            ASSERT_LT(plan.hard + 40, clock) << mode << " move " << move;
            clock -= std::string(mode) == "soft" ? plan.soft : plan.hard;
        }
        if (std::string(mode) == "soft") {
            EXPECT_LT(clock, 12000 / 10) << "left at move 40";
            EXPECT_GT(clock, 0);
        }
    }
    // The next period starts again: the moves made count modulo the period.
    tc.time_left = 12000;
    EXPECT_EQ(strong_time_plan(tc, 40, true).soft, strong_time_plan(tc, 0, true).soft);
    tc.time_left = 3000; // move 39 of the period: two moves left share it
    EXPECT_NEAR(strong_time_plan(tc, 38, true).soft, (3000 - 50 - 75) / 2, 5);
}

TEST(StrongTimePlan, IncrementsAndShortClocks) {
    struct Case {
        long moves_to_tc, base, left, inc;
        int moves_made;
    } cases[] = {
        {0, 1000, 1000, 10, 0}, {0, 1000, 120, 10, 60}, {0, 1000, 30, 10, 70}, {0, 1000, 1, 10, 80},
        {0, 30000, 500, 0, 90}, {40, 12000, 60, 0, 39}, {40, 12000, 5, 0, 20}, {0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        TimeControl tc;
        tc.moves_to_tc = c.moves_to_tc;
        tc.base_time = c.base;
        tc.time_left = c.left;
        tc.increment = c.inc;
        const StrongTimePlan plan = strong_time_plan(tc, c.moves_made, true);
        EXPECT_GE(plan.soft, 1) << c.left;
        EXPECT_LE(plan.soft, plan.hard) << c.left;
        // Never the whole clock: the margin stays, a centisecond at the very least.
        if (c.left > 1) {
            EXPECT_LT(plan.hard, c.left) << c.left;
        }
    }
    // With an increment most of it is spent on the move it comes with.
    TimeControl tc;
    tc.moves_to_tc = 0;
    tc.time_left = 1000;
    tc.increment = 10;
    const StrongTimePlan plan = strong_time_plan(tc, 10, true);
    EXPECT_GE(plan.soft, (1000 - 50 - 25) / 30 + 5);
}

// After an iteration, the budget follows the share of the nodes under the best move when
// time_nodes is on: a best move that took most of the nodes ends the search sooner, one that took
// few lets it go on. Ten seconds have passed; the soft limit puts the defaults' last start at
// 8.25 s (25 s) or 11.55 s (35 s).
TEST(StrongTimePlan, NodeShareStretchesOrShrinksTheBudget) {
    auto worker = std::make_unique<StrongWorker>();
    StrongWorker &s = *worker;
    auto ends = [&](int soft, bool time_nodes, double share) {
        s.tune = StrongTunables{};
        s.tune.time_nodes = time_nodes;
        s.score_dropped = false;
        s.clock.soft = soft;
        s.start = wall_now();
        s.start.seconds -= 10;
        return strong::iteration_ends_search(s, 0.0, share, 20, 10);
    };
    EXPECT_TRUE(ends(2500, false, 0.2));
    EXPECT_FALSE(ends(2500, true, 0.2)); // 1.75 times the budget
    EXPECT_TRUE(ends(2500, true, 0.95));
    EXPECT_FALSE(ends(3500, false, 0.95));
    EXPECT_TRUE(ends(3500, true, 0.95)); // 0.81 times the budget
    EXPECT_FALSE(ends(3500, true, 0.8)); // the budget as it is
}
