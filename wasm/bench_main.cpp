// The WebAssembly build's bench (movra_bench.js, run by node): the fixed-depth bench of both
// profiles, their signatures as the native bench prints them, and the nodes per second of each.
#include <cstdio>

#include "shell/shell.h"

namespace {

long now_ms() {
    const WallTime t = wall_now();
    return t.seconds * 1000 + t.millis;
}

void report(const char *name, long nodes, long ms) {
    std::printf("%s: %ld nodes\n", name, nodes);
    std::printf("%s speed: %ld nodes/s (%ld ms)\n", name, ms > 0 ? nodes * 1000 / ms : 0, ms);
}

} // namespace

int main() {
    long start = now_ms();
    const long classic = bench::run_fixed_depth(nullptr);
    report("Bench", classic, now_ms() - start);
    start = now_ms();
    const long strong = bench::run_strong_fixed_depth();
    report("Strong bench", strong, now_ms() - start);
    return classic > 0 && strong > 0 ? 0 : 1;
}
