// What the shell makes of the search: the thinking line in both modes, the report that prints it
// only while posting, the input test that stops a search only under the protocol, the book move
// played without a search, and the table's memory report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell_util.h"
#include "test_util.h"

namespace {

// Puts the search start the given centiseconds into the past.
void started_ago(SearchState &s, int centis) {
    const WallTime now = wall_now();
    long total = now.seconds * 1000 + now.millis - static_cast<long>(centis) * 10;
    s.start = {total / 1000, total % 1000};
}

// A search state with the line e2e4 e7e5 at the root, as a search of the start position leaves it.
struct ThinkingTest : ::testing::Test {
    std::unique_ptr<SearchState> state = std::make_unique<SearchState>();
    SearchState &s = *state;
    void SetUp() override {
        init_game(s.pos);
        Move e2e4;
        ASSERT_TRUE(parse_coord_move(s.pos, "e2e4", &e2e4));
        s.pv[1][1] = e2e4;
        s.pv[1][2] = Move{0, E7, E5, EMPTY, 0, 0, 0};
        s.pv_length[1] = 3;
    }
    std::string line(int xboard_mode, int score) {
        testing::internal::CaptureStdout();
        print_thinking(s, xboard_mode, score);
        return testing::internal::GetCapturedStdout();
    }
};

using ShellReportTest = test::ShellTest;

} // namespace

TEST_F(ThinkingTest, ThinkingLines) {
    s.iteration_depth = 7;
    s.nodes = 56789;
    started_ago(s, 1234);
    std::string out = line(1, 25);
    long depth = 0, score = 0, centis = 0, count = 0;
    char a[8] = "", b[8] = "";
    ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %ld %7s %7s", &depth, &score, &centis, &count, a, b), 6) << out;
    EXPECT_GE(centis, 1234);
    EXPECT_LT(centis, 1244);
    EXPECT_EQ(out, "7 25 " + std::to_string(centis) + " 56789 e2e4 e7e5 \n");

    out = line(1, MATE - 2);
    EXPECT_EQ(out.substr(0, 9), "7 999998 ");

    s.iteration_depth = 5;
    struct Case {
        int score, length;
        const char *text;
    } cases[] = {
        {-35, 3, "5 -0.35  e2e4 e7e5 \n"},
        {35, 2, "5  0.35  e2e4 \n"},
        {0, 1, "5  0.00  \n"},
        {MATE - 2, 1, "5  9999.98  \n"},
        {-(MATE - 3), 0, "5 -9999.97  \n"},
    };
    for (const Case &c : cases) {
        s.pv_length[1] = c.length;
        EXPECT_EQ(line(0, c.score), c.text);
    }
}

// The engine's report prints the line of the session's mode, and nothing while posting is off.
TEST_F(ShellReportTest, ThinkingPrintsOnlyWhilePosting) {
    SearchState &s = *e.search;
    init_game(s.pos);
    Move e2e4;
    ASSERT_TRUE(parse_coord_move(s.pos, "e2e4", &e2e4));
    s.pv[1][1] = e2e4;
    s.pv_length[1] = 2;
    s.iteration_depth = 4;
    s.nodes = 321;
    s.start = wall_now();
    ASSERT_EQ(s.report, &e.report);
    const struct {
        int post, xboard;
        const char *text; // nullptr: the protocol's line with its time
    } cases[] = {{0, 0, ""}, {0, 1, ""}, {1, 0, "4 -0.12  e2e4 \n"}, {1, 1, nullptr}};
    for (const auto &c : cases) {
        e.session.post_output = c.post;
        e.session.xboard_mode = c.xboard;
        testing::internal::CaptureStdout();
        s.report->thinking(s, -12);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.text) {
            EXPECT_EQ(out, c.text) << c.post << " " << c.xboard;
        } else {
            long centis = -1;
            ASSERT_EQ(std::sscanf(out.c_str(), "4 -12 %ld 321 ", &centis), 1) << out;
            EXPECT_EQ(out, "4 -12 " + std::to_string(centis) + " 321 e2e4 \n");
        }
    }
}

