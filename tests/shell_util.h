// In-process helpers for the shell tests: a fresh game and shell state, and a line handled with
// its standard output captured.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "search/search.h"
#include "shell/shell.h"

namespace test {

struct ShellTest : ::testing::Test {
    void SetUp() override {
        rand_state = 1;
        init_hash_keys();
        if (hash_table == nullptr) {
            hash_size = 1; // the smallest table is plenty for these searches
            ::testing::internal::CaptureStdout();
            alloc_hash_table();
            ::testing::internal::GetCapturedStdout();
        }
        clear_hash_table();
        init_game();
        computer_side = BLACK;
        force_mode = 0;
        show_diagram = 0;
        xboard_mode = 0;
        perft_depth = 4;
        time_left = opp_time = increment = 0;
        nodes = qnodes = 0;
        search_clock_start = search_clock_end = 0;
    }
};

// Handles one line as the command loop does and returns what it printed.
inline std::string handle(const std::string &line) {
    char buffer[LINE_SIZE];
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
    ::testing::internal::CaptureStdout();
    handle_line(buffer);
    return ::testing::internal::GetCapturedStdout();
}

inline std::string diagram(int orientation) {
    ::testing::internal::CaptureStdout();
    display_board(stdout, orientation);
    return ::testing::internal::GetCapturedStdout();
}

} // namespace test
