// The fixture of tests that work on a position of their own, at the start of a game.
#pragma once

#include <gtest/gtest.h>

#include "board/board.h"

namespace test {

struct BoardTest : ::testing::Test {
    Position pos;
    void SetUp() override { init_game(pos); }
};

} // namespace test