// Lines as the reader thread queues them, and the end of the input.
void queue_lines(Engine &e, std::initializer_list<const char *> lines, bool ended = false) {
    std::lock_guard<std::mutex> guard(e.input.lock);
    for (const char *line : lines) e.input.lines.push_back(line);
    e.input.ended = ended;
}

std::vector<std::string> queued(Engine &e) {
    std::lock_guard<std::mutex> guard(e.input.lock);
    return {e.input.lines.begin(), e.input.lines.end()};
}

// The engine to move as White at the start, on a clock of the given centiseconds.
void engine_on_move(Engine &e, int profile, int protocol, long clock) {
    new_game(e);
    e.session.search_profile = profile;
    e.session.xboard_mode = protocol;
    e.session.post_output = 0;
    e.game.computer_side = WHITE;
    e.game.clock.moves_to_tc = 0;
    e.game.clock.time_left = e.game.clock.opp_time = clock;
    e.game.clock_known = protocol != 0;
}

// Under the protocol the lines that arrive during the search are answered at once where they
// need no new search, "ping" waits for the move, and the first line that changes the game stops
// the search and stays for the command loop, with those behind it. At the prompt, lines typed
// during a search wait until the engine has moved. Both profiles.
TEST_F(ShellReportTest, LinesDuringTheSearch) {
    for (int profile : {PROFILE_CLASSIC, PROFILE_STRONG}) {
        // A clock of 1000 seconds: only the line can end this search soon.
        engine_on_move(e, profile, 1, 100000);
        queue_lines(e, {"time 1000", "ping 3", "otim 500", "force", "ping 4"});
        ::testing::internal::CaptureStdout();
        engine_turn(e);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, 5), "move ") << profile;
        EXPECT_NE(out.find("\npong 3\n"), std::string::npos) << out;
        EXPECT_EQ(game.clock.time_left, 1000) << profile;
        EXPECT_EQ(game.clock.opp_time, 500) << profile;
        EXPECT_EQ(queued(e), (std::vector<std::string>{"force", "ping 4"})) << profile;
        EXPECT_EQ(pos.history_count, 1) << "the engine's move alone";
        queue_lines(e, {});
        e.input.lines.clear();

        // At the prompt, on a clock of a tenth of a second: the line waits, unread.
        engine_on_move(e, profile, 0, 10);
        queue_lines(e, {"time 1000"});
        ::testing::internal::CaptureStdout();
        engine_turn(e);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(game.clock.time_left, 10) << "read at the prompt, profile " << profile;
        EXPECT_EQ(queued(e), std::vector<std::string>{"time 1000"});
        e.input.lines.clear();
    }
}

// Lines that arrive from another thread while a search of two threads runs, as the reader
// thread delivers them: the shell's thread answers them while the search prints its lines, then
// the stop. In an analysis, "." reports on the running search. Both profiles; the
// ThreadSanitizer build runs this test.
TEST_F(ShellReportTest, ThreadsAnswerLinesWhileTheSearchRuns) {
    auto deliver = [this](std::vector<std::string> lines) {
        return std::thread([this, lines] {
            for (const std::string &line : lines) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                std::lock_guard<std::mutex> guard(e.input.lock);
                e.input.lines.push_back(line);
                e.input.changed.notify_all();
            }
        });
    };
    e.threads.count = 2;
    for (int profile : {PROFILE_CLASSIC, PROFILE_STRONG}) {
        engine_on_move(e, profile, 1, 100000);
        e.session.post_output = 1;
        std::thread feeder = deliver({"time 90000", "hint", "nopost", "post", "ping 2", "draw", "force"});
        ::testing::internal::CaptureStdout();
        engine_turn(e);
        const std::string out = ::testing::internal::GetCapturedStdout();
        feeder.join();
        EXPECT_NE(out.find("\nmove "), std::string::npos) << out;
        EXPECT_NE(out.find("pong 2\n"), std::string::npos) << out;
        EXPECT_EQ(game.clock.time_left, 90000);
        EXPECT_EQ(queued(e), std::vector<std::string>{"force"});
        e.input.lines.clear();

        new_game(e);
        e.session.search_profile = profile;
        e.session.xboard_mode = 1;
        e.session.analyzing = true;
        feeder = deliver({".", "bk", ".", "exit"});
        ::testing::internal::CaptureStdout();
        analyse(e);
        const std::string analysis = ::testing::internal::GetCapturedStdout();
        feeder.join();
        EXPECT_NE(analysis.find("stat01: "), std::string::npos) << analysis;
        EXPECT_EQ(queued(e), std::vector<std::string>{"exit"});
        e.input.lines.clear();
        e.session.analyzing = false;
    }
    e.threads.count = 1;
}

