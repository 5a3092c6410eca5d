// Repetitions of the game as the rules count them: a position repeats only with the same castling
// rights and the same en-passant state, although the key leaves the rights alone while the royal
// piece stays home.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/board.h"
#include "test_util.h"

namespace {

struct RepetitionCase {
    const char *what;
    const char *fen;
    const char *moves; // coordinate moves, blank-separated
    bool third;        // the last position is a third occurrence
};

// One-step pieces (N) shuffle a8-b8 and a1-b1; the royal pieces are on their home squares.
const RepetitionCase cases[] = {
    {"a rook out and back after a first occurrence with the right", "n3k3/8/8/8/8/8/8/4K2R w K - 0 1",
     "h1g1 a8b8 g1h1 b8a8 h1g1 a8b8 g1h1 b8a8", false},
    {"the same shuffle once more: two occurrences without the right", "n3k3/8/8/8/8/8/8/4K2R w K - 0 1",
     "h1g1 a8b8 g1h1 b8a8 h1g1 a8b8 g1h1 b8a8 h1g1 a8b8 g1h1 b8a8", true},
    {"the shuffle with no right to lose", "n3k3/8/8/8/8/8/8/4K2R w - - 0 1",
     "h1g1 a8b8 g1h1 b8a8 h1g1 a8b8 g1h1 b8a8", true},
    {"the other side's rook, on the other wing", "r3k3/8/8/8/8/8/8/N3K3 w q - 0 1",
     "a1b1 a8b8 b1a1 b8a8 a1b1 a8b8 b1a1 b8a8", false},
    {"the royal piece out and back", "n3k3/8/8/8/8/8/8/4K2R w K - 0 1",
     "e1f3 a8b8 f3e1 b8a8 e1f3 a8b8 f3e1 b8a8", false},
    {"an en-passant capture possible the first time only", "n3k3/8/8/8/5p2/8/4P3/N3K3 w - - 0 1",
     "e2e4 a8b8 a1b1 b8a8 b1a1 a8b8 a1b1 b8a8 b1a1", false},
    {"the same after one more shuffle", "n3k3/8/8/8/5p2/8/4P3/N3K3 w - - 0 1",
     "e2e4 a8b8 a1b1 b8a8 b1a1 a8b8 a1b1 b8a8 b1a1 a8b8 a1b1 b8a8 b1a1", true},
    {"a second occurrence is no draw", "n3k3/8/8/8/8/8/8/4K2R w - - 0 1", "h1g1 a8b8 g1h1 b8a8", false},
};

bool play_all(Position &pos, const char *moves) {
    std::istringstream in(moves);
    std::string m;
    while (in >> m)
        if (!test::play(pos, m.c_str())) return false;
    return true;
}

} // namespace

TEST(Repetition, ThirdOccurrenceComparesCastlingRightsAndEnPassant) {
    for (const RepetitionCase &c : cases) {
        Position pos;
        test::setup(pos, c.fen);
        ASSERT_TRUE(play_all(pos, c.moves)) << c.what;
        EXPECT_EQ(third_occurrence(pos), c.third) << c.what;
    }
}

// The rights are those a FEN would write: the royal piece and the rook unmoved on their squares.
TEST(Repetition, CastlingRightsFollowTheFen) {
    const struct {
        const char *fen;
        int rights;
    } rights_cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", RIGHT_WK | RIGHT_WQ | RIGHT_BK | RIGHT_BQ},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", RIGHT_WK | RIGHT_BQ},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
    };
    for (const auto &c : rights_cases) {
        Position pos;
        test::setup(pos, c.fen);
        EXPECT_EQ(castling_rights(pos), c.rights) << c.fen;
    }
    // A captured rook takes its right with it, even if another rook later stands on its square.
    Position pos;
    test::setup(pos, "4k3/8/8/8/8/8/6b1/R3K2R b KQ - 0 1");
    ASSERT_TRUE(test::play(pos, "g2h1"));
    EXPECT_EQ(castling_rights(pos), RIGHT_WQ);
}

// The game's status from the board: a third occurrence first, then mate or stalemate, then the
// fifty-move rule, so that a mate on the move past the hundredth reversible ply is a mate; and
// what a move announces: a mate it gives, nothing for a stalemate (the interface sees it).
TEST(GameStatusTest, StatusAndWhatAMoveAnnounces) {
    struct Case {
        const char *fen;
        int fifty;
        GameStatus status;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w - -", 0, GameStatus::Ongoing},
        {"k7/2p5/1pP5/1P6/8/8/8/4K3 b - -", 0, GameStatus::Stalemate},
        {"k6R/2p5/1p6/8/8/8/8/4K3 b - -", 0, GameStatus::WhiteMates},
        {"4k3/8/8/8/8/1P6/2P5/K6r w - -", 0, GameStatus::BlackMates},
        {"4k3/8/8/8/8/8/8/4K2R w - -", 101, GameStatus::FiftyMoves},
        {"4k3/8/8/8/8/8/8/4K2R w - -", 100, GameStatus::Ongoing},
        {"k6R/2p5/1p6/8/8/8/8/4K3 b - -", 101, GameStatus::WhiteMates},
    };
    for (const Case &c : cases) {
        Position pos;
        test::setup(pos, c.fen);
        pos.fifty = c.fifty;
        EXPECT_EQ(game_status(pos), c.status) << c.fen << " fifty " << c.fifty;
    }
    Position pos;
    test::setup(pos, "k7/2p5/1p6/8/8/8/7R/4K3 w - -");
    pos.fifty = 100;
    Move m;
    ASSERT_TRUE(parse_coord_move(pos, "h2h8", &m));
    EXPECT_EQ(announced_status(pos, m), GameStatus::WhiteMates);
    ASSERT_TRUE(parse_coord_move(pos, "h2h3", &m));
    EXPECT_EQ(announced_status(pos, m), GameStatus::FiftyMoves);
    test::setup(pos, "k7/2p5/1p6/1PP5/8/8/8/4K3 w - -");
    ASSERT_TRUE(parse_coord_move(pos, "c5c6", &m)); // Black is stalemated
    EXPECT_EQ(announced_status(pos, m), GameStatus::Ongoing);
    EXPECT_EQ(announced_status(pos, no_move), GameStatus::Ongoing);
}
