// The fixed-depth bench positions and the deepening that searches them.
#include "bench/fixed_depth.h"

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "../tests/test_util.h"
#include "board/board.h"
#include "search/internal.h"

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

// A from square of 0 stands for "no move", so it is caught before the conversion.
std::string coord(Move m) {
    if (m.from == 0) return "none";
    char text[8];
    move_to_coord(text, m);
    return text;
}

// Row 1 holds the root's line, and its length is one past the last move's index: a length of 4
// gives moves 1, 2 and 3, and a length of 1 gives an empty text.
std::string line_text(const SearchState &s) {
    std::string out;
    for (int i = 1; i < s.pv_length[1]; i++) {
        if (!out.empty()) out += ' ';
        out += coord(s.pv[1][i]);
    }
    return out;
}

// Records every accepted iteration of one position.
struct TraceReport : SearchReport {
    // Borrowed from the caller; when null, iterations are searched but not recorded.
    std::vector<IterationRecord> *trace = nullptr;
    int position = 0;
    void thinking(const SearchState &, int) override {}
    void iteration_done(const SearchState &s, Move best) override {
        // The values follow the field order of IterationRecord, so the two must change together.
        if (trace)
            trace->push_back({position, s.iteration_depth, coord(best), s.root_score, s.nodes, s.qnodes, s.verdict,
                              line_text(s)});
    }
};

// Searches one position from a clean state (an empty table) by the engine's own deepening.
long search_position(SearchState &s, int index, std::vector<IterationRecord> *trace) {
    const BenchPosition &p = bench_positions[index];
    test::setup(s.pos, p.fen);
    wipe_hash_table(*s.tt);
    s.last_root_score = 0;
    s.verdict = 0;
    TraceReport report;
    report.trace = trace;
    report.position = index;
    // The report lives on this function's stack while s outlives it, so the pointer is cleared
    // again after the search.
    s.report = &report;
    SearchLimits limits;
    limits.depth = p.depth;
    think(s, limits);
    s.report = nullptr;
    // The caller adds this up, so it has to be the count of this position alone.
    return s.nodes;
}

} // namespace

const std::vector<BenchPosition> &positions() { return bench_positions; }

long run_fixed_depth(std::vector<IterationRecord> *trace) {
    // The table of the engine's default size: the signature depends on it.
    TranspositionTable tt;
    // A failed allocation returns -1, which no node total can be.
    if (!alloc_hash_table(tt, 0)) return -1;
    auto state = std::make_unique<SearchState>();
    state->tt = &tt;
    long total = 0;
    for (int i = 0; i < static_cast<int>(bench_positions.size()); i++) total += search_position(*state, i, trace);
    // The state only borrows the table, so it is freed after the last search.
    free_hash_table(tt);
    return total;
}

// Unlike the plain run, this keeps no trace and also clears the strong profile's own tables before
// each position. The network is borrowed and must outlive the call.
long run_strong_fixed_depth(const NnueNetwork *network) {
    TranspositionTable tt;
    if (!alloc_hash_table(tt, 0)) return -1;
    auto state = std::make_unique<SearchState>();
    SearchState &s = *state;
    s.tt = &tt;
    s.report = nullptr;
    s.network = network;
    long total = 0;
    for (const BenchPosition &p : bench_positions) {
        test::setup(s.pos, p.fen);
        wipe_hash_table(tt);
        clear_strong_tables(s);
        s.last_root_score = 0;
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        // A position listed with depth 7 is searched to 7 + 6 = 13 here, so changing a listed
        // depth moves both signatures.
        limits.depth = p.depth + STRONG_EXTRA_DEPTH;
        think(s, limits);
        total += s.nodes;
    }
    free_hash_table(tt);
    return total;
}

std::string format_trace(const std::vector<IterationRecord> &trace, long total) {
    std::string out;
    char line[160];
    for (const IterationRecord &r : trace) {
        // Only the short fields go through the fixed buffer. The variation can be of any length,
        // so it is appended as a string, where snprintf would cut it off.
        std::snprintf(line, sizeof line, "%d %d best %s score %d nodes %ld qnodes %ld verdict %d pv ", r.position,
                      r.depth, r.best.c_str(), r.score, r.nodes, r.qnodes, r.verdict);
        out += line + r.pv + "\n";
    }
    out += "Bench: " + std::to_string(total) + " nodes\n";
    return out;
}

} // namespace bench
