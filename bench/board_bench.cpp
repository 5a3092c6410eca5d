// Board speed: raw perft nodes per second, and make + legality test + unmake per second.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "../tests/test_util.h"

namespace {

// Both perft benchmarks share this body. The FEN is parsed once, before the timed loop, and perft
// must leave pos as it found it for the next pass to count the same tree.
void run_perft(benchmark::State &state, const char *fen, int depth) {
    Position pos;
    test::setup(pos, fen);
    uint64_t total = 0, raw_nodes = 0;
    for (auto _ : state) {
        raw_nodes = perft(pos, depth);
        total += raw_nodes;
    }
    state.counters["raw_nodes"] = static_cast<double>(raw_nodes);
    // The total over all passes is divided by the elapsed time, so three passes contribute three
    // times raw_nodes.
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_PerftStart6(benchmark::State &state) {
    run_perft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6);
}
BENCHMARK(BM_PerftStart6)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PerftMiddlegame5(benchmark::State &state) {
    run_perft(state, "r1b1k2r/pp1nqppp/2p1p3/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq -", 5);
}
BENCHMARK(BM_PerftMiddlegame5)->Unit(benchmark::kMillisecond)->Iterations(3);

// One make, one legality test and one unmake per move of a middlegame position.
void BM_MakeLegalUnmake(benchmark::State &state) {
    Position pos;
    test::setup(pos, "r1b1k2r/pp1nqppp/2p1p3/3p4/2PP4/2N1PN2/PPQ2PPP/R1B1KB1R w KQkq -");
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int64_t made = 0;
    pos.ply = 1;
    for (auto _ : state) {
        for (int i = 0; i < list.count; i++) {
            Undo undo;
            benchmark::DoNotOptimize(try_move(pos, list, i, undo));
            // The moves were generated for the position as set up, so each one is undone before
            // the next is tried, even when try_move calls it illegal.
            take_back(pos, list, i, undo);
        }
        // Counts the moves that fail the legality test too.
        made += list.count;
    }
    state.SetItemsProcessed(made);
}
BENCHMARK(BM_MakeLegalUnmake);

} // namespace
