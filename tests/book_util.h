// The book tests' fixture: fresh keys and book state, and a temporary working directory of its
// own, where movra.obk is written and looked for.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "board/board.h"
#include "book/book.h"

namespace test {

class BookDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        char pattern[] = "/tmp/movra_book_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        init_game(pos);
    }
    void TearDown() override {
        std::remove("movra.obk");
        std::remove("games.pgn");
        rmdir("movra.obk");
        ASSERT_EQ(chdir(old_dir), 0);
        rmdir(dir.c_str());
    }
    char old_dir[4096];
    std::string dir;
    Position pos; // the position looked up or replayed
    Book book;    // movra.obk in the temporary directory
};

} // namespace test
