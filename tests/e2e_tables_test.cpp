// The endgame tables end to end: -mktables generates them with its progress, the user mode
// takes a folder from "egtpath" and the Engine Settings option, plays a long mate from them with
// its exact distance in the thinking output and counts the hits, and a folder with a damaged
// file is refused file by file while the engine plays on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pipe_util.h"

namespace {

namespace fs = std::filesystem;

const std::string &folder() {
    static std::string made;
    if (made.empty()) {
        char name[] = "/tmp/movra-e2e-tables-XXXXXX";
        if (!mkdtemp(name)) return made;
        const test::RunResult r =
            test::run_binary({"-mktables", name, "-men", "3", "-threads", "2"}, "", "", 300000);
        if (r.exit_code == 0) made = name;
    }
    return made;
}

// KNvK's longest win: White mates in 8 moves, 15 plies (see docs/endgames.md).
constexpr const char *LONG_MATE = "8/8/8/8/5M2/8/7k/K7 w - - 0 1";
const std::string LONG_MATE_SCORE = std::to_string(1000000 - 1 - 15);

} // namespace

TEST(Tables, GeneratedWithProgress) {
    ASSERT_FALSE(folder().empty());
    for (const char *name : {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"})
        EXPECT_TRUE(fs::exists(folder() + "/" + name + ".mktb")) << name;
    EXPECT_TRUE(fs::exists(folder() + "/summary.tsv"));
    const test::RunResult bad = test::run_binary({"-mktables", folder(), "-men", "9"}, "");
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_NE(bad.err.find("Bad -mktables options"), std::string::npos) << bad.err;
}

// The exact distance of a mate far beyond the depth, from egtpath and from the option; "tables"
// tells the hits; an empty option unloads them and the same depth sees no mate.
TEST(Tables, UserModePlaysFromTheTables) {
    ASSERT_FALSE(folder().empty());
    const std::string input = "xboard\nprotover 2\negtpath movra " + folder() + "\npost\nsetboard " +
                              LONG_MATE + "\nsd 4\ngo\ntables\noption Endgame tables=\nsetboard " +
                              LONG_MATE + "\ngo\ntables\noption Endgame tables=" + folder() +
                              "\ntables\nquit\n";
    const test::RunResult r = test::run_binary({"-user"}, input);
    const size_t unloaded = r.out.find("No endgame tables loaded.");
    ASSERT_NE(unloaded, std::string::npos) << r.out;
    const std::string with = r.out.substr(0, unloaded), without = r.out.substr(unloaded);
    EXPECT_NE(with.find(" " + LONG_MATE_SCORE + " "), std::string::npos) << with;
    EXPECT_NE(with.find("move "), std::string::npos) << with;
    EXPECT_NE(with.find("5 endgame tables of up to 3 men from " + folder() + "; the last search took "),
              std::string::npos)
        << with;
    EXPECT_EQ(with.find("took 0 positions"), std::string::npos) << with;
    EXPECT_EQ(without.find(" " + LONG_MATE_SCORE + " "), std::string::npos) << without;
    EXPECT_NE(without.find("5 endgame tables of up to 3 men from " + folder()), std::string::npos) << without;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
}

// A truncated file and a damaged one are refused by name, the others load and the engine plays;
// a folder without tables is refused whole.
TEST(Tables, DamagedFolderIsRefusedAndTheEnginePlaysOn) {
    ASSERT_FALSE(folder().empty());
    const std::string bad = folder() + "-bad";
    fs::create_directories(bad);
    for (const char *name : {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"})
        fs::copy_file(folder() + "/" + name + ".mktb", bad + "/" + name + ".mktb",
                      fs::copy_options::overwrite_existing);
    fs::resize_file(bad + "/KNvK.mktb", fs::file_size(bad + "/KNvK.mktb") - 1);
    {
        std::fstream f(bad + "/KQvK.mktb", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x55');
    }
    const std::string input = "xboard\nprotover 2\negtpath movra " + bad +
                              "\negtpath movra /nonexistent\ntables\n"
                              "setboard " +
                              LONG_MATE + "\nsd 3\ngo\nquit\n";
    const test::RunResult r = test::run_binary({"-user"}, input);
    EXPECT_NE(r.out.find("tellusererror endgame tables: 3 loaded from " + bad), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(bad + "/KNvK.mktb: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(truncated or damaged)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(bad + "/KQvK.mktb: damaged data"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tellusererror no endgame tables could be loaded from /nonexistent"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("No endgame tables loaded."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("move "), std::string::npos) << r.out;
    EXPECT_EQ(r.exit_code, 0);
    fs::remove_all(bad);
}
