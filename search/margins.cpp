// The margins for the interface's lag that both time owners keep: a fixed time per move is used
// to a little below its end, and a real clock is never planned to its last centiseconds.
#include <algorithm>
#include <climits>
#include <cmath>

#include "search/internal.h"

namespace {

// Centiseconds kept back on the real clock for what the interface and the process take
// around the search (reading the clock, sending the move, the pipe).
constexpr double LAG_MARGIN = 30.0;
// Of a fixed time per move, a tenth is kept back, and never less than this.
constexpr int FIXED_TIME_MARGIN = 15;

} // namespace

int fixed_time_budget(int fixed_time) {
    if (fixed_time <= 0) return 0;
    const int margin = std::max(FIXED_TIME_MARGIN, fixed_time / 10);
    return std::max(1, fixed_time - margin);
}

int clock_limit(const TimeControl &tc, int moves_left) {
    const double left = static_cast<double>(tc.time_left);
    const double usable = left - (LAG_MARGIN + left / 50.0);
    if (usable <= 1.0) return 1;
    if (tc.moves_to_tc == 0) return clamp_centiseconds(usable / 2.0);
    // Three times the even share: even spent on every move, the clock lasts the period.
    const double share = usable / static_cast<double>(moves_left < 1 ? 1 : moves_left);
    return clamp_centiseconds(std::max(1.0, std::min(3.0 * share, usable)));
}

int real_clock_cap(const TimeRequest &t) {
    if (t.kind != ClockKind::Real) return 0;
    if (t.fixed_time > 0) {
        // Under a fixed time per move the interface's clock is this move's: all of it, less the
        // margin for the interface's lag, may be spent.
        TimeControl this_move = t.clock;
        this_move.moves_to_tc = 1;
        return clock_limit(this_move, 1);
    }
    const long period = t.clock.moves_to_tc;
    int moves_left = 1;
    if (period > 0) moves_left = static_cast<int>(period - t.moves_made % period);
    return clock_limit(t.clock, moves_left);
}
