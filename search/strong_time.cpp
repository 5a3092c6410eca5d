// The strong profile's time plan: the clock as the interface reported it, less a safe margin,
// shared evenly over the moves left in the period (or an estimate of them), with a soft limit the
// driver stretches or shrinks by the stability of the best move and a hard one it never passes.
#include <algorithm>
#include <climits>

#include "search/search.h"

namespace {

constexpr long MARGIN_BASE = 50;       // centiseconds of the clock never planned for
constexpr long MARGIN_SHARE = 40;      // and 1/40 of the clock on top
constexpr long MOVE_OVERHEAD = 2;      // centiseconds a move costs outside the search
constexpr long MOVES_ESTIMATE = 20;    // moves still to play without a period's count
constexpr long HARD_FACTOR = 4;        // the hard limit: at most this many soft limits

} // namespace

StrongTimePlan strong_time_plan(const TimeControl &tc, int moves_made, bool protocol) {
    // At the prompt no one reports the clock: the period's base stands for it.
    long clock = protocol ? tc.time_left : (tc.moves_to_tc != 0 ? tc.base_time : tc.time_left);
    clock = std::clamp(clock, 0L, static_cast<long>(INT_MAX / 8));
    const long inc = std::clamp(tc.increment, 0L, static_cast<long>(INT_MAX / 8));
    const long moves_left =
        tc.moves_to_tc > 0 ? tc.moves_to_tc - (std::max(moves_made, 0) % tc.moves_to_tc) : MOVES_ESTIMATE;
    const long avail = std::max(1L, clock - MARGIN_BASE - clock / MARGIN_SHARE);
    long soft = avail / moves_left + (tc.moves_to_tc > 0 ? 0 : inc * 3 / 4);
    // The last move of a period may use what is left; the others keep half for the rest.
    const long cap = moves_left == 1 ? avail : avail / 2;
    long hard = std::min(soft * HARD_FACTOR, cap);
    soft = std::min(soft, hard);
    soft = std::max(1L, soft - MOVE_OVERHEAD);
    hard = std::max(1L, hard - MOVE_OVERHEAD);
    return {static_cast<int>(soft), static_cast<int>(hard)};
}
