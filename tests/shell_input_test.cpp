// The line reader and the shape test of move text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace {

// Every line the reader returns for the stream, until it reports the end.
std::vector<std::string> read_all(const std::string &text) {
    std::string copy = text;
    // fmemopen refuses a zero-sized buffer on some systems.
    std::FILE *stream = text.empty() ? std::tmpfile() : fmemopen(copy.data(), copy.size(), "r");
    std::vector<std::string> lines;
    char buffer[LINE_SIZE];
    for (int guard = 0; guard < 100 && read_input_line(buffer, stream); guard++) lines.push_back(buffer);
    // At the end the buffer holds an empty text.
    EXPECT_STREQ(buffer, "");
    std::fclose(stream);
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(ReadInputLine, LinesAndTheirEnds) {
    EXPECT_EQ(read_all(""), Lines{});
    EXPECT_EQ(read_all("\n"), Lines{""});
    EXPECT_EQ(read_all("e2e4\nquit\n"), (Lines{"e2e4", "quit"}));
    // A last line without its newline is still a line; then the end is reported.
    EXPECT_EQ(read_all("new\nquit"), (Lines{"new", "quit"}));
    // A carriage return before the newline belongs to the line end; elsewhere it is text.
    EXPECT_EQ(read_all("ping 7\r\nnew\r"), (Lines{"ping 7", "new"}));
    EXPECT_EQ(read_all("a\rb\n"), Lines{"a\rb"});
    EXPECT_EQ(read_all("\n\nx\n"), (Lines{"", "", "x"}));
}

TEST(ReadInputLine, LongLinesAreCutAt255) {
    const std::string longest(255, 'a');
    const std::string longer = std::string(255, 'b') + std::string(700, 'c');
    const Lines lines = read_all(longest + "\n" + longer + "\r\nnext\n" + longer);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], longest);
    EXPECT_EQ(lines[1], std::string(255, 'b'));
    EXPECT_EQ(lines[2], "next");
    EXPECT_EQ(lines[3], std::string(255, 'b'));
}

TEST(IsMoveText, LetterDigitLetterDigit) {
    struct Case {
        const char *text;
        int expected;
    };
    const Case cases[] = {
        {"e2e4", 1}, {"E2E4", 1}, {"e7e8q", 1}, {"a1h8 and more", 1}, {"z9z0", 1},  {"e2e", 0}, {"e2", 0},
        {"", 0},     {"2e4e", 0}, {"ee44", 0},  {"e2-e4", 0},         {" e2e4", 0}, {"Kf3", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(is_move_text(c.text), c.expected) << c.text;
}
