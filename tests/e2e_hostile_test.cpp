// Sessions as a hostile or careless interface sends them, against the movra binary in both starts:
// command words that look like the start of a move, take-backs after "white" and "black", lines
// longer than the line buffer, a FEN of a game already drawn, a result that stays a result, the
// user mode's answers to what it cannot use, and the prompt's ways out of a search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hardening_util.h"
#include "pipe_util.h"

namespace {

const std::string START_FEN = "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1";
const std::string AFTER_E4 = "rmbqkbmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQKBMR b KQkq - 0 1";

// The three ways a session reaches the command loop.
struct Start {
    const char *name;
    std::vector<std::string> args;
    std::string opening; // the lines before the session's own
};
const Start STARTS[] = {
    {"plain prompt", {"-nopause"}, ""},
    {"plain xboard", {"-nopause"}, "xboard\nprotover 2\n"},
    {"user xboard", {"-user"}, "xboard\nprotover 2\n"},
    {"user prompt", {"-user"}, ""},
};

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    return text;
}

// The session's output; "quit" ends it.
test::RunResult run(const Start &s, const std::vector<std::string> &lines) {
    return test::run_binary(s.args, s.opening + joined(lines) + "quit\n", "", 60000 * test::time_scale());
}

// The output holds the FEN as a line of its own (after a prompt at the prompt).
bool shows_fen(const std::string &out, const std::string &fen) {
    return out.find("\n" + fen + "\n") != std::string::npos ||
           out.find("> " + fen + "\n") != std::string::npos;
}

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

} // namespace

// A line is a move only when its move text ends where the move ends (check and annotation marks
// aside): "edit" is no pawn capture, "fen" no capture promoting to the one-step piece, and a move
// with words after it is no move.
TEST(Hostile, MoveTextEndsWhereTheMoveEnds) {
    struct Case {
        std::vector<std::string> lines;
        std::string fen; // what "fen" shows at the end
    } cases[] = {
        // "edit" starts the edit; "." ends it with the pieces as they stand.
        {{"force", "e4", "d5", "edit", ".", "fen"},
         "rmbqkbmr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RMBQKBMR w KQkq - 0 1"},
        {{"force", "setboard 1k2r3/5P2/8/8/8/8/8/4K3 w - - 0 1", "fen"}, "1k2r3/5P2/8/8/8/8/8/4K3 w - - 0 1"},
        {{"force", "e4 hello world", "fen"}, START_FEN},
        {{"force", "Kf3 please", "fen"}, START_FEN},
        {{"force", "e2e4e5", "fen"}, START_FEN},
        {{"force", "e2e4", "e7e5x", "fen"}, AFTER_E4},
        {{"force", "e4!?", "fen"}, AFTER_E4},
        {{"force", "e2e4", "e5?!", "Kf3+", "fen"},
         "rmbqkbmr/pppp1ppp/8/4p3/4P3/5K2/PPPP1PPP/RMBQ1BMR b kq - 1 2"},
        {{"force", "setboard 1k2r3/5P2/8/8/8/8/8/4K3 w - - 0 1", "fxe8=M#", "fen"},
         "1k2M3/8/8/8/8/8/8/4K3 b - - 0 1"},
        {{"force", "setboard 1k2r3/5P2/8/8/8/8/8/4K3 w - - 0 1", "fxe8q", "fen"},
         "1k2Q3/8/8/8/8/8/8/4K3 b - - 0 1"},
    };
    for (const Start &s : STARTS)
        for (const Case &c : cases) {
            const test::RunResult r = run(s, c.lines);
            EXPECT_TRUE(shows_fen(r.out, c.fen)) << s.name << ": " << joined(c.lines) << r.out;
            EXPECT_EQ(r.exit_code, 0) << s.name << ": " << joined(c.lines);
        }
}

// A take-back after "white" or "black" gives back the side to move the position had.
TEST(Hostile, UndoAfterWhiteOrBlackKeepsTheSideToMove) {
    struct Case {
        std::vector<std::string> lines;
        std::string fen;
    } cases[] = {
        {{"force", "e2e4", "white", "d2d4", "undo", "fen"},
         "rmbqkbmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQKBMR w KQkq - 0 1"},
        {{"force", "black", "e7e5", "undo", "fen"},
         "rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR b KQkq - 0 1"},
        {{"force", "e2e4", "white", "d2d4", "black", "e7e5", "remove", "fen"},
         "rmbqkbmr/pppppppp/8/8/4P3/8/PPPP1PPP/RMBQKBMR w KQkq - 0 1"},
        {{"force", "e2e4", "white", "d2d4", "d7d5", "undo", "undo", "undo", "fen"}, START_FEN},
    };
    for (const Start &s : STARTS)
        for (const Case &c : cases) {
            const test::RunResult r = run(s, c.lines);
            EXPECT_TRUE(shows_fen(r.out, c.fen)) << s.name << ": " << joined(c.lines) << r.out;
        }
}

