// The engine's turn: the move line in both modes, the result lines of mates and stalemates, and
// the fifty-move and repetition checks after the engine's move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell_util.h"
#include "test_util.h"

namespace {

struct EngineTurn : test::ShellTest {
    // The engine to move in the position, playing the given side, without thinking output. A
    // clock this short gives the search its three guaranteed iterations and little more.
    void engine_to_move(const char *position, int engine_side, int protocol = 0) {
        set_position(position); // a new game: its time control is reset too
        game.clock.moves_to_tc = 0;
        game.clock.time_left = game.clock.opp_time = 10;
        e.session.post_output = 0;
        game.computer_side = engine_side;
        e.session.xboard_mode = protocol;
    }

    std::string turn() {
        ::testing::internal::CaptureStdout();
        engine_turn(e);
        return ::testing::internal::GetCapturedStdout();
    }

    int legal_moves() { return static_cast<int>(perft(pos, 1)); }
};

// White: royal a1 boxed in by its own blocked pawns, a bishop on h1 whose only move is g2.
// Black: royal h8 stepping between h8 and f7, pawns that block White's.
const char *const ONE_MOVE = "7k/8/8/8/1p3p2/1Pp2P2/2P5/K6B w - -";
const char *const BISHOP_G2 = "7k/8/8/8/1p3p2/1Pp2P2/2P3B1/K7 w - -";

} // namespace

TEST_F(EngineTurn, MatedOrStalematedEnginePrintsOnlyTheResult) {
    struct Case {
        const char *position;
        int engine;
        const char *line;
    };
    const Case cases[] = {
        {"7k/8/8/8/1p6/1Pp5/2P5/K6r w - -", WHITE, "0-1 {Black Mates}\n"},
        {"k6R/2p5/1pP5/1P6/8/8/8/7K b - -", BLACK, "1-0 {White Mates}\n"},
        {"7k/8/8/8/1p6/1Pp5/2P5/K7 w - -", WHITE, "1/2-1/2 {Stalemate}\n"},
    };
    for (const Case &c : cases) {
        for (int mode : {0, 1}) {
            engine_to_move(c.position, c.engine, mode);
            const HashKey before = pos.key;
            EXPECT_EQ(turn(), c.line) << c.position;
            // Still the engine's turn: the next pass announces it again.
            EXPECT_EQ(turn(), c.line) << c.position;
            EXPECT_TRUE(pos.key == before);
            EXPECT_EQ(pos.history_count, 0);
        }
    }
}

TEST_F(EngineTurn, MatingMoveIsFollowedByTheResult) {
    engine_to_move("7k/5p2/5Pp1/6P1/8/8/8/R1K5 w - -", WHITE);
    EXPECT_EQ(turn(), "\na1a8\n1-0 {White Mates}\n");
    EXPECT_EQ(pos.board[A8], WROOK);

    engine_to_move("r1k5/8/8/8/6p1/5pP1/5P2/7K b - -", BLACK, 1);
    EXPECT_EQ(turn(), "move a8a1\n0-1 {Black Mates}\n");
}

// More than 100 plies without a capture or pawn move after the engine's move: 101 is a draw,
// 100 is not.
TEST_F(EngineTurn, FiftyMoveRuleAfterTheMove) {
    for (int before : {99, 100}) {
        engine_to_move(ONE_MOVE, WHITE);
        ASSERT_EQ(legal_moves(), 1);
        pos.fifty = before;
        EXPECT_EQ(turn(), before == 100 ? "\nh1g2\n1/2-1/2 {Fifty move rule}\n" : "\nh1g2\n");
        EXPECT_EQ(game.game_result, before == 100 ? 4 : 0);
    }
}

// A move that mates ends the game as a win, even the move that passes the hundredth reversible
// ply: the mate, not the fifty-move rule, is announced, and both profiles see the mate.
TEST_F(EngineTurn, MateOnTheHundredAndFirstPlyWins) {
    for (int profile : {PROFILE_CLASSIC, PROFILE_STRONG})
        for (int mode : {0, 1}) {
            engine_to_move("k7/2p5/1p6/8/8/8/7R/4K3 w - -", WHITE, mode);
            e.session.search_profile = profile;
            game.depth_limit = 3;
            pos.fifty = 100;
            const std::string out = turn();
            const std::string move = mode ? "move h2h8\n" : "\nh2h8\n";
            const std::string other = mode ? "move h2a2\n" : "\nh2a2\n";
            EXPECT_TRUE(out == move + "1-0 {White Mates}\n" || out == other + "1-0 {White Mates}\n")
                << out << " profile " << profile;
            EXPECT_EQ(game.game_result, 3);
        }
}

