// The search: mate scores at fixed depth, the root's verdicts and their RESULT_* codes,
// repetition and fifty-move draws, the quiescence search, the ply guard, and that every search
// leaves the Position as it found it.
#include <gtest/gtest.h>

#include <string>

#include "eval/eval.h"
#include "search_util.h"

using search_test::coord;
using search_test::mates;
using search_test::SearchTest;
using search_test::Snapshot;

namespace {

// Black's royal piece on a8 is walled in by its own pawns on b6 and c7 (its only leaps), so a
// rook check on the a-file or the eighth rank mates unless something can interpose.
constexpr const char *MATE_IN_ONE_WHITE = "k7/2p5/1p6/8/8/8/7R/4K3 w - -";
constexpr const char *MATE_IN_ONE_BLACK = "4k3/7r/8/8/8/1P6/2P5/K7 b - -";
constexpr const char *MATE_IN_TWO_WHITE = "k7/1rp5/1p6/8/8/8/7R/4K3 w - -"; // the b7 rook blocks once

} // namespace

TEST_F(SearchTest, MatesAtFixedDepth) {
    struct Case {
        const char *fen;
        int depth, score, result;
    } cases[] = {
        {MATE_IN_ONE_WHITE, 1, MATE - 2, RESULT_WHITE_MATES},
        {MATE_IN_ONE_WHITE, 4, MATE - 2, RESULT_WHITE_MATES},
        {MATE_IN_ONE_BLACK, 2, MATE - 2, RESULT_BLACK_MATES},
        {MATE_IN_TWO_WHITE, 3, MATE - 4, 0},
        {MATE_IN_TWO_WHITE, 5, MATE - 4, 0},
    };
    for (const Case &c : cases) {
        set_up(c.fen);
        const Move best = deepen(c.depth);
        EXPECT_EQ(s.root_score, c.score) << c.fen << " depth " << c.depth;
        EXPECT_EQ(s.verdict, c.result) << c.fen << " depth " << c.depth;
        ASSERT_NE(best.from, 0) << c.fen;
        if (c.score == MATE - 2) {
            EXPECT_TRUE(mates(pos, best)) << coord(best);
        }
    }
}

TEST_F(SearchTest, MateInTwoBelowTheRoot) {
    // After the checking first move the defender's best is the block, and the line that the
    // root keeps is the whole mate.
    set_up(MATE_IN_TWO_WHITE);
    const Move best = deepen(3);
    ASSERT_EQ(s.pv_length[1], 4);
    EXPECT_EQ(s.pv[1][1].from, best.from);
    play_game_move(pos, s.pv[1][1]);
    play_game_move(pos, s.pv[1][2]);
    EXPECT_TRUE(mates(pos, s.pv[1][3]));
}

TEST_F(SearchTest, NoLegalMoveVerdicts) {
    struct Case {
        const char *fen;
        int result, score;
    } cases[] = {
        {"k7/2p5/1pP5/1P6/8/8/8/4K3 b - -", RESULT_STALEMATE, 0},
        {"k6R/2p5/1p6/8/8/8/8/4K3 b - -", RESULT_WHITE_MATES, 1 - MATE}, // Black is mated
        {"4k3/8/8/8/8/1P6/2P5/K6r w - -", RESULT_BLACK_MATES, 1 - MATE}, // White is mated
    };
    for (const Case &c : cases) {
        set_up(c.fen);
        s.root_score = 12345;
        const Move best = deepen(3);
        EXPECT_EQ(best.from, 0) << c.fen;
        EXPECT_EQ(s.verdict, c.result) << c.fen;
        EXPECT_EQ(s.root_score, c.score) << c.fen;
        EXPECT_EQ(s.nodes, 0) << c.fen;
    }
}

TEST_F(SearchTest, FiftyMoveRuleAtTheRootAfterTheSearch) {
    set_up("4k3/r7/8/8/8/8/7R/4K3 w - -");
    pos.fifty = 101;
    s.root_score = 77;
    const Move best = deepen(2);
    EXPECT_EQ(best.from, 0);
    EXPECT_EQ(s.verdict, RESULT_FIFTY_MOVES);
    EXPECT_EQ(s.root_score, 0);
    EXPECT_EQ(s.pv_length[1], 0);
    EXPECT_GT(s.nodes, 0); // the moves were searched first

    set_up("4k3/r7/8/8/8/8/7R/4K3 w - -");
    pos.fifty = 100;
    EXPECT_NE(deepen(2).from, 0);
    EXPECT_EQ(s.verdict, 0);
}