// A line longer than the line buffer is refused whole, with a message, in both starts: its
// start is never run. A line of exactly the buffer's 255 characters is read, with or without a
// carriage return before its newline.
TEST(Hostile, OverlongLinesAreRefusedWhole) {
    const std::string fen = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
    const std::string refused = "Error (line too long): more than 255 characters, the line is not read: ";
    const std::string ping255 = "ping 5" + std::string(249, ' ');
    ASSERT_EQ(ping255.size(), 255u);
    const std::vector<std::string> lines = {"force",
                                            "setboard " + fen + std::string(220, ' ') + "GARBAGE",
                                            "fen",
                                            ping255,
                                            ping255 + "\r",
                                            ping255 + " ",
                                            "ping 6" + std::string(1 << 20, 'x'),
                                            std::string(300, '\0') + "x",
                                            "ping 7"};
    for (const Start &s : STARTS) {
        const test::RunResult r = run(s, lines);
        EXPECT_TRUE(shows_fen(r.out, START_FEN)) << s.name << r.out;
        EXPECT_EQ(r.out.find(fen), std::string::npos) << s.name;
        EXPECT_EQ(count_of(r.out, refused), 4u) << s.name << r.out;
        EXPECT_EQ(count_of(r.out, "pong 5\n"), 2u) << s.name;
        EXPECT_EQ(r.out.find("pong 6"), std::string::npos) << s.name;
        EXPECT_NE(r.out.find("pong 7\n"), std::string::npos) << s.name;
        EXPECT_EQ(r.exit_code, 0) << s.name;
    }
}

// A FEN whose fifty-move count says the game is drawn already is refused with the reason; the
// position stays. A count of 100 is a game still on.
TEST(Hostile, FiftyMoveCountAboveTheLimitIsRefused) {
    for (const Start &s : STARTS) {
        const test::RunResult r = run(s, {"force", "setboard 4k3/8/8/8/8/8/8/4K2R w - - 150 1", "fen",
                                          "setboard 4k3/8/8/8/8/8/8/4K2R w - - 100 1", "fen"});
        const std::string reason = "more than 100 plies without capture or pawn move: the game is drawn";
        if (std::string(s.name) == "plain xboard")
            EXPECT_NE(r.out.find("tellusererror Illegal position\n"), std::string::npos) << r.out;
        else if (std::string(s.name) == "user xboard")
            EXPECT_NE(r.out.find("tellusererror Illegal position: " + reason + "\n"), std::string::npos)
                << r.out;
        else
            EXPECT_NE(r.out.find("Illegal position: " + reason + "\n"), std::string::npos) << s.name << r.out;
        EXPECT_TRUE(shows_fen(r.out, START_FEN)) << s.name;
        EXPECT_TRUE(shows_fen(r.out, "4k3/8/8/8/8/8/8/4K2R w - - 100 1")) << s.name;
    }
}

// The user mode announces a game's result once; the lines after it are answered, not met with
// the result again. A plain start searches the finished game again at every pass and prints the
// result each time, as its first version did.
TEST(Hostile, AResultIsAnnouncedOnce) {
    const std::vector<std::string> lines = {
        "setboard 7k/8/5Q2/8/8/8/8/K6R b - - 0 1", "go", "fen", "hint", "draw", "undo", "go", "ping 1"};
    for (const Start &s : STARTS) {
        const test::RunResult r = run(s, lines);
        const size_t results = count_of(r.out, "1-0 {White Mates}\n");
        if (s.args[0] == "-user") EXPECT_EQ(results, 1u) << s.name << r.out;
        else EXPECT_GT(results, 1u) << s.name << r.out;
        EXPECT_NE(r.out.find("pong 1\n"), std::string::npos) << s.name;
        EXPECT_TRUE(shows_fen(r.out, "7k/8/5Q2/8/8/8/8/K6R b - - 0 1")) << s.name;
    }
}

