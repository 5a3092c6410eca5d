// The network's accumulators in a search: after every move, pass and take-back of random games
// the entry brought up to date equals a full refresh, for the embedded network and the small
// fixture networks (version 1, and version 2 with royal buckets, the mirror, output buckets,
// screlu or crelu), and the AVX2 and portable outputs agree.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eval/nnue.h"
#include "test_util.h"

namespace {

const std::string TINY = std::string(MOVRA_SOURCE_DIR) + "/tests/data/nnue_tiny.nnue";
const std::string TINY2M = std::string(MOVRA_SOURCE_DIR) + "/tests/data/nnue_tiny2m.nnue";
const std::string TINY2C = std::string(MOVRA_SOURCE_DIR) + "/tests/data/nnue_tiny2c.nnue";

// The fixture networks, loaded once.
struct Nets {
    NnueNetwork tiny, tiny2m, tiny2c;
    std::vector<const NnueNetwork *> all;
    Nets() {
        EXPECT_EQ(nnue_load(TINY.c_str(), tiny), NNUE_OK);
        EXPECT_EQ(nnue_load(TINY2M.c_str(), tiny2m), NNUE_OK);
        EXPECT_EQ(nnue_load(TINY2C.c_str(), tiny2c), NNUE_OK);
        all = {&nnue_embedded(), &tiny, &tiny2m, &tiny2c};
    }
};

// Start positions whose first moves include castling both ways, promotions with and without a
// capture, en passant and checks.
const char *const STARTS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r3k2r/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R w KQkq -",
    "r3k2r/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R b KQkq -",
    "1n2k3/P6P/8/8/8/8/p6p/1N2K3 w - -",
    "1n2k3/P6P/8/8/8/8/p6p/1N2K3 b - -",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
    "4k3/8/8/8/3Pp3/8/8/4K3 b - d3",
};

// The ply's entry after nnue_evaluate against a fresh refresh of the same position.
void expect_fresh(const NnueNetwork &net, NnueStack &stack, const Position &pos, const std::string &where) {
    const int score = nnue_evaluate(net, stack, pos);
    static NnueAccumulator fresh;
    nnue_refresh(net, fresh, pos);
    const NnueAccumulator &acc = stack.plies[pos.ply];
    for (int p = 0; p < 2; p++)
        ASSERT_EQ(std::memcmp(acc.values[p], fresh.values[p], sizeof(int16_t) * net.hidden), 0)
            << where << " perspective " << p;
    ASSERT_EQ(score, nnue_output(net, fresh, pos.side)) << where;
    ASSERT_EQ(score, nnue_output_portable(net, fresh, pos.side)) << where;
}

void walk(const NnueNetwork &net, NnueStack &stack, Position &pos, std::mt19937 &rng, int depth,
          std::string line);

// Move i of the list, a random line of the given depth below it when it is legal, and the
// position checked again once the move is taken back.
void walk_move(const NnueNetwork &net, NnueStack &stack, Position &pos, MoveList &list, int i,
               std::mt19937 &rng, int depth, const std::string &line) {
    Undo undo;
    char text[8];
    move_to_coord(text, list.moves[i]);
    if (try_move(pos, list, i, undo)) walk(net, stack, pos, rng, depth, line + " " + text);
    take_back(pos, list, i, undo);
    expect_fresh(net, stack, pos, line + " (after " + text + ")");
}

// A random line below the position: each node is evaluated on the way down and again after its
// child is taken back; now and then a pass instead of a move.
void walk(const NnueNetwork &net, NnueStack &stack, Position &pos, std::mt19937 &rng, int depth,
          std::string line) {
    expect_fresh(net, stack, pos, line);
    if (depth == 0 || ::testing::Test::HasFatalFailure()) return;
    if (rng() % 8 == 0 && !in_check(pos)) {
        Undo undo;
        make_null_move(pos, undo);
        walk(net, stack, pos, rng, depth - 1, line + " null");
        take_back_null_move(pos, undo);
        expect_fresh(net, stack, pos, line + " (after null)");
        return;
    }
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    for (int tries = 0; tries < 2 && list.count > 0; tries++)
        walk_move(net, stack, pos, list, static_cast<int>(rng() % static_cast<unsigned>(list.count)), rng,
                  depth - 1, line);
}

} // namespace

TEST(NnueAccumulator, IncrementalEqualsRefresh) {
    const Nets nets;
    ASSERT_FALSE(HasFailure());
    std::mt19937 rng(21);
    for (const NnueNetwork *net : nets.all) {
        NnueStack stack;
        for (const char *fen : STARTS) {
            Position pos;
            test::setup(pos, fen);
            pos.ply = 1;
            // Every first move, each followed by a random line.
            MoveList list;
            list.count = 0;
            gen_moves(pos, list);
            for (int i = 0; i < list.count; i++) {
                walk_move(*net, stack, pos, list, i, rng, 8, std::string(fen) + ":");
                if (HasFatalFailure()) return;
            }
        }
    }
}

// The first layer's sums of the dispatched path (AVX2 where the CPU has it) and the portable one
// agree, for random inputs of every bucket added to and taken from random sums, wrapping
// included; so do the output's dot products (clipped, and clipped and squared) of random sums
// with every output bucket's weights.
TEST(NnueAccumulator, PortableSumsEqualTheDispatchedOnes) {
    const Nets nets;
    ASSERT_FALSE(HasFailure());
    std::mt19937 rng(7);
    for (const NnueNetwork *net : nets.all) {
        const unsigned inputs = static_cast<unsigned>(net->buckets * NNUE_INPUTS);
        for (int round = 0; round < 200; round++) {
            int16_t src[NNUE_MAX_HIDDEN], fast[NNUE_MAX_HIDDEN], portable[NNUE_MAX_HIDDEN];
            for (int j = 0; j < net->hidden; j++) src[j] = static_cast<int16_t>(rng());
            int adds[32], subs[32];
            const int add_count = static_cast<int>(rng() % 33), sub_count = static_cast<int>(rng() % 33);
            for (int i = 0; i < add_count; i++) adds[i] = static_cast<int>(rng() % inputs);
            for (int i = 0; i < sub_count; i++) subs[i] = static_cast<int>(rng() % inputs);
            nnue_accumulate(*net, src, fast, adds, add_count, subs, sub_count);
            nnue_accumulate_portable(*net, src, portable, adds, add_count, subs, sub_count);
            ASSERT_EQ(std::memcmp(fast, portable, sizeof(int16_t) * net->hidden), 0) << "round " << round;
            // Mostly within the clipping's range, where the squares are largest.
            for (int j = 0; j < net->hidden; j++)
                src[j] = static_cast<int16_t>(static_cast<int>(rng() % 400) - 60);
            for (int b = 0; b < 2 * net->output_buckets; b++) {
                const int16_t *w = net->out_weights.data() + size_t(b) * net->hidden;
                ASSERT_EQ(nnue_dot(*net, src, w), nnue_dot_portable(*net, src, w)) << "round " << round;
            }
        }
    }
}

// One stack serves two networks one after the other: an entry of the other network is refreshed.
TEST(NnueAccumulator, EntriesOfAnotherNetworkAreNotUsed) {
    NnueNetwork tiny;
    ASSERT_EQ(nnue_load(TINY.c_str(), tiny), NNUE_OK);
    Position pos;
    test::setup(pos, STARTS[1]);
    pos.ply = 1;
    NnueStack stack;
    nnue_evaluate(nnue_embedded(), stack, pos);
    expect_fresh(tiny, stack, pos, "tiny after embedded");
    expect_fresh(nnue_embedded(), stack, pos, "embedded after tiny");
}
