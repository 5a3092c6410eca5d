// Clock values at the edge of what the protocol lines can carry. The allotment is kept in an
// int; a share of a huge clock must saturate there, not wrap into a negative allotment (which
// made the engine move at once): the conversion is undefined, and the sanitizer build stops on it.
#include <gtest/gtest.h>

#include <climits>

#include "search/search.h"
#include "search_util.h"
#include "shell/shell.h"

namespace {

struct ClockCase {
    const char *name;
    long moves, base, left, opp, inc;
    int protocol;
    int bank;
    int expected;
};

} // namespace

TEST(HardeningTime, HugeClocksSaturateTheAllotment) {
    const ClockCase cases[] = {
        {"sudden death, clock at LONG_MAX", 0, LONG_MAX, LONG_MAX, LONG_MAX, 0, 1, 0, INT_MAX},
        {"sudden death, 10^13 centiseconds", 0, 6000, 10000000000000L, 100, 0, 0, 0, INT_MAX},
        {"sudden death, clock at LONG_MIN", 0, 6000, LONG_MIN, 100, 0, 1, 0, INT_MIN},
        {"conventional, huge base", 40, LONG_MAX, 30000, 30000, 0, 1, 0, INT_MAX},
        {"conventional, huge base and a bank", 40, 999999999999L, 30000, 30000, 0, 0, INT_MAX / 2, INT_MAX},
    };
    for (const ClockCase &c : cases) {
        moves_to_tc = c.moves;
        base_time = c.base;
        minutes_per_game = 10;
        time_left = c.left;
        opp_time = c.opp;
        increment = c.inc;
        xboard_mode = c.protocol;
        time_bank = c.bank;
        allocate_time();
        EXPECT_EQ(time_for_move, c.expected) << c.name;
    }
    xboard_mode = 0;
    time_bank = 0;
}

// What a move leaves unused goes to the bank; with an increment near the top of an int the sum
// saturates instead of overflowing into a bank that would starve every later move.
TEST(HardeningTime, BankSaturatesAfterAHugeIncrement) {
    search_test::set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    moves_to_tc = 40;
    base_time = 4400; // 10 centiseconds a move
    time_left = opp_time = 4400;
    increment = INT_MAX;
    time_bank = 0;
    search_start = wall_now();
    const Move m = think();
    EXPECT_NE(m.from, 0);
    EXPECT_GT(time_bank, INT_MAX / 2);
    time_bank = 0;
    increment = 0;
    moves_to_tc = 30;
}
