// The static evaluation: known scores, the dispatch by piece count, the strong profile's blend
// of its records, pawn-structure terms, and colour symmetry over positions from random legal
// games.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "eval/blend.h"
#include "eval/params.h"
#include "eval/strong_params.h"
#include "tests/board_fixture.h"
#include "tests/test_util.h"

namespace {

using Evaluator = int (*)(const Position &);

struct NamedEvaluator {
    const char *name;
    Evaluator fn;
};
constexpr NamedEvaluator evaluators[] = {
    {"opening", evaluate_opening}, {"middlegame", evaluate_middlegame}, {"endgame", evaluate_endgame},
    {"evaluate", evaluate},        {"strong", evaluate_strong},
};

// Marks squares as having seen a move ("e2 e4"), as the move counters of a played game would.
void mark_moved(Position &pos, const std::string &squares) {
    for (size_t i = 0; i + 1 < squares.size(); i += 3) pos.moved[test::square_of(&squares[i])]++;
}

Square mirror_square(Square sq) { return sq == 0 ? 0 : make_square(file_of(sq), 8 - rank_of(sq)); }

int mirror_castle(int type) {
    // clang-format off
    switch (type) {
    case CASTLE_WK: return CASTLE_BK;
    case CASTLE_WQ: return CASTLE_BQ;
    case CASTLE_BK: return CASTLE_WK;
    case CASTLE_BQ: return CASTLE_WQ;
    default: return NO_CASTLE;
    }
    // clang-format on
}

// Turns the position top to bottom and exchanges the colours: pieces, move counters, royal
// squares, castlings, the en-passant square and the side to move. The piece list is rebuilt.
void mirror_position(Position &pos) {
    const auto board = pos.board;
    const auto moved = pos.moved;
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++) {
        if (board[sq] == FRAME) continue;
        int code = board[sq];
        if (is_piece(code)) code = colour_of(code) == WHITE ? code + 1 : code - 1;
        pos.board[mirror_square(sq)] = code;
        pos.moved[mirror_square(sq)] = moved[sq];
    }
    const auto royal = pos.royal_square;
    pos.royal_square[WHITE] = mirror_square(royal[BLACK]);
    pos.royal_square[BLACK] = mirror_square(royal[WHITE]);
    const auto castled = pos.castled;
    pos.castled[WHITE] = mirror_castle(castled[BLACK]);
    pos.castled[BLACK] = mirror_castle(castled[WHITE]);
    pos.ep_square = mirror_square(pos.ep_square);
    pos.side = 1 - pos.side;
    rebuild_piece_list(pos);
    pos.key = compute_key(pos);
}

// Every evaluator gives the mirrored position, the other side to move, the same score.
void expect_mirror_symmetric(Position &pos, const std::string &where) {
    static Position saved; // reused, so the history vector keeps its capacity
    int before[std::size(evaluators)];
    for (size_t e = 0; e < std::size(evaluators); e++) before[e] = evaluators[e].fn(pos);
    saved = pos;
    mirror_position(pos);
    for (size_t e = 0; e < std::size(evaluators); e++)
        EXPECT_EQ(evaluators[e].fn(pos), before[e]) << evaluators[e].name << " at " << where;
    pos = saved;
}

// ---- Known scores.

struct ScoreCase {
    const char *name;
    const char *fen;
    const char *moved; // squares that have seen a move
    Evaluator fn;
    int expected;
    int white_castled = NO_CASTLE;
};

