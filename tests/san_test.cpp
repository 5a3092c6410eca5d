// SAN reading: every accepted shape, the looser forms, ambiguity and legality, and the token test
// of the book builder that shares the pattern reader.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "board_fixture.h"
#include "book/book.h"
#include "test_util.h"

namespace {

// Like the other positions here, this FEN stops after the en-passant field and carries no move
// counters.
constexpr const char *START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

struct SanCase {
    const char *fen;
    const char *text;
    const char *expected; // coordinate text, or "" for no_move
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of SanCase. Without it a failing case would be shown as the raw bytes of three pointers.
void PrintTo(const SanCase &c, std::ostream *os) { *os << '"' << c.text << "\" in " << c.fen; }

// Turns the parser's answer into text that can be compared with the expected column. The result is
// a std::string, so EXPECT_EQ compares characters and not pointers.
std::string san_result(Position &pos, const char *text) {
    Move m = parse_san_move(pos, text);
    // A from square of 0 marks a refused text and becomes the empty string of the table.
    if (m.from == 0) return "";
    // The longest text in the tables, such as b7b8q, needs five characters and the closing null.
    char out[8];
    move_to_coord(out, m);
    return out;
}

// Each case reads its text in a position of its own.
class SanTest : public test::BoardTest, public ::testing::WithParamInterface<SanCase> {};

TEST_P(SanTest, ReadsTheOneLegalMove) {
    const SanCase &c = GetParam();
    test::setup(pos, c.fen);
    // Copied after the setup and before the reading, because san_result works on pos itself and
    // not on a copy.
    const Position before = pos;
    // An EXPECT and not an ASSERT, so that the check for an unchanged position still runs when the
    // move read is wrong.
    EXPECT_EQ(san_result(pos, c.text), c.expected);
    // The position comes back unchanged, key, en-passant square and ply included.
    EXPECT_TRUE(pos.board == before.board && pos.key == before.key && pos.ep_square == before.ep_square &&
                pos.history_count == before.history_count && pos.side == before.side &&
                pos.ply == before.ply);
}

// Pawn moves, with and without origin, in the start position; K moves as a knight, N one step.
const SanCase start_cases[] = {
    {START, "e4", "e2e4"},    {START, "e2e4", "e2e4"},
    {START, "e4+", "e2e4"},   {START, "e4 is best", "e2e4"},
    {START, "e2-e4", "e2e4"}, {START, "e2xe4", "e2e4"},
    {START, "e2:e4", "e2e4"}, {START, "e3", "e2e3"},
    {START, "E4", ""},        {START, "Pe4", ""},
    {START, " e4", ""},       {START, "e5", ""},
    {START, "", ""},          {START, "e", ""},
    {START, "ex", ""},        {START, "Kf3", "e1f3"},
    {START, "Kd3", "e1d3"},   {START, "kf3", "e1f3"},
    {START, "Ke1f3", "e1f3"}, {START, "Kc2", ""},
    {START, "Nc3", ""},       {START, "Mc3", ""},
    {START, "Bc4", ""},       {START, "ed", ""},
    {START, "edit", ""},      {START, "new", ""},
    {START, "quit", ""},      {START, "O-O", ""},
    {START, "hard", ""},
};
INSTANTIATE_TEST_SUITE_P(Start, SanTest, ::testing::ValuesIn(start_cases));

// The b7 pawn can both step to b8 and take the rook on a8, so the target square has to tell the
// two promotions apart.
constexpr const char *PROMOTE = "r3k3/1P6/8/8/8/8/8/4K3 w - -";
constexpr const char *BLACK_PROMOTE = "4k3/8/8/8/8/8/1p6/R3K3 b - -";
// A promotion needs its piece: plain b8 is refused and no queen is assumed. M and N name the same
// piece, and both come out with the suffix n. K is refused, and so is an unknown letter after the
// equals sign.
const SanCase promotion_cases[] = {
    {PROMOTE, "b8", ""},
    {PROMOTE, "bxa8", ""},
    {PROMOTE, "b8Q", "b7b8q"},
    {PROMOTE, "b8=Q", "b7b8q"},
    {PROMOTE, "b8q", "b7b8q"},
    {PROMOTE, "b8-Q", "b7b8q"},
    {PROMOTE, "b7b8b", "b7b8b"},
    {PROMOTE, "b7b8=R", "b7b8r"},
    {PROMOTE, "bxa8K", ""},
    {PROMOTE, "bxa8=N", "b7a8n"},
    {PROMOTE, "ba8r", "b7a8r"},
    {PROMOTE, "b8M", "b7b8n"},
    {PROMOTE, "b8=m", "b7b8n"},
    {PROMOTE, "b8=Q+", "b7b8q"},
    {PROMOTE, "b8=X", ""},
    {BLACK_PROMOTE, "bxa1=Q", "b2a1q"},
    {BLACK_PROMOTE, "b1N", "b2b1n"},
    {BLACK_PROMOTE, "b8=Q", ""},
};
INSTANTIATE_TEST_SUITE_P(Promotion, SanTest, ::testing::ValuesIn(promotion_cases));

// White's pawn on e5, Black's pawn just arrived on d5.
constexpr const char *EN_PASSANT = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
// Naming the two files is enough when one pawn capture fits. Text after a complete move is
// ignored, so "edit" reads as "ed" and gives e5d6, while in the start position the same word gives
// nothing because no e-pawn can capture on the d-file.
const SanCase en_passant_cases[] = {
    {EN_PASSANT, "exd6", "e5d6"}, {EN_PASSANT, "exd", "e5d6"},      {EN_PASSANT, "ed", "e5d6"},
    {EN_PASSANT, "e5d6", "e5d6"}, {EN_PASSANT, "exd6e.p.", "e5d6"}, {EN_PASSANT, "edit", "e5d6"},
    {EN_PASSANT, "e6", "e5e6"},   {EN_PASSANT, "exf6", ""},         {EN_PASSANT, "d4", ""},
};
INSTANTIATE_TEST_SUITE_P(EnPassant, SanTest, ::testing::ValuesIn(en_passant_cases));

// Two one-step pieces on c1 and c3 can both reach d2; rooks share files and ranks.
constexpr const char *TWO_N = "4k3/8/8/8/8/2N5/8/2N1K3 w - -";
// Here the two pieces share a rank, so the file letter decides: Ncd2 is c3d2 and Ned2 is e3d2,
// while Nd2 stays ambiguous.
constexpr const char *TWO_N_FILE = "4k3/8/8/8/8/2N1N3/8/4K3 w - -";
constexpr const char *ROOKS_RANK = "4k3/8/8/8/8/8/K7/R6R w - -";
// Both rooks stand on the a-file, so only the rank digit separates them: R1a4 is a1a4 and R8a4 is
// a8a4.
constexpr const char *ROOKS_FILE = "R7/8/7k/8/8/8/8/R3K3 w - -";
// Both rooks have a clear path to d4, but only legal moves count as candidates, so Rd4 is a4d4
// without a file letter.
constexpr const char *PINNED = "3k3r/8/8/8/R6R/8/7K/8 w - -"; // the h4 rook cannot leave the h-file
// The b2 pawn and the d2 bishop can both take on c3, so the case of the first letter decides: Bc3
// is d2c3 and bc3 is b2c3.
constexpr const char *BISHOP = "4k3/8/8/8/8/2p5/1P1B4/4K3 w - -";
constexpr const char *ONE_E_MOVE = "4k3/8/8/8/4p3/8/4P3/4K3 w - -"; // e2e3 is the e-pawn's one move
// An ambiguous text gives no move, never the first match. A capture mark is accepted without a
// capture, as in R1xa4 onto an empty square, but it does not settle an ambiguity: Rxa4 is still
// refused.
const SanCase disambiguation_cases[] = {
    {TWO_N, "Nd2", ""},
    {TWO_N, "Ncd2", ""},
    {TWO_N, "N1d2", "c1d2"},
    {TWO_N, "N3d2", "c3d2"},
    {TWO_N, "Nc1d2", "c1d2"},
    {TWO_N, "Nc1-d2", "c1d2"},
    {TWO_N, "Nc1xd2", "c1d2"},
    {TWO_N, "N1xd2", "c1d2"},
    {TWO_N, "Mc3d2", "c3d2"},
    {TWO_N, "Nc1d2!!", "c1d2"},
    {TWO_N, "md2", ""},
    {TWO_N, "Nc1d", ""},
    {TWO_N, "m1d2", "c1d2"},
    {TWO_N, "m3xd2", "c3d2"},
    {TWO_N_FILE, "mcd2", "c3d2"},
    // A capture mark must be followed by a file, even where only one pawn move fits the rest.
    {ONE_E_MOVE, "e3", "e2e3"},
    {ONE_E_MOVE, "ex", ""},
    {ONE_E_MOVE, "ex3", ""},
    {ONE_E_MOVE, "e-", ""},
    {TWO_N, "N1d", ""},
    {TWO_N, "Nx", ""},
    {TWO_N_FILE, "Nd2", ""},
    {TWO_N_FILE, "Ncd2", "c3d2"},
    {TWO_N_FILE, "Ned2", "e3d2"},
    {TWO_N_FILE, "Nc3d2", "c3d2"},
    {TWO_N_FILE, "Nexd2", "e3d2"},
    {TWO_N_FILE, "Ned", ""},
    {ROOKS_RANK, "Rd1", ""},
    {ROOKS_RANK, "Rad1", "a1d1"},
    {ROOKS_RANK, "Rhd1", "h1d1"},
    {ROOKS_RANK, "Raxd1", "a1d1"},
    {ROOKS_RANK, "Ra1-d1", "a1d1"},
    {ROOKS_RANK, "rhd1", "h1d1"},
    {ROOKS_FILE, "Ra4", ""},
    {ROOKS_FILE, "R1a4", "a1a4"},
    {ROOKS_FILE, "R8a4", "a8a4"},
    {ROOKS_FILE, "R1xa4", "a1a4"},
    {ROOKS_FILE, "Rxa4", ""},
    {ROOKS_FILE, "R:a4", ""},
    {PINNED, "Rd4", "a4d4"},
    {PINNED, "Rh3", "h4h3"},
    {PINNED, "Rg4", "a4g4"},
    {PINNED, "Rhg4", ""},
    {BISHOP, "Bxc3", "d2c3"},
    {BISHOP, "Bc3", "d2c3"},
    {BISHOP, "bxc3", "b2c3"},
    {BISHOP, "bc3", "b2c3"},
    {BISHOP, "bc", "b2c3"},
    {BISHOP, "b3", "b2b3"},
};
INSTANTIATE_TEST_SUITE_P(Disambiguation, SanTest, ::testing::ValuesIn(disambiguation_cases));

constexpr const char *CASTLE = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
// The same board with Black to move, so the same text must give the move on the eighth rank.
constexpr const char *BLACK_CASTLE = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -";
// King and rooks stand at home here too, so the refusal of O-O comes from the missing rights
// alone.
constexpr const char *NO_RIGHTS = "r3k2r/8/8/8/8/8/8/R3K2R w - -";
// Capital O, small o and zero are interchangeable and the hyphens may be left out. OOO must give
// e1c1: a reader that stopped after two letters and ignored the rest would castle on the wrong
// side.
const SanCase castling_cases[] = {
    {CASTLE, "O-O", "e1g1"},
    {CASTLE, "0-0", "e1g1"},
    {CASTLE, "OO", "e1g1"},
    {CASTLE, "o-o", "e1g1"},
    {CASTLE, "O-O+", "e1g1"},
    {CASTLE, "O-O-O", "e1c1"},
    {CASTLE, "OOO", "e1c1"},
    {CASTLE, "0-0-0", "e1c1"},
    {CASTLE, "O-O-O#", "e1c1"},
    {CASTLE, "O", ""},
    {CASTLE, "O-", ""},
    {CASTLE, "-O-O", ""},
    {BLACK_CASTLE, "O-O", "e8g8"},
    {BLACK_CASTLE, "o-o-o", "e8c8"},
    {NO_RIGHTS, "O-O", ""},
};
INSTANTIATE_TEST_SUITE_P(Castling, SanTest, ::testing::ValuesIn(castling_cases));

// The builder's token test: the SAN shapes, then only promotion, check marks and "ep"/"e.p.".
TEST(MoveToken, AcceptsTheShapesWithTheirSuffixes) {
    struct Case {
        const char *token;
        int expected;
    };
    // No position is involved, so only the shape counts: e8=K passes here although the move reader
    // refuses a promotion to K. The whole token must fit, so the "!" and the trailing blank that
    // the move reader would skip are refused. A promotion may follow only a pawn move, which rules
    // out Nf3=Q, yet its letter may be absent, as in e8=.
    const Case cases[] = {
        {"e4", 1},     {"e4!", 0},    {"Nf3?!", 0},    {"Nf3=Q", 0},   {"e4x5", 0},  {"e8=Q+", 1},
        {"exd6ep", 1}, {"O-O-O#", 1}, {"exd6e.p.", 1}, {"e8=", 1},     {"e8Q", 1},   {"e8=K", 1},
        {"e8=M", 1},   {"e8=q#", 1},  {"e8=X", 0},     {"Nf3+", 1},    {"Qxf7#", 1}, {"Mf3", 1},
        {"Ra1xd1", 1}, {"O-O+", 1},   {"0-0", 1},      {"0-1", 0},     {"1-0", 0},   {"e4e5", 1},
        {"ep", 0},     {"e.p.", 0},   {"Rd1x", 0},     {"O-O-O-O", 0}, {"e4++", 1},  {"e4ep!", 0},
        {"[Event", 0}, {"{good", 0},  {"exd6ep.", 0},  {"Nf3 ", 0},    {"Pe4", 0},   {"", 0},
        {"R1d1", 1},   {"R1xd1+", 1}, {"N8-d7", 1},    {"mf3", 1},     {"ex", 0},    {"e:", 0},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the message names the token because the
    // cases share one test.
    for (const Case &c : cases)
        EXPECT_EQ(is_move_token(c.token), c.expected) << "token \"" << c.token << "\"";
}

// Blanks and tabs before the bracket are skipped, but a bracket after other text does not count,
// and an empty token is no tag.
TEST(MoveToken, TagTokensStartWithABracket) {
    EXPECT_TRUE(is_tag_token("[Event"));
    EXPECT_TRUE(is_tag_token(" \t[White"));
    EXPECT_FALSE(is_tag_token("e4["));
    EXPECT_FALSE(is_tag_token(""));
}

} // namespace
