// Evaluations per second over fixed positions of every phase.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "board/board.h"
#include "eval/eval.h"
#include "tests/test_util.h"

namespace {

// A position given as text, completed by what its FEN cannot tell: the squares counted as moved
// and how each side castled.
struct BenchPosition {
    const char *fen;
    const char *moved; // squares that have seen a move, "e2 e4"
    // Zero means the side has not castled; otherwise it is one of the CASTLE_ constants.
    int white_castled, black_castled;
};

// Opening: 12 or more pieces besides pawns and royal pieces.
const BenchPosition opening_positions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "", 0, 0},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", "e2 e4 e7 e5", 0, 0},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", "e2 e4 e7 e5 g1 f3 b8 c6 f1 c4 g8 f6",
     0, 0},
    {"r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - -",
     "e2 e4 e7 e5 g1 f3 b8 c6 f1 c4 f8 c5 b1 c3 g8 f6 d2 d3 d7 d6 e1 g1 h1 f1 e8 g8 h8 f8", CASTLE_WK,
     CASTLE_BK},
};
// Middlegame: 5 to 11.
const BenchPosition middlegame_positions[] = {
    {"r4rk1/pp2qppp/2p5/3p4/3P1B2/2P5/PP3PPP/R2QR1K1 w - -", "e1 g1 h1 f1 e8 g8 h8 f8 d2 d4 d7 d5", CASTLE_WK,
     CASTLE_BK},
    {"2kr3r/ppp2ppp/8/3P4/8/5N2/PPP2PPP/R4RK1 b - -", "e1 g1 h1 f1 e8 c8 a8 d8", CASTLE_WK, CASTLE_BQ},
    {"r4rk1/1p3ppp/p7/2P1P3/1P6/8/5PPP/R4RK1 w - -", "e1 g1 e8 g8", CASTLE_WK, CASTLE_BK},
    {"3q1rk1/5ppp/p7/1p6/3Q4/1P6/P4PPP/5RK1 b - -", "e1 g1 e8 g8", CASTLE_WK, CASTLE_BK},
};
// Endgame: fewer than 5.
const BenchPosition endgame_positions[] = {
    {"4k3/8/8/4P3/3K4/8/8/8 w - -", "", 0, 0},
    {"8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - -", "e1 e8", 0, 0},
    {"8/3r4/1pk5/p1p2p2/P1P2P2/1P2K3/5R2/8 b - -", "e1 e8", 0, 0},
    {"8/8/3k4/1p1p1p2/1P1P1P2/3K4/2B1b3/8 w - -", "e1 e8", 0, 0},
};

// What the evaluation reads of a position, so that a position is loaded without re-parsing.
struct Snapshot {
    std::array<int, BOARD_SIZE> board;
    std::array<int, 33> piece_list;
    int piece_list_len;
    int side;
    std::array<int, BOARD_SIZE> moved;
    std::array<int, 2> royal_square;
    std::array<int, 2> castled;
    int piece_count;
};

// Parses the FEN once, adds the move and castling history, and copies out what load puts back.
Snapshot take(const BenchPosition &p) {
    Position pos;
    test::setup(pos, p.fen);
    // Each square takes two characters and a space. In "e2 e4" the first step is 3, to e4; there
    // s[2] is the terminator, so the step is 2 and the loop ends. An empty string ends it at once.
    for (const char *s = p.moved; s[0] && s[1]; s += s[2] ? 3 : 2) pos.moved[test::square_of(s)]++;
    // Index 0 is Black and index 1 is White.
    pos.castled = {p.black_castled, p.white_castled};
    // The values must follow the declaration order of Snapshot: several fields share a type, so a
    // swap would still compile.
    return {pos.board, pos.piece_list,   pos.piece_list_len, pos.side,
            pos.moved, pos.royal_square, pos.castled,        pos.piece_count};
}

// Other fields of pos keep their earlier values, so anything more that evaluate comes to read has
// to be added to Snapshot, take and load.
void load(Position &pos, const Snapshot &s) {
    pos.board = s.board;
    pos.piece_list = s.piece_list;
    pos.piece_list_len = s.piece_list_len;
    pos.side = s.side;
    pos.moved = s.moved;
    pos.royal_square = s.royal_square;
    pos.castled = s.castled;
    pos.piece_count = s.piece_count;
}

// N is deduced from the array, so a new position in a table is picked up without changing a size.
template <size_t N> void add(std::vector<Snapshot> &set, const BenchPosition (&positions)[N]) {
    for (const BenchPosition &p : positions) set.push_back(take(p));
}

// Each loaded position is evaluated this many times, so loading costs little of the measure.
constexpr int EVALS_PER_LOAD = 32;

void run(benchmark::State &state, const std::vector<Snapshot> &set) {
    Position pos;
    init_game(pos);
    for (auto _ : state) {
        for (const Snapshot &s : set) {
            load(pos, s);
            // DoNotOptimize keeps the otherwise unused score, so the call is not removed.
            for (int i = 0; i < EVALS_PER_LOAD; i++) benchmark::DoNotOptimize(evaluate(pos));
        }
    }
    // Items are single evaluations: four positions give 4 * 32 = 128 per iteration, and all twelve
    // give 384.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size()) * EVALS_PER_LOAD);
}

// The snapshots are built before run starts timing, so FEN parsing is not measured.
void BM_evaluate_opening(benchmark::State &state) {
    std::vector<Snapshot> set;
    add(set, opening_positions);
    run(state, set);
}
void BM_evaluate_middlegame(benchmark::State &state) {
    std::vector<Snapshot> set;
    add(set, middlegame_positions);
    run(state, set);
}
void BM_evaluate_endgame(benchmark::State &state) {
    std::vector<Snapshot> set;
    add(set, endgame_positions);
    run(state, set);
}
void BM_evaluate_all_phases(benchmark::State &state) {
    std::vector<Snapshot> set;
    add(set, opening_positions);
    add(set, middlegame_positions);
    add(set, endgame_positions);
    run(state, set);
}

BENCHMARK(BM_evaluate_opening);
BENCHMARK(BM_evaluate_middlegame);
BENCHMARK(BM_evaluate_endgame);
BENCHMARK(BM_evaluate_all_phases);

} // namespace