// Under the protocol the end of the input ends the search as a line would: the engine moves.
TEST_F(ShellReportTest, EndedInputStopsTheSearch) {
    for (int profile : {PROFILE_CLASSIC, PROFILE_STRONG}) {
        engine_on_move(e, profile, 1, 100000);
        queue_lines(e, {}, true);
        ::testing::internal::CaptureStdout();
        engine_turn(e);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, 5), "move ") << profile;
        e.input.ended = false;
    }
}

TEST_F(ShellReportTest, BookMoveWithoutSearch) {
    // A book whose one entry is the position after e2e4, in a directory of its own.
    char dir[] = "/tmp/movra_shell_book_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/movra.obk";
    ASSERT_TRUE(test::play(pos, "e2e4"));
    const HashKey after = pos.key;
    init_game(pos);
    const BookEntry entry{after.low, after.high, 5, 0};
    const uint32_t entries = 1;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&entry, sizeof entry, 1, f);
    std::fwrite(&entries, sizeof entries, 1, f);
    std::fclose(f);
    e.book.path = path.c_str();
    e.book.enabled = 1;

    game.computer_side = WHITE;
    e.session.post_output = 1; // a search would print its thinking
    game.time_bank = 250;
    e.search->nodes = 77;
    e.search->time_for_move = -12345; // think sets it first thing
    testing::internal::CaptureStdout();
    engine_turn(e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 0 0 0 (Book move)\n\ne2e4\n");
    EXPECT_EQ(pos.board[E4], WPAWN);
    EXPECT_EQ(e.exit_code, -1);
    EXPECT_EQ(e.search->time_for_move, -12345); // nothing searched
    EXPECT_EQ(e.search->nodes, 0);              // the turn's count starts afresh, as before every turn
    EXPECT_EQ(game.time_bank, 250);

    e.book.path = "movra.obk";
    std::remove(path.c_str());
    rmdir(dir);
}

// The start-up report of the table, for the default size and the smallest.
TEST_F(ShellReportTest, MemoryReport) {
    const struct {
        int32_t size;
        const char *text;
    } cases[] = {
        {0, "\nMemory Allocation:\n262144 hash entries * 24 bytes/entry = 6144 kb of RAM\n"},
        {1, "\nMemory Allocation:\n32768 hash entries * 24 bytes/entry = 768 kb of RAM\n"},
    };
    for (const auto &c : cases) {
        TranspositionTable tt;
        ASSERT_TRUE(alloc_hash_table(tt, c.size));
        testing::internal::CaptureStdout();
        print_memory_report(tt);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << c.size;
        free_hash_table(tt);
    }
}

