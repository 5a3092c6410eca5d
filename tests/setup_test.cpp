// Positions set up from a FEN text: what is refused and why, what castling rights, en passant
// and the counters become, and the FEN written back.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board_fixture.h"
#include "test_util.h"

namespace {

using Setups = test::BoardTest;

std::string fen_of(const Position &pos, int move_number = 1) {
    char text[128];
    write_fen(pos, text, move_number);
    return text;
}

int set_up(Position &pos, const char *fen) {
    Setup s;
    const int error = parse_fen(fen, s);
    return error != SETUP_OK ? error : setup_position(pos, s);
}

} // namespace

TEST_F(Setups, RefusedPositionsLeaveTheOldOne) {
    struct Case {
        const char *fen;
        int error;
    };
    const Case cases[] = {
        {"", SETUP_SYNTAX},
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", SETUP_SYNTAX},          // seven ranks
        {"rmbqkbmr/pppppppp/9/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1", SETUP_SYNTAX}, // nine files
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR x KQkq - 0 1", SETUP_SYNTAX}, // no side
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQxq - 0 1", SETUP_SYNTAX},
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq e5 0 1", SETUP_SYNTAX},
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - z 1", SETUP_SYNTAX},
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1 junk", SETUP_SYNTAX},
        {"rmbq1bmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1", SETUP_ROYAL_COUNT},
        {"rmbqkbmr/pppppppp/8/8/8/4K3/PPPPPPPP/RMBQKBMR w KQkq - 0 1", SETUP_ROYAL_COUNT},
        {"rmbqkbmP/pppppppp/8/8/8/8/PPPPPPP1/RMBQKBMR w KQkq - 0 1", SETUP_PAWN_RANK},
        {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", SETUP_PAWN_RANK},
        {"4k3/3N4/8/8/8/8/8/4K3 w - - 0 1", SETUP_CHECK}, // the one-step piece beside the royal one
        {"4k3/8/5K2/8/8/8/8/8 w - - 0 1", SETUP_CHECK},   // the royal leap
        {"4k3/3Q4/8/8/8/8/8/4K3 w - - 0 1", SETUP_CHECK},
        {"QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/k7/8/8/K7 w - - 0 1", SETUP_TOO_MANY},
    };
    ASSERT_TRUE(test::play(pos, "e2e4"));
    const Position before = pos;
    for (const Case &c : cases) {
        EXPECT_EQ(set_up(pos, c.fen), c.error) << c.fen;
        EXPECT_TRUE(pos.board == before.board && pos.key == before.key && pos.history_count == 1) << c.fen;
    }
}

// Whatever the letters (N or M for the one-step piece), the position comes out as the same
// position reached by play would: board, key and invariants, and its FEN.
TEST_F(Setups, StartAndPlayedPositions) {
    ASSERT_EQ(set_up(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), SETUP_OK);
    Position played;
    init_game(played);
    EXPECT_TRUE(pos.board == played.board && pos.key == played.key);
    EXPECT_EQ(pos.piece_count, 14);
    EXPECT_EQ(fen_of(pos), "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1");

    ASSERT_EQ(set_up(pos, "rmbqkbmr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RMBQKBMR w KQkq d6 0 3"), SETUP_OK);
    EXPECT_TRUE(position_is_ok(pos));
    EXPECT_EQ(pos.ep_square, D6);
    EXPECT_EQ(pos.history_count, 0);
    EXPECT_EQ(fen_of(pos, 3), "rmbqkbmr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RMBQKBMR w KQkq d6 0 3");
    EXPECT_EQ(test::generated_moves(pos).find("e5d6") != std::string::npos, true);
}

TEST_F(Setups, CastlingRightsEnPassantAndCounters) {
    struct Case {
        const char *fen, *written;
        bool white_king_side, white_queen_side;
    };
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 12 30", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 12 1", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", true, false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
        // Rights the board cannot have are dropped; so is an en-passant square without its pawn.
        {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", "r3k2r/8/8/8/8/8/8/R2K3R w kq - 0 1", false, false},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - - 0 1", false, false},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(set_up(pos, c.fen), SETUP_OK) << c.fen;
        EXPECT_EQ(fen_of(pos), c.written);
        const std::string moves = test::generated_moves(pos);
        EXPECT_EQ(moves.find("e1g1") != std::string::npos, c.white_king_side) << c.fen;
        EXPECT_EQ(moves.find("e1c1") != std::string::npos, c.white_queen_side) << c.fen;
        EXPECT_TRUE(position_is_ok(pos));
        EXPECT_TRUE(pos.key == compute_key(pos));
    }
    ASSERT_EQ(set_up(pos, "4k3/8/8/8/8/8/8/4K3 w - - 87 60"), SETUP_OK);
    EXPECT_EQ(pos.fifty, 87);
}

// More pieces than a game starts with (promoted ones) count as fourteen, as they do in play.
TEST_F(Setups, PieceCountStaysWithinTheGamesFourteen) {
    ASSERT_EQ(set_up(pos, "4k3/4p3/8/8/8/8/QQQQQQQQ/RMBQKBMR w - - 0 1"), SETUP_OK);
    EXPECT_EQ(pos.piece_count, 14);
    EXPECT_TRUE(position_is_ok(pos));
    ASSERT_EQ(set_up(pos, "4k3/8/8/8/8/8/8/3QK3 w - - 0 1"), SETUP_OK);
    EXPECT_EQ(pos.piece_count, 1);
}
