// The strong profile's time owner: the plan (the clock as the interface reported it, less a
// safe margin, shared evenly over the moves left in the period or an estimate of them), with a
// soft limit the driver stretches or shrinks by the stability of the best move and a hard one the
// search never passes; the clock check of the search; and the test after each iteration.
#include <algorithm>
#include <climits>

#include "search/strong.h"

namespace {

constexpr long MARGIN_BASE = 50;  // centiseconds of the clock never planned for
constexpr long MARGIN_SHARE = 40; // and 1/40 of the clock on top
constexpr long MOVE_OVERHEAD = 2; // centiseconds a move costs outside the search

} // namespace

StrongTimePlan strong_time_plan(const TimeControl &tc, int moves_made, bool reported,
                                const StrongTunables &t) {
    // At the prompt no one reports the clock: the period's base stands for it.
    long clock = reported ? tc.time_left : (tc.moves_to_tc != 0 ? tc.base_time : tc.time_left);
    clock = std::clamp(clock, 0L, static_cast<long>(INT_MAX / 8));
    const long inc = std::clamp(tc.increment, 0L, static_cast<long>(INT_MAX / 8));
    const long moves_left = tc.moves_to_tc > 0 ? tc.moves_to_tc - (std::max(moves_made, 0) % tc.moves_to_tc)
                                               : static_cast<long>(t.moves_estimate);
    const long avail = std::max(1L, clock - MARGIN_BASE - clock / MARGIN_SHARE);
    long soft = avail / moves_left + (tc.moves_to_tc > 0 ? 0 : inc * 3 / 4);
    // The last move of a period may use what is left; the others keep half for the rest.
    const long cap = moves_left == 1 ? avail : avail / 2;
    long hard = std::min(soft * t.hard_factor, cap);
    soft = std::min(soft, hard);
    soft = std::max(1L, soft - MOVE_OVERHEAD);
    hard = std::max(1L, hard - MOVE_OVERHEAD);
    return {static_cast<int>(soft), static_cast<int>(hard)};
}

// The strong clock: the plan's soft limit is what the driver weighs after each iteration, the hard
// one what the search checks. A fixed time per move is the user's, used to its end; under a
// depth limit only what the real clock can pay bounds the search.
void start_strong_clock(StrongWorker &s, SearchLimits &limits) {
    constexpr int NONE = INT_MAX / 4;
    StrongTimePlan plan{NONE, NONE};
    if (limits.timed) {
        const TimeRequest &t = limits.time;
        const int real_cap = real_clock_cap(t);
        const int cap = real_cap > 0 ? real_cap : NONE;
        const int move_time = fixed_time_budget(t.fixed_time);
        if (move_time > 0) plan = {NONE, std::min(move_time, cap)};
        else if (!t.depth_set)
            plan = strong_time_plan(t.clock, s.pos.history_count / 2, t.kind != ClockKind::Nominal,
                                    limits.tunables);
        else plan = {NONE, cap};
    }
    s.clock.soft = plan.soft;
    s.clock.hard = plan.hard;
}

namespace strong {

void check_clock(StrongWorker &s) {
    if (helper_clock_check(s)) return;
    // A ponder hit sets the clock anew, from the moment the reply came.
    take_ponder_hit(s, start_strong_clock);
    publish_progress(s);
    if (elapsed_time(s) >= s.clock.hard || stop_requested(s)) s.stop = true;
}

bool iteration_ends_search(const StrongWorker &s, double instability, double best_share, int root_moves,
                           int depth) {
    if (root_moves == 1 && depth >= 2) return true; // nothing to choose
    const StrongTunables &t = s.tune;
    double factor = t.time_base / 100.0 + t.time_instability / 100.0 * instability;
    if (s.score_dropped) factor *= t.time_drop / 100.0;
    // With time_nodes: the more of the nodes went below the best move, the surer it is (at a
    // share of 0.8 the budget stays as it is).
    if (t.time_nodes) factor *= (1.6 - best_share) * 1.25;
    const double budget = s.clock.soft * std::min(factor, t.time_max / 100.0);
    return elapsed_time(s) >= t.time_stop / 100.0 * budget; // the next depth would not end in time
}

} // namespace strong
