// Time to depth of the parallel search: five middlegame positions of the fixed-depth bench, each
// searched from an empty table to a depth limit with each thread count, timed on the wall clock.
// Prints the times, the nodes and each thread count's time as a ratio of one thread's.
//
//     build/movra_smp_depth [--strong] [--depth D] [--hash SIZE] [THREADS...]
//                                              (default: classic, depth 10, hash 8, 1 2 4 8 threads)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "../tests/test_util.h"
#include "search/search.h"

namespace {

constexpr int FIRST_MIDDLEGAME = 3; // bench positions 3 to 7
constexpr int MIDDLEGAMES = 5;

struct Run {
    double seconds;
    long nodes;
    std::string move;
};

Run search_once(TranspositionTable &tt, const char *fen, int depth, int threads, int profile) {
    SearchService service; // fresh workers for every run; the strong profile's hand-written evaluation
    service.tt = &tt;
    set_search_threads(service, threads);
    SearchRequest request;
    test::setup(request.pos, fen);
    wipe_hash_table(tt);
    request.limits.depth = depth;
    request.limits.profile = profile;
    const auto start = std::chrono::steady_clock::now();
    const SearchResult r = run_search_now(service, request);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    char text[8] = "none";
    if (r.best.from != 0) move_to_coord(text, r.best);
    return {took.count(), r.nodes, text};
}

} // namespace

int main(int argc, char **argv) {
    int depth = 10;
    int hash = 0;
    int profile = PROFILE_CLASSIC;
    std::vector<int> counts;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) depth = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--hash") == 0 && i + 1 < argc) hash = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--strong") == 0) profile = PROFILE_STRONG;
        else counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty()) counts = {1, 2, 4, 8};
    TranspositionTable tt;
    if (!alloc_hash_table(tt, hash)) {
        std::fprintf(stderr, "no table\n");
        return 1;
    }
    std::printf("%s profile, depth %d, %lu table entries\n", profile == PROFILE_STRONG ? "strong" : "classic",
                depth, static_cast<unsigned long>(tt.size));
    std::printf("%-8s %-4s %10s %12s %6s\n", "position", "thr", "seconds", "nodes", "move");
    std::vector<double> total(counts.size(), 0.0);
    std::vector<long> nodes(counts.size(), 0);
    for (int p = FIRST_MIDDLEGAME; p < FIRST_MIDDLEGAME + MIDDLEGAMES; p++) {
        for (size_t c = 0; c < counts.size(); c++) {
            const Run r = search_once(tt, bench::positions()[p].fen, depth, counts[c], profile);
            total[c] += r.seconds;
            nodes[c] += r.nodes;
            std::printf("%-8d %-4d %10.2f %12ld %6s\n", p, counts[c], r.seconds, r.nodes, r.move.c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\n%-4s %10s %12s %14s %10s\n", "thr", "seconds", "nodes", "time ratio", "nps ratio");
    for (size_t c = 0; c < counts.size(); c++) {
        const double nps = nodes[c] / total[c], nps1 = nodes[0] / total[0];
        std::printf("%-4d %10.2f %12ld %14.2f %10.2f\n", counts[c], total[c], nodes[c], total[c] / total[0],
                    nps / nps1);
    }
    free_hash_table(tt);
    return 0;
}
