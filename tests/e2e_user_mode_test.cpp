// The user mode (-user) and the Unix options of the movra binary, over pipes: --help, -h and
// --version; unknown options, an error in the user mode only; the user mode's feature lines,
// its options and "memory"; the book found beside the engine, wherever it is installed or built.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pipe_util.h"
#include "transcript_util.h"

namespace {

namespace fs = std::filesystem;

const std::string USAGE_LINE =
    "Usage: movra [-user] [-search classic|strong] [-book FILE] [-hash SIZE] [-threads N] [-ponder]"
    " [-tune NAME=VALUE]... [-evalfile FILE] [-nopause]\n";
const std::string SHIPPED_BOOK = MOVRA_SOURCE_DIR "/books/movra.obk";

// The user mode's feature lines, with the options' current values.
std::string user_features(const std::string &search_combo, const std::string &book, int ponder) {
    return "feature colors=1 myname=\"MovraKM 1.4.4 RV by Zorbeck\" time=1 variants=\"knightmate\" name=1 "
           "reuse=0 ping=1 draw=1 analyze=1 setboard=1 sigint=0 sigterm=0 ics=1 smp=1 memory=1\n"
           "feature option=\"Search -combo " +
           search_combo +
           "\"\n"
           "feature option=\"Book file -file " +
           book +
           "\"\n"
           "feature option=\"Ponder -check " +
           std::to_string(ponder) +
           "\"\n"
           "feature egt=\"movra\" option=\"Endgame tables -path \"\n"
           "feature done=1\n";
}

std::string joined(const std::vector<std::string> &args) {
    std::string text;
    for (const std::string &a : args) text += (text.empty() ? "" : " ") + a;
    return text;
}

// The output after the first line that holds the marker (the rest of a session once it has
// reached that point).
std::string after(const std::string &out, const std::string &marker) {
    const size_t at = out.find(marker);
    return at == std::string::npos ? "" : out.substr(at);
}

} // namespace

