// Long and broken sessions of the movra binary: a game of 20,000 plies, standard input closed in
// the middle of a search, broken input lines, a book file or a gameend.txt that is not what it
// should be, table sizes at the limit of the option. None may crash the engine or hang it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "board/board.h"
#include "hardening_util.h"
#include "pipe_util.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory for one run, removed with everything in it when the case is done.
struct TempDir {
    std::string path = test::make_temp_dir();
    ~TempDir() { fs::remove_all(path); }
};

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (char &c : bytes) c = static_cast<char>(gen() & 0xff);
    return bytes;
}

std::string u32_le(uint32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; i++) b[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    return b;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The coordinate texts of the "move" lines of a protocol transcript.
std::vector<std::string> engine_moves(const std::string &out) {
    std::vector<std::string> moves;
    for (const std::string &line : lines_of(out))
        if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(5));
    return moves;
}

// Whether the protocol's move text is legal after the moves given, from the start.
bool legal_after(const std::vector<std::string> &game, std::string answer) {
    Position pos;
    init_game(pos);
    for (const std::string &m : game)
        if (!test::play(pos, m.c_str())) return false;
    if (answer.size() == 5 && answer[4] == 'm') answer[4] = 'n';
    Move m;
    return parse_coord_move(pos, answer.c_str(), &m) == 1;
}

// A protocol session in which the engine, playing Black, answers 1. e4 within a few centiseconds.
const std::string ANSWER_E4 = "xboard\nnew\nlevel 0 1 0\ntime 100\notim 100\ne2e4\n";

} // namespace

