// The driver and its neighbours: time allotment, the time check and its one extension, input
// polling, thinking lines, the line taken from the table, and think itself on a short clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "book/book.h"
#include "search_util.h"

using search_test::coord;
using search_test::set_up;
using search_test::Snapshot;

namespace {

// Puts the search start the given centiseconds into the past.
void started_ago(int centis) {
    const WallTime now = wall_now();
    long total = now.seconds * 1000 + now.millis - static_cast<long>(centis) * 10;
    search_start = {total / 1000, total % 1000};
}

// Standard input replaced by a pipe for the life of the object.
struct PipedInput {
    int saved = -1;
    int fds[2] = {-1, -1};
    PipedInput() {
        saved = dup(0);
        EXPECT_EQ(pipe(fds), 0);
        dup2(fds[0], 0);
    }
    void send(const char *text) { EXPECT_GT(write(fds[1], text, std::char_traits<char>::length(text)), 0); }
    void hang_up() {
        close(fds[1]);
        fds[1] = -1;
    }
    ~PipedInput() {
        dup2(saved, 0);
        close(saved);
        close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
    }
};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

struct DriverTest : ::testing::Test {
    void SetUp() override { set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -"); }
    void TearDown() override {
        xboard_mode = 0;
        ply = 0;
    }
};

} // namespace

TEST(AllocateTime, Examples) {
    struct Case {
        long moves, base, minutes;
        int bank;
        long left, opp, inc;
        int xboard, time, bank_after;
    } cases[] = {
        {30, 60000, 10, 0, 0, 0, 0, 0, 1900, 0},          // 10 x 6000 / 30 - 100
        {30, 60000, 10, 300, 0, 0, 0, 0, 2100, 100},      // two thirds of the bank spent
        {30, 60000, 10, -300, 0, 0, 0, 0, 1700, -100},    // an overdrawn bank shortens the move
        {40, 33000, 5, 0, 0, 0, 0, 0, 725, 0},            // level 40 5:30: the base in centiseconds
        {40, 6000, 1, 0, 0, 0, 0, 0, 75, 0},              // 40 in 1 minute: half the share, not 50
        {40, 3000, 0, 0, 0, 0, 0, 0, 37, 0},              // 40 in 30 s: never a negative allotment
        {0, 60000, 10, 0, 30000, 0, 0, 0, 1000, 0},       // g = 30
        {0, 60000, 10, 0, 5000, 5000, 0, 1, 83, 0},       // under a minute: g = 60
        {0, 60000, 10, 0, 30000, 0, 1000, 0, 2000, 0},    // the whole increment
        {0, 60000, 10, 0, 1000, 0, 600, 0, 433, 0},       // two thirds of the increment
        {0, 60000, 10, 0, 20000, 30000, 0, 1, 400, 0},    // opponent well ahead: g = 50
        {0, 60000, 10, 0, 30000, 20000, 0, 1, 2000, 0},   // own lead: g = 15
        {0, 60000, 10, 0, 30000, 20000, 0, 0, 1000, 0},   // clocks compared under the protocol only
        {0, 60000, 10, 0, 50000, 60000, 0, 1, 1666, 0},   // ahead by a sixth but TL >= 4M/5: g stays
        {0, 30000, 5, 0, 50000, 60000, 0, 1, 1250, 0},    // ... unless a short game without increment
    };
    for (const Case &c : cases) {
        moves_to_tc = c.moves;
        base_time = c.base;
        minutes_per_game = c.minutes;
        time_bank = c.bank;
        time_left = c.left;
        opp_time = c.opp;
        increment = c.inc;
        xboard_mode = c.xboard;
        allocate_time();
        EXPECT_EQ(time_for_move, c.time) << c.moves << " " << c.left << " " << c.inc;
        EXPECT_EQ(time_bank, c.bank_after) << c.moves << " " << c.left;
    }
    xboard_mode = 0;
    time_bank = 0;
}

TEST_F(DriverTest, ElapsedTimeCountsCentiseconds) {
    started_ago(250);
    const int e = elapsed_time();
    EXPECT_GE(e, 250);
    EXPECT_LT(e, 260);
    search_start = {wall_now().seconds, 999};
    search_start.seconds -= 1; // 1 s and -0.999 s: 0.001 s, truncated to nothing
    EXPECT_LT(elapsed_time(), 100);
}

TEST_F(DriverTest, TimeCheckExtendsOnceWhenTheScoreDropped) {
    struct Case {
        int allotment, elapsed;
        long left;
        int dropped, may_extend;
        int stop, allotment_after, may_extend_after;
    } cases[] = {
        {1000, 1000, 6000, 1, 1, 0, 2000, 0}, // doubled
        {1000, 1000, 5000, 1, 1, 1, 1000, 0}, // 5 x 1000 >= 5000: stop instead
        {1000, 1000, 6000, 0, 1, 1, 1000, 1}, // no drop: stop
        {1000, 1000, 6000, 1, 0, 1, 1000, 0}, // the second overrun always stops
        {1000, 500, 6000, 0, 1, 0, 1000, 1},  // time left: nothing happens
    };
    for (const Case &c : cases) {
        time_for_move = c.allotment;
        time_left = c.left;
        score_dropped = c.dropped;
        may_extend_time = c.may_extend;
        stop_search = 0;
        started_ago(c.elapsed);
        check_time();
        EXPECT_EQ(stop_search, c.stop) << c.left << " " << c.dropped << " " << c.may_extend;
        EXPECT_EQ(time_for_move, c.allotment_after);
        EXPECT_EQ(may_extend_time, c.may_extend_after);
    }
}

TEST_F(DriverTest, WaitingInputStopsOnlyUnderTheProtocol) {
    PipedInput input;
    time_for_move = 100000;
    started_ago(0);
    EXPECT_EQ(input_pending(), 0);
    xboard_mode = 1;
    check_time();
    EXPECT_EQ(stop_search, 0);

    input.send("time 1000\n");
    EXPECT_GT(input_pending(), 0);
    xboard_mode = 0;
    check_time();
    EXPECT_EQ(stop_search, 0);
    xboard_mode = 1;
    check_time();
    EXPECT_EQ(stop_search, 1);

    // A line sent early stops the search only from iteration 4 on.
    stop_search = 0;
    for (iteration_depth = 2; iteration_depth <= 4; iteration_depth++) {
        nodes = CLOCK_CHECK_NODES - 1;
        search_root(iteration_depth);
        EXPECT_EQ(stop_search, iteration_depth == 4 ? 1 : 0) << iteration_depth;
    }
}

TEST_F(DriverTest, EndedInputCountsAsWaiting) {
    PipedInput input;
    input.hang_up();
    EXPECT_GT(input_pending(), 0);
}

TEST_F(DriverTest, ThinkingLines) {
    Move e2e4, e7e5;
    ASSERT_TRUE(parse_coord_move("e2e4", &e2e4));
    pv[1][1] = e2e4;
    e7e5 = Move{0, E7, E5, EMPTY, 0, 0, 0};
    pv[1][2] = e7e5;
    pv_length[1] = 3;

    xboard_mode = 1;
    iteration_depth = 7;
    nodes = 56789;
    started_ago(1234);
    testing::internal::CaptureStdout();
    print_thinking(25);
    std::string out = testing::internal::GetCapturedStdout();
    long depth = 0, score = 0, centis = 0, count = 0;
    char a[8] = "", b[8] = "";
    ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld %ld %7s %7s", &depth, &score, &centis, &count, a, b), 6) << out;
    EXPECT_GE(centis, 1234);
    EXPECT_LT(centis, 1244);
    EXPECT_EQ(out, "7 25 " + std::to_string(centis) + " 56789 e2e4 e7e5 \n");

    testing::internal::CaptureStdout();
    print_thinking(MATE - 2);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 9), "7 999998 ");

    xboard_mode = 0;
    iteration_depth = 5;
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
        pv_length[1] = c.length;
        testing::internal::CaptureStdout();
        print_thinking(c.score);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
}

