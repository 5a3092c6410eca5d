// Whole sessions of the movra binary over pipes, compared as exact transcripts.
#include <gtest/gtest.h>

#include <cctype>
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
constexpr const char *AFTER_E4_KF6[8] = {"rnbq.bnr", "pppppppp", ".....k..", "........",
                                         "....P...", "........", "PPPP.PPP", "RNBQKBNR"};
constexpr const char *AFTER_E4_KF6_KF3[8] = {"rnbq.bnr", "pppppppp", ".....k..", "........",
                                             "....P...", ".....K..", "PPPP.PPP", "RNBQ.BNR"};

} // namespace

// The prompt: help, perft, moves in SAN and coordinates (a royal leap, which only the
// coordinate reader takes), the diagram toggles, errors, QUIT.
TEST(Session, InteractivePrompt) {
    const std::string input = "help\n"
                              "perft 3\n"
                              "perft\n"
                              "force\n"
                              "e4\n"
                              "d\n"
                              "e8f6\n"
                              "e8f6\n"
                              "Foo Bar\n"
                              "diagram\n"
                              "Kf3\n"
                              "QUIT\n"
                              "perft 1\n";
    const test::RunResult r = test::run_binary({}, input);
    const std::string start = "\n" + board_text(test::START_RANKS, true);
    const std::string e4 = "\n" + board_text(AFTER_E4, true);
    const std::string kf3 = "\n" + board_text(AFTER_E4_KF6_KF3, true);
    const std::string expected = test::session_start() +    //
                                 test::HELP_TEXT + PROMPT + // help: no diagram before the prompt
                                 "Raw nodes for depth 3: 7107\n" + start + PROMPT + //
                                 "Raw nodes for depth 3: 7107\n" + start + PROMPT + //
                                 start + PROMPT +                                   // force
                                 e4 + e4 + PROMPT +                   // after the move and before the prompt
                                 PROMPT +                             // d: off
                                 PROMPT +                             // e8f6
                                 "Illegal move: e8f6\n" + PROMPT +    //
                                 "Illegal move: foo bar\n" + PROMPT + //
                                 "\n" + board_text(AFTER_E4_KF6, true) + PROMPT + // diagram: on
                                 kf3 + kf3 + PROMPT; // QUIT ends it; nothing follows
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
                              "e8f6\n"
                              "ping 8\n"
                              "quit\n";
    const test::RunResult r = test::run_binary({}, input, dir);
    std::filesystem::remove_all(dir);
    constexpr const char *after_kf6[8] = {"rnbq.bnr", "pppp.ppp", ".....k..", "....p...",
                                          "....P...", ".....K..", "PPPP.PPP", "RNBQ.BNR"};
    const std::string expected = test::session_start() + "\n" + test::FEATURES + "pong 7\n" +
                                 "[MovraKM variant = knightmate]\n" + "Illegal move: e2e5\n" + "\n" + "\n" +
                                 board_text(after_kf6, true) + "pong 8\n";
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

namespace {

bool is_coordinate_move(const std::string &text) {
    if (text.size() != 4 && text.size() != 5) return false;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    return file(text[0]) && rank(text[1]) && file(text[2]) && rank(text[3]) &&
           (text.size() == 4 || std::string("qrbm").find(text[4]) != std::string::npos);
}

// The transcript with what depends on the search blanked out: a move line becomes "MOVE" or
// "move MOVE", and the figures of the node and speed reports become N.
std::string without_search_details(const std::string &out) {
    std::string result;
    size_t begin = 0;
    while (begin < out.size()) {
        size_t end = out.find('\n', begin);
        const bool has_newline = end != std::string::npos;
        if (!has_newline) end = out.size();
        std::string line = out.substr(begin, end - begin);
        if (is_coordinate_move(line)) line = "MOVE";
        else if (line == "NPS: N/A") line = "NPS: N"; // a search shorter than a millisecond
        else if (line.rfind("move ", 0) == 0 && is_coordinate_move(line.substr(5))) line = "move MOVE";
        else if (line.rfind("Number of nodes: ", 0) == 0 || line.rfind("NPS: ", 0) == 0) {
            std::string masked;
            for (size_t i = 0; i < line.size(); i++) {
                if (!std::isdigit(static_cast<unsigned char>(line[i]))) masked += line[i];
                else if (i == 0 || !std::isdigit(static_cast<unsigned char>(line[i - 1]))) masked += 'N';
            }
            line = masked;
        }
        result += line + (has_newline ? "\n" : "");
        begin = end + 1;
    }
    return result;
}

} // namespace

// The engine answers a move under the protocol with a "move" line, and nothing else while
// thinking output is off; "nodes" and "nps" report on that search.
TEST(Session, EngineMovesUnderTheProtocol) {
    const std::string dir = test::make_temp_dir(); // no book here
    const std::string input = "xboard\nprotover 2\nnew\nnopost\nlevel 0 0:01 0\ne2e4\nnodes\nnps\nforce\n"
                              "white\ngo\nquit\n";
    const test::RunResult r = test::run_binary({}, input, dir);
    std::filesystem::remove_all(dir);
    const std::string expected = test::session_start() + "\n" + test::FEATURES + "move MOVE\n" +
                                 "Number of nodes: N (N.N% qnodes)\n" + "NPS: N\n" + "move MOVE\n";
    EXPECT_EQ(without_search_details(r.out), expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

// At the prompt the engine's move stands on a line of its own after an empty line; "white" and
// "go" make it play White from the current position.
TEST(Session, EngineMovesAtThePrompt) {
    const std::string dir = test::make_temp_dir();
    const std::string input = "level 0 0:01 0\nnopost\nd\ne2e4\nwhite\ngo\nquit\n";
    const test::RunResult r = test::run_binary({}, input, dir);
    std::filesystem::remove_all(dir);
    const std::string start = "\n" + board_text(test::START_RANKS, true);
    const std::string expected = test::session_start() + start + PROMPT + start + PROMPT + PROMPT +
                                 "\nMOVE\n" + PROMPT + PROMPT + "\nMOVE\n" + PROMPT;
    EXPECT_EQ(without_search_details(r.out), expected);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}
