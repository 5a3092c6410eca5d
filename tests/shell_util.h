// In-process helpers for the shell tests: a fresh engine record with the smallest table, and a
// line handled with its standard output captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "shell/shell.h"
#include "test_util.h"

namespace test {

struct ShellTest : ::testing::Test {
    std::unique_ptr<Engine> engine = new_engine();
    Engine &e = *engine;
    Game &game = e.game;
    Position &pos = e.game.pos;

    void SetUp() override {
        ASSERT_TRUE(alloc_hash_table(e.table, 1)); // the smallest table is plenty for these searches
        e.session.show_diagram = 0;
    }
    void TearDown() override { free_hash_table(e.table); }

    // A new game from the position: the game's settings as every new game starts them.
    void set_position(const char *fen) {
        new_game(e);
        test::setup(pos, fen);
    }

    // Handles one line as the command loop does and returns what it printed.
    std::string handle(const std::string &line) {
        char buffer[LINE_SIZE];
        std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
        ::testing::internal::CaptureStdout();
        handle_line(e, buffer);
        return ::testing::internal::GetCapturedStdout();
    }

    std::string diagram(int orientation) {
        ::testing::internal::CaptureStdout();
        display_board(pos, stdout, orientation);
        return ::testing::internal::GetCapturedStdout();
    }
};

} // namespace test
