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

// A thinking line e2e4 e7e5, as a search of the start position reports it.
struct ThinkingTest : ::testing::Test {
    ThinkingLine t;
    void SetUp() override {
        Position pos;
        init_game(pos);
        Move e2e4;
        ASSERT_TRUE(parse_coord_move(pos, "e2e4", &e2e4));
        t.line = {e2e4, Move{0, E7, E5, EMPTY, 0, 0, 0}};
    }
    std::string line(int xboard_mode, int score) {
        t.score = score;
        testing::internal::CaptureStdout();
        print_thinking(t, xboard_mode);
        return testing::internal::GetCapturedStdout();
    }
};

using ShellReportTest = test::ShellTest;

} // namespace

TEST_F(ThinkingTest, ThinkingLines) {
    t.depth = 7;
    t.nodes = 56789;
    t.centiseconds = 1234;
    EXPECT_EQ(line(1, 25), "7 25 1234 56789 e2e4 e7e5 \n");
    EXPECT_EQ(line(1, MATE - 2).substr(0, 9), "7 999998 ");

    t.depth = 5;
    const std::vector<Move> full = t.line;
    struct Case {
        int score, length;
        const char *text;
    } cases[] = {
        {-35, 2, "5 -0.35  e2e4 e7e5 \n"}, {35, 1, "5  0.35  e2e4 \n"},        {0, 0, "5  0.00  \n"},
        {MATE - 2, 0, "5  9999.98  \n"},   {-(MATE - 3), 0, "5 -9999.97  \n"},
    };
    for (const Case &c : cases) {
        t.line.assign(full.begin(), full.begin() + c.length);
        EXPECT_EQ(line(0, c.score), c.text);
    }
}

// The engine's report prints the line of the session's mode, and nothing while posting is off,
// nor a line of an analysis or a ponder search that was told to stop.
TEST_F(ShellReportTest, ThinkingPrintsOnlyWhilePosting) {
    init_game(pos);
    Move e2e4;
    ASSERT_TRUE(parse_coord_move(pos, "e2e4", &e2e4));
    ThinkingLine t;
    t.line = {e2e4};
    t.depth = 4;
    t.nodes = 321;
    t.centiseconds = 56;
    t.score = -12;
    ASSERT_EQ(e.search.report, &e.report);
    const struct {
        int post, xboard;
        bool analysing, stopped;
        const char *text;
    } cases[] = {{0, 0, false, false, ""},
                 {0, 1, false, false, ""},
                 {1, 0, false, false, "4 -0.12  e2e4 \n"},
                 {1, 1, false, false, "4 -12 56 321 e2e4 \n"},
                 {1, 1, false, true, "4 -12 56 321 e2e4 \n"},
                 {1, 1, true, true, ""},
                 {1, 0, true, false, "4 -0.12  e2e4 \n"}};
    for (const auto &c : cases) {
        e.session.post_output = c.post;
        e.session.xboard_mode = c.xboard;
        e.session.mode = c.analysing ? ShellMode::AnalysisSearch : ShellMode::Thinking;
        t.stopped = c.stopped;
        testing::internal::CaptureStdout();
        e.search.report->thinking(t);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text) << c.post << " " << c.xboard;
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
    set_search_threads(e.search, 2);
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
        e.session.mode = ShellMode::Analysing;
        feeder = deliver({".", "bk", ".", "exit"});
        ::testing::internal::CaptureStdout();
        analyse(e);
        const std::string analysis = ::testing::internal::GetCapturedStdout();
        feeder.join();
        EXPECT_NE(analysis.find("stat01: "), std::string::npos) << analysis;
        EXPECT_EQ(queued(e), std::vector<std::string>{"exit"});
        e.input.lines.clear();
        e.session.mode = ShellMode::Waiting;
    }
    set_search_threads(e.search, 1);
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
    e.last_search.nodes = 77;
    e.search.progress.depth = -12345; // a search would publish its progress first thing
    testing::internal::CaptureStdout();
    engine_turn(e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 0 0 0 (Book move)\n\ne2e4\n");
    EXPECT_EQ(pos.board[E4], WPAWN);
    EXPECT_EQ(e.exit_code, -1);
    EXPECT_EQ(e.search.progress.depth, -12345); // nothing searched
    EXPECT_EQ(e.last_search.nodes, 0);          // the turn's count starts afresh, as before every turn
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
    bool operator==(const LineKey &o) const {
        return depth == o.depth && score == o.score && moves == o.moves;
    }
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
        if (std::sscanf(line.c_str(), "%d %d %ld %ld %n", &k.depth, &k.score, &centis, &nodes, &used) < 4)
            continue;
        k.moves = line.substr(static_cast<size_t>(used));
        lines.push_back(k);
    }
    return lines;
}

// The search of one middlegame position to a fixed depth with the report posting under the
// protocol; its thinking lines.
std::vector<LineKey> searched_lines(Engine &e, int profile, int depth) {
    SearchRequest request;
    test::setup(request.pos, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -");
    clear_hash_table(e.table);
    clear_search_memory(e.search);
    e.session.post_output = true;
    e.session.xboard_mode = true;
    e.session.search_profile = profile;
    request.limits.depth = depth;
    testing::internal::CaptureStdout();
    run_search(e, ShellMode::Thinking, request);
    e.session.mode = ShellMode::Waiting;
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
    init_game(pos);
    Move e2e4, d2d4;
    ASSERT_TRUE(parse_coord_move(pos, "e2e4", &e2e4));
    ASSERT_TRUE(parse_coord_move(pos, "d2d4", &d2d4));
    ThinkingLine t;
    t.line = {e2e4};
    t.depth = 5;
    e.report.strong = true;
    e.report.last_line = PrintedLine{};
    e.session.post_output = true;
    e.session.xboard_mode = false;
    auto printed = [&](int score) {
        t.score = score;
        testing::internal::CaptureStdout();
        e.report.thinking(t);
        return !testing::internal::GetCapturedStdout().empty();
    };
    EXPECT_TRUE(printed(20));
    EXPECT_FALSE(printed(20));
    EXPECT_TRUE(printed(25));
    t.line = {d2d4};
    EXPECT_TRUE(printed(25));
    EXPECT_FALSE(printed(25));
    t.depth = 6;
    EXPECT_TRUE(printed(25));
    e.report.last_line = PrintedLine{}; // a new search, as run_search starts it
    EXPECT_TRUE(printed(25));
    e.report.strong = false;
    EXPECT_TRUE(printed(25));
    EXPECT_TRUE(printed(25));
}
