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

// A from field of 0 stands for no move, so that case must leave before move_to_coord is handed the
// move.
std::string coord(Move m) {
    if (m.from == 0) return "none";
    char text[8];
    move_to_coord(text, m);
    return text;
}

// The blank goes in front of each move once there is text, so an empty line gives an empty string
// and nothing trails the last move.
std::string line_text(const std::vector<Move> &line) {
    std::string out;
    for (const Move &m : line) {
        if (!out.empty()) out += ' ';
        out += coord(m);
    }
    return out;
}

// The game's status the iteration's move gives: the root's own when the game is over there,
// else the position after the move (a mate at once).
int status_code(const Position &root, Move best) {
    // Plays on a copy, because the same root is read again for the next iteration's record.
    Position pos = root;
    const GameStatus here = game_status(pos);
    // A finished game keeps its own status, and without a best move there is nothing to play; both
    // cases must leave before play_game_move.
    if (here != GameStatus::Ongoing || best.from == 0) return static_cast<int>(here);
    play_game_move(pos, best);
    const GameStatus after = game_status(pos);
    return after == GameStatus::Stalemate ? 0 : static_cast<int>(after);
}

// Records every accepted iteration of one position.
struct TraceReport : SearchReport {
    // Null when the caller wants the node count alone; iterations then leave no record.
    std::vector<IterationRecord> *trace = nullptr;
    // Borrowed from search_position, whose local copy outlives the search; it must be set whenever
    // trace is.
    const Position *root = nullptr;
    int position = 0;
    void thinking(const ThinkingLine &) override {}
    void iteration_done(const IterationReport &r) override {
        if (trace)
            trace->push_back({position, r.thinking.depth, coord(r.best), r.thinking.score, r.thinking.nodes, r.qnodes,
                              status_code(*root, r.best), line_text(r.thinking.line)});
    }
};

// Searches one position from a clean state (an empty table) by the engine's own deepening.
long search_position(ClassicWorker &s, int index, std::vector<IterationRecord> *trace) {
    const BenchPosition &p = bench_positions[index];
    test::setup(s.pos, p.fen);
    // Taken before the search starts, since the worker gets s.pos to work on while status_code
    // needs the position as it stood at the root.
    const Position root = s.pos;
    // Without this wipe and the reset of the last root score, results of the position before could
    // steer this search, and the node count would depend on the order of the list.
    wipe_hash_table(*s.tt);
    s.last_root_score = 0;
    TraceReport report;
    report.trace = trace;
    report.root = &root;
    report.position = index;
    s.report = &report;
    s.start = wall_now();
    SearchLimits limits;
    limits.depth = p.depth;
    think_classic(s, limits);
    // The report is a local of this function, so the worker must not keep its address past the
    // return.
    s.report = nullptr;
    return s.nodes;
}

} // namespace

const std::vector<BenchPosition> &positions() { return bench_positions; }

// Returns -1 when the table cannot be allocated. One table and one worker serve the whole list in
// order, and records are appended to the trace without clearing it first.
long run_fixed_depth(std::vector<IterationRecord> *trace) {
    // The table of the engine's default size: the signature depends on it.
    TranspositionTable tt;
    if (!alloc_hash_table(tt, 0)) return -1;
    auto worker = std::make_unique<ClassicWorker>();
    worker->tt = &tt;
    long total = 0;
    for (int i = 0; i < static_cast<int>(bench_positions.size()); i++) total += search_position(*worker, i, trace);
    free_hash_table(tt);
    return total;
}

long run_strong_fixed_depth(const NnueNetwork *network) {
    TranspositionTable tt;
    if (!alloc_hash_table(tt, 0)) return -1;
    auto worker = std::make_unique<StrongWorker>();
    StrongWorker &s = *worker;
    s.tt = &tt;
    s.report = nullptr;
    s.network = network;
    long total = 0;
    for (const BenchPosition &p : bench_positions) {
        test::setup(s.pos, p.fen);
        wipe_hash_table(tt);
        // The strong worker has tables of its own besides the hash table; both are cleared so that
        // each position starts from the same state.
        clear_strong_tables(s);
        s.last_root_score = 0;
        s.start = wall_now();
        SearchLimits limits;
        limits.profile = PROFILE_STRONG;
        // A position listed with depth 7 is searched to 7 + 6 = 13 here.
        limits.depth = p.depth + STRONG_EXTRA_DEPTH;
        think_strong(s, limits);
        total += s.nodes;
    }
    free_hash_table(tt);
    return total;
}

std::string format_trace(const std::vector<IterationRecord> &trace, long total) {
    std::string out;
    char line[160];
    for (const IterationRecord &r : trace) {
        // Only the short fields go through the fixed buffer; the principal variation is appended
        // as a string, so its length is not bound by the 160 characters.
        std::snprintf(line, sizeof line, "%d %d best %s score %d nodes %ld qnodes %ld verdict %d pv ", r.position,
                      r.depth, r.best.c_str(), r.score, r.nodes, r.qnodes, r.verdict);
        out += line + r.pv + "\n";
    }
    out += "Bench: " + std::to_string(total) + " nodes\n";
    return out;
}

} // namespace bench
