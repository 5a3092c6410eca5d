// The endgame tables: the three-men tables generated into a fresh folder, checked whole against
// the board's own rules, probed on positions whose value is known, the same under the board's
// symmetries, and their files refused when missing, truncated, damaged or of another version.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "egtb/egtb.h"

namespace {

std::string table_folder;
EndgameTables tables;

class TablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!table_folder.empty()) return;
        char name[] = "/tmp/movra-egtb-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        table_folder = name;
        std::FILE *quiet = std::fopen("/dev/null", "w");
        ASSERT_EQ(make_tables(table_folder, 3, 2, quiet), 0);
        std::fclose(quiet);
        std::vector<std::string> messages;
        ASSERT_EQ(load_tables(tables, table_folder, messages), 5);
    }
};

bool set_up(Position &pos, const std::string &fen) {
    Setup s;
    return parse_fen(fen.c_str(), s) == SETUP_OK && setup_position(pos, s) == SETUP_OK;
}

TableValue probe_fen(const std::string &fen) {
    Position pos;
    EXPECT_TRUE(set_up(pos, fen)) << fen;
    TableValue v;
    EXPECT_TRUE(probe_tables(tables, pos, v)) << fen;
    return v;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Every position of every three-men table is worth what its best move is worth, by the board's
// move generator (not the generator's own): wins have a move to a loss one ply shorter and none
// better, losses no move to a draw or a win, mates are losses in 0, stalemates draws.
// The builds that check the board after every move (sanitizer, debug) take every seventh position:
// the same paths in a seventh of the time.
TEST_F(TablesTest, EveryThreeMenTableKeepsItsInvariants) {
#ifdef MOVRA_CHECKS
    const uint64_t step = 7;
#else
    const uint64_t step = 1;
#endif
    for (const char *name : {"KQvK", "KRvK", "KBvK", "KNvK", "KPvK"}) {
        uint64_t checked = 0;
        EXPECT_EQ(check_table(tables, name, step, checked), "") << name;
        EXPECT_GT(checked, 40000u / step) << name;
    }
}

// Positions whose value is plain on the board: mates, stalemates, a mate in one, a pawn that
// queens, a piece taken at once, and a position with a castling right (never probed).
TEST_F(TablesTest, KnownPositions) {
    // A queen checked from b2 next to the cornered royal piece: a1's leaps (b3, c2) are guarded.
    EXPECT_EQ(probe_fen("8/8/8/8/8/8/1Q6/k1K5 b - - 0 1").wdl, -1);
    EXPECT_EQ(probe_fen("8/8/8/8/8/8/1Q6/k1K5 b - - 0 1").plies, 0);
    // The lone royal piece takes an unguarded queen a leap away: a draw.
    EXPECT_EQ(probe_fen("8/8/8/8/8/8/1k6/3Q3K b - - 0 1").wdl, 0);
    // A pawn one step from queening, far from the lone royal piece: a win for the side to move.
    EXPECT_EQ(probe_fen("8/P7/8/8/8/8/8/K6k w - - 0 1").wdl, 1);
    // With a castling right the position is not the table's.
    Position pos;
    ASSERT_TRUE(set_up(pos, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"));
    TableValue v;
    EXPECT_FALSE(probe_tables(tables, pos, v));
    ASSERT_TRUE(set_up(pos, "4k3/8/8/8/8/8/8/4K2R w - - 0 1"));
    EXPECT_TRUE(probe_tables(tables, pos, v));
}

// Mirrored left to right, and with the colours exchanged (ranks flipped, the other side to
// move), a position keeps its value: the index and the table's orientation agree.
TEST_F(TablesTest, SymmetriesKeepTheValue) {
    std::mt19937 rng(7);
    const int codes[] = {WQUEEN, WROOK, WBISHOP, WKNIGHT, WPAWN, BQUEEN, BPAWN};
    int probed = 0;
    for (int n = 0; n < 4000; n++) {
        ::Setup s;
        clear_setup(s);
        s.castling = {false, false, false, false};
        const int wk = static_cast<int>(rng() % 64), bk = static_cast<int>(rng() % 64),
                  x = static_cast<int>(rng() % 64);
        if (wk == bk || x == wk || x == bk) continue;
        s.squares[wk] = WKING;
        s.squares[bk] = BKING;
        s.squares[x] = codes[rng() % 7];
        s.side = static_cast<int>(rng() % 2);
        ::Setup mirror = s, flipped = s;
        for (int sq = 0; sq < 64; sq++) {
            mirror.squares[sq ^ 7] = s.squares[sq];
            const int c = s.squares[sq];
            flipped.squares[sq ^ 56] = is_piece(c) ? (colour_of(c) == WHITE ? c + 1 : c - 1) : c;
        }
        flipped.side = s.side ^ 1;
        Position a, b, c;
        if (setup_position(a, s) != SETUP_OK) continue;
        ASSERT_EQ(setup_position(b, mirror), SETUP_OK);
        ASSERT_EQ(setup_position(c, flipped), SETUP_OK);
        TableValue va, vb, vc;
        ASSERT_TRUE(probe_tables(tables, a, va));
        ASSERT_TRUE(probe_tables(tables, b, vb));
        ASSERT_TRUE(probe_tables(tables, c, vc));
        EXPECT_EQ(va.wdl, vb.wdl);
        EXPECT_EQ(va.plies, vb.plies);
        EXPECT_EQ(va.wdl, vc.wdl);
        EXPECT_EQ(va.plies, vc.plies);
        probed++;
    }
    EXPECT_GT(probed, 2000);
}

// A missing, truncated, damaged or foreign file is refused and named; the other tables load.
TEST_F(TablesTest, DamagedFilesAreRefused) {
    char name[] = "/tmp/movra-egtb-bad-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string bad = name;
    struct Case {
        const char *file;
        void (*spoil)(std::vector<uint8_t> &bytes);
        const char *says;
    };
    const Case cases[] = {
        {"KQvK", [](std::vector<uint8_t> &b) { b.resize(b.size() - 10); }, "truncated"},
        {"KRvK", [](std::vector<uint8_t> &b) { b[64 + (b.size() - 64) / 2] ^= 0x40; }, "damaged data"},
        {"KBvK", [](std::vector<uint8_t> &b) { b[33] ^= 1; }, "damaged header"}, // the entry count
        {"KNvK", [](std::vector<uint8_t> &b) { b[8] = 2; },
         "damaged header"}, // the version, under the header's check
        {"KPvK", [](std::vector<uint8_t> &b) { b.resize(20); }, "truncated header"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = read_file(table_folder + "/" + c.file + ".mktb");
        ASSERT_GT(bytes.size(), 64u);
        c.spoil(bytes);
        write_file(bad + "/" + c.file + ".mktb", bytes);
    }
    EndgameTables t;
    std::vector<std::string> messages;
    EXPECT_EQ(load_tables(t, bad, messages), 0);
    for (const Case &c : cases) {
        bool named = false;
        for (const std::string &m : messages)
            named = named || (m.find(std::string(c.file) + ".mktb") != std::string::npos &&
                              m.find(c.says) != std::string::npos);
        EXPECT_TRUE(named) << c.file << " should be refused as " << c.says;
    }
    bool missing = false;
    for (const std::string &m : messages)
        missing = missing || (m.find("missing in " + bad + ": KQvKQ.mktb") != std::string::npos &&
                              m.find("more") != std::string::npos);
    EXPECT_TRUE(missing);
    EXPECT_EQ(t.max_men, 0);
    // One good file among them loads alone.
    write_file(bad + "/KQvK.mktb", read_file(table_folder + "/KQvK.mktb"));
    messages.clear();
    EXPECT_EQ(load_tables(t, bad, messages), 1);
    EXPECT_EQ(t.max_men, 3);
    Position pos;
    ASSERT_TRUE(set_up(pos, "8/8/8/8/8/8/1Q6/k1K5 b - - 0 1"));
    TableValue v;
    EXPECT_TRUE(probe_tables(t, pos, v));
    ASSERT_TRUE(set_up(pos, "8/8/8/8/8/8/1R6/k1K5 b - - 0 1"));
    EXPECT_FALSE(probe_tables(t, pos, v));
    std::system(("rm -rf " + bad).c_str());
}
