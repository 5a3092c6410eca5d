// Perft against an independent oracle: a few hundred positions reached by random games, with the
// legal moves and raw perft counts that fairy-stockfish gives for them (tests/data/perft_oracle.txt,
// made by scripts/perft_oracle).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "test_util.h"

namespace {

struct OracleLine {
    int line_number;
    std::vector<std::string> moves; // from the starting position
    std::vector<std::string> legal; // sorted
    std::vector<uint64_t> raw;      // raw perft counts for depths 1, 2, 3
};

std::vector<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// "moves <m>... | legal <m>... | raw <n> <n> <n>"; false on any other shape.
bool parse_line(const std::string &text, OracleLine &out) {
    size_t bar1 = text.find('|');
    size_t bar2 = bar1 == std::string::npos ? bar1 : text.find('|', bar1 + 1);
    if (bar2 == std::string::npos) return false;
    std::vector<std::string> moves = words(text.substr(0, bar1));
    std::vector<std::string> legal = words(text.substr(bar1 + 1, bar2 - bar1 - 1));
    std::vector<std::string> raw = words(text.substr(bar2 + 1));
    if (moves.empty() || moves[0] != "moves" || legal.empty() || legal[0] != "legal" || raw.size() != 4 ||
        raw[0] != "raw")
        return false;
    out.moves.assign(moves.begin() + 1, moves.end());
    out.legal.assign(legal.begin() + 1, legal.end());
    out.raw.clear();
    for (size_t i = 1; i < raw.size(); i++) out.raw.push_back(std::stoull(raw[i]));
    return true;
}

std::vector<OracleLine> read_oracle(std::string &error) {
    const std::string path = std::string(MOVRA_SOURCE_DIR) + "/tests/data/perft_oracle.txt";
    std::ifstream in(path);
    std::vector<OracleLine> lines;
    if (!in) {
        error = "cannot open " + path;
        return lines;
    }
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        number++;
        if (text.empty() || text[0] == '#') continue;
        OracleLine line;
        line.line_number = number;
        if (!parse_line(text, line)) {
            error = path + ":" + std::to_string(number) + ": malformed line";
            return lines;
        }
        lines.push_back(line);
    }
    return lines;
}

// The texts of the legal moves of the position, sorted; the position is left as it was.
std::vector<std::string> legal_moves(Position &pos) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    std::vector<std::string> out;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        if (try_move(pos, list, i, undo)) {
            char text[8];
            move_to_coord(text, list.moves[i]);
            out.push_back(text);
        }
        take_back(pos, list, i, undo);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string joined(const std::vector<std::string> &v) {
    std::string out;
    for (const std::string &s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

std::vector<std::string> missing_from(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::vector<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

// Plays the line's moves and compares; an empty result means the position agrees with the oracle.
std::string compare_with_oracle(Position &pos, const OracleLine &line) {
    init_game(pos);
    for (const std::string &m : line.moves)
        if (!test::play(pos, m.c_str())) return "the move " + m + " was refused";
    std::vector<std::string> ours = legal_moves(pos);
    if (ours != line.legal)
        return "legal moves differ\n  ours:   " + joined(ours) + "\n  oracle: " + joined(line.legal) +
               "\n  only ours: " + joined(missing_from(ours, line.legal)) +
               "\n  only oracle's: " + joined(missing_from(line.legal, ours));
    for (int depth = 1; depth <= static_cast<int>(line.raw.size()); depth++) {
        const uint64_t raw = perft(pos, depth);
        if (raw != line.raw[depth - 1])
            return "raw perft " + std::to_string(depth) + " gives " + std::to_string(raw) + ", the oracle " +
                   std::to_string(line.raw[depth - 1]);
    }
    return "";
}

// The file is checked in a few slices, so that ctest can run them side by side.
constexpr int SLICES = 6;

class PerftOracle : public ::testing::TestWithParam<int> {
protected:
    Position pos; // the position of the line being compared, each line from the start
};

// Stops at the first position of its slice that differs, naming that position and its moves.
TEST_P(PerftOracle, LegalMovesAndRawCountsAgreeWithFairyStockfish) {
    std::string error;
    std::vector<OracleLine> lines = read_oracle(error);
    ASSERT_EQ(error, "");
    ASSERT_GE(lines.size(), 250u) << "the oracle file looks truncated";
    size_t first = lines.size() * GetParam() / SLICES, last = lines.size() * (GetParam() + 1) / SLICES;
    for (size_t i = first; i < last; i++) {
        std::string difference = compare_with_oracle(pos, lines[i]);
        if (!difference.empty())
            FAIL() << "tests/data/perft_oracle.txt line " << lines[i].line_number
                   << ", after the moves: " << (lines[i].moves.empty() ? "(none)" : joined(lines[i].moves))
                   << "\n"
                   << difference;
    }
}

INSTANTIATE_TEST_SUITE_P(Slice, PerftOracle, ::testing::Range(0, SLICES));

} // namespace
