// Whole sessions of the movra binary over pipes, compared as exact transcripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pipe_util.h"
#include "transcript_util.h"

namespace {

using test::board_text;
using test::PROMPT;

constexpr const char *AFTER_E4[8] = {"rnbqkbnr", "pppppppp", "........", "........",
                                     "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
constexpr const char *AFTER_E4_E5[8] = {"rnbqkbnr", "pppp.ppp", "........", "....p...",
                                        "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
constexpr const char *AFTER_E4_E5_KF3[8] = {"rnbqkbnr", "pppp.ppp", "........", "....p...",
                                            "....P...", ".....K..", "PPPP.PPP", "RNBQ.BNR"};

} // namespace

// The prompt: help, perft, moves in SAN and coordinates, the diagram toggles, errors, QUIT.
TEST(Session, InteractivePrompt) {
    const std::string input = "help\n"
                              "perft 3\n"
                              "perft\n"
                              "force\n"
                              "e4\n"
                              "d\n"
                              "e7e5\n"
                              "e7e5\n"
                              "Foo Bar\n"
                              "diagram\n"
                              "Kf3\n"
                              "QUIT\n"
                              "perft 1\n";
    const test::RunResult r = test::run_binary({}, input);
    const std::string start = "\n" + board_text(test::START_RANKS, true);
    const std::string e4 = "\n" + board_text(AFTER_E4, true);
    const std::string kf3 = "\n" + board_text(AFTER_E4_E5_KF3, true);
    const std::string expected = test::session_start() +              //
                                 test::HELP_TEXT + PROMPT +            // help: no diagram before the prompt
                                 "Raw nodes for depth 3: 7107\n" + start + PROMPT + //
                                 "Raw nodes for depth 3: 7107\n" + start + PROMPT + //
                                 start + PROMPT +                      // force
                                 e4 + e4 + PROMPT +                    // after the move and before the prompt
                                 PROMPT +                              // d: off
                                 PROMPT +                              // e7e5
                                 "Illegal move: e7e5\n" + PROMPT +     //
                                 "Illegal move: foo bar\n" + PROMPT +  //
                                 "\n" + board_text(AFTER_E4_E5, true) + PROMPT + // diagram: on
                                 kf3 + kf3 + PROMPT;                   // QUIT ends it; nothing follows
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

// The protocol: handshake, moves in both forms, ignored lines, the illegal-move message, the
// diagram after a second "xboard", and "result" without gameend.txt.
TEST(Session, XboardProtocol) {
    const std::string dir = test::make_temp_dir();
    const std::string input = "xboard\n"
                              "protover 2\n"
                              "ping 7\n"
                              "variant knightmate\n"
                              "variant normal\n"
                              "result\n"
                              "force\n"
                              "e2e4\n"
                              "accepted done\n"
                              "e5\n"
                              "e2e5\n"
                              "Kf3\n"
                              "xboard\n"
                              "d7d6\n"
                              "ping 8\n"
                              "quit\n";
    const test::RunResult r = test::run_binary({}, input, dir);
    std::filesystem::remove_all(dir);
    constexpr const char *after_d6[8] = {"rnbqkbnr", "ppp..ppp", "...p....", "....p...",
                                         "....P...", ".....K..", "PPPP.PPP", "RNBQ.BNR"};
    const std::string expected = test::session_start() + "\n" + test::FEATURES + "pong 7\n" +
                                 "[MovraKM variant = knightmate]\n" + "Illegal move: e2e5\n" + "\n" + "\n" +
                                 board_text(after_d6, true) + "pong 8\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "Could not open file gameend.txt!\n");
    EXPECT_EQ(r.exit_code, 0);
}

// "result" sends the usable lines of gameend.txt; the end of the input ends the program with
// code 0 after its last line, which has no newline, has been played.
TEST(Session, GameEndFileAndEndOfInput) {
    const std::string dir = test::make_temp_dir();
    std::ofstream(dir + "/gameend.txt") << "Thanks for the game!\n\n indented\nseek 5 0";
    const std::string input = "xboard\nresult 1-0 {White mates}\nd\nforce\ne2e4";
    const test::RunResult r = test::run_binary({}, input, dir);
    std::filesystem::remove_all(dir);
    const std::string expected = test::session_start() + "\n" + "tellics Thanks for the game!\n" +
                                 "tellics seek 5 0\n" + "\n" + board_text(AFTER_E4, true);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}
