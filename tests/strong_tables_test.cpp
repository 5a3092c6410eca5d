// The strong profile with the endgame tables: the tables agree with the engine's own search to
// mate; a root within them plays a move that keeps their value and reports the exact distance;
// the tree takes exact scores from them and counts the hits.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "egtb/egtb.h"
#include "search/strong.h"
#include "search_util.h"

namespace {

EndgameTables &three_men() {
    static EndgameTables tables;
    if (tables.max_men == 0) {
        char name[] = "/tmp/movra-egtb-search-XXXXXX";
        if (!mkdtemp(name)) return tables;
        std::FILE *quiet = std::fopen("/dev/null", "w");
        make_tables(name, 3, 2, quiet);
        std::fclose(quiet);
        std::vector<std::string> messages;
        load_tables(tables, name, messages);
        std::system((std::string("rm -rf ") + name).c_str());
    }
    return tables;
}

// Random positions of three men that the tables hold, with the table's value.
struct Sample {
    std::string fen;
    TableValue value;
};
std::vector<Sample> samples(int count, int max_plies, unsigned seed) {
    std::mt19937 rng(seed);
    const int codes[] = {WQUEEN, WROOK, WBISHOP, WKNIGHT, WPAWN, BQUEEN, BROOK, BKNIGHT, BPAWN};
    std::vector<Sample> out;
    while (static_cast<int>(out.size()) < count) {
        Setup s;
        clear_setup(s);
        s.castling = {false, false, false, false};
        const int wk = static_cast<int>(rng() % 64), bk = static_cast<int>(rng() % 64),
                  x = static_cast<int>(rng() % 64);
        if (wk == bk || x == wk || x == bk) continue;
        s.squares[wk] = WKING;
        s.squares[bk] = BKING;
        s.squares[x] = codes[rng() % 9];
        s.side = static_cast<int>(rng() % 2);
        Position pos;
        if (setup_position(pos, s) != SETUP_OK) continue;
        TableValue v;
        if (!probe_tables(three_men(), pos, v) || v.wdl == 0 || v.plies > max_plies) continue;
        char fen[128];
        write_fen(pos, fen, 1);
        out.push_back({fen, v});
    }
    return out;
}

int score_of(const TableValue &v) { return v.wdl > 0 ? MATE - 1 - v.plies : 1 + v.plies - MATE; }

struct TablesSearchTest : search_test::WorkerTest<StrongWorker> {
    // The root score of a search to the depth, by the strong worker or a classic one.
    int search_to(int depth, int profile = PROFILE_STRONG) {
        SearchLimits limits;
        limits.profile = profile;
        limits.depth = depth;
        if (profile == PROFILE_STRONG) {
            s.start = wall_now();
            think_strong(s, limits);
            return s.root_score;
        }
        auto classic = std::make_unique<ClassicWorker>();
        classic->pos = pos;
        classic->tt = &tt;
        classic->start = wall_now();
        think_classic(*classic, limits);
        return classic->root_score;
    }
};

} // namespace

// Without tables, the searches to mate find exactly the table's distance: mates for the side to
// move within five plies and losses within four, on 300 random positions of all five endings,
// by the strong profile and by the classic one. The builds that check the board after every move
// (sanitizer, debug) take the first 100.
TEST_F(TablesSearchTest, TablesAgreeWithTheSearchToMate) {
#ifdef MOVRA_CHECKS
    const int count = 100;
#else
    const int count = 300;
#endif
    ASSERT_GT(three_men().max_men, 0);
    int compared = 0;
    for (const Sample &c : samples(count, 5, 11)) {
        set_up(c.fen.c_str());
        s.endgame = nullptr;
        // The strong profile's pruning finds a longer mate first; six plies more find the shortest.
        EXPECT_EQ(search_to(c.value.plies + 6), score_of(c.value)) << c.fen;
        set_up(c.fen.c_str());
        EXPECT_EQ(search_to(c.value.plies + 1, PROFILE_CLASSIC), score_of(c.value)) << c.fen;
        compared++;
    }
    EXPECT_EQ(compared, count);
}

// With the tables, a root they hold reports their distance at once, even a mate far beyond the
// depth, plays a move that keeps it, and counts its hits; the tree's scores are exact.
TEST_F(TablesSearchTest, RootAndTreeTakeTheTablesValue) {
    for (const Sample &c : samples(40, 40, 5)) {
        set_up(c.fen.c_str());
        s.endgame = &three_men();
        const Move best = [&] {
            SearchLimits limits;
            limits.profile = PROFILE_STRONG;
            limits.depth = 3;
            s.start = wall_now();
            return think_strong(s, limits);
        }();
        EXPECT_EQ(s.root_score, score_of(c.value)) << c.fen;
        EXPECT_GT(s.table_hits, 0) << c.fen;
        MoveList list;
        list.count = 0;
        gen_moves(pos, list);
        int i = 0;
        while (i < list.count && !same_move(list.moves[i], best)) i++;
        ASSERT_LT(i, list.count) << c.fen;
        TableValue after;
        ASSERT_TRUE(probe_move(three_men(), pos, list, i, after)) << c.fen;
        EXPECT_EQ(after.wdl, c.value.wdl) << c.fen;
        EXPECT_EQ(after.plies, c.value.plies) << c.fen;
    }
    s.endgame = nullptr;
}