// The engine's forced move brings back a position for the third time, reached the second time
// by another way; a second occurrence is no draw.
TEST_F(EngineTurn, ThirdRepetitionAfterTheMove) {
    struct Case {
        std::vector<const char *> moves;
        const char *output;
    };
    const Case cases[] = {
        {{"g2h1", "h8f7", "h1g2", "f7h8", "g2f1", "h8f7", "f1g2", "f7h8", "g2h1", "h8f7"},
         "move h1g2\n1/2-1/2 {3 fold repetition}\n"},
        {{"g2h1", "h8f7", "h1g2", "f7h8", "g2h1", "h8f7"}, "move h1g2\n"},
    };
    for (const Case &c : cases) {
        engine_to_move(BISHOP_G2, WHITE, 1);
        for (const char *m : c.moves) ASSERT_TRUE(test::play(pos, m)) << m;
        ASSERT_EQ(legal_moves(), 1);
        EXPECT_EQ(turn(), c.output);
    }
}

// A rook that leaves its home square and comes back takes its side's castling right with it:
// the first occurrence, with the right, is another position, though the key is the same. The
// engine must claim a third occurrence neither before its forced move (the position on the board
// came twice before, once with the right) nor after it (likewise); where the right was never
// held, the position on the board is a third occurrence, which it claims without moving. Black's
// one-step piece shuffles a8-b8, its rook h8-g8.
TEST_F(EngineTurn, RepetitionCountsCastlingRights) {
    const char *const moves[] = {"g2h1", "a8b8", "h1g2", "h8g8", "g2h1",
                                 "g8h8", "h1g2", "b8a8", "g2h1", "a8b8"};
    struct Case {
        const char *position;
        const char *output;
    };
    const Case cases[] = {
        {"n3k2r/8/8/8/1p3p2/1Pp2P2/2P3B1/K7 w k -", "move h1g2\n"},
        {"n3k2r/8/8/8/1p3p2/1Pp2P2/2P3B1/K7 w - -", "1/2-1/2 {3 fold repetition}\n"},
    };
    for (int profile : {PROFILE_CLASSIC, PROFILE_STRONG})
        for (const Case &c : cases) {
            engine_to_move(c.position, WHITE, 1);
            e.session.search_profile = profile;
            for (const char *m : moves) ASSERT_TRUE(test::play(pos, m)) << m;
            ASSERT_EQ(legal_moves(), 1);
            EXPECT_EQ(turn(), c.output) << c.position << " profile " << profile;
        }
}

// Under the protocol a promotion to the one-step piece is sent with the letter interfaces
// know it by, m (they forfeit an engine that sends n); at the prompt it stays n. Here taking the
// rook with the one-step piece mates soonest.
TEST_F(EngineTurn, OneStepPromotionIsSentAsM) {
    for (int mode : {1, 0}) {
        engine_to_move("3r1B2/2P5/k7/8/8/3K4/8/8 w - -", WHITE, mode);
        EXPECT_EQ(turn(), mode ? "move c7d8m\n" : "\nc7d8n\n");
        EXPECT_EQ(pos.board[D8], WKNIGHT);
    }
}

TEST(ProtocolMoveText, OneStepPromotionAsM) {
    struct Case {
        Move move;
        const char *coord, *sent;
    };
    const Case cases[] = {
        {{0, E7, E8, EMPTY, WKNIGHT, 0, 0}, "e7e8n", "e7e8m"},
        {{0, D2, C1, WROOK, BKNIGHT, 0, 0}, "d2c1n", "d2c1m"},
        {{0, E7, E8, EMPTY, WQUEEN, 0, 0}, "e7e8q", "e7e8q"},
        {{0, B2, A1, WROOK, BBISHOP, 0, 0}, "b2a1b", "b2a1b"},
        {{0, G1, F3, EMPTY, 0, 0, 0}, "g1f3", "g1f3"},
    };
    for (const Case &c : cases) {
        char coord[8], sent[8];
        move_to_coord(coord, c.move);
        protocol_move_text(sent, c.move);
        EXPECT_STREQ(coord, c.coord);
        EXPECT_STREQ(sent, c.sent);
    }
}
