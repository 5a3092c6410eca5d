// The classic profile's time owner: the allotment of one move from the clock as the interface
// reported it, the caps that a fixed time and a real clock set, the test before each iteration,
// the clock check with its one extension, and the bank of a conventional control.
#include <algorithm>
#include <climits>
#include <cmath>

#include "search/internal.h"

namespace {

// The plan shares the clock: a timed search with neither a fixed time nor a depth limit.
bool allots(const SearchLimits &limits) {
    return limits.timed && limits.time.fixed_time <= 0 && !limits.time.depth_set;
}

} // namespace

TimeAllotment allocate_time(const TimeControl &tc, int time_bank, bool weigh_clocks) {
    if (tc.moves_to_tc != 0) {
        // Conventional control: the period's time shared evenly, plus two thirds of the bank.
        // A second is kept back for safety; at controls of under two seconds a move that second
        // would leave nothing or less, so a move keeps at least half its share there.
        const double share = static_cast<double>(tc.base_time) / static_cast<double>(tc.moves_to_tc);
        const double base = std::max(share - 100.0, share / 2.0);
        if (time_bank == 0) return {clamp_centiseconds(base), 0};
        const double k = time_bank;
        return {clamp_centiseconds(base + 2.0 * k / 3.0), static_cast<int>(k - 2.0 * k / 3.0)};
    }
    // Incremental or sudden death: a share g of the clock, more when behind, less when ahead.
    const double tl = static_cast<double>(tc.time_left);
    const double ot = static_cast<double>(tc.opp_time);
    const double inc = static_cast<double>(tc.increment);
    const double m = static_cast<double>(tc.base_time);
    double g = 30.0;
    if (weigh_clocks) {
        // 1. The opponent ahead on the clock.
        if (tl < 4.0 * m / 5.0 || (tc.minutes_per_game < 6 && tc.increment == 0)) {
            if (ot - tl > ot / 5.0) g = 50.0;
            else if (ot - tl > ot / 10.0) g = 40.0;
            else if (ot - tl > ot / 20.0) g = 35.0;
        }
        // 2. Our own lead.
        if (tl - ot > tl / 5.0) g -= 15.0;
        else if (tl - ot > tl / 10.0) g -= 10.0;
        else if (tl - ot > tl / 20.0) g -= 5.0;
    }
    // 3. Under a minute and almost no increment: play faster.
    if (tl <= 6000.0 && inc < 300.0) g += 30.0;
    // 4., 5. The share, and as much of the increment as the clock can spare.
    double t = tl / g;
    if (inc != 0.0) {
        if (tl - inc - t > 500.0) t += inc;
        else if (tl - t - 2.0 * inc / 3.0 > 100.0) t += 2.0 * inc / 3.0;
    }
    return {clamp_centiseconds(t), time_bank};
}

int bank_after_move(int time_bank, int time_for_move, long increment, int elapsed) {
    return clamp_centiseconds(static_cast<double>(time_bank) + time_for_move +
                              static_cast<double>(increment) - elapsed);
}

// The classic clock: an allotment from the time control, a fixed time per move, only what the
// real clock can pay (a depth limit), or none at all.
void start_classic_clock(ClassicWorker &s, SearchLimits &limits) {
    ClassicClock &c = s.clock;
    const TimeRequest &t = limits.time;
    const int move_time = fixed_time_budget(t.fixed_time);
    const int clock_cap = limits.timed ? real_clock_cap(t) : 0;
    c.planned = allots(limits);
    c.may_extend = true;
    if (c.planned) {
        const TimeAllotment a = allocate_time(t.clock, t.time_bank, t.kind != ClockKind::Nominal);
        c.time_for_move = a.time_for_move;
        limits.time.time_bank = a.time_bank;
        c.clock_left = t.clock.time_left;
    } else if (limits.timed && (move_time > 0 || clock_cap > 0)) {
        // A fixed time per move, or the clock's cap under a depth limit, is a limit: no
        // extension beyond it.
        c.time_for_move = move_time > 0 ? move_time : INT32_MAX / 4;
        c.may_extend = false;
        c.clock_left = t.clock.time_left;
    } else {
        c.time_for_move = INT32_MAX / 4;
        c.may_extend = false;
        c.clock_left = INT32_MAX;
    }
    c.cap = clock_cap > 0 ? clock_cap : INT32_MAX;
    if (c.time_for_move > c.cap) c.time_for_move = c.cap;
}

bool classic_iteration_may_start(const ClassicWorker &s, int depth) {
    return !s.clock.planned || depth <= 3 || 3LL * elapsed_time(s) <= 2LL * s.clock.time_for_move;
}

void check_time(ClassicWorker &s) {
    if (helper_clock_check(s)) return;
    // A ponder hit sets the clock anew, from the moment the reply came.
    take_ponder_hit(s, start_classic_clock);
    publish_progress(s);
    ClassicClock &c = s.clock;
    if (elapsed_time(s) >= c.time_for_move) {
        // A score that fell during this iteration may get a second allotment, once, while the
        // clock still shows more than five of them.
        if (!c.may_extend || !s.score_dropped) {
            s.stop = true;
            return;
        }
        c.may_extend = false;
        if (5LL * c.time_for_move >= c.clock_left || c.time_for_move >= c.cap) {
            s.stop = true;
            return;
        }
        c.time_for_move = 2LL * c.time_for_move > c.cap ? c.cap : 2 * c.time_for_move;
    }
    // The caller says whether a line waits that the search must make way for; at the prompt
    // none ever does during a search.
    if (stop_requested(s)) s.stop = true;
}

void settle_time_bank(const ClassicWorker &s, SearchLimits &limits) {
    if (allots(limits) && limits.time.clock.moves_to_tc != 0)
        limits.time.time_bank = bank_after_move(limits.time.time_bank, s.clock.time_for_move,
                                                limits.time.clock.increment, elapsed_time(s));
}
