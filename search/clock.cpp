// The search's clocks: wall time for the allotment, process time for "nps".
#include <ctime>

#include "search/internal.h"

WallTime wall_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return {static_cast<long>(ts.tv_sec), static_cast<long>(ts.tv_nsec / 1000000)};
}

long process_millis() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + static_cast<long>(ts.tv_nsec / 1000000);
}

int centiseconds_since(WallTime start) {
    const WallTime now = wall_now();
    return static_cast<int>((now.seconds - start.seconds) * 100 + (now.millis - start.millis) / 10);
}
