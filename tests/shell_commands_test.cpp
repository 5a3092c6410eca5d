// The command table: the texts the commands print and the state they set.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "pipe_util.h"
#include "shell_util.h"
#include "test_util.h"
#include "transcript_util.h"

namespace {

using Commands = test::ShellTest;
using test::FEATURES;
using test::HELP_TEXT;

} // namespace

TEST_F(Commands, FixedTexts) {
    struct Case {
        const char *line;
        std::string output;
    };
    const Case cases[] = {
        {"help", HELP_TEXT},
        {"HELP", HELP_TEXT},
        {"protover 2", FEATURES},
        {"protover", FEATURES},
        {"ping 7", "pong 7\n"},
        {"ping -3", "pong -3\n"},
        {"ping", "pong 0\n"},
        {"ping 99999999999999999999", "pong 2147483647\n"},
        {"variant knightmate", "[MovraKM variant = knightmate]\n"},
        {"Variant KnightMate", "[MovraKM variant = knightmate]\n"},
        {"variant normal", ""},
        {"variant", ""},
        {"random", ""},
        {"hard", ""},
        {"easy", ""},
        {"?", ""},
        {"nopost", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(handle(c.line), c.output) << c.line;
}

TEST_F(Commands, UnknownLinesAtThePromptAndUnderTheProtocol) {
    // A line that is neither a command nor a move is echoed in lower case, with its inner and
    // trailing blanks kept. The empty line takes the same path.
    EXPECT_EQ(handle("Foo Bar"), "Illegal move: foo bar\n");
    EXPECT_EQ(handle(""), "Illegal move: \n");
    // Commands are whole words: a trailing blank makes the line unknown.
    EXPECT_EQ(handle("quit "), "Illegal move: quit \n");
    EXPECT_EQ(handle("helpme"), "Illegal move: helpme\n");
    // Under the protocol the same line gets no answer, so an interface sending words the table
    // does not know, such as "accepted", sees no error text.
    e.session.xboard_mode = 1;
    EXPECT_EQ(handle("Foo Bar"), "");
    EXPECT_EQ(handle("accepted done"), "");
}

// Coordinate-shaped text that is not a legal move is reported as typed, in both modes.
TEST_F(Commands, IllegalCoordinateMoves) {
    // The key and the history length are compared at the end, so none of the five refused moves
    // may leave a trace on the board.
    const HashKey before = pos.key;
    EXPECT_EQ(handle("e2e5"), "Illegal move: e2e5\n");
    // Upper case is refused although e2e4 is legal here, and the echo keeps the capitals, unlike
    // that of an unknown line.
    EXPECT_EQ(handle("E2E4"), "Illegal move: E2E4\n");
    EXPECT_EQ(handle("e7e5"), "Illegal move: e7e5\n");
    e.session.xboard_mode = 1;
    // Protocol mode does not silence this message as it does for unknown words. The royal piece
    // leaps like a knight, so e1e2 is no move of its own, and the a1 rook is blocked by its pawn.
    EXPECT_EQ(handle("e1e2"), "Illegal move: e1e2\n");
    EXPECT_EQ(handle("a1a3"), "Illegal move: a1a3\n");
    EXPECT_TRUE(pos.key == before);
    EXPECT_EQ(pos.history_count, 0);
}

TEST_F(Commands, CoordinateMovesOfEitherSide) {
    EXPECT_EQ(handle("e2e4"), "");
    EXPECT_EQ(pos.board[E4], WPAWN);
    EXPECT_EQ(pos.side, BLACK);
    EXPECT_EQ(handle("e8f6"), ""); // the royal piece leaps like a knight
    EXPECT_EQ(pos.board[F6], BKING);
    EXPECT_EQ(pos.royal_square[BLACK], F6);
    EXPECT_EQ(pos.history_count, 2);
    // Nothing was captured, so all 32 entries are still in the piece list.
    EXPECT_EQ(pos.piece_list_len, 32);
    EXPECT_TRUE(position_is_ok(pos));
    // The turn state is the loop's business: a typed move never changes it.
    EXPECT_EQ(game.computer_side, BLACK);
    EXPECT_EQ(game.force_mode, 0);
}

// Interfaces write the one-step piece as M; the promotion to it is accepted in both spellings.
TEST_F(Commands, PromotionToTheOneStepPiece) {
    // The position is set up again for each spelling because the first promotion uses up the pawn.
    for (const char *text : {"e7e8m", "e7e8n"}) {
        set_position("k7/4P3/8/8/8/8/8/K7 w - -");
        EXPECT_EQ(handle(text), "") << text;
        EXPECT_EQ(pos.board[E8], WKNIGHT) << text;
    }
    set_position("k7/4P3/8/8/8/8/8/K7 w - -");
    // Reaching the last rank without a piece letter, or with a letter that names no piece, is
    // refused. Both refusals leave the pawn on e7, so the queen promotion below can start from the
    // same position.
    EXPECT_EQ(handle("e7e8"), "Illegal move: e7e8\n");
    EXPECT_EQ(handle("e7e8x"), "Illegal move: e7e8x\n");
    EXPECT_EQ(handle("e7e8q"), "");
    EXPECT_EQ(pos.board[E8], WQUEEN);
}

TEST_F(Commands, PerftDepthIsRemembered) {
    // Without a number the depth is the remembered one, 4 at the start. "perft 3" replaces it, and
    // the next bare "perft" and the unreadable "x" both run at 3 again.
    EXPECT_EQ(handle("perft"), "Raw nodes for depth 4: 146881\n");
    EXPECT_EQ(handle("perft 3"), "Raw nodes for depth 3: 7107\n");
    EXPECT_EQ(handle("perft"), "Raw nodes for depth 3: 7107\n");
    EXPECT_EQ(handle("perft x"), "Raw nodes for depth 3: 7107\n");
    // The 18 moves are sixteen pawn moves and the royal piece's leaps to d3 and f3. The one-step
    // pieces are shut in by their own side.
    EXPECT_EQ(handle("perft 1"), "Raw nodes for depth 1: 18\n");
    EXPECT_EQ(e.session.perft_depth, 1);
}

TEST_F(Commands, PerftOfNoDepthMakesNoMove) {
    const HashKey before = pos.key;
    // Any depth of zero or less counts no nodes. The printed depth is the parsed one, so a number
    // below the int range shows as -2147483648.
    EXPECT_EQ(handle("perft 0"), "Raw nodes for depth 0: 0\n");
    EXPECT_EQ(handle("perft -5"), "Raw nodes for depth -5: 0\n");
    EXPECT_EQ(handle("perft -99999999999999"), "Raw nodes for depth -2147483648: 0\n");
    EXPECT_TRUE(pos.key == before);
    EXPECT_EQ(pos.history_count, 0);
}

TEST_F(Commands, DiagramToggles) {
    // The flag is set to 1 first so the test knows its starting value. Each command then flips it,
    // 1 to 0 to 1 to 0, whether written short, long or in capitals.
    e.session.show_diagram = 1;
    EXPECT_EQ(handle("d"), "");
    EXPECT_EQ(e.session.show_diagram, 0);
    EXPECT_EQ(handle("Diagram"), "");
    EXPECT_EQ(e.session.show_diagram, 1);
    EXPECT_EQ(handle("D"), "");
    EXPECT_EQ(e.session.show_diagram, 0);
}

TEST_F(Commands, XboardTurnsTheProtocolOnAndIgnoresInterrupts) {
    e.session.show_diagram = 1;
    EXPECT_EQ(handle("xboard"), "\n");
    EXPECT_EQ(e.session.xboard_mode, 1);
    EXPECT_EQ(e.session.show_diagram, 0);
    // std::signal returns the handler it replaces, so installing the default one is the way to
    // read what "xboard" had set.
    const auto previous = std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(previous, SIG_IGN);
    // A second "xboard" leaves the protocol on but flips the diagram flag again, from 0 back to 1.
    EXPECT_EQ(handle("xboard"), "\n");
    EXPECT_EQ(e.session.xboard_mode, 1);
    EXPECT_EQ(e.session.show_diagram, 1);
    // Signal handling belongs to the whole process, so the default is put back for the tests that
    // run after this one.
    std::signal(SIGINT, SIG_DFL);
}

TEST_F(Commands, PostAndNopost) {
    e.session.post_output = 1;
    // At the prompt "post" is a toggle, taking the flag from 1 to 0 and back, while "nopost"
    // clears it.
    handle("post");
    EXPECT_EQ(e.session.post_output, 0);
    handle("post");
    EXPECT_EQ(e.session.post_output, 1);
    handle("nopost");
    EXPECT_EQ(e.session.post_output, 0);
    e.session.xboard_mode = 1;
    handle("post");
    EXPECT_EQ(e.session.post_output, 1);
    handle("post"); // under the protocol "post" always turns it on
    EXPECT_EQ(e.session.post_output, 1);
}

TEST_F(Commands, TurnState) {
    struct Case {
        const char *line;
        int side, computer, force;
    };
    // Applied in order from the start of a game.
    const Case steps[] = {
        {"force", WHITE, BLACK, 1}, {"black", BLACK, WHITE, 1}, {"white", WHITE, BLACK, 1},
        {"go", WHITE, WHITE, 0},    {"black", BLACK, WHITE, 0}, {"force", BLACK, WHITE, 1},
        {"go", BLACK, BLACK, 0},    {"new", WHITE, BLACK, 0},
    };
    // "force" changes the force flag alone. "black" and "white" set the side to move and give the
    // engine the other side, leaving force as it was. "go" gives the engine the side to move and
    // ends force mode, so after "black" and "force" it plays Black. "new" restores all three
    // values.
    for (const Case &c : steps) {
        EXPECT_EQ(handle(c.line), "") << c.line;
        EXPECT_EQ(pos.side, c.side) << c.line;
        EXPECT_EQ(game.computer_side, c.computer) << c.line;
        EXPECT_EQ(game.force_mode, c.force) << c.line;
    }
}

// "new" in the middle of a game: a fresh position, thinking output back on, clocks kept.
TEST_F(Commands, NewGameKeepsTheClocks) {
    const HashKey start = pos.key;
    handle("level 0 2 12");
    handle("time 4321");
    handle("otim 1234");
    handle("nopost");
    handle("force");
    handle("e2e4");
    handle("e7e5");
    EXPECT_EQ(handle("new"), "");
    EXPECT_TRUE(pos.key == start);
    EXPECT_EQ(pos.history_count, 0);
    EXPECT_EQ(pos.board[E2], WPAWN);
    EXPECT_EQ(e.session.post_output, 1);
    // The time control returns to 30 moves in 10 minutes, which is 10 * 60 * 100 = 60000
    // hundredths of a second, although "level 0 2 12" had set 0, 2 and 12000. The two remaining
    // times and the increment of 1200 below are what survives.
    EXPECT_EQ(game.clock.moves_to_tc, 30);
    EXPECT_EQ(game.clock.minutes_per_game, 10);
    EXPECT_EQ(game.clock.base_time, 60000);
    EXPECT_EQ(game.force_mode, 0);
    EXPECT_EQ(game.clock.time_left, 4321);
    EXPECT_EQ(game.clock.opp_time, 1234);
    EXPECT_EQ(game.clock.increment, 1200);
}

TEST_F(Commands, TimeAndOtim) {
    handle("time 30000");
    handle("otim 25000");
    EXPECT_EQ(game.clock.time_left, 30000);
    EXPECT_EQ(game.clock.opp_time, 25000);
    // A missing or unreadable number keeps the earlier time. One out of range is clamped to the
    // nearest end of long, and a negative time is accepted.
    handle("time");
    handle("otim abc");
    EXPECT_EQ(game.clock.time_left, 30000);
    EXPECT_EQ(game.clock.opp_time, 25000);
    handle("time 99999999999999999999999");
    handle("otim -99999999999999999999999");
    EXPECT_EQ(game.clock.time_left, LONG_MAX);
    EXPECT_EQ(game.clock.opp_time, LONG_MIN);
}

TEST_F(Commands, Level) {
    struct Case {
        const char *line;
        long mps, minutes, base, clocks, inc;
    };
    const Case cases[] = {
        {"level 40 5 0", 40, 5, 30000, 30000, 0},
        {"level 0 2 12", 0, 2, 12000, 12000, 1200},
        {"level 40 0:30 0", 40, 0, 3000, 3000, 0},
        {"level 0 2:30 12", 0, 2, 15000, 15000, 1200},
        {"level 0 1 0.5", 0, 1, 6000, 6000, 50},
        {"level 0 1 2.25", 0, 1, 6000, 6000, 225},
        {"level 0 3", 0, 3, 18000, 18000, 0}, // a missing increment is 0
        {"level 0 99999999999999999999 0", 0, LONG_MAX, LONG_MAX, LONG_MAX, 0},
        {"level 0 1 1e300", 0, 1, 6000, 6000, LONG_MAX},
        {"level 0 1 nan", 0, 1, 6000, 6000, 0},
        // 92233720368547758 seconds are 2^63 centiseconds as a double: the first value that
        // no long holds saturates too, and never wraps to the most negative increment.
        {"level 0 1 92233720368547758", 0, 1, 6000, 6000, LONG_MAX},
        {"level 0 1 92233720368547757", 0, 1, 6000, 6000, LONG_MAX},
        {"level 0 1 -92233720368547758", 0, 1, 6000, 6000, LONG_MIN},
        {"level 0 92233720368547758 0", 0, 92233720368547758, LONG_MAX, LONG_MAX, 0},
        {"level 9223372036854775807 1 0", LONG_MAX, 1, 6000, 6000, 0},
        {"level 0 0:99999999999999999999 0", 0, 0, LONG_MAX, LONG_MAX, 0},
    };
    for (const Case &c : cases) {
        game.clock.increment = 777; // an earlier increment never survives a level line
        handle(c.line);
        EXPECT_EQ(game.clock.moves_to_tc, c.mps) << c.line;
        EXPECT_EQ(game.clock.minutes_per_game, c.minutes) << c.line;
        EXPECT_EQ(game.clock.base_time, c.base) << c.line;
        EXPECT_EQ(game.clock.time_left, c.clocks) << c.line;
        EXPECT_EQ(game.clock.opp_time, c.clocks) << c.line;
        EXPECT_EQ(game.clock.increment, c.inc) << c.line;
    }
}

// Fields that are not numbers keep the earlier values; the clocks are set from the base.
TEST_F(Commands, ShortLevelLines) {
    handle("level 40 5 3");
    // Only the move count is given, so the 5 minutes stay and both clocks are refilled to 30000,
    // but the increment of 3 seconds falls to 0.
    handle("level 20");
    EXPECT_EQ(game.clock.moves_to_tc, 20);
    EXPECT_EQ(game.clock.minutes_per_game, 5);
    EXPECT_EQ(game.clock.time_left, 30000);
    EXPECT_EQ(game.clock.increment, 0);
    handle("level");
    EXPECT_EQ(game.clock.moves_to_tc, 20);
    EXPECT_EQ(game.clock.opp_time, 30000);
}

TEST_F(Commands, NodesAndNps) {
    EXPECT_EQ(handle("nodes"), "Number of nodes: 0 (0.00% qnodes)\n");
    EXPECT_EQ(handle("nps"), "NPS: N/A\n");
    e.last_search.nodes = 200;
    e.last_search.qnodes = 50;
    EXPECT_EQ(handle("nodes"), "Number of nodes: 200 (25.00% qnodes)\n");
    e.last_search.nodes = 1000001;
    e.search_clock_start = 500;
    e.search_clock_end = 2500;
    EXPECT_EQ(handle("nps"), "NPS: 500000\n");
}

// "st" and "sd" at the edges of their numbers: a huge time is the longest time (never none, nor
// a wrapped negative one), a time too short to count is the shortest, not none.
TEST_F(Commands, StAndSdAtTheirEdges) {
    struct Case {
        const char *line;
        int move_time, depth_limit;
    } cases[] = {
        {"st 5", 500, 0},
        {"st 92233720368547758", INT_MAX, 0}, // 2^63 centiseconds
        {"st 1e300", INT_MAX, 0},
        {"st 0.001", 1, 0},
        {"st 0.004", 1, 0},
        {"st 0.006", 1, 0},
        {"st 0", 0, 0},
        {"st -92233720368547758", 0, 0},
        {"st nan", 0, 0},
        {"sd 7", 0, 7},
        {"sd 99999999999999999999", 0, MAX_DEPTH},
        {"sd -99999999999999999999", 0, 0},
    };
    for (const Case &c : cases) {
        game.move_time = 0;
        game.depth_limit = 0;
        EXPECT_EQ(handle(c.line), "") << c.line;
        EXPECT_EQ(game.move_time, c.move_time) << c.line;
        EXPECT_EQ(game.depth_limit, c.depth_limit) << c.line;
    }
}

// The user mode refuses a number it cannot use with the protocol's error, and keeps the setting;
// a plain start takes what it can read, silently.
TEST_F(Commands, UserModeKeepsTheSettingOfABadNumber) {
    struct Case {
        const char *good, *bad, *error;
    } cases[] = {
        {"cores 3", "cores 0", "Error (cores needs a thread count from 1 to 64): cores 0\n"},
        {"cores 3", "cores 65", "Error (cores needs a thread count from 1 to 64): cores 65\n"},
        {"cores 3", "cores 2x", "Error (cores needs a thread count from 1 to 64): cores 2x\n"},
        {"st 3", "st abc", "Error (st needs seconds, 0 or more): st abc\n"},
        {"st 3", "st -1", "Error (st needs seconds, 0 or more): st -1\n"},
        {"sd 4", "sd abc", "Error (sd needs a depth, 0 or more): sd abc\n"},
        {"level 40 5 0", "level x", "Error (level needs moves, minutes[:seconds] and seconds): level x\n"},
        {"level 40 5 0",
         "level 0 2:", "Error (level needs moves, minutes[:seconds] and seconds): level 0 2:\n"},
        {"level 40 5 0", "Level 0 2 X",
         "Error (level needs moves, minutes[:seconds] and seconds): Level 0 2 X\n"},
        {"time 500", "time abc", "Error (time needs centiseconds): time abc\n"},
        {"otim 500", "otim 5.5", "Error (otim needs centiseconds): otim 5.5\n"},
    };
    e.user.on = true;
    e.session.xboard_mode = 1;
    for (const Case &c : cases) {
        EXPECT_EQ(handle(c.good), "") << c.good;
        const TimeControl clock = game.clock;
        const int threads = search_threads(e.search), move_time = game.move_time, depth = game.depth_limit;
        EXPECT_EQ(handle(c.bad), c.error) << c.bad;
        EXPECT_EQ(search_threads(e.search), threads) << c.bad;
        EXPECT_EQ(game.move_time, move_time) << c.bad;
        EXPECT_EQ(game.depth_limit, depth) << c.bad;
        EXPECT_EQ(game.clock.time_left, clock.time_left) << c.bad;
        EXPECT_EQ(game.clock.opp_time, clock.opp_time) << c.bad;
        EXPECT_EQ(game.clock.base_time, clock.base_time) << c.bad;
        EXPECT_EQ(game.clock.moves_to_tc, clock.moves_to_tc) << c.bad;
    }
    // Good lines of every shape pass.
    for (const char *line :
         {"level 0 2:30 12", "level 0 1 0.5", "level 40 5", "st 0.5", "sd 0", "cores 64", "time -5"})
        EXPECT_EQ(handle(line), "") << line;
    e.user.on = false;
    EXPECT_EQ(handle("cores 0"), "");
    EXPECT_EQ(search_threads(e.search), 1);
}

// "cores N" sets the threads of the next searches, clamped to 1..64, silently; a line without a
// number leaves them.
TEST_F(Commands, CoresSetsTheThreads) {
    EXPECT_EQ(search_threads(e.search), 1);
    struct Case {
        const char *line;
        int count;
    } cases[] = {
        {"cores 4", 4},   {"cores", 4},     {"cores lots", 4}, {"cores 0", 1},
        {"cores 64", 64}, {"cores 65", 64}, {"cores -3", 1},   {"cores 99999999999999999999", 64},
        {"cores 2", 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(handle(c.line), "") << c.line;
        EXPECT_EQ(search_threads(e.search), c.count) << c.line;
    }
    e.session.xboard_mode = 1;
    EXPECT_EQ(handle("cores 3"), "");
    EXPECT_EQ(search_threads(e.search), 3);
}

// "result" announces the end, then starts a new game with the table kept.
TEST_F(Commands, ResultStartsANewGame) {
    const std::string dir = test::make_temp_dir();
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the command reads it.
    std::ofstream(dir + "/gameend.txt") << "Thanks!\n";
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    handle("force");
    handle("e2e4");
    handle("white");
    // The result and the output flag get values a new game does not have, so the checks below can
    // tell that they were reset.
    game.game_result = 3;
    e.session.post_output = 0;
    const std::string out = handle("RESULT 1-0 {White mates}");
    // The working directory is shared by the whole process, so it is restored before the temporary
    // one is deleted.
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(out, "tellics Thanks!\n");
    EXPECT_EQ(pos.history_count, 0);
    EXPECT_EQ(pos.board[E2], WPAWN);
    EXPECT_EQ(game.game_result, 0);
    EXPECT_EQ(e.session.post_output, 1);
    EXPECT_EQ(game.computer_side, BLACK);
    EXPECT_EQ(game.force_mode, 0);
}

// Moves in SAN are tried first, as typed; check and annotation marks after a move do not
// matter; interfaces' M for the one-step piece is read as N.
TEST_F(Commands, SanMovesAsTyped) {
    EXPECT_EQ(handle("e4!?"), "");
    EXPECT_EQ(pos.board[E4], WPAWN);
    EXPECT_EQ(handle("Kf6"), ""); // Black's royal piece leaps like a knight
    EXPECT_EQ(pos.board[F6], BKING);
    EXPECT_EQ(handle("Nc3"), "Illegal move: nc3\n"); // the one-step piece cannot get there
    EXPECT_EQ(handle("b3"), "");
    EXPECT_EQ(handle("a6"), "");
    EXPECT_EQ(handle("Mb2"), "");
    EXPECT_EQ(pos.board[B2], WKNIGHT);
    e.session.xboard_mode = 1;
    EXPECT_EQ(handle("Nonsense"), "");

    for (const char *text : {"e8=M", "e7e8M"}) {
        set_position("k7/4P3/8/8/8/8/8/K7 w - -");
        EXPECT_EQ(handle(text), "") << text;
        EXPECT_EQ(pos.board[E8], WKNIGHT) << text;
    }
}