// Under xboard the user mode answers what it cannot use in the protocol's words; a plain start
// stays silent, as its first version was.
TEST(Hostile, UserModeAnswersUnderTheProtocol) {
    struct Case {
        std::string line, answer;
    } cases[] = {
        {"usermove e2e4", "Error (unknown command): usermove e2e4"},
        {"bogus", "Error (unknown command): bogus"},
        {"edit me", "Error (unknown command): edit me"},
        {"Ke2", "Illegal move: Ke2"},
        {"O-O", "Illegal move: O-O"},
        {"e2-e5", "Illegal move: e2-e5"},
        {"cores 0", "Error (cores needs a thread count from 1 to 64): cores 0"},
        {"cores -1", "Error (cores needs a thread count from 1 to 64): cores -1"},
        {"cores abc", "Error (cores needs a thread count from 1 to 64): cores abc"},
        {"st abc", "Error (st needs seconds, 0 or more): st abc"},
        {"sd abc", "Error (sd needs a depth, 0 or more): sd abc"},
        {"level x", "Error (level needs moves, minutes[:seconds] and seconds): level x"},
        {"time abc", "Error (time needs centiseconds): time abc"},
        {"ping abc", "Error (ping needs a number): ping abc"},
        {"setboard 8/8/8 w - - 0 1", "tellusererror Illegal position: not a FEN"},
        {"setboard 8/8/8/8/8/8/8/4K3 w - - 0 1",
         "tellusererror Illegal position: each side needs exactly one royal piece"},
    };
    std::vector<std::string> lines = {"force"};
    for (const Case &c : cases) lines.push_back(c.line);
    lines.push_back("ping 9");
    const test::RunResult user = run(STARTS[2], lines);
    for (const Case &c : cases) EXPECT_NE(user.out.find("\n" + c.answer + "\n"), std::string::npos) << c.line;
    EXPECT_EQ(user.out.find("pong 0"), std::string::npos);
    EXPECT_NE(user.out.find("\npong 9\n"), std::string::npos);
    // A plain start: nothing but the refused position's line and the pongs.
    const test::RunResult plain = run(STARTS[1], lines);
    const size_t features = plain.out.find("done=1\n");
    ASSERT_NE(features, std::string::npos);
    EXPECT_EQ(plain.out.substr(features + 7), "pong 0\ntellusererror Illegal position\n"
                                              "tellusererror Illegal position\npong 9\n");
}

// What xboard says of the game and its players (the words it sends to every engine) needs no
// answer: the user mode gives none, as the plain start gives none, under the protocol.
TEST(Hostile, TheInterfacesOwnWordsGetNoAnswer) {
    const std::vector<std::string> lines = {"force", "computer",      "name Fairy Max",    "rating 2100 1900",
                                            "ics -", "accepted done", "rejected usermove", "ping 5"};
    for (int start : {1, 2}) {
        const test::RunResult r = run(STARTS[start], lines);
        const size_t features = r.out.find("done=1\n");
        ASSERT_NE(features, std::string::npos) << start;
        EXPECT_EQ(r.out.substr(r.out.find('\n', features) + 1), "pong 5\n") << start;
    }
}

// At the prompt "exit" ends an analysis, not the program, in both starts.
TEST(Hostile, ExitEndsAnAnalysisAtThePrompt) {
    for (const Start &s : {STARTS[0], STARTS[3]}) {
        test::LiveEngine e = test::start_engine(s.args, "");
        ASSERT_TRUE(test::send(e, "analyze\n"));
        ASSERT_TRUE(test::read_until(e, "Movra> ", 20000 * test::time_scale()));
        e.out.clear();
        ASSERT_TRUE(test::send(e, "exit\nfen\n"));
        EXPECT_TRUE(test::read_until(e, START_FEN + "\n", 20000 * test::time_scale())) << s.name << e.out;
        ASSERT_TRUE(test::send(e, "quit\n"));
        EXPECT_EQ(test::wait_exit(e, 20000 * test::time_scale()), 0) << s.name;
    }
}

// At the user mode's prompt "quit" and the end of the input stop the engine's search at once;
// they do not wait for a move of a thousand seconds.
TEST(Hostile, QuitStopsASearchAtTheUserModesPrompt) {
    for (const char *end : {"quit\n", ""}) {
        test::LiveEngine e = test::start_engine({"-user"}, "");
        ASSERT_TRUE(test::send(e, "setboard rmbqkbmr/ppp2ppp/3p4/4p3/4P3/3P4/PPP2PPP/RMBQKBMR w KQkq - 0 "
                                  "3\nlevel 0 100 0\nst 1000\ngo\n"));
        ASSERT_TRUE(test::read_until(e, "\n4  ", 30000 * test::time_scale())) << e.out; // thinking at depth 4
        if (*end) ASSERT_TRUE(test::send(e, end));
        else test::close_input(e);
        EXPECT_EQ(test::wait_exit(e, 10000 * test::time_scale()), 0)
            << (*end ? "quit" : "end of input") << e.out;
    }
}
