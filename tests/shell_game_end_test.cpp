// The game-end announcements read from gameend.txt in the working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pipe_util.h"
#include "shell_util.h"

namespace {

// Runs announce_game_end in a fresh directory that holds gameend.txt with the given bytes
// (no file at all when contents is null); returns standard output and standard error.
struct Announced {
    std::string out, err;
};

Announced announce_in_dir(const std::string *contents, bool as_directory = false) {
    const std::string dir = test::make_temp_dir();
    const std::string file = dir + "/gameend.txt";
    if (as_directory) std::filesystem::create_directory(file);
    else if (contents) std::ofstream(file, std::ios::binary) << *contents;
    const std::filesystem::path back = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    announce_game_end();
    Announced a;
    a.out = ::testing::internal::GetCapturedStdout();
    a.err = ::testing::internal::GetCapturedStderr();
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
    return a;
}

Announced announce(const std::string &contents) { return announce_in_dir(&contents); }

} // namespace

TEST(GameEnd, UsableLinesInFileOrder) {
    struct Case {
        std::string file, out;
    };
    const Case cases[] = {
        {"Thanks for the game!\n\n  indented\nseek 5 0\n",
         "tellics Thanks for the game!\ntellics seek 5 0\n"},
        {"", ""},
        {"\n\n \n", ""},
        {"only line", "tellics only line\n"},
        // The last line counts without its newline in a file of any length.
        {"gg\nseek 5 0", "tellics gg\ntellics seek 5 0\n"},
        // Carriage returns end lines; trailing blanks and tabs stay.
        {"gg\r\nrematch  \t\r\n", "tellics gg\ntellics rematch  \t\n"},
        {"\tseek 2 12\n", "tellics \tseek 2 12\n"},
    };
    for (const Case &c : cases) {
        const Announced a = announce(c.file);
        EXPECT_EQ(a.out, c.out) << c.file;
        EXPECT_EQ(a.err, "") << c.file;
    }
}

TEST(GameEnd, LongLinesAreCut) {
    const std::string line(400, 'x');
    const Announced a = announce(line + "\n" + line);
    const std::string told = "tellics " + std::string(255, 'x') + "\n";
    EXPECT_EQ(a.out, told + told);
}

TEST(GameEnd, MissingOrUnreadableFile) {
    for (bool as_directory : {false, true}) {
        const Announced a = announce_in_dir(nullptr, as_directory);
        EXPECT_EQ(a.out, "");
        EXPECT_EQ(a.err, "Could not open file gameend.txt!\n");
    }
}
