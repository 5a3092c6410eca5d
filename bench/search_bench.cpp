// Search speed: a fixed set of positions searched to a fixed depth by iterative deepening, with
// no clock to cut it short. The total node count is the search's signature: the same build
// always gives the same number, and a change that alters it changes what the search does.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "../tests/test_util.h"
#include "board/board.h"
#include "search/search.h"
#include "shell/shell.h"

namespace {

struct BenchPosition {
    const char *fen;
    int depth;
};

// Opening, middlegame, endgame and tactical positions of Knightmate (K leaps, N steps).
constexpr BenchPosition bench_positions[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 7},
    {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -", 7},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -", 6},
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -", 6},
    {"r3k2r/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq -", 6},
    {"r2q1rk1/ppp2ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - -", 6},
    {"2r2rk1/pp2qppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/2RQ1RK1 b - -", 6},
    {"r1b2rk1/pp1nqppp/2pbpn2/3p4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - -", 6},
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", 8},
    {"4k3/8/8/3PP3/8/8/2r5/4K2R w K -", 8},
    {"8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - -", 9},
    {"8/P6k/8/8/8/8/6Kp/8 w - -", 8},
    {"1n2k3/P6P/8/8/8/8/p6p/1N2K3 w - -", 7},
    {"k7/1rp5/1p6/8/8/8/7R/4K3 w - -", 6},
};

void search_ready() {
    static bool done = false;
    if (done) return;
    rand_state = 1;
    init_hash_keys();
    hash_size = 0;
    std::FILE *saved = stdout; // the allocation report is not part of the figures
    stdout = std::fopen("/dev/null", "w");
    alloc_hash_table();
    std::fclose(stdout);
    stdout = saved;
    done = true;
}

// Searches one position from a clean state, as think would, but to a fixed depth.
long search_position(const BenchPosition &p) {
    test::setup(p.fen);
    std::memset(hash_table, 0, hash_entries * sizeof(HashEntry));
    clear_search_tables();
    xboard_mode = 0;
    post_output = 0;
    game_result = 0;
    last_root_score = 0;
    time_for_move = INT_MAX / 4;
    may_extend_time = 1;
    search_start = wall_now();
    nodes = qnodes = 0;
    ply = 0;
    for (iteration_depth = 1; iteration_depth <= p.depth; iteration_depth++) {
        const int ep = pos.ep_square;
        search_root(iteration_depth);
        pos.ep_square = ep;
        if (!root_unfinished) last_root_score = root_score;
        for (int i = 0; i < MAX_PLY; i++) killer_score1[i] = killer_score2[i] = -MATE;
    }
    return nodes;
}

void BM_SearchFixedDepth(benchmark::State &state) {
    search_ready();
    long signature = 0;
    long total = 0;
    for (auto _ : state) {
        signature = 0;
        for (const BenchPosition &p : bench_positions) signature += search_position(p);
        total += signature;
    }
    state.counters["signature"] = static_cast<double>(signature);
    state.counters["nodes_per_second"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    std::printf("Bench: %ld nodes\n", signature);
}
BENCHMARK(BM_SearchFixedDepth)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
