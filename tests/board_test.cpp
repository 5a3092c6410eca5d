// Board and rules: generation order, attacks, legality, make/unmake, keys and perft counts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>

#include "board/board.h"
#include "board_fixture.h"
#include "test_util.h"

namespace {

// Every field of the Position that a make/unmake pair must leave as it found it.
struct Snapshot {
    Position p;
    explicit Snapshot(const Position &from) : p(from) {}
    // Compares the live fields one by one instead of whole structs. Slot 0 of piece_list is left
    // out because pieces are listed from slot 1, and of the game history just its count is
    // compared, not its contents. A field added to Position that unmaking must restore has to be
    // added here too, or the make/unmake tests will not notice it.
    bool same_as(const Position &q) const {
        return p.board == q.board && p.piece_index == q.piece_index && p.piece_list_len == q.piece_list_len &&
               p.side == q.side && p.ep_square == q.ep_square && p.moved == q.moved &&
               p.royal_square == q.royal_square && p.castled == q.castled && p.fifty == q.fifty &&
               p.key == q.key && p.history_count == q.history_count && p.piece_count == q.piece_count &&
               p.ply == q.ply &&
               std::equal(p.piece_list.begin() + 1, p.piece_list.end(), q.piece_list.begin() + 1);
    }
};

// Each test works on a position of its own, at the start of a game.
using Keys = test::BoardTest;
using StartPosition = test::BoardTest;
using MoveGen = test::BoardTest;
using Attacks = test::BoardTest;
using Legality = test::BoardTest;
using MakeUnmake = test::BoardTest;
using Perft = test::BoardTest;

// The key tables are the compiler's: their values are known before any code runs.
static_assert(piece_keys[WPAWN][0].low == 0x285A6985u, "the first key drawn from state 1");
// XOR with a zero key changes nothing, so an empty square or an ep_square of 0 can be folded into
// a key without a test for it. A1 stands as the sample square for both piece rows.
static_assert(piece_keys[FRAME][A1] == HashKey{0, 0} && piece_keys[EMPTY][A1] == HashKey{0, 0} &&
                  ep_keys[0] == HashKey{0, 0},
              "frame, empty squares and no en-passant square add nothing to a key");

} // namespace

TEST_F(Keys, GeneratorAndStartKey) {
    // The state is passed by reference and moves on with each call, so these five values hold in
    // this order from state 1 and no other.
    int32_t state = 1;
    EXPECT_EQ(rand15(state), 16838);
    EXPECT_EQ(rand15(state), 5759);
    EXPECT_EQ(rand15(state), 10113);
    EXPECT_EQ(rand15(state), 17516);
    EXPECT_EQ(rand15(state), 31052);
    // The tables are drawn from state 1 in the generator's order: the first piece key is the
    // first rand32 of a fresh state.
    state = 1;
    const uint32_t first_low = rand32(state);
    EXPECT_EQ(first_low, 0x285A6985u);
    EXPECT_EQ(piece_keys[WPAWN][0].low, first_low);
    // The high half is the second draw from the same state, so this call must come after the one
    // that gave first_low. Swapping the halves, or drawing once more in between, would change the
    // tables and with them the keys pinned below.
    EXPECT_EQ(piece_keys[WPAWN][0].high, rand32(state));
    init_game(pos);
    // The literal halves catch a change that alters the tables and compute_key alike, which the
    // comparison with compute_key two lines down would let through.
    EXPECT_EQ(pos.key.low, 0x49C7F40Fu);
    EXPECT_EQ(pos.key.high, 0x862BF78Cu);
    EXPECT_TRUE(pos.key == compute_key(pos));
}

