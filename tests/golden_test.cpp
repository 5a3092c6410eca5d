// The safety net of the engine's behaviour as a whole: the bench signature, the golden trace of
// the fixed-depth bench, the bytes of a book built from a seeded PGN, and transcripts of scripted
// sessions. With MOVRA_WRITE_GOLDEN=1 (scripts/golden) the tests write the files instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "pipe_util.h"
#include "test_util.h"

namespace {

using test::BENCH_SIGNATURE;
using test::STRONG_BENCH_SIGNATURE;

const std::string GOLDEN_DIR = std::string(MOVRA_SOURCE_DIR) + "/tests/data/golden/";

bool writing_golden() {
    const char *v = std::getenv("MOVRA_WRITE_GOLDEN");
    return v && *v == '1';
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compares with the golden file, or writes it when regenerating. The first differing line is
// shown, which says more than two long texts.
void expect_golden(const std::string &name, const std::string &actual) {
    const std::string path = GOLDEN_DIR + name;
    if (writing_golden()) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    const std::string expected = read_file(path);
    ASSERT_FALSE(expected.empty()) << "no golden file " << path << " (scripts/golden writes it)";
    if (expected == actual) return;
    std::istringstream e(expected), a(actual);
    std::string el, al;
    int line = 1;
    while (std::getline(e, el) && std::getline(a, al) && el == al) line++;
    ADD_FAILURE() << name << " differs first at line " << line << "\nexpected: " << el
                  << "\nactual:   " << al;
}

} // namespace

TEST(Golden, StrongBenchSignature) { EXPECT_EQ(bench::run_strong_fixed_depth(), STRONG_BENCH_SIGNATURE); }

// One run of the fixed-depth bench (half a minute under a sanitizer) gives both the signature and
// the trace of every iteration.
TEST(Golden, BenchSignatureAndSearchTrace) {
    std::vector<bench::IterationRecord> trace;
    const long total = bench::run_fixed_depth(&trace);
    EXPECT_EQ(total, BENCH_SIGNATURE);
    expect_golden("search_trace.txt", bench::format_trace(trace, total));
}

// ---- A book from seeded random games.
namespace {

uint64_t fnv1a(const std::string &bytes) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// Random games in long algebraic notation with piece letters (Ke1f3, e7e8=Q, O-O), which the
// book reader takes like SAN. Half of the choices fall on the first few legal moves, so that
// games share their openings and the book holds positions seen more than once.
std::string seeded_pgn(int games, int plies, uint32_t seed) {
    std::string pgn;
    uint32_t state = seed;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    constexpr const char *letters = "  NNKKRRQQBB";
    Position pos;
    for (int g = 0; g < games; g++) {
        test::setup(pos, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
        pgn += "[Event \"seeded " + std::to_string(g) + "\"]\n[Result \"*\"]\n\n";
        for (int p = 0; p < plies; p++) {
            MoveList list;
            list.count = 0;
            gen_moves(pos, list);
            std::vector<Move> legal;
            char text[8];
            for (int i = 0; i < list.count; i++) {
                Move m;
                move_to_coord(text, list.moves[i]);
                if (parse_coord_move(pos, text, &m)) legal.push_back(m);
            }
            if (legal.empty()) break;
            const size_t pick =
                (next() & 1) ? next() % std::min<size_t>(4, legal.size()) : next() % legal.size();
            const Move m = legal[pick];
            if (p % 2 == 0) pgn += std::to_string(p / 2 + 1) + ". ";
            move_to_coord(text, m);
            const int piece = pos.board[m.from];
            if (m.castle) {
                pgn += (m.castle == CASTLE_WQ || m.castle == CASTLE_BQ) ? "O-O-O" : "O-O";
            } else if (piece == WPAWN || piece == BPAWN) {
                pgn += std::string(text, 4);
                if (m.promoted)
                    pgn += std::string("=") + (g % 2 && text[4] == 'n' ? 'M' : letters[m.promoted]);
            } else {
                pgn += letters[piece] + std::string(text, 4);
            }
            pgn += (g % 50 == 7 && p == 3) ? " {a comment} " : " ";
            play_game_move(pos, m);
        }
        pgn += "*\n\n";
    }
    return pgn;
}

} // namespace

TEST(Golden, BookBytes) {
    const std::string dir = test::make_temp_dir();
    std::ofstream(dir + "/seeded.pgn") << seeded_pgn(400, 30, 20261222);
    const test::RunResult built = test::run_binary({"-mbook", "seeded.pgn", "24"}, "", dir);
    const std::string book = read_file(dir + "/movra.obk");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(built.exit_code, 0) << built.err;
    char digest[80];
    std::snprintf(digest, sizeof digest, "movra.obk: %zu bytes, FNV-1a %016llx\n", book.size(),
                  static_cast<unsigned long long>(fnv1a(book)));
    expect_golden("book_build.txt", built.out + built.err + digest);
}

// ---- Transcripts: each tests/data/golden/transcripts/NAME.in is fed to the binary, whose
// standard output, standard error and exit code must equal NAME.out. A first line "#args ..."
// gives the command line. No session lets the engine search on the clock.
namespace {

std::vector<std::string> transcript_names() {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(GOLDEN_DIR + "transcripts"))
        if (entry.path().extension() == ".in") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

class Transcript : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(Transcript, SameOutputAsRecorded) {
    std::string input = read_file(GOLDEN_DIR + "transcripts/" + GetParam() + ".in");
    std::vector<std::string> args;
    if (input.rfind("#args", 0) == 0) {
        const size_t end = input.find('\n');
        args = words(input.substr(5, end - 5));
        input.erase(0, end == std::string::npos ? input.size() : end + 1);
    }
    const std::string dir = test::make_temp_dir(); // no book and no gameend.txt there
    const test::RunResult r = test::run_binary(args, input, dir);
    std::filesystem::remove_all(dir);
    const std::string record =
        r.out + "--- stderr ---\n" + r.err + "--- exit " + std::to_string(r.exit_code) + " ---\n";
    expect_golden("transcripts/" + GetParam() + ".out", record);
}

INSTANTIATE_TEST_SUITE_P(Golden, Transcript, ::testing::ValuesIn(transcript_names()),
                         [](const auto &param_info) { return param_info.param; });