// --help, -h and --version answer on standard output and end with 0 before the banner,
// whatever follows them; options before them are still read.
TEST(UserMode, HelpAndVersionExitZero) {
    struct Case {
        std::vector<std::string> args;
        std::string first_line;
    };
    const Case cases[] = {
        {{"--help"}, USAGE_LINE},
        {{"-h"}, USAGE_LINE},
        {{"-H", "-hash"}, USAGE_LINE},
        {{"-user", "--help", "-bogus"}, USAGE_LINE},
        {{"--version"},
         "MovraKM 1.4.4 RV\nCopyright (C) 2026-2027 the MovraKM developers\n"
         "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"},
        {{"-search", "strong", "--VERSION"}, "MovraKM 1.4.4 RV\n"},
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        EXPECT_EQ(r.out.substr(0, c.first_line.size()), c.first_line) << joined(c.args);
        EXPECT_EQ(r.err, "") << joined(c.args);
        EXPECT_EQ(r.exit_code, 0) << joined(c.args);
    }
    // The usage names every option the command line takes.
    const std::string usage = test::run_binary({"--help"}, "").out;
    for (const char *option : {"-user ", "-search ", "-book ", "-hash ", "-threads ", "-ponder ", "-nopause",
                               "-mbook ", "--help", "-h ", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// With -user, wherever it stands, an unknown argument is an error with status 2 and the
// usage's first line; the values of options are not taken for options.
TEST(UserMode, UnknownOptionIsAnError) {
    const std::vector<std::vector<std::string>> cases = {
        {"-user", "-foo"},
        {"-FOO", "-user"},
        {"/user", "-hash", "8", "-foo"},
        {"-book", SHIPPED_BOOK, "-foo", "-User"},
    };
    for (const auto &args : cases) {
        const test::RunResult r = test::run_binary(args, "quit\n");
        EXPECT_EQ(r.err, "movra: unknown option -foo\n" + USAGE_LINE) << joined(args);
        EXPECT_EQ(r.out, "") << joined(args);
        EXPECT_EQ(r.exit_code, 2) << joined(args);
    }
    // "-user" as the value of -book names a file, not the mode: a plain start that finds none.
    const test::RunResult r = test::run_binary({"-book", "-user"}, "quit\n");
    EXPECT_EQ(r.err, "Couldn't open book file -user!\n");
    EXPECT_EQ(r.exit_code, 1);
}

// "-user" as the value of any option that takes one is that value: the start is a plain one, so
// the unknown -foo before it is reported and skipped, and then the value is refused as the
// option's own. Every option that takes a value is here: the scan for -user and the parser must
// agree on each of them.
TEST(UserMode, TheValueOfAnOptionIsNotTheMode) {
    const std::string foo = "\nUnrecognized command line argument: -foo\n\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int exit_code;
    } cases[] = {
        {{"-foo", "-book", "-user"}, foo + "Couldn't open book file -user!\n", 1},
        {{"-foo", "-evalfile", "-user"}, foo + "Network file -user cannot be read!\n", 1},
        {{"-foo", "-tune", "-user"}, foo + "Unknown tunable or value out of its range: -user\n", 1},
        {{"-foo", "-threads", "-user"}, foo + "Thread count must be between 1 and 64!\n", 1},
        {{"-foo", "/threads", "-user"}, foo + "Thread count must be between 1 and 64!\n", 1},
        {{"-foo", "-search", "-user"},
         foo + "You must specify a search profile: movra -search <classic|strong>\n",
         1},
        {{"-foo", "/SEARCH", "-user"},
         foo + "You must specify a search profile: movra -search <classic|strong>\n",
         1},
        {{"-foo", "-TUNE", "/user"}, foo + "Unknown tunable or value out of its range: /user\n", 1},
        // -hash reads "-user" as a size of 0: the table's default, and the engine starts.
        {{"-foo", "-hash", "-user", "-nopause"}, foo, 0},
        // /book and /evalfile are no options of a plain start; -user after them is the mode.
        {{"-foo", "/book", "-user"}, "movra: unknown option -foo\n" + USAGE_LINE, 2},
    };
    for (const Case &c : cases) {
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        EXPECT_EQ(r.err, c.err) << joined(c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << joined(c.args);
    }
}

// The feature lines announce what the engine has; each option is applied (the next feature
// lines show it) or refused with a message xboard shows, and the setting stays.
TEST(UserMode, FeaturesAndOptions) {
    const std::string input = "xboard\nprotover 2\n"
                              "option Search=fast\noption Ponder=2\noption Book file=/nonexistent.obk\n"
                              "option Book file=" MOVRA_SOURCE_DIR "/CMakeLists.txt\n"
                              "option Hash=8\noption Search\nmemory 0\nmemory lots\n"
                              "protover 2\n"
                              "option Search=Classic\nOPTION ponder = 0\noption Book file=\n"
                              "protover 2\n"
                              "option search=STRONG\noption Ponder=1\noption Book file=" +
                              SHIPPED_BOOK + "\nmemory 16\nprotover 2\nquit\n";
    const test::RunResult r = test::run_binary({"-user"}, input);
    const std::string book = fs::canonical(SHIPPED_BOOK).string();
    const std::string expected =
        user_features("*strong /// classic", book, 1) +
        "tellusererror option Search must be strong or classic, not \"fast\"\n"
        "tellusererror option Ponder must be 1 or 0, not \"2\"\n"
        "tellusererror option Book file: couldn't open book file /nonexistent.obk\n"
        "tellusererror option Book file: file " MOVRA_SOURCE_DIR "/CMakeLists.txt is not a book\n"
        "tellusererror there is no option \"Hash\"; the options are Search, Book file, Ponder and Endgame "
        "tables\n"
        "tellusererror option Search needs a value: option Search=VALUE\n"
        "tellusererror memory needs a size of at least 1 (megabytes), not \"0\"\n"
        "tellusererror memory needs a size of at least 1 (megabytes), not \"lots\"\n" +
        user_features("*strong /// classic", book, 1) + user_features("strong /// *classic", "", 0) +
        user_features("*strong /// classic", SHIPPED_BOOK, 1);
    EXPECT_EQ(after(r.out, "feature "), expected) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

// At the prompt a refusal is a plain line, and "memory N" resizes the table to the largest
// that fits in N megabytes and reports it.
TEST(UserMode, MemoryAtThePrompt) {
    const test::RunResult r =
        test::run_binary({"-user"}, "d\nmemory 16\nmemory 1\nmemory -3\noption Ponder=yes\nquit\n");
    const std::string expected = test::PROMPT + test::memory_report(524288) + test::PROMPT +
                                 test::memory_report(32768) + test::PROMPT +
                                 "memory needs a size of at least 1 (megabytes), not \"-3\"\n" +
                                 test::PROMPT + "option Ponder must be 1 or 0, not \"yes\"\n" + test::PROMPT;
    EXPECT_EQ(r.out, test::session_start() + expected);
    EXPECT_EQ(r.exit_code, 0);
}

// Without -user "option" and "memory" are what they were: no commands; the feature line is the
// plain one.
TEST(UserMode, PlainStartKnowsNoOptions) {
    const test::RunResult prompt = test::run_binary({}, "d\noption Search=strong\nmemory 16\nquit\n");
    EXPECT_EQ(prompt.out, test::session_start() + test::PROMPT + "Illegal move: option search=strong\n" +
                              test::PROMPT + "Illegal move: memory 16\n" + test::PROMPT);
    const test::RunResult xboard =
        test::run_binary({}, "xboard\noption Search=strong\nmemory 16\nprotover 2\nquit\n");
    EXPECT_EQ(xboard.out, test::session_start() +
                              "\nfeature colors=1 myname=\"MovraKM 1.4.4 RV by Zorbeck\" time=1 "
                              "variants=\"normal,knightmate\" name=1 reuse=0 ping=1 draw=1 analyze=0 "
                              "setboard=0 sigint=0 sigterm=0 ics=1 done=1\n");
}

// The banner's pause: two seconds in a plain start, none with -nopause or -user; the output is
// the same either way.
TEST(UserMode, NopauseSkipsOnlyTheBannersPause) {
    struct Case {
        std::vector<std::string> args;
        bool pauses;
    };
    const Case cases[] = {{{}, true}, {{"-nopause"}, false}, {{"-user"}, false}};
    std::string plain;
    for (const Case &c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const test::RunResult r = test::run_binary(c.args, "quit\n");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.exit_code, 0) << joined(c.args) << r.err;
        if (c.pauses) EXPECT_GE(seconds, 1.9) << joined(c.args); // the pause counts whole centiseconds
        else EXPECT_LT(seconds, 1.5) << joined(c.args);
        if (plain.empty()) plain = r.out;
        else EXPECT_EQ(r.out.substr(0, 60), plain.substr(0, 60)) << joined(c.args);
    }
}

// The user mode finds the shipped book from any working directory: beside the engine, in the
// installed layout (games/movra, share/games/movra/movra.obk) and in a build directory of the
// source tree (books/movra.obk); without one it plays without a book. The engine and the book
// are copied into each layout.
TEST(UserMode, FindsTheShippedBook) {
    struct Case {
        std::string engine; // under the layout's root
        std::string book;   // under the root; empty for none
    };
    const Case cases[] = {
        {"games/movra", "share/games/movra/movra.obk"},
        {"bin/movra", "bin/movra.obk"},
        {"build/movra", "books/movra.obk"},
        {"build/movra", ""},
    };
    const std::string input = "xboard\nprotover 2\nnew\nvariant knightmate\nsd 2\ne2e4\nquit\n";
    for (const Case &c : cases) {
        const std::string root = test::make_temp_dir();
        const std::string elsewhere = test::make_temp_dir();
        fs::create_directories(fs::path(root + "/" + c.engine).parent_path());
        fs::copy_file(MOVRA_BINARY, root + "/" + c.engine);
        if (!c.book.empty()) {
            fs::create_directories(fs::path(root + "/" + c.book).parent_path());
            fs::copy_file(SHIPPED_BOOK, root + "/" + c.book);
        }
        const test::RunResult r = test::run_binary({"-user"}, input, elsewhere, 60000, root + "/" + c.engine);
        const std::string book = c.book.empty() ? "" : fs::canonical(root + "/" + c.book).string();
        fs::remove_all(root);
        fs::remove_all(elsewhere);
        EXPECT_NE(r.out.find("feature option=\"Book file -file " + book + "\"\n"), std::string::npos)
            << c.engine << "\n"
            << r.out;
        EXPECT_EQ(r.out.find("0 0 0 0 (Book move)\nmove ") != std::string::npos, !c.book.empty())
            << c.engine << " " << c.book << "\n"
            << r.out;
        EXPECT_NE(r.out.find("\nmove "), std::string::npos) << r.out;
        EXPECT_EQ(r.exit_code, 0) << c.engine;
    }
}

// "legal" tells a page the position and its legal moves: the FEN, check, the status code of the
// result lines and every legal move in the protocol's coordinates, castling and the four
// promotions (the one-step piece as m) included; a move into check, or past an attacked square
// in castling, is not listed. A plain start knows no such command: under the protocol it says
// nothing.
TEST(UserMode, LegalMoves) {
    struct Case {
        const char *fen;
        const char *expected;
    };
    const Case cases[] = {
        {"rmbqkbmr/pppppppp/8/8/8/8/PPPPPPPP/RMBQKBMR w KQkq - 0 1",
         "legal check=0 status=0 e1d3 e1f3 a2a4 a2a3 b2b4 b2b3 c2c4 c2c3 d2d4 d2d3 e2e4 e2e3 f2f4 f2f3 g2g4 "
         "g2g3 "
         "h2h4 h2h3"},
        {"k7/4P3/8/8/8/8/8/4K2R w K - 0 1", "legal check=0 status=0 e1c2 e1g2 e1d3 e1f3 e1g1 h1h2 h1h3 h1h4 "
                                            "h1h5 h1h6 h1h7 h1h8 h1g1 h1f1 e7e8q e7e8r "
                                            "e7e8m e7e8b"},
        // The black rook on f8 attacks f1: the royal piece may not castle across it.
        {"k4r2/8/8/8/8/8/8/4K2R w K - 0 1",
         "legal check=0 status=0 e1c2 e1g2 e1d3 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 h1g1 h1f1"},
        {"7k/8/8/8/8/8/8/K6R b - - 0 1", "legal check=1 status=0 h8f7 h8g6"},
        // No move: out of check, stalemate (status 1); in check, mate (status 3, White mates).
        {"7k/8/5RR1/8/8/8/8/K7 b - - 0 1", "legal check=0 status=1"},
        {"7k/8/8/8/8/8/8/K4RRR b - - 0 1", "legal check=1 status=3"},
    };
    std::string input = "xboard\nprotover 2\nforce\n";
    std::string expected;
    for (const Case &c : cases) {
        input += std::string("setboard ") + c.fen + "\nlegal\n";
        expected += std::string("fen ") + c.fen + "\n" + c.expected + "\n";
    }
    input += "quit\n";
    const test::RunResult r = test::run_binary({"-user"}, input);
    EXPECT_EQ(after(r.out, "fen "), expected);
    EXPECT_EQ(r.exit_code, 0);
    const test::RunResult plain = test::run_binary({"-nopause"}, "xboard\nforce\nlegal\nquit\n");
    EXPECT_EQ(plain.out.find("legal"), std::string::npos) << plain.out;
}

// The user mode's help: every command the engine takes (the command table's and the user mode's
// own) on a line of its own, how moves are typed and what the thinking lines' columns are, at
// the prompt and under the protocol; the plain start keeps its own text (the session tests pin
// it byte for byte), without the user mode's additions.
TEST(UserMode, HelpListsEveryCommand) {
    const char *const commands[] = {
        "quit",  "exit",    "diagram", "d",        "perft",   "new",    "xboard", "nodes",  "nps",
        "post",  "nopost",  "random",  "protover", "variant", "ping",   "hard",   "easy",   "?",
        "white", "black",   "force",   "go",       "time",    "otim",   "level",  "result", "help",
        "undo",  "remove",  "edit",    "setboard", "fen",     "st",     "sd",     "draw",   "hint",
        "bk",    "analyze", ".",       "cores",    "option",  "memory", "legal"};
    for (const std::string &input : {std::string("help\nquit\n"), std::string("xboard\nhelp\nquit\n")}) {
        const test::RunResult r = test::run_binary({"-user"}, input);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> firsts; // the first word of each indented line, commas dropped
        size_t at = 0;
        while (at < r.out.size()) {
            const size_t end = r.out.find('\n', at);
            const std::string line = r.out.substr(at, end - at);
            at = end == std::string::npos ? r.out.size() : end + 1;
            if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
            std::string word = line.substr(2, line.find(' ', 2) - 2);
            if (!word.empty() && word.back() == ',') {
                word.pop_back();
                firsts.push_back(word);
                word = line.substr(line.find(' ', 2) + 1,
                                   line.find(' ', line.find(' ', 2) + 1) - line.find(' ', 2) - 1);
            }
            firsts.push_back(word);
        }
        for (const char *command : commands)
            EXPECT_NE(std::find(firsts.begin(), firsts.end(), command), firsts.end())
                << "no line for " << command;
        for (const char *part : {"Moves: SAN", "e2e4", "O-O", "Thinking lines: depth, score",
                                 "time in centiseconds, nodes", "(Book move)"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
    const test::RunResult plain = test::run_binary({"-nopause"}, "help\nquit\n");
    EXPECT_NE(plain.out.find("xboard:    put Movra into xboard mode\n"), std::string::npos);
    EXPECT_EQ(plain.out.find("Thinking lines"), std::string::npos);
}
