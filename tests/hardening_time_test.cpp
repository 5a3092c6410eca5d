// Clock values at the edge of what the protocol lines can carry. The allotment is kept in an
// int; a share of a huge clock must saturate there, not wrap into a negative allotment (which
// made the engine move at once): the conversion is undefined, and the sanitizer build stops on it.
#include <gtest/gtest.h>

#include <climits>

#include "search/internal.h"
#include "search_util.h"

namespace {

struct ClockCase {
    const char *name;
    long moves, base, left, opp, inc;
    int protocol;
    int bank;
    int expected;
};

using HardeningTime = search_test::SearchTest;

} // namespace

TEST_F(HardeningTime, HugeClocksSaturateTheAllotment) {
    const ClockCase cases[] = {
        {"sudden death, clock at LONG_MAX", 0, LONG_MAX, LONG_MAX, LONG_MAX, 0, 1, 0, INT_MAX},
        {"sudden death, 10^13 centiseconds", 0, 6000, 10000000000000L, 100, 0, 0, 0, INT_MAX},
        {"sudden death, clock at LONG_MIN", 0, 6000, LONG_MIN, 100, 0, 1, 0, INT_MIN},
        {"conventional, huge base", 40, LONG_MAX, 30000, 30000, 0, 1, 0, INT_MAX},
        {"conventional, huge base and a bank", 40, 999999999999L, 30000, 30000, 0, 0, INT_MAX / 2, INT_MAX},
    };
    for (const ClockCase &c : cases) {
        TimeControl tc;
        tc.moves_to_tc = c.moves;
        tc.base_time = c.base;
        tc.minutes_per_game = 10;
        tc.time_left = c.left;
        tc.opp_time = c.opp;
        tc.increment = c.inc;
        EXPECT_EQ(allocate_time(tc, c.bank, c.protocol != 0).time_for_move, c.expected) << c.name;
    }
}

// What a move leaves unused goes to the bank; with an increment near the top of an int the sum
// saturates instead of overflowing into a bank that would starve every later move.
TEST_F(HardeningTime, BankSaturatesAfterAHugeIncrement) {
    set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    SearchLimits limits;
    limits.timed = true;
    limits.time.clock.moves_to_tc = 40;
    limits.time.clock.base_time = 4400; // 55 centiseconds a move: half the share of 110
    limits.time.clock.time_left = limits.time.clock.opp_time = 4400;
    limits.time.clock.increment = INT_MAX;
    limits.time.time_bank = 0;
    const Move m = think_classic(s, limits);
    EXPECT_NE(m.from, 0);
    EXPECT_GT(limits.time.time_bank, INT_MAX / 2);
}
