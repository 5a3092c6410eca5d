// Search speed: a fixed set of positions searched to a fixed depth by iterative deepening, with
// no clock to cut it short. The total node count is the search's signature: the same build
// always gives the same number, and a change that alters it changes what the search does.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace {

void BM_SearchFixedDepth(benchmark::State &state) {
    long signature = 0;
    long total = 0;
    for (auto _ : state) {
        signature = bench::run_fixed_depth(nullptr);
        total += signature;
    }
    state.counters["signature"] = static_cast<double>(signature);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    std::printf("Bench: %ld nodes\n", signature);
}
BENCHMARK(BM_SearchFixedDepth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StrongSearchFixedDepth(benchmark::State &state) {
    long signature = 0;
    long total = 0;
    for (auto _ : state) {
        signature = bench::run_strong_fixed_depth();
        total += signature;
    }
    state.counters["signature"] = static_cast<double>(signature);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    std::printf("Strong bench: %ld nodes\n", signature);
}
BENCHMARK(BM_StrongSearchFixedDepth)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with the profile's hand-written evaluation instead of the network: the speed the
// network costs.
void BM_StrongSearchHandWritten(benchmark::State &state) {
    long total = 0;
    for (auto _ : state) total += bench::run_strong_fixed_depth(nullptr);
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StrongSearchHandWritten)->Unit(benchmark::kMillisecond)->Iterations(1);

// The strong search with other networks, for their speed against the embedded one's in the same
// run: MOVRA_BENCH_NETS="a.nnue b.nnue" adds one benchmark per file (nodes differ with the
// network: compare the nodes a second).
struct NetworkBenchmarks {
    std::vector<std::unique_ptr<NnueNetwork>> nets;
    NetworkBenchmarks() {
        const char *list = std::getenv("MOVRA_BENCH_NETS");
        if (!list) return;
        std::istringstream in(list);
        for (std::string path; in >> path;) {
            auto net = std::make_unique<NnueNetwork>();
            const int error = nnue_load(path.c_str(), *net);
            if (error != NNUE_OK) {
                std::fprintf(stderr, "MOVRA_BENCH_NETS: %s %s\n", path.c_str(), nnue_error_text(error));
                continue;
            }
            const NnueNetwork *p = net.get();
            benchmark::RegisterBenchmark(("BM_StrongSearchNetwork/" + path).c_str(),
                                         [p](benchmark::State &state) {
                                             long total = 0;
                                             for (auto _ : state) total += bench::run_strong_fixed_depth(p);
                                             state.counters["nodes_per_second"] = benchmark::Counter(
                                                 static_cast<double>(total), benchmark::Counter::kIsRate);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            nets.push_back(std::move(net));
        }
    }
};
const NetworkBenchmarks network_benchmarks;

} // namespace