const ScoreCase score_cases[] = {
    {"start, opening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", evaluate_opening, 0},
    {"start, middlegame", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", evaluate_middlegame, 0},
    {"start, endgame", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", evaluate_endgame, 0},
    {"start Black to move, opening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", "",
     evaluate_opening, 0},
    {"start Black to move, middlegame", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", "",
     evaluate_middlegame, 0},
    {"start Black to move, endgame", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", "",
     evaluate_endgame, 0},
    // The e-pawn's table value rises by 13; the king's file shelter now stands three ranks ahead.
    {"1.e4, opening", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "e2 e4", evaluate_opening,
     -3},
    {"1.e4, middlegame", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", "e2 e4",
     evaluate_middlegame, 3},
    // A lone passed pawn: backward, isolated and open on rank 5, none of them on rank 7.
    {"endgame pawn e5", "4k3/8/8/4P3/3K4/8/8/8 w - -", "", evaluate_endgame, 142},
    {"endgame pawn e7", "4k3/4P3/8/8/3K4/8/8/8 w - -", "", evaluate_endgame, 213},
    {"endgame pawn e4, Black", "8/8/8/3k4/4p3/8/8/4K3 b - -", "", evaluate_endgame, 142},
    {"endgame pawn e2, Black", "8/8/8/8/3k4/8/4p3/4K3 b - -", "", evaluate_endgame, 213},
    // On rank 6 the lone pawn pays backward, isolated and both open-file penalties: 100 + 16 - 21
    // + 3 x 16, and 15 for the king.
    {"endgame pawn e6", "4k3/8/4P3/8/3K4/8/8/8 w - -", "", evaluate_endgame, 158},
    // Three isolated passed pawns on file a: each 100 + t - 21 - 3 x 2 + 3t for t = 0, 1, 2.
    {"three pawns on a file", "3k4/8/8/8/P7/P7/P7/3K4 w - -", "", evaluate_endgame, 231},
    // An enemy pawn beside it on the same rank does not stop a passed pawn: e5 gets 127, d5 111.
    {"passed beside an equal-rank pawn", "3k4/8/8/3pP3/8/8/8/3K4 w - -", "", evaluate_endgame, 16},
    // One rank further, the d-pawn stops the e-pawn, and the e-pawn the d-pawn.
    {"stopped by a pawn ahead", "3k4/8/3p4/4P3/8/8/8/3K4 w - -", "", evaluate_endgame, 8},
    // e2 is backward behind d4 and f4 but, on its starting rank, only pays the open-file 3.
    {"backward on the starting rank, opening", "7k/8/8/8/3P1P2/8/4P3/7K w - -", "", evaluate_opening, 345},
    {"backward on the starting rank, middlegame", "7k/8/8/8/3P1P2/8/4P3/7K w - -", "", evaluate_middlegame,
     363},
    // The queen out while the knights and bishops are home costs 4; once their squares have all
    // seen a move, nothing.
    {"queen out early", "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w KQkq -", "d1 h5", evaluate_opening,
     -4},
    {"queen out after development", "rnbqkbnr/pppppppp/8/7Q/8/8/PPPPPPPP/RNB1KBNR w KQkq -",
     "d1 h5 b1 c1 f1 g1", evaluate_opening, 0},
    // A knight on d3 gains 10 on the table and blocks the unmoved d2 pawn for 7.
    {"blocked d-pawn", "rnbqkbnr/pppppppp/8/8/8/3N4/PPPPPPPP/R1BQKBNR w KQkq -", "b1 d3", evaluate_opening,
     3},
    {"blocked d-pawn, Black", "r1bqkbnr/pppppppp/3n4/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "b8 d6",
     evaluate_opening, -3},
    // The king has left e1 and come back: the castling is lost, with a pawn still on its file.
    {"king moved, opening", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq -", "e1 e1", evaluate_opening,
     -4},
    // Castled behind three pawns: table 10 + 20 and nothing for shelter; each pawn 100 + 15 as
    // passed; the bare black king 10 - 3 x 12.
    {"castled behind its pawns", "6k1/8/8/8/8/8/5PPP/6K1 w - -", "e1 g1 h1 f1", evaluate_middlegame, 401,
     CASTLE_WK},
    // The pawn on h3 stands two ranks before the king: 7 x (1 - 2) on a side file.
    {"castled, side pawn one rank up", "6k1/8/8/8/8/7P/5PP1/6K1 w - -", "e1 g1 h1 f1", evaluate_middlegame,
     397, CASTLE_WK},
    // Kings on files c and g: Black's pawns on b7 (106) and c4 (142) storm White's king for
    // 3 x (2 + 5 + 7) + 6, White's bare files cost Black 3 x 21 + 8 + 6 + 6.
    {"kings on opposite wings", "6k1/1p6/8/8/2p5/8/8/2K5 w - -", "", evaluate_middlegame, -219},
    // With a white pawn on h2 (80) Black's h-file is no longer open: 3 x (7 + 7 + 2) + 8 + 6.
    {"opposite wings, one side file closed", "6k1/1p6/8/8/2p5/8/7P/2K5 w - -", "", evaluate_middlegame, -160},
    // Kings on files c and f are still far enough apart; on c and e they are not.
    {"kings three files apart", "5k2/1p6/8/8/2p5/8/8/2K5 w - -", "", evaluate_middlegame, -216},
    {"kings two files apart", "4k3/1p6/8/8/2p5/8/8/2K5 w - -", "", evaluate_middlegame, -244},
};

using EvalScores = test::BoardTest;

TEST_F(EvalScores, KnownPositions) {
    for (const ScoreCase &c : score_cases) {
        test::setup(pos, c.fen);
        mark_moved(pos, c.moved);
        pos.castled[WHITE] = c.white_castled;
        EXPECT_EQ(c.fn(pos), c.expected) << c.name;
    }
}

// Each known position also scores the same with the colours exchanged.
TEST_F(EvalScores, KnownPositionsMirrored) {
    for (const ScoreCase &c : score_cases) {
        test::setup(pos, c.fen);
        mark_moved(pos, c.moved);
        pos.castled[WHITE] = c.white_castled;
        mirror_position(pos);
        EXPECT_EQ(c.fn(pos), c.expected) << c.name;
    }
}

// The hole a captured piece leaves in the piece list adds nothing.
TEST_F(EvalScores, PieceListHoleAddsNothing) {
    test::setup(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    pos.board[D8] = EMPTY;
    pos.piece_list[pos.piece_index[D8]] = 0;
    pos.piece_index[D8] = 0;
    int with_hole[std::size(evaluators)];
    for (size_t e = 0; e < std::size(evaluators); e++) with_hole[e] = evaluators[e].fn(pos);
    EXPECT_EQ(with_hole[0], QUEEN_VALUE); // Black is a queen down
    rebuild_piece_list(pos);
    for (size_t e = 0; e < std::size(evaluators); e++)
        EXPECT_EQ(evaluators[e].fn(pos), with_hole[e]) << evaluators[e].name;
}

// ---- Dispatch.

using EvalDispatch = test::BoardTest;

TEST_F(EvalDispatch, PieceCountChoosesThePhase) {
    // After 1.e4 the three evaluators disagree, so the choice shows in the score.
    test::setup(pos, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    mark_moved(pos, "e2 e4");
    const int opening = evaluate_opening(pos), middlegame = evaluate_middlegame(pos),
              endgame = evaluate_endgame(pos);
    ASSERT_NE(opening, middlegame);
    ASSERT_NE(middlegame, endgame);
    ASSERT_NE(opening, endgame);
    const struct {
        int piece_count;
        int expected;
    } cases[] = {{14, opening}, {12, opening}, {11, middlegame}, {5, middlegame}, {4, endgame}, {0, endgame}};
    for (const auto &c : cases) {
        pos.piece_count = c.piece_count;
        EXPECT_EQ(evaluate(pos), c.expected) << "piece_count " << c.piece_count;
    }
}

// The strong profile's record follows the count, held to 0..14: captures of promoted pieces take
// the count below 0, and no record lies outside.
TEST_F(EvalDispatch, StrongRecordByPieceCount) {
    test::setup(pos, "r3k3/1p3p2/8/8/3P4/8/5P2/4K2R w - -");
    const struct { int piece_count, record; } cases[] = {{14, 14}, {9, 9}, {4, 4}, {0, 0}, {-1, 0}, {-6, 0}};
    ASSERT_NE(evaluate_with(pos, strong_records[0]), evaluate_with(pos, strong_records[14]));
    for (const auto &c : cases) {
        pos.piece_count = c.piece_count;
        EXPECT_EQ(&strong_phase_params(pos), &strong_records[c.record]) << "piece_count " << c.piece_count;
        EXPECT_EQ(evaluate_strong(pos), evaluate_with(pos, strong_records[c.record]))
            << "piece_count " << c.piece_count;
    }
}

// Records between two anchors take each weight on the straight line between them, rounded to
// the nearest with halves away from zero; at an anchor they are the anchor's.
TEST(EvalBlend, WeightsRunLinearlyBetweenAnchors) {
    const auto held = std::make_unique<Anchors>();
    Anchors &anchors = *held;
    const int pieces[ANCHORS] = {14, 4, 0};
    const int passed_bonus[ANCHORS] = {30, 9, -10};
    for (int k = 0; k < ANCHORS; k++) {
        anchors[k].pieces = pieces[k];
        anchors[k].params = opening_params;
        anchors[k].params.passed_bonus = passed_bonus[k];
        anchors[k].tables.piece[WROOK][E4] = passed_bonus[k];
    }
    const auto blended = std::make_unique<std::array<PieceTables, BLEND_COUNTS>>(blend_tables(anchors));
    const std::array<PieceTables, BLEND_COUNTS> &tables = *blended;
    const std::array<PhaseParams, BLEND_COUNTS> records = blend_records(anchors, tables);
    const struct {
        int count, value;
    } cases[] = {{14, 30}, {9, 20}, {8, 17}, {5, 11}, {4, 9}, {3, 4}, {2, -1}, {1, -5}, {0, -10}};
    for (const auto &c : cases) {
        EXPECT_EQ(records[c.count].passed_bonus, c.value) << "count " << c.count;
        EXPECT_EQ(records[c.count].tables, &tables[c.count]);
        EXPECT_EQ(tables[c.count].piece[WROOK][E4], c.value) << "count " << c.count;
        EXPECT_EQ(records[c.count].exempt_start_rank, c.count >= OPENING_MIN_PIECES);
    }
    EXPECT_EQ(blend_value(-5, 0, 1, 2, 0), -3); // -2.5: away from zero
    EXPECT_EQ(blend_value(5, 0, 1, 2, 0), 3);
}

// ---- Colour symmetry.

// Hand-made positions with castlings, lost castling rights and kings on opposite wings.
using EvalSymmetry = test::BoardTest;

TEST_F(EvalSymmetry, MirroredPositionsScoreAlike) {
    const struct {
        const char *fen;
        const char *moved;
        int white_castled, black_castled;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", 0, 0},
        {"r1b2rk1/pp1nqppp/2p1p3/3p4/2PP4/2N1PN2/PPQ2PPP/2KR1B1R w - -", "e1 c1 a1 d1 e8 g8 h8 f8", CASTLE_WQ,
         CASTLE_BK},
        {"2kr3r/ppp2ppp/8/3P4/8/5N2/PPP2PPP/R4RK1 b - -", "e1 g1 h1 f1 e8 c8 a8 d8", CASTLE_WK, CASTLE_BQ},
        {"4k3/1p1p2pp/p7/2P1P3/1P6/8/5PPP/R3K2R w KQ -", "e8", 0, 0},
        {"8/3P4/8/1k6/8/6K1/5p2/8 b - -", "", 0, 0},
    };
    for (const auto &c : cases) {
        test::setup(pos, c.fen);
        mark_moved(pos, c.moved);
        pos.castled = {c.black_castled, c.white_castled};
        expect_mirror_symmetric(pos, c.fen);
    }
}

// Positions reached by random legal games, holes in the piece list included.
TEST_F(EvalSymmetry, RandomGames) {
    std::mt19937 rng(20240611);
    int checked = 0;
    for (int game = 0; game < 200; game++) {
        init_game(pos);
        pos.ply = 1;
        for (int move_number = 0; move_number < 120; move_number++) {
            MoveList list;
            list.count = 0;
            gen_moves(pos, list);
            std::vector<int> legal;
            Undo undo;
            for (int i = 0; i < list.count; i++) {
                if (try_move(pos, list, i, undo)) legal.push_back(i);
                take_back(pos, list, i, undo);
            }
            if (legal.empty()) break;
            const int chosen = legal[rng() % legal.size()];
            make_move(pos, list, chosen);
            expect_mirror_symmetric(pos,
                                    "game " + std::to_string(game) + " move " + std::to_string(move_number));
            checked++;
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_GT(checked, 15000);
}

} // namespace