TEST_F(SearchTest, FiftyMoveRuleInsideTheSearch) {
    // White is a rook up. With the counter past 100 a cutoff still returns beta, while a node
    // whose moves all stay below alpha returns the draw instead of alpha.
    set_up("4k3/8/8/8/8/8/7R/4K3 w - -");
    pos.fifty = 101;
    pos.ply = 2;
    EXPECT_EQ(search(s, -500, -400, 1, 0), -400);
    EXPECT_EQ(search(s, 5000, 5001, 1, 0), 0);
    pos.fifty = 0;
    EXPECT_EQ(search(s, 5000, 5001, 1, 0), 5000); // fail-hard without the rule
}

// A node whose own count stands at exactly 100 is no draw yet: a queen up with 99 reversible
// plies behind it, every quiet move of White reaches such a node, and the search still sees the
// queen there instead of a draw.
TEST_F(SearchTest, HundredPliesAreNoDrawYet) {
    set_up("4k3/8/8/8/8/8/8/3QK3 w - -");
    pos.fifty = 99;
    deepen(2);
    EXPECT_GT(s.root_score, 500);
    EXPECT_EQ(s.verdict, 0);
}

TEST_F(SearchTest, RepetitionDraws) {
    // The rooks shuffle back: after four plies the start position is on the board a second time,
    // after eight a third time.
    set_up("4k3/r7/8/8/8/8/7R/4K3 w - -");
    const char *shuffle[] = {"h2h3", "a7a6", "h3h2", "a6a7"};
    for (const char *m : shuffle) ASSERT_TRUE(test::play(pos, m));

    // Second occurrence: no draw at the root, but a draw inside a search line that started
    // before the first occurrence (the four moves played as if by the search).
    pos.ply = 1;
    EXPECT_EQ(repetition_draw(pos), 0);
    pos.ply = 5;
    EXPECT_EQ(repetition_draw(pos), 1);
    pos.ply = 0;
    EXPECT_NE(deepen(1).from, 0);
    EXPECT_EQ(s.verdict, 0);

    for (const char *m : shuffle) ASSERT_TRUE(test::play(pos, m));
    pos.ply = 1;
    EXPECT_EQ(repetition_draw(pos), 1);
    s.nodes = 0;
    s.root_unfinished = 1; // left over from a search that was cut short
    EXPECT_EQ(deepen(3).from, 0);
    EXPECT_EQ(s.root_unfinished, 0);
    EXPECT_EQ(s.verdict, RESULT_REPETITION);
    EXPECT_EQ(s.root_score, 0);
    EXPECT_EQ(s.pv_length[1], 0);
    EXPECT_EQ(s.nodes, 0);

    // A capture in between resets the count.
    pos.fifty = 3;
    EXPECT_EQ(repetition_draw(pos), 0);
}

TEST_F(SearchTest, EqualScoresKeepTheFirstPickedMove) {
    // Two mates in one by quiet rook moves: at depth 1 they are picked in generation order.
    set_up(MATE_IN_ONE_WHITE);
    const std::string generated = test::generated_moves(pos);
    const size_t a2 = generated.find("h2a2"), h8 = generated.find("h2h8");
    ASSERT_NE(a2, std::string::npos);
    ASSERT_NE(h8, std::string::npos);
    s.iteration_depth = 1;
    const Move best = search_root(s, 1);
    EXPECT_EQ(coord(best), a2 < h8 ? "h2a2" : "h2h8");
}

TEST_F(SearchTest, ScoreDropIsNoticed) {
    set_up("r3k3/8/8/8/8/8/8/R3K3 w - -");
    s.iteration_depth = 1;
    s.last_root_score = 1000;
    search_root(s, 1);
    EXPECT_EQ(s.score_dropped, 1);
    s.last_root_score = s.root_score;
    search_root(s, 1);
    EXPECT_EQ(s.score_dropped, 0);
}

