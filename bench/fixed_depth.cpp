// The fixed-depth bench positions and the deepening that searches them.
#include "bench/fixed_depth.h"

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "../tests/test_util.h"
#include "board/board.h"
#include "book/book.h"
#include "search/search.h"
#include "shell/shell.h"

namespace bench {

namespace {

// Opening, middlegame, endgame and tactical positions of Knightmate (K leaps, N steps).
const std::vector<BenchPosition> bench_positions = {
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

std::string coord(Move m) {
    if (m.from == 0) return "none";
    char text[8];
    move_to_coord(text, m);
    return text;
}

std::string line_text() {
    std::string out;
    for (int i = 1; i < pv_length[1]; i++) {
        if (!out.empty()) out += ' ';
        out += coord(pv[1][i]);
    }
    return out;
}

// Searches one position from a clean state as think does, but to a fixed depth.
long search_position(int index, std::vector<IterationRecord> *trace) {
    const BenchPosition &p = bench_positions[index];
    test::setup(p.fen);
    std::memset(hash_table, 0, hash_entries * sizeof(HashEntry));
    clear_search_tables();
    book_enabled = 0;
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
        const Move m = search_root(iteration_depth);
        pos.ep_square = ep;
        if (!root_unfinished) {
            last_root_score = root_score;
            if (pv_length[1] <= 2 && iteration_depth > 1 && std::abs(root_score) < MATE_BOUND &&
                game_result != RESULT_STALEMATE && game_result != RESULT_FIFTY_MOVES && game_result != RESULT_REPETITION)
                pv_from_hash(iteration_depth);
            if (trace)
                trace->push_back({index, iteration_depth, coord(m), root_score, nodes, qnodes, game_result, line_text()});
        }
        for (int i = 0; i < MAX_PLY; i++) killer_score1[i] = killer_score2[i] = -MATE;
    }
    return nodes;
}

} // namespace

const std::vector<BenchPosition> &positions() { return bench_positions; }

long run_fixed_depth(std::vector<IterationRecord> *trace) {
    search_ready();
    long total = 0;
    for (int i = 0; i < static_cast<int>(bench_positions.size()); i++) total += search_position(i, trace);
    return total;
}

std::string format_trace(const std::vector<IterationRecord> &trace, long total) {
    std::string out;
    char line[160];
    for (const IterationRecord &r : trace) {
        std::snprintf(line, sizeof line, "%d %d best %s score %d nodes %ld qnodes %ld verdict %d pv ", r.position,
                      r.depth, r.best.c_str(), r.score, r.nodes, r.qnodes, r.verdict);
        out += line + r.pv + "\n";
    }
    out += "Bench: " + std::to_string(total) + " nodes\n";
    return out;
}

} // namespace bench
