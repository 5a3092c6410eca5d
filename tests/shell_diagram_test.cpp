// The board diagram from both sides, and its place after typed moves.
#include <gtest/gtest.h>

#include "shell_util.h"
#include "test_util.h"
#include "transcript_util.h"

namespace {

// White's view puts rank 8 on top and file a on the left. Black's pieces carry a star, the
// one-step piece is drawn as N, and blank lines stand before and after the file letters.
const char *const START_FROM_WHITE = "  +----+----+----+----+----+----+----+----+\n"
                                     "8 | *R | *N | *B | *Q | *K | *B | *N | *R |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "6 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "5 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "4 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "3 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "1 |  R |  N |  B |  Q |  K |  B |  N |  R |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "\n"
                                     "     a    b    c    d    e    f    g    h\n"
                                     "\n";

// Black's view turns the board by half a circle, so files are reversed along with ranks: file h is
// on the left and the king stands left of the queen.
const char *const START_FROM_BLACK = "  +----+----+----+----+----+----+----+----+\n"
                                     "1 |  R |  N |  B |  K |  Q |  B |  N |  R |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "3 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "4 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "5 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "6 |    |    |    |    |    |    |    |    |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "8 | *R | *N | *B | *K | *Q | *B | *N | *R |\n"
                                     "  +----+----+----+----+----+----+----+----+\n"
                                     "\n"
                                     "     h    g    f    e    d    c    b    a\n"
                                     "\n";

using Diagram = test::ShellTest;

} // namespace

// The whole text is compared, so a change of spacing, border or blank line fails here too.
TEST_F(Diagram, StartPositionFromBothSides) {
    EXPECT_EQ(diagram(1), START_FROM_WHITE);
    EXPECT_EQ(diagram(0), START_FROM_BLACK);
    // Only the lowest bit of the orientation counts.
    EXPECT_EQ(diagram(3), START_FROM_WHITE);
    // 3 is binary 11 and shows White's view like 1, while 2 is binary 10 and shows Black's like 0.
    EXPECT_EQ(diagram(2), START_FROM_BLACK);
    // The transcript tests draw their expected diagrams with this helper.
    EXPECT_EQ(test::board_text(test::START_RANKS, true), START_FROM_WHITE);
    // Checking the helper against the same literals ties the two together: a mistake in its
    // drawing shows here, not just as a puzzling transcript failure.
    EXPECT_EQ(test::board_text(test::START_RANKS, false), START_FROM_BLACK);
}

// An asymmetric position shows each square in its place: a1 is the last cell of Black's first
// row, h8 the last of White's first.
TEST_F(Diagram, CornersOfAnAsymmetricPosition) {
    // The start position looks much the same when mirrored, so this one has single pieces in three
    // corners and a king off the centre line.
    set_position("7b/8/8/3K4/8/8/8/Q6k w - -");
    const std::string white = diagram(1), black = diagram(0);
    // Each search text includes the rank label and all eight cells, so it matches only if rank,
    // file and colour are all right. On a failure the whole diagram is printed.
    EXPECT_NE(white.find("8 |    |    |    |    |    |    |    | *B |\n"), std::string::npos) << white;
    EXPECT_NE(white.find("5 |    |    |    |  K |    |    |    |    |\n"), std::string::npos) << white;
    EXPECT_NE(white.find("1 |  Q |    |    |    |    |    |    | *K |\n"), std::string::npos) << white;
    EXPECT_NE(black.find("1 | *K |    |    |    |    |    |    |  Q |\n"), std::string::npos) << black;
    // File d is the fourth cell from White's side but the fifth from Black's (h, g, f, e, d), so a
    // view that turned only the ranks would fail here.
    EXPECT_NE(black.find("5 |    |    |    |    |  K |    |    |    |\n"), std::string::npos) << black;
    EXPECT_NE(black.find("8 | *B |    |    |    |    |    |    |    |\n"), std::string::npos) << black;
}

// After a typed move the diagram follows, from the side of the engine's opponent.
TEST_F(Diagram, FollowsATypedMoveWhenOn) {
    e.session.show_diagram = 1;
    // The engine has Black in a new game, so the board is drawn from White's side even though
    // Black is now to move.
    const std::string after = handle("e2e4");
    // A newline comes before the diagram, setting it off from the typed line.
    EXPECT_EQ(after.substr(0, 1), "\n");
    EXPECT_NE(after.find("4 |    |    |    |    |  P |    |    |    |\n"), std::string::npos) << after;
    EXPECT_NE(after.find("     a    b    c    d    e    f    g    h\n\n"), std::string::npos);

    // Giving the engine White turns the next diagram round, which shows that the view depends on
    // the engine's side and not on the side to move. From Black's side e5 is the fourth cell,
    // after h, g and f.
    game.computer_side = WHITE;
    const std::string reply = handle("e7e5");
    EXPECT_NE(reply.find("5 |    |    |    | *P |    |    |    |    |\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("     h    g    f    e    d    c    b    a\n\n"), std::string::npos);

    // With the flag off, a legal move prints nothing at all.
    e.session.show_diagram = 0;
    EXPECT_EQ(handle("d2d4"), "");
}
