// The fixed-depth bench: its positions, each searched from a clean state by the engine's own
// deepening with no clock, and "movra bench", which prints their node counts and the speed.
// The total node count is the search's signature; the classic profile's per-iteration trace is
// its golden record. The tests, the benchmarks and the program all run this one copy.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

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

std::string coord(Move m) {
    if (m.from == 0) return "none";
    char text[8];
    move_to_coord(text, m);
    return text;
}

std::string line_text(const std::vector<Move> &line) {
    std::string out;
    for (const Move &m : line) {
        if (!out.empty()) out += ' ';
        out += coord(m);
    }
    return out;
}

// Records every accepted iteration of one position.
struct TraceReport : SearchReport {
    std::vector<IterationRecord> *trace = nullptr;
    const Position *root = nullptr;
    int position = 0;
    void thinking(const ThinkingLine &) override {}
    void iteration_done(const IterationReport &r) override {
        if (trace)
            trace->push_back({position, r.thinking.depth, coord(r.best), r.thinking.score, r.thinking.nodes,
                              r.qnodes, static_cast<int>(announced_status(*root, r.best)),
                              line_text(r.thinking.line)});
    }
};

// The position square by square, as the bench has always set it up: every square unmoved but the
// home squares of the rooks whose castling right is absent, no history, no fifty-move count.
void setup_bench_position(Position &pos, const char *fen) {
    Setup setup;
    parse_fen(fen, setup);
    init_game(pos);
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++)
        if (pos.board[sq] != FRAME) pos.board[sq] = EMPTY;
    int pieces = 0;
    for (int i = 0; i < 64; i++) {
        const Square sq = make_square(i % 8, i / 8);
        const int code = setup.squares[i];
        pos.board[sq] = code;
        if (code == WKING || code == BKING) pos.royal_square[colour_of(code)] = sq;
        if (is_piece(code) && code != WPAWN && code != BPAWN && code != WKING && code != BKING) pieces++;
    }
    pos.side = setup.side;
    pos.moved.fill(0);
    const Square rook_homes[4] = {H1, A1, H8, A8};
    for (int k = 0; k < 4; k++)
        if (!setup.castling[k]) pos.moved[rook_homes[k]] = 1;
    pos.ep_square = setup.ep_square;
    pos.piece_count = pieces;
    pos.fifty = 0;
    pos.history_count = 0;
    rebuild_piece_list(pos);
    pos.key = compute_key(pos);
    pos.key_history[0] = pos.key;
}

} // namespace

const std::vector<BenchPosition> &positions() { return bench_positions; }

int position_depth(int index, int profile) {
    return bench_positions[index].depth + (profile == PROFILE_STRONG ? STRONG_EXTRA_DEPTH : 0);
}

long run_bench(const BenchRun &run, std::vector<long> *nodes, std::vector<IterationRecord> *trace) {
    // The table of the engine's default size, wiped before each position: the signature depends on it.
    TranspositionTable tt;
    if (!alloc_hash_table(tt, 0)) return -1;
    SearchService service; // one thread, whose workers forget what they learnt before each position
    service.tt = &tt;
    service.network = run.network;
    long total = 0;
    for (int i = 0; i < static_cast<int>(bench_positions.size()); i++) {
        SearchRequest request;
        setup_bench_position(request.pos, bench_positions[i].fen);
        wipe_hash_table(tt);
        clear_search_memory(service);
        TraceReport report;
        report.trace = trace;
        report.root = &request.pos;
        report.position = i;
        service.report = run.profile == PROFILE_CLASSIC ? &report : nullptr;
        request.limits.profile = run.profile;
        request.limits.depth = run.depth > 0 ? run.depth : position_depth(i, run.profile);
        const SearchResult r = run_search_now(service, request);
        service.report = nullptr;
        total += r.nodes;
        if (nodes) nodes->push_back(r.nodes);
    }
    free_hash_table(tt);
    return total;
}

long run_fixed_depth(std::vector<IterationRecord> *trace) {
    return run_bench({PROFILE_CLASSIC, 0, nullptr}, nullptr, trace);
}

long run_strong_fixed_depth(const NnueNetwork *network) {
    return run_bench({PROFILE_STRONG, 0, network}, nullptr, nullptr);
}

std::string format_trace(const std::vector<IterationRecord> &trace, long total) {
    std::string out;
    char line[160];
    for (const IterationRecord &r : trace) {
        std::snprintf(line, sizeof line, "%d %d best %s score %d nodes %ld qnodes %ld verdict %d pv ",
                      r.position, r.depth, r.best.c_str(), r.score, r.nodes, r.qnodes, r.verdict);
        out += line + r.pv + "\n";
    }
    out += "Bench: " + std::to_string(total) + " nodes\n";
    return out;
}

} // namespace bench

const char *const BENCH_USAGE = "Usage: movra bench [DEPTH] [classic|strong]";

// "movra bench [DEPTH] [classic|strong]": the words after "bench" in any order; -search PROFILE
// names the profile too. The classic profile unless strong is named, each position at its own
// depth unless DEPTH (1 to MAX_DEPTH) is given.
int bench_main(int argc, char **argv) {
    bench::BenchRun run{PROFILE_CLASSIC, 0, &nnue_embedded()};
    for (int i = 2; i < argc; i++) {
        lower_in_place(argv[i]);
        std::string_view word = argv[i];
        if ((word == "-search" || word == "/search") && i + 1 < argc) {
            lower_in_place(argv[++i]);
            word = argv[i];
        }
        long depth = 0;
        const char *end = nullptr;
        if (word == "classic") {
            run.profile = PROFILE_CLASSIC;
        } else if (word == "strong") {
            run.profile = PROFILE_STRONG;
        } else if (read_long(argv[i], &depth, &end) && *end == 0 && depth >= 1 && depth <= MAX_DEPTH) {
            run.depth = static_cast<int>(depth);
        } else {
            std::fprintf(stderr, "movra: bench takes a depth from 1 to %d and a profile, not %s\n%s\n",
                         MAX_DEPTH, argv[i], BENCH_USAGE);
            return 2;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<long> nodes;
    const long total = bench::run_bench(run, &nodes, nullptr);
    if (total < 0) {
        std::fputs("Couldn't allocate memory for hash tables!\n", stderr);
        return 1;
    }
    const long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    const int count = static_cast<int>(nodes.size());
    for (int i = 0; i < count; i++)
        std::printf("Position %2d of %d, depth %2d: %ld nodes\n", i + 1, count,
                    run.depth > 0 ? run.depth : bench::position_depth(i, run.profile), nodes[i]);
    std::printf("\n%s profile, %ld ms\n", run.profile == PROFILE_STRONG ? "Strong" : "Classic", millis);
    std::printf("Nodes searched: %ld\n", total);
    std::printf("Nodes/second: %ld\n", total * 1000 / (millis > 0 ? millis : 1));
    return 0;
}