TEST_F(DriverTest, LineFromTheTableStopsAtTheFirstUnusableMove) {
    // The table holds e2e4, then e7e5, then a move that is not legal after them.
    const Snapshot before;
    ply = 1;
    struct Step {
        MoveList list;
        HashKey key;
        int ep;
    } steps[2];
    const char *line[] = {"e2e4", "e7e5"};
    for (int i = 0; i < 2; i++) {
        Step &s = steps[i];
        s.list.count = 1;
        ASSERT_TRUE(parse_coord_move(line[i], &s.list.moves[0]));
        store_hash(EXACT, 5, 0, s.list.moves[0]);
        s.key = pos.key;
        s.ep = pos.ep_square;
        make_move(s.list, 0);
        ply++;
    }
    store_hash(EXACT, 5, 0, Move{0, E2, E4, EMPTY, 0, 0, 0}); // the pawn is gone from e2
    for (int i = 1; i >= 0; i--) {
        ply--;
        unmake_move(steps[i].list, 0);
        pos.key = steps[i].key;
        pos.ep_square = steps[i].ep;
    }
    ASSERT_TRUE(before.unchanged());

    iteration_depth = 6;
    pv_length[1] = 2;
    pv_from_hash(iteration_depth);
    EXPECT_EQ(pv_length[1], 3);
    EXPECT_EQ(coord(pv[1][1]), "e2e4");
    EXPECT_EQ(coord(pv[1][2]), "e7e5");
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(ply, 1);

    // Nothing in the table for this position: the line stays as it was.
    test::play("d2d4");
    pv_length[1] = 2;
    pv_from_hash(iteration_depth);
    EXPECT_EQ(pv_length[1], 2);
}

