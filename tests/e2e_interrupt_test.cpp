// Under the protocol a line that arrives while the engine thinks ends the search: the engine moves
// at once instead of using its twenty-second allotment, and then reads the line.
#include <gtest/gtest.h>

#include <string>

#include "hardening_util.h"

TEST(Interrupt, LineDuringTheSearchMakesTheEngineMove) {
    const std::string dir = test::make_temp_dir(); // no book here
    test::LiveEngine e = test::start_engine({}, dir);
    ASSERT_GE(e.pid, 0);
    // Ten minutes on each clock, sudden death: the allotment is 60000 / 30 = 2000 centiseconds.
    ASSERT_TRUE(test::send(e, "xboard\nprotover 2\nnew\nlevel 0 10 0\npost\ntime 60000\notim 60000\ne2e4\n"));
    // A thinking line of depth 4 shows the search past the depths that never look at the input.
    ASSERT_TRUE(test::read_until(e, "\n4 ", 20000 * test::time_scale())) << e.out;
    ASSERT_TRUE(test::send(e, "?\nping 1\n"));
    const long sent = test::monotonic_millis();
    ASSERT_TRUE(test::read_until(e, "\nmove ", 15000)) << e.out;
    EXPECT_LT(test::monotonic_millis() - sent, 1000 * test::time_scale())
        << "the engine went on thinking after the line arrived";
    // Then the waiting line is read and answered.
    ASSERT_TRUE(test::read_until(e, "\npong 1\n", 5000 * test::time_scale())) << e.out;
    test::close_input(e);
    EXPECT_EQ(test::wait_exit(e, 5000 * test::time_scale()), 0);
}
