// Several search threads over the protocol: -threads on the command line and the "cores"
// command; the engine plays legal moves, its thinking lines count the nodes of all threads, and
// it ends cleanly. scripts/test also runs this under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hardening_util.h"
#include "test_util.h"

namespace {

// Reads until a whole "move ..." line stands in the output after offset from; its move, "" when
// none came in time. *at is where the line starts.
std::string read_move(test::LiveEngine &e, size_t from, int limit, size_t *at) {
    const long deadline = test::monotonic_millis() + limit;
    for (;;) {
        const size_t start = e.out.find("\nmove ", from);
        const size_t end = start == std::string::npos ? start : e.out.find('\n', start + 1);
        if (end != std::string::npos) {
            *at = start;
            return e.out.substr(start + 6, end - start - 6);
        }
        if (!test::read_more(e, deadline) || test::monotonic_millis() > deadline) return "";
    }
}

// The node figures of the thinking lines ("depth score time nodes line") in out[from, to).
std::vector<long> thinking_nodes(const std::string &out, size_t from, size_t to) {
    std::vector<long> nodes;
    std::istringstream lines(out.substr(from, to - from));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        long depth, score, time, n;
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
            (words >> depth >> score >> time >> n))
            nodes.push_back(n);
    }
    return nodes;
}

} // namespace

TEST(Threads, EngineMovesUnderTheProtocol) {
    struct Case {
        std::vector<std::string> args;
        const char *before_moves;
    } cases[] = {
        {{"-threads", "2"}, ""},
        {{}, "cores 2\n"},
        {{"-THREADS", "4"}, ""},
        {{"-threads", "3"}, "cores 1\n"}, // "cores" overrides the command line
    };
    for (const Case &c : cases) {
        const std::string what =
            (c.args.empty() ? std::string("no option") : c.args[0] + " " + c.args[1]) + ", " + c.before_moves;
        const std::string dir = test::make_temp_dir(); // no book here
        test::LiveEngine e = test::start_engine(c.args, dir);
        ASSERT_GE(e.pid, 0);
        ASSERT_TRUE(
            test::send(e, std::string("xboard\nprotover 2\nnew\nvariant knightmate\nlevel 0 0:05 0\npost\n") +
                              c.before_moves + "e2e4\n"));
        const int limit = 20000 * test::time_scale();
        size_t first_end = 0, second_end = 0;
        const std::string reply = read_move(e, 0, limit, &first_end);
        ASSERT_NE(reply, "") << what << "\n" << e.out;
        // The engine takes White's side from here and moves again.
        ASSERT_TRUE(test::send(e, "go\n"));
        const size_t second_start = first_end + 1;
        const std::string second = read_move(e, second_start, limit, &second_end);
        ASSERT_NE(second, "") << what << "\n" << e.out;
        ASSERT_TRUE(test::send(e, "nodes\nquit\n"));
        const int code = test::wait_exit(e, limit);
        std::filesystem::remove_all(dir);

        Position pos;
        init_game(pos);
        ASSERT_TRUE(test::play(pos, "e2e4"));
        EXPECT_TRUE(test::play(pos, reply.c_str())) << what << ": " << reply;
        EXPECT_TRUE(test::play(pos, second.c_str())) << what << ": " << second;
        // Within one search the thinking lines count up: the helpers' nodes only add to them.
        const std::vector<long> nodes = thinking_nodes(e.out, second_start, second_end);
        EXPECT_FALSE(nodes.empty()) << what; // depth 3 is always searched, and shown
        for (size_t i = 1; i < nodes.size(); i++) EXPECT_GE(nodes[i], nodes[i - 1]) << what;
        EXPECT_NE(e.out.find("Number of nodes: "), std::string::npos) << what;
        EXPECT_EQ(e.out.find("Number of nodes: 0 "), std::string::npos) << what;
        EXPECT_EQ(e.out.find("ThreadSanitizer"), std::string::npos) << what << "\n" << e.out;
        EXPECT_EQ(code, 0) << what;
    }
}
