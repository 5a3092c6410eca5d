// The time allotment of one move, from the clock as the interface reported it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "search/internal.h"

namespace {

// The clocks come from the interface as they are; a share of a huge clock (or a bank grown
// from a huge increment) still has to fit the int it is kept in.
int clamp_centiseconds(double t) {
    if (std::isnan(t)) return 0;
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

// Centiseconds kept back on the real clock for what the interface and the process take
// around the search (reading the clock, sending the move, the pipe).
constexpr double LAG_MARGIN = 30.0;

} // namespace

TimeAllotment allocate_time(const TimeControl &tc, int time_bank, bool protocol) {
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
    if (protocol) {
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

int clock_limit(const TimeControl &tc, int moves_left) {
    const double left = static_cast<double>(tc.time_left);
    const double usable = left - (LAG_MARGIN + left / 50.0);
    if (usable <= 1.0) return 1;
    if (tc.moves_to_tc == 0) return clamp_centiseconds(usable / 2.0);
    // Three times the even share: even spent on every move, the clock lasts the period.
    const double share = usable / static_cast<double>(moves_left < 1 ? 1 : moves_left);
    return clamp_centiseconds(std::max(1.0, std::min(3.0 * share, usable)));
}

int bank_after_move(int time_bank, int time_for_move, long increment, int elapsed) {
    return clamp_centiseconds(static_cast<double>(time_bank) + time_for_move + static_cast<double>(increment) -
                              elapsed);
}
