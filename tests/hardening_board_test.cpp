// Positions the command loop can make although no game reaches them: "white" and "black" hand the
// move over and leave everything else, the en-passant square of the other side included. The
// generator must not take that square for one of its own: there is no pawn to take, and taking
// the move back used to put a pawn of the other side on the board from nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "shell_util.h"
#include "test_util.h"

namespace {

struct HandedOver {
    const char *fen;          // the side to move is the one that just made the double step
    const char *not_moves[2]; // en-passant captures onto the square it passed
};

const HandedOver cases[] = {
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e6", {"d7e6", "f7e6"}},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3", {"d2e3", "f2e3"}},
};

bool generated(const Position &pos, const char *text) {
    std::istringstream moves(test::generated_moves(pos));
    for (std::string m; moves >> m;)
        if (m == text) return true;
    return false;
}

} // namespace

TEST(HardeningBoard, EnPassantSquareOfTheOtherSideIsNoCapture) {
    Position pos;
    for (const HandedOver &c : cases) {
        test::setup(pos, c.fen);
        for (const char *m : c.not_moves) EXPECT_FALSE(generated(pos, m)) << c.fen << ": " << m;

        // Counting and taking back every line leaves the board as it was.
        const Position before = pos;
        perft(pos, 3);
        EXPECT_EQ(pos.board, before.board) << c.fen;
        EXPECT_EQ(pos.piece_list_len, before.piece_list_len) << c.fen;
        EXPECT_TRUE(position_is_ok(pos)) << c.fen;
    }
}

// The same through the loop: after "black" hands Black the move again, the engine's search plays
// a legal move and leaves no stray pawn behind.
using HardeningLoop = test::ShellTest;

TEST_F(HardeningLoop, BlackAfterADoubleStep) {
    for (const char *line : {"force", "e2e4", "e7e5", "black", "go"}) handle(line);
    game.clock.moves_to_tc = 0;
    game.clock.time_left = game.clock.opp_time = 10;
    testing::internal::CaptureStdout();
    engine_turn(e);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n"), std::string::npos) << out; // the move at the prompt
    int white_pawns = 0;
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++)
        if (pos.board[sq] == WPAWN) white_pawns++;
    EXPECT_EQ(white_pawns, 8);
    EXPECT_EQ(pos.side, WHITE); // the engine moved for Black
    EXPECT_TRUE(position_is_ok(pos));
}