TEST_F(SearchTest, QuiescenceStandPatAndCaptures) {
    // White's rook can take a pawn or a one-step piece; Black has nothing to take back.
    set_up("4k3/8/8/p7/8/8/4K3/R6n w - -");
    pos.ply = 2;
    const int stand = evaluate(pos);

    EXPECT_EQ(qsearch(s, -MATE, stand - 20, QSEARCH_DEPTH), stand); // fail-soft: the value itself
    EXPECT_EQ(s.nodes, 0);

    EXPECT_EQ(qsearch(s, stand + 5000, stand + 6000, 0), evaluate(pos)); // no captures tried at qdepth 0
    EXPECT_EQ(s.nodes, 0);

    s.nodes = s.qnodes = 0;
    const int v = qsearch(s, -MATE, MATE, QSEARCH_DEPTH);
    EXPECT_EQ(s.nodes, 2);
    EXPECT_EQ(s.qnodes, 2);
    EXPECT_GT(v, stand);
    ASSERT_EQ(s.pv_length[2], 3);
    EXPECT_NE(s.pv[2][2].captured, EMPTY);
}

TEST_F(SearchTest, QuiescenceKnowsNoMates) {
    // Without captures the static score stands, below alpha too, and a mated side in check at
    // the horizon gets its static score, not a mate score.
    struct Case {
        const char *fen;
    } cases[] = {{"4k3/8/8/8/8/8/7R/4K3 b - -"}, {"k6R/2p5/1p6/8/8/8/8/4K3 b - -"}};
    for (const Case &c : cases) {
        set_up(c.fen);
        pos.ply = 3;
        const int stand = evaluate(pos);
        EXPECT_EQ(qsearch(s, stand + 100, stand + 200, QSEARCH_DEPTH), stand) << c.fen;
    }
}

TEST_F(SearchTest, DeepestPliesReturnTheStaticScore) {
    // Only an endless run of extensions gets here; the tables must not be overrun.
    set_up("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -");
    const Snapshot before(pos);
    for (int p : {LAST_SEARCH_PLY, MAX_PLY - 1}) {
        pos.ply = p;
        EXPECT_EQ(search(s, -MATE, MATE, 3, 1), evaluate(pos)) << p;
        EXPECT_EQ(s.pv_length[p], p);
    }
    // Just above the guard every line still fits: a real search with quiescence below it.
    pos.ply = LAST_SEARCH_PLY - 2;
    search(s, -MATE, MATE, 2, 1);
    EXPECT_EQ(pos.ply, LAST_SEARCH_PLY - 2);
    EXPECT_LE(s.pv_length[pos.ply], MAX_PLY);
    EXPECT_TRUE(before.unchanged());
}

TEST_F(SearchTest, LeavesThePositionAsItFoundIt) {
    // Castling both ways, en passant, promotions with and without capture, checks.
    const char *fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq -",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
        "1n2k3/P6P/8/8/8/8/p6p/1N2K3 w - -",
        "1n2k3/P6P/8/8/8/8/p6p/1N2K3 b - -",
        MATE_IN_TWO_WHITE,
    };
    for (const char *fen : fens) {
        set_up(fen);
        const Snapshot before(pos);
        deepen(4);
        EXPECT_TRUE(before.unchanged()) << fen;
        EXPECT_EQ(pos.ply, 1) << fen;
        pos.ply = 2;
        search(s, -MATE, MATE, 3, 1);
        EXPECT_TRUE(before.unchanged()) << fen;
        EXPECT_EQ(pos.ply, 2) << fen;
        qsearch(s, -MATE, MATE, QSEARCH_DEPTH);
        EXPECT_TRUE(before.unchanged()) << fen;
        EXPECT_EQ(pos.ply, 2) << fen;
    }
}

TEST_F(SearchTest, StopInsideTheFirstRootMoveLeavesTheIterationUnfinished) {
    set_up("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -");
    const Snapshot before(pos);
    s.iteration_depth = 4;
    s.clock.time_for_move = 0;       // used up
    s.score_dropped = 0;             // and no extension to be had
    s.nodes = CLOCK_CHECK_NODES - 1; // the first child of the root checks the clock
    const Move best = search_root(s, 4);
    EXPECT_EQ(s.stop, 1);
    EXPECT_EQ(s.root_unfinished, 1);
    EXPECT_EQ(best.from, 0);
    EXPECT_TRUE(before.unchanged());
}

TEST_F(SearchTest, NoClockCheckInTheFirstThreeIterations) {
    set_up("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -");
    s.clock.time_for_move = 0;
    for (s.iteration_depth = 1; s.iteration_depth <= 3; s.iteration_depth++) {
        s.nodes = CLOCK_CHECK_NODES - 1;
        EXPECT_NE(search_root(s, s.iteration_depth).from, 0);
        EXPECT_EQ(s.stop, 0);
        EXPECT_EQ(s.root_unfinished, 0);
    }
}