namespace {

// A thinking line under the protocol without its time and nodes: depth, score and moves.
struct LineKey {
    int depth = 0, score = 0;
    std::string moves;
    bool operator==(const LineKey &o) const { return depth == o.depth && score == o.score && moves == o.moves; }
};
std::vector<LineKey> thinking_lines(const std::string &out) {
    std::vector<LineKey> lines;
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        at = end == std::string::npos ? out.size() : end + 1;
        LineKey k;
        long centis = 0, nodes = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%d %d %ld %ld %n", &k.depth, &k.score, &centis, &nodes, &used) < 4) continue;
        k.moves = line.substr(static_cast<size_t>(used));
        lines.push_back(k);
    }
    return lines;
}

// The search of one middlegame position to a fixed depth with the report posting under the
// protocol; its thinking lines.
std::vector<LineKey> searched_lines(Engine &e, int profile, int depth) {
    SearchState &s = *e.search;
    test::setup(s.pos, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    clear_hash_table(e.table);
    clear_strong_tables(s);
    e.session.post_output = 1;
    e.session.xboard_mode = 1;
    SearchLimits limits;
    limits.profile = profile;
    limits.depth = depth;
    testing::internal::CaptureStdout();
    think(s, limits);
    return thinking_lines(testing::internal::GetCapturedStdout());
}

} // namespace

// The strong profile prints a line when the best line changes within an iteration and at the
// iteration's end, but never the same depth, score and moves twice in a row, and every depth
// from the third on still shows a line. The classic profile keeps its lines as they always were,
// the line at the end of an iteration included when it repeats the last new best line.
TEST_F(ShellReportTest, StrongProfilePrintsNoLineTwice) {
    const std::vector<LineKey> strong = searched_lines(e, PROFILE_STRONG, 12);
    ASSERT_FALSE(strong.empty());
    for (size_t i = 1; i < strong.size(); i++)
        EXPECT_FALSE(strong[i] == strong[i - 1]) << "depth " << strong[i].depth << ": " << strong[i].moves;
    for (int depth = 3; depth <= 12; depth++) {
        bool shown = false;
        for (const LineKey &k : strong) shown = shown || k.depth == depth;
        EXPECT_TRUE(shown) << "no line of depth " << depth;
    }
    const std::vector<LineKey> classic = searched_lines(e, PROFILE_CLASSIC, 5);
    int repeats = 0;
    for (size_t i = 1; i < classic.size(); i++) repeats += classic[i] == classic[i - 1];
    EXPECT_GT(repeats, 0) << "the classic profile's end-of-iteration lines are gone";
}

// The test of the report itself: the same line again is left out, a changed score or move, a
// deeper iteration or a new search prints; the classic profile prints every line.
TEST_F(ShellReportTest, RepeatedLineTest) {
    SearchState &s = *e.search;
    init_game(s.pos);
    Move e2e4, d2d4;
    ASSERT_TRUE(parse_coord_move(s.pos, "e2e4", &e2e4));
    ASSERT_TRUE(parse_coord_move(s.pos, "d2d4", &d2d4));
    s.pv[1][1] = e2e4;
    s.pv_length[1] = 2;
    s.iteration_depth = 5;
    s.start = wall_now();
    SearchLimits limits;
    limits.profile = PROFILE_STRONG;
    s.limits = &limits;
    e.session.post_output = 1;
    e.session.xboard_mode = 0;
    auto printed = [&](int score) {
        testing::internal::CaptureStdout();
        s.report->thinking(s, score);
        return !testing::internal::GetCapturedStdout().empty();
    };
    EXPECT_TRUE(printed(20));
    EXPECT_FALSE(printed(20));
    EXPECT_TRUE(printed(25));
    s.pv[1][1] = d2d4;
    EXPECT_TRUE(printed(25));
    EXPECT_FALSE(printed(25));
    s.iteration_depth = 6;
    EXPECT_TRUE(printed(25));
    s.start.millis = (s.start.millis + 1) % 1000;
    s.start.seconds += s.start.millis == 0;
    EXPECT_TRUE(printed(25));
    limits.profile = PROFILE_CLASSIC;
    EXPECT_TRUE(printed(25));
    EXPECT_TRUE(printed(25));
    s.limits = nullptr;
}