// 20,000 plies in force mode, the royal pieces leaping out and back (the fifty-move counter
// and the key history grow all the way), then four pawn moves, so that no draw stands; the
// engine then searches and answers with a legal move.
TEST(HardeningSession, TwentyThousandPlyGame) {
    std::vector<std::string> game;
    const char *shuffle[4] = {"e1f3", "e8f6", "f3e1", "f6e8"};
    for (int i = 0; i < 19996; i++) game.push_back(shuffle[i % 4]);
    for (const char *m : {"d2d4", "d7d5", "e2e4", "e7e5"}) game.push_back(m);
    ASSERT_EQ(game.size(), 20000u);

    std::string input = "xboard\nnew\nforce\n";
    for (const std::string &m : game) input += m + "\n";
    input += "level 0 1 0\ntime 100\notim 100\ngo\n";
    TempDir dir;
    const test::RunResult r = test::run_binary({}, input, dir.path, 120000 * test::time_scale());
    EXPECT_EQ(r.out.find("Illegal move"), std::string::npos);
    const std::vector<std::string> moves = engine_moves(r.out);
    ASSERT_EQ(moves.size(), 1u) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_TRUE(legal_after(game, moves[0])) << moves[0];
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

// Standard input closed while the engine thinks under the protocol: it stops, plays the move
// it has, and ends with code 0 straight away, not when its allotment of minutes is used up.
TEST(HardeningSession, InputClosedDuringSearch) {
    TempDir dir;
    test::LiveEngine e = test::start_engine({}, dir.path);
    ASSERT_GT(e.pid, 0);
    ASSERT_TRUE(test::send(e, "xboard\nnew\npost\nlevel 0 100 0\ntime 600000\notim 600000\ne2e4\n"));
    // A thinking line of depth 5: the search is past the depths that never look at the input.
    ASSERT_TRUE(test::read_until(e, "\n5 ", 60000 * test::time_scale())) << e.out;
    const long closed_at = test::monotonic_millis();
    test::close_input(e);
    const int code = test::wait_exit(e, 10000 * test::time_scale());
    const long took = test::monotonic_millis() - closed_at;
    EXPECT_EQ(code, 0) << e.out;
    EXPECT_LT(took, 1000 * test::time_scale()) << took << " ms\n" << e.out;
    const std::vector<std::string> moves = engine_moves(e.out);
    ASSERT_LE(moves.size(), 1u);
    if (!moves.empty()) {
        EXPECT_TRUE(legal_after({"e2e4"}, moves[0])) << moves[0];
    }
}

// Lines no interface sends: very long, binary, carriage returns alone, no newline at the end.
// Each is a line like any other; the engine goes on answering.
TEST(HardeningSession, BrokenInputLines) {
    std::string input = "xboard\nforce\n"; // whatever the lines play, the engine does not answer
    input += std::string(100000, 'e') + "\n";
    input += "e2e4" + std::string(5000, 'x') + "\n"; // SAN reads e2e4 and ignores the rest
    input += std::string("\0\0\0\n", 4);
    input += random_bytes(4000, 11) + "\n";
    input += "\r\r\r\nping 5\r\n";
    input += "perft -5\nperft 0\n"; // no depth to count
    input += "ping 6";              // the last line has no newline
    TempDir dir;
    const test::RunResult r = test::run_binary({}, input, dir.path, 60000 * test::time_scale());
    EXPECT_NE(r.out.find("\npong 5\n"), std::string::npos);
    EXPECT_NE(r.out.find("Raw nodes for depth -5: 0\nRaw nodes for depth 0: 0\n"), std::string::npos);
    EXPECT_NE(r.out.find("\npong 6\n"), std::string::npos);
    EXPECT_EQ(engine_moves(r.out).size(), 0u);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

namespace {

// What a test puts at a path in the engine's working directory.
using MakeFile = void (*)(const std::string &path);
void make_directory(const std::string &path) { fs::create_directory(path); }
void make_fifo(const std::string &path) { mkfifo(path.c_str(), 0600); }
void make_device_link(const std::string &path) { fs::create_symlink("/dev/zero", path); }

struct BookCase {
    const char *name;
    MakeFile make;
    bool plays; // the engine searches and answers; otherwise it ends on the bad entry count
};

void PrintTo(const BookCase &c, std::ostream *os) { *os << c.name; }

class HardeningBookFile : public testing::TestWithParam<BookCase> {};

} // namespace

// A movra.obk of random bytes. When its last four bytes give an entry count that the file can
// hold, its entries are simply not found and the engine searches; otherwise the engine says the
// count cannot be read and ends with code 1 at its first move. Something that is not a file at
// all (a directory, a pipe nobody writes to, a device) is no book: the engine searches.
TEST_P(HardeningBookFile, EngineSearchesOrEndsOnTheCount) {
    const BookCase &c = GetParam();
    TempDir dir;
    c.make(dir.path + "/movra.obk");
    const test::RunResult r =
        test::run_binary({}, ANSWER_E4 + "quit\n", dir.path, 60000 * test::time_scale());
    const std::vector<std::string> moves = engine_moves(r.out);
    if (c.plays) {
        ASSERT_EQ(moves.size(), 1u) << r.out;
        EXPECT_TRUE(legal_after({"e2e4"}, moves[0])) << moves[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 0);
    } else {
        EXPECT_EQ(moves.size(), 0u);
        EXPECT_EQ(r.err, "Error reading number of book entries from book!\n");
        EXPECT_EQ(r.exit_code, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardeningBookFile,
    testing::Values(
        BookCase{"CountThatFits",
                 [](const std::string &p) { write_file(p, random_bytes(996, 1) + u32_le(50)); }, true},
        BookCase{"CountThatFillsTheFile",
                 [](const std::string &p) { write_file(p, random_bytes(12 * 40, 2) + u32_le(40)); }, true},
        BookCase{"CountOneTooMany",
                 [](const std::string &p) { write_file(p, random_bytes(12 * 40, 3) + u32_le(41)); }, false},
        BookCase{"CountOfAllOnes",
                 [](const std::string &p) { write_file(p, random_bytes(996, 4) + u32_le(0xffffffffu)); },
                 false},
        BookCase{"CountZero", [](const std::string &p) { write_file(p, random_bytes(996, 5) + u32_le(0)); },
                 false},
        BookCase{"ThreeBytes", [](const std::string &p) { write_file(p, random_bytes(3, 6)); }, false},
        BookCase{"Empty", [](const std::string &p) { write_file(p, ""); }, false},
        BookCase{"Directory", make_directory, true}, BookCase{"Fifo", make_fifo, true},
        BookCase{"Device", make_device_link, true}),
    [](const testing::TestParamInfo<BookCase> &p) { return std::string(p.param.name); });

namespace {

struct GameEndCase {
    const char *name;
    MakeFile make;
};

void PrintTo(const GameEndCase &c, std::ostream *os) { *os << c.name; }

class HardeningGameEndFile : public testing::TestWithParam<GameEndCase> {};

} // namespace

// A gameend.txt that cannot be read as a file of lines: "result" reports it on standard error
// and the new game starts as usual. A pipe nobody writes to or an endless device must not hang
// the engine.
TEST_P(HardeningGameEndFile, ResultReportsItAndGoesOn) {
    const GameEndCase &c = GetParam();
    TempDir dir;
    const std::string file = dir.path + "/gameend.txt";
    c.make(file);
    if (std::string(c.name) == "NoReadPermission" && access(file.c_str(), R_OK) == 0)
        GTEST_SKIP() << "the file stays readable to this user (root); Unreadable fails for every user";
    const test::RunResult r = test::run_binary({}, "xboard\nresult 1-0\nforce\ne2e4\nping 3\nquit\n",
                                               dir.path, 30000 * test::time_scale());
    EXPECT_EQ(r.err, "Could not open file gameend.txt!\n");
    EXPECT_EQ(r.out.find("tellics"), std::string::npos);
    EXPECT_NE(r.out.find("\npong 3\n"), std::string::npos);
    EXPECT_EQ(r.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HardeningGameEndFile,
    testing::Values(GameEndCase{"Directory", make_directory},
                    GameEndCase{"DanglingLink",
                                [](const std::string &p) { fs::create_symlink(p + ".nowhere", p); }},
                    GameEndCase{"Fifo", make_fifo}, GameEndCase{"Device", make_device_link},
                    // A link to a path through a file: no user, root included, can open it.
                    GameEndCase{"Unreadable",
                                [](const std::string &p) {
                                    write_file(p + ".file", "seek 5 0\n");
                                    fs::create_symlink(p + ".file/gameend.txt", p);
                                }},
                    GameEndCase{"NoReadPermission",
                                [](const std::string &p) {
                                    write_file(p, "seek 5 0\n");
                                    chmod(p.c_str(), 0);
                                }}),
    [](const testing::TestParamInfo<GameEndCase> &p) { return std::string(p.param.name); });

class HardeningHashSize : public testing::TestWithParam<const char *> {};

// Table sizes at the top of the option's range. The budget is the size in half megabytes, so
// these ask for terabytes or more: the engine either gets the table (the memory report) or says
// it cannot, with code 1; it never crashes. The largest size is always refused: its table would
// be larger than any address space.
TEST_P(HardeningHashSize, AllocatesOrSaysItCannot) {
    const std::string size = GetParam();
    // A sanitizer build's allocator ends the process on a request above a terabyte unless it is
    // told to answer as the C library does, with a null pointer.
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::string saved = asan ? asan : "";
    setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(), 1);
    const test::RunResult r = test::run_binary({"-hash", size}, "quit\n", "", 60000 * test::time_scale());
    if (asan) setenv("ASAN_OPTIONS", saved.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
    if (r.exit_code == 1 || size == "2147483647") {
        // The last line; before it a sanitizer build may warn that its allocator said no.
        const std::string message = "Couldn't allocate memory for hash tables!\n";
        EXPECT_TRUE(r.err.size() >= message.size() && r.err.substr(r.err.size() - message.size()) == message)
            << r.err;
        EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Memory Allocation"), std::string::npos);
        EXPECT_EQ(r.exit_code, 1);
    } else {
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("\nMemory Allocation:\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HardeningHashSize,
                         testing::Values("2147483647", "2147483648", "2147483646", "1073741824", "4194304"));