TEST_F(StartPosition, InitGame) {
    init_game(pos);
    EXPECT_EQ(pos.piece_list_len, 32);
    // White fills slots 1 to 16 from a1 to h2 and Black 17 to 32 from a7 to h8, so the four
    // squares checked are the two ends of each side's run.
    EXPECT_EQ(pos.piece_list[1], A1);
    EXPECT_EQ(pos.piece_list[16], H2);
    EXPECT_EQ(pos.piece_list[17], A7);
    EXPECT_EQ(pos.piece_list[32], H8);
    // Seven a side: queen, two rooks, two bishops and two N pieces. Pawns and the royal pieces are
    // not counted.
    EXPECT_EQ(pos.piece_count, 14);
    EXPECT_EQ(pos.side, WHITE);
    EXPECT_TRUE(position_is_ok(pos));
}

// position_is_ok refuses the start position with any one invariant broken; each case breaks
// one, the royal squares one side at a time.
TEST_F(StartPosition, PositionIsOkRefusesEachBrokenInvariant) {
    struct Case {
        const char *what;
        void (*spoil)(Position &p);
    };
    // The swapped pair still points at two royal pieces, so that case is refused only if the check
    // looks at their colour as well. The lambdas capture nothing, which lets them convert to the
    // plain function pointer in Case.
    const Case cases[] = {
        {"White's royal square", [](Position &p) { p.royal_square[WHITE] = D1; }},
        {"Black's royal square", [](Position &p) { p.royal_square[BLACK] = D8; }},
        {"the royal squares swapped",
         [](Position &p) { std::swap(p.royal_square[WHITE], p.royal_square[BLACK]); }},
        {"a frame square", [](Position &p) { p.board[0] = EMPTY; }},
        {"a piece off the frame", [](Position &p) { p.board[E4] = FRAME; }},
        {"a piece list index", [](Position &p) { p.piece_index[A1] = 2; }},
        {"an index on an empty square", [](Position &p) { p.piece_index[E4] = 5; }},
        {"a piece missing from the list", [](Position &p) { p.piece_list[5] = 0; }},
        {"the piece count", [](Position &p) { p.piece_count = 15; }},
        {"the side to move", [](Position &p) { p.side = 2; }},
    };
    for (const Case &c : cases) {
        // A fresh start for each case keeps one broken field from hiding the next, and the
        // assertion before the spoiling shows that the refusal comes from that one change.
        init_game(pos);
        ASSERT_TRUE(position_is_ok(pos));
        c.spoil(pos);
        EXPECT_FALSE(position_is_ok(pos)) << c.what;
    }
}

TEST_F(MoveGen, OrderIsExact) {
    struct Case {
        // Moves are in coordinates, parted by single blanks, in generation order. The lists show
        // the order to keep: a double step before the single one, pawn captures before pawn
        // advances, promotions as q, r, n, b, and castling after the royal leaps, king's side
        // first.
        const char *fen, *moves;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
         "e1d3 e1f3 a2a4 a2a3 b2b4 b2b3 c2c4 c2c3 d2d4 d2d3 e2e4 e2e3 f2f4 f2f3 g2g4 g2g3 h2h4 h2h3"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -",
         "a7a5 a7a6 b7b5 b7b6 c7c5 c7c6 d7d5 d7d6 e7e5 e7e6 f7f5 f7f6 g7g5 g7g6 h7h5 h7h6 e8f6 e8d6"},
        {"8/8/8/8/3Q4/8/8/8 w - -", "d4e5 d4f6 d4g7 d4h8 d4c3 d4b2 d4a1 d4c5 d4b6 d4a7 d4e3 d4f2 d4g1 d4d5 "
                                    "d4d6 d4d7 d4d8 d4d3 d4d2 d4d1 d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4"},
        {"8/8/8/8/3N4/8/8/8 w - -", "d4e5 d4c3 d4c5 d4e3 d4d5 d4d3 d4e4 d4c4"},
        {"8/8/8/8/3K4/8/8/8 w - -", "d4b5 d4f3 d4f5 d4b3 d4c6 d4e2 d4e6 d4c2"},
        {"8/8/8/3pP3/8/8/8/8 w - d6", "e5d6 e5e6"},
        {"1r6/P7/8/8/8/8/8/8 w - -", "a7b8q a7b8r a7b8n a7b8b a7a8q a7a8r a7a8n a7a8b"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
         "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1c2 e1g2 e1d3 "
         "e1f3 e1g1 e1c1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1"},
        // a queen on h1 does not castle; a moved rook on h1 does not either
        {"4k3/8/8/8/8/8/8/R3K2Q w KQ -",
         "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1c2 e1g2 e1d3 e1f3 "
         "e1c1 h1g2 h1f3 h1e4 h1d5 h1c6 h1b7 h1a8 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 "
         "h1h8 h1g1 h1f1"},
    };
    for (const auto &c : cases) {
        test::setup(pos, c.fen);
        // The whole list is compared as one string, so a move that merely changes its place fails
        // as surely as a missing one.
        EXPECT_EQ(test::generated_moves(pos), c.moves) << c.fen;
    }
}