TEST_F(DriverTest, ThinkOnAShortClock) {
    const Snapshot before;
    moves_to_tc = 0;
    time_left = 300; // under a minute, no increment: 300 / 60 = 5 centiseconds
    opp_time = 300;
    increment = 0;
    time_bank = 0;
    post_output = 1;
    started_ago(0);
    testing::internal::CaptureStdout();
    const Move best = think();
    const std::vector<std::string> out = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_EQ(time_for_move, 5);
    EXPECT_TRUE(before.unchanged());
    EXPECT_EQ(game_result, 0);
    Move legal;
    EXPECT_TRUE(parse_coord_move(coord(best).c_str(), &legal)) << coord(best);
    EXPECT_EQ(time_bank, 0); // only a conventional control banks time
    // Depths 1 and 2 print nothing, depth 3 always comes, and nothing goes past the time test.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front().substr(0, 2), "3 ");
    bool depth3_done = false;
    for (const std::string &l : out) {
        EXPECT_NE(l.substr(0, 2), "1 ");
        EXPECT_NE(l.substr(0, 2), "2 ");
        if (l.substr(0, 2) == "3 ") depth3_done = true;
    }
    EXPECT_TRUE(depth3_done);
}

TEST_F(DriverTest, ThinkWithNoTimeStillSearchesThreeDepthsAndBanks) {
    moves_to_tc = 30;
    base_time = 0;
    time_bank = -300; // an overdrawn bank: an allotment of -200
    increment = 0;
    started_ago(0);
    post_output = 1;
    testing::internal::CaptureStdout();
    const Move best = think();
    const std::vector<std::string> out = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_NE(best.from, 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().substr(0, 2), "3 ");
    EXPECT_LE(time_bank, -300);
    base_time = 60000;
    time_bank = 0;
}

TEST_F(DriverTest, ThinkStopsAtDepthThirty) {
    // Stalemate: every iteration returns at once, so only the depth limit ends the loop.
    set_up("k7/2p5/1pP5/1P6/8/8/8/4K3 b - -");
    moves_to_tc = 30;
    base_time = 60000;
    time_bank = 0;
    post_output = 1;
    started_ago(0);
    testing::internal::CaptureStdout();
    const Move best = think();
    const std::vector<std::string> out = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_EQ(best.from, 0);
    EXPECT_EQ(game_result, RESULT_STALEMATE);
    ASSERT_EQ(out.size(), 28u);
    EXPECT_EQ(out.front(), "3  0.00  ");
    EXPECT_EQ(out.back(), "30  0.00  ");
    EXPECT_GT(time_bank, 1800); // 1900 allotted, almost none used
    EXPECT_LE(time_bank, 1900);
    time_bank = 0;
}

TEST_F(DriverTest, ThinkFindsTheMateAndSaysSo) {
    set_up("k7/2p5/1p6/8/8/8/7R/4K3 w - -");
    moves_to_tc = 0;
    time_left = 300;
    opp_time = 300;
    post_output = 0;
    started_ago(0);
    testing::internal::CaptureStdout();
    const Move best = think();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(game_result, RESULT_WHITE_MATES);
    EXPECT_EQ(last_root_score, MATE - 2);
    const std::string text = coord(best);
    EXPECT_TRUE(text == "h2h8" || text == "h2a2") << text;
}

TEST_F(DriverTest, BookMoveWithoutSearch) {
    // A book whose one entry is the position after e2e4.
    char old_dir[4096];
    ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
    char dir[] = "/tmp/movra_search_book_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0);
    ASSERT_TRUE(test::play("e2e4"));
    const HashKey after = pos.key;
    set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    const BookEntry entry{after.low, after.high, 5, 0};
    const uint32_t entries = 1;
    std::FILE *f = std::fopen("movra.obk", "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(&entry, sizeof entry, 1, f);
    std::fwrite(&entries, sizeof entries, 1, f);
    std::fclose(f);
    init_book_mask();
    book_enabled = 1;

    post_output = 0;
    time_bank = 250;
    nodes = 77;
    testing::internal::CaptureStdout();
    const Move best = think();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 0 0 0 (Book move)\n");
    EXPECT_EQ(coord(best), "e2e4");
    EXPECT_EQ(nodes, 77); // nothing searched, nothing reset
    EXPECT_EQ(time_bank, 250);

    std::remove("movra.obk");
    ASSERT_EQ(chdir(old_dir), 0);
    rmdir(dir);
    time_bank = 0;
}