// Promotions without a capture belong to this mode too: a7a8 appears with all four pieces beside
// a7b8. The last case has the rooks' quiet moves and both castlings available, and just the two
// rook captures remain.
TEST_F(MoveGen, CapturesOnly) {
    struct Case {
        const char *fen, *moves;
    } cases[] = {
        {"8/8/8/3pP3/8/8/8/8 w - d6", "e5d6"},
        {"1r6/P7/8/8/8/8/8/8 w - -", "a7b8q a7b8r a7b8n a7b8b a7a8q a7a8r a7a8n a7a8b"},
        {"7r/8/8/8/8/8/8/Q3K3 w - -", "a1h8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a8 h1h8"},
    };
    for (const auto &c : cases) {
        test::setup(pos, c.fen);
        EXPECT_EQ(test::generated_moves(pos, CAPTURES_ONLY), c.moves) << c.fen;
    }
}

TEST_F(MoveGen, ListNeverOverruns) {
    // Far more pseudo-legal moves than any game produces: the list stops at its capacity.
    test::setup(pos, "QQQQQQQK/QQQQQQQQ/8/8/8/8/qqqqqqqq/qqqqqqqk w - -");
    MoveList list;
    // gen_moves is given a list whose count the caller has set to zero; the tests here do so
    // before each call.
    list.count = 0;
    gen_moves(pos, list);
    // An upper bound and not an exact count: what matters is that generation stops in time, not
    // which moves are left out.
    EXPECT_LE(list.count, MAX_MOVES);
}

TEST_F(Attacks, KnightmatePieces) {
    test::setup(pos, "8/8/8/8/3P4/8/8/8 w - -");
    EXPECT_TRUE(is_attacked(pos, C5, WHITE));
    EXPECT_TRUE(is_attacked(pos, E5, WHITE));
    EXPECT_FALSE(is_attacked(pos, D3, WHITE));
    EXPECT_FALSE(is_attacked(pos, C3, WHITE));

    test::setup(pos, "8/8/8/8/4P3/5B2/8/8 w - -");
    // The pawn on e4 is what attacks d5. It also stands on the bishop's diagonal f3-e4-d5-c6, so
    // the bishop reaches neither d5 nor c6, and the next line fails if sliding attacks pass
    // through a piece.
    EXPECT_TRUE(is_attacked(pos, D5, WHITE));
    EXPECT_FALSE(is_attacked(pos, C6, WHITE));

    // The eight knight leaps from e4, and below them the eight squares touching it. The K piece
    // must attack the first set and none of the second, the N piece the reverse.
    const Square leaps[] = {D6, F6, C5, G5, C3, G3, D2, F2};
    const Square around[] = {D5, E5, F5, D4, F4, D3, E3, F3};
    test::setup(pos, "8/8/8/8/4K3/8/8/8 w - -");
    for (Square sq : leaps) EXPECT_TRUE(is_attacked(pos, sq, WHITE)) << sq;
    for (Square sq : around) EXPECT_FALSE(is_attacked(pos, sq, WHITE)) << sq;
    test::setup(pos, "8/8/8/8/4N3/8/8/8 w - -");
    for (Square sq : leaps) EXPECT_FALSE(is_attacked(pos, sq, WHITE)) << sq;
    for (Square sq : around) EXPECT_TRUE(is_attacked(pos, sq, WHITE)) << sq;

    // Black's pawn attacks downwards.
    test::setup(pos, "8/8/8/3p4/8/8/8/8 b - -");
    EXPECT_TRUE(is_attacked(pos, C4, BLACK));
    EXPECT_TRUE(is_attacked(pos, E4, BLACK));
    EXPECT_FALSE(is_attacked(pos, C6, BLACK));

    // Royal pieces side by side are not in check.
    test::setup(pos, "8/8/8/4k3/4K3/8/8/8 w - -");
    EXPECT_FALSE(in_check(pos));
    // in_check judges the side to move, so the side is flipped to ask for the other royal piece.
    // The key is not brought in line, which does no harm as nothing after this uses it.
    pos.side = BLACK;
    EXPECT_FALSE(in_check(pos));
}

TEST_F(Legality, Castling) {
    // Sets up the position and asks whether the move text is accepted. The result is compared with
    // 1, so another non-zero answer would count as a refusal.
    auto castle_ok = [this](const char *fen, const char *move) {
        test::setup(pos, fen);
        Move m;
        return parse_coord_move(pos, move, &m) == 1;
    };
    EXPECT_TRUE(castle_ok("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g1"));
    EXPECT_FALSE(castle_ok("r3k2r/8/8/8/8/8/8/R3K1bR w KQkq -", "e1g1"));  // g1 blocked
    EXPECT_FALSE(castle_ok("r3k2r/8/8/8/8/8/7b/R3K2R w KQkq -", "e1g1"));  // g1 attacked
    // The bishop on c4 reaches f1 through d3 and e2 but does not attack e1 or g1, so this case
    // rests on the square the royal piece passes over.
    EXPECT_FALSE(castle_ok("r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq -", "e1g1")); // f1 attacked
    EXPECT_FALSE(castle_ok("r6r/8/8/8/8/3k4/8/R3K2R w KQ -", "e1g1"));     // e1 attacked by the royal leap
    EXPECT_TRUE(castle_ok("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1c1"));
    // On the queen's side the royal piece travels e1, d1, c1. Only the rook crosses b1, so an
    // attack there does not count.
    EXPECT_TRUE(castle_ok("r3k2r/8/8/8/8/8/b7/R3K2R w KQkq -", "e1c1")); // b1 attacked is fine
    // The board is that of the first case; the missing K in the castling field alone makes the
    // difference.
    EXPECT_FALSE(castle_ok("r3k2r/8/8/8/8/8/8/R3K2R w Qkq -", "e1g1"));
    // e1g2 by itself is a royal leap open in this position, so it is the trailing letter that gets
    // the text refused.
    EXPECT_FALSE(castle_ok("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "e1g2x"));
}

TEST_F(MakeUnmake, DoubleStepAndEnPassant) {
    init_game(pos);
    HashKey start = pos.key;
    ASSERT_TRUE(test::play(pos, "e2e4"));
    // The square is set after the double step although no black pawn stands where it could
    // capture, and its key goes into the position's key below.
    EXPECT_EQ(pos.ep_square, E3);
    EXPECT_EQ(pos.fifty, 0);
    EXPECT_EQ(pos.moved[E2], 1);
    EXPECT_EQ(pos.moved[E4], 1);
    HashKey k = start;
    k ^= piece_keys[WPAWN][E2];
    k ^= piece_keys[WPAWN][E4];
    k ^= ep_keys[E3];
    // Both side keys are folded in: one takes White's turn out of the key, the other puts Black's
    // in.
    k ^= side_keys[0];
    k ^= side_keys[1];
    EXPECT_TRUE(pos.key == k);
    ASSERT_TRUE(test::play(pos, "e8f6"));
    EXPECT_EQ(pos.ep_square, 0);
    EXPECT_TRUE(pos.key == compute_key(pos)) << "the reply takes the ep key out again";

    test::setup(pos, "4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int ep = -1;
    for (int i = 0; i < list.count; i++)
        if (list.moves[i].ep) ep = i;
    ASSERT_GE(ep, 0);
    Snapshot before(pos);
    // Read before the move is made, while the pawn still stands on d5. An en-passant capture
    // empties a square other than its target, d6.
    int d5_index = pos.piece_index[D5];
    Undo undo;
    EXPECT_TRUE(try_move(pos, list, ep, undo));
    EXPECT_EQ(pos.board[D5], EMPTY);
    EXPECT_EQ(pos.board[D6], WPAWN);
    // The captured piece's slot is zeroed and not closed up, so the other pieces keep their
    // indices and take_back can restore the pawn to the slot recorded in captured_index.
    EXPECT_EQ(pos.piece_list[d5_index], 0);
    EXPECT_EQ(list.moves[ep].captured_index, d5_index);
    // take_back needs the same list, index and Undo that try_move was given, since the move entry
    // and the Undo together hold what is restored.
    take_back(pos, list, ep, undo);
    EXPECT_EQ(pos.ep_square, D6);
    EXPECT_TRUE(before.same_as(pos));
}

TEST_F(MakeUnmake, CastlingAndPromotion) {
    test::setup(pos, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int castle = -1;
    for (int i = 0; i < list.count; i++)
        if (list.moves[i].castle == CASTLE_WK) castle = i;
    ASSERT_GE(castle, 0);
    Snapshot before(pos);
    Undo undo;
    EXPECT_TRUE(try_move(pos, list, castle, undo));
    EXPECT_EQ(pos.board[G1], WKING);
    EXPECT_EQ(pos.board[F1], WROOK);
    EXPECT_EQ(pos.castled[WHITE], CASTLE_WK);
    // Castling marks the squares left and the squares reached by both pieces, so all four flags
    // must be cleared again by take_back.
    for (Square sq : {E1, G1, H1, F1}) EXPECT_EQ(pos.moved[sq], 1);
    take_back(pos, list, castle, undo);
    EXPECT_TRUE(before.same_as(pos));

    // A capturing promotion lowers piece_count for the rook only; taking the queen lowers it again.
    test::setup(pos, "1r2k3/P7/8/8/8/8/1r6/4K3 w - -");
    int count = pos.piece_count;
    ASSERT_TRUE(test::play(pos, "a7b8q"));
    // The new queen is not added to the count when it appears, yet it is subtracted when taken.
    // The count therefore ends two lower, although one black rook still stands on b8.
    EXPECT_EQ(pos.piece_count, count - 1);
    ASSERT_TRUE(test::play(pos, "b2b8"));
    EXPECT_EQ(pos.piece_count, count - 2);
}

TEST_F(Keys, CastlingQuirk) {
    // Rook moves never touch the castling part of the key: the four moves come back to the same key.
    test::setup(pos, "r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq -");
    for (Square sq : {H2, H7}) pos.board[sq] = EMPTY;
    // Emptying squares by hand leaves the piece list and the key out of date, so both are rebuilt
    // before a move is played, the list first.
    rebuild_piece_list(pos);
    pos.key = compute_key(pos);
    HashKey before = pos.key;
    for (const char *m : {"h1h2", "h8h7", "h2h1", "h7h8"}) ASSERT_TRUE(test::play(pos, m)) << m;
    EXPECT_TRUE(pos.key == before);
    // compute_key takes the moved rooks into account and gives a different key, while the key
    // updated move by move has returned to its old value. Comparing the two after a rook has moved
    // is therefore no valid test.
    EXPECT_FALSE(pos.key == compute_key(pos));
    EXPECT_EQ(test::generated_moves(pos).find("e1g1"), std::string::npos);
}

TEST_F(Perft, KnownCounts) {
    struct Case {
        const char *fen;
        // Totals for depths 1 to 4. perft adds up the legal moves of all plies, not just the last:
        // from the start 18 at depth 1, then 18 + 18 * 18 = 342 at depth 2.
        uint64_t raw[4];
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", {18, 342, 7107, 146881}},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", {25, 650, 16291, 407062}},
        {"4k3/P6P/8/3pP3/8/8/p6p/4K3 w - d6", {14, 131, 1441, 16210}},
    };
    for (const auto &c : cases) {
        test::setup(pos, c.fen);
        // The counts are for a board where nothing has moved. The flags feed the castling part of
        // the key, so the key is computed anew after clearing them.
        pos.moved.fill(0);
        pos.key = compute_key(pos);
        Snapshot before(pos);
        for (int d = 1; d <= 4; d++) EXPECT_EQ(perft(pos, d), c.raw[d - 1]) << c.fen << " depth " << d;
        // One position serves all four depths, so this single comparison shows that the whole
        // series of searches undid its moves.
        EXPECT_TRUE(before.same_as(pos));
    }
}

TEST_F(Perft, DepthZeroAndNoMoves) {
    init_game(pos);
    // Zero and not one: perft counts moves made, so with no depth left there is nothing to count,
    // and a negative depth ends the same way.
    EXPECT_EQ(perft(pos, 0), 0u);
    EXPECT_EQ(perft(pos, -5), 0u);
    // Black to move, mated: no legal move at any depth.
    test::setup(pos, "k7/8/3Q4/8/8/8/8/R6K b - -");
    // The rook on a1 attacks a8, and the queen on d6 covers both leaps from there, b6 and c7.
    EXPECT_EQ(perft(pos, 3), 0u);
}

TEST_F(MakeUnmake, RandomGamesRestoreEverything) {
    // A fixed seed makes the games repeat, so the game and ply printed on a failure can be reached
    // again.
    std::mt19937 rng(12345);
    for (int game = 0; game < 60; game++) {
        init_game(pos);
        for (int plyno = 0; plyno < 200; plyno++) {
            MoveList list;
            list.count = 0;
            gen_moves(pos, list);
            std::vector<int> legal;
            for (int i = 0; i < list.count; i++) {
                Snapshot before(pos);
                Undo undo;
                // try_move leaves the move on the board even when it returns false, so take_back
                // follows in both cases. The position must be consistent after an illegal move as
                // well.
                const bool is_legal = try_move(pos, list, i, undo);
                ASSERT_TRUE(position_is_ok(pos));
                if (is_legal) legal.push_back(i);
                take_back(pos, list, i, undo);
                ASSERT_TRUE(before.same_as(pos)) << "game " << game << " ply " << plyno;
            }
            // Ends a game that is mated or stalemated, and keeps the modulo below from dividing by
            // zero.
            if (legal.empty()) break;
            // Played for good, without an Undo, so the following plies test positions that have a
            // growing history behind them.
            play_game_move(pos, list.moves[legal[rng() % legal.size()]]);
        }
    }
}

TEST_F(MoveGen, NeverTakesTheRoyalPiece) {
    // "white" can hand the move to a side whose bishop attacks the other royal piece.
    test::setup(pos, "rnbqkbnr/ppp1pppp/8/1B1p4/4P3/8/PPPP1PPP/RNBQK1NR w KQkq -");
    // With the pawn gone from d7 the diagonal b5-c6-d7-e8 is open. Without this check the missing
    // b5e8 below could simply mean that the bishop was blocked.
    ASSERT_TRUE(is_attacked(pos, E8, WHITE));
    EXPECT_EQ(test::generated_moves(pos).find("b5e8"), std::string::npos);
    EXPECT_EQ(test::generated_moves(pos, CAPTURES_ONLY).find("b5e8"), std::string::npos);
    EXPECT_EQ(perft(pos, 1), 31u); // 32 with the capture of e8
    perft(pos, 3);                 // every make and unmake keeps both royal pieces on the board
    EXPECT_TRUE(position_is_ok(pos));
}
