// Transposition table: sizes and the allocation, replacement, mate-score distances, probe
// outcomes, and what survives a clear.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "search_util.h"

namespace {

// A fresh small table of the test's own, probed and written at ply 1 unless a case says otherwise.
struct TableTest : search_test::SearchTest {
    void SetUp() override {
        search_test::SearchTest::SetUp();
        if (HasFatalFailure()) return;
        set_up("4k3/8/8/8/8/8/8/4K3 w - -");
        pos.ply = 1;
    }
    bool reallocate(int32_t size) {
        free_hash_table(tt);
        return alloc_hash_table(tt, size);
    }
    void at_key(uint32_t low, uint32_t high) { pos.key = HashKey{low, high}; }
    HashEntry &slot() { return hash_slot(tt, pos); }
    HashRecord entry() { return read_entry(slot()); }
    void empty_slot() { write_entry(slot(), HashRecord{}); }
};

constexpr Move move_e2e4{0, E2, E4, EMPTY, 0, 0, 0};
constexpr Move move_d2d4{0, D2, D4, EMPTY, 0, 0, 0};

} // namespace

TEST(TableSize, EntriesForSizes) {
    struct Case {
        int32_t size;
        uint64_t entries;
    } cases[] = {
        {1, 32768},                // 524288 bytes: 24 x 32768 = 786432 is the first above it
        {8, 262144},               // the default
        {3, 131072},               // 1572864 bytes: 24 x 65536 is exactly that, not above
        {4096, uint64_t{1} << 27}, // 2 GiB: beyond 32-bit arithmetic
        {INT32_MAX, uint64_t{1} << 46},
    };
    for (const Case &c : cases) EXPECT_EQ(hash_table_entries(c.size), c.entries) << c.size;
}

// Size 0 is the default size 8; the shell prints the report of these figures (shell_thinking_test).
TEST_F(TableTest, DefaultAndSmallestSize) {
    EXPECT_EQ(hash_table_entries(0), hash_table_entries(8));
    ASSERT_TRUE(reallocate(0));
    EXPECT_EQ(tt.size, 262144u);
    EXPECT_EQ(tt.mask, 262143u);
    ASSERT_TRUE(reallocate(1));
    EXPECT_EQ(tt.size, 32768u);
    EXPECT_EQ(tt.mask, 32767u);
    EXPECT_FALSE(tt.written);
    for (uint64_t i = 0; i < tt.size; i++) ASSERT_EQ(read_entry(tt.entries[i]).bound, 0) << i;
}

// The allocation says no and leaves no table behind; the shell turns this into the message and
// exit code 1 (e2e_cmdline_test, hardening_session_test).
TEST_F(TableTest, UnobtainableSizeFailsWithoutATable) {
    free_hash_table(tt);
    EXPECT_FALSE(alloc_hash_table(tt, INT32_MAX));
    EXPECT_EQ(tt.entries, nullptr);
    EXPECT_EQ(tt.size, 0u);
    EXPECT_EQ(tt.mask, 0u);
}

TEST_F(TableTest, DeeperEntryOfAnotherPositionStays) {
    const uint32_t low = 0x1234;
    at_key(low, 1);
    store_hash(tt, pos, EXACT, 5, 70, move_e2e4);
    at_key(low + static_cast<uint32_t>(tt.size), 2); // the same slot
    store_hash(tt, pos, EXACT, 3, 10, move_d2d4);
    EXPECT_EQ(entry().key.high, 1u);
    EXPECT_EQ(entry().score, 70);
    store_hash(tt, pos, UPPER_BOUND, 5, -20, no_move);
    EXPECT_EQ(entry().key.high, 2u);
    EXPECT_EQ(entry().bound, UPPER_BOUND);
    EXPECT_EQ(entry().score, -20);
}

TEST_F(TableTest, MateScoresAreKeptFromTheStoringNode) {
    struct Case {
        int score, store_ply, stored, probe_ply, read;
    } cases[] = {
        {MATE - 2, 1, MATE - 1, 3, MATE - 4}, // 999998 at ply 1, read at ply 3
        {-(MATE - 3), 2, -(MATE - 1), 4, -(MATE - 5)},
        {MATE_BOUND, 5, MATE_BOUND, 1, MATE_BOUND}, // not a mate score: unchanged
        {-450, 7, -450, 2, -450},
    };
    for (const Case &c : cases) {
        at_key(0x77, 0x88);
        empty_slot();
        pos.ply = c.store_ply;
        store_hash(tt, pos, EXACT, 4, c.score, move_e2e4);
        EXPECT_EQ(entry().score, c.stored) << c.score;
        pos.ply = c.probe_ply;
        int value = 0;
        Move m = no_move;
        EXPECT_EQ(probe_hash(tt, pos, -MATE, MATE, 4, &value, &m), EXACT);
        EXPECT_EQ(value, c.read) << c.score;
    }
}

TEST_F(TableTest, ProbeOutcomes) {
    struct Case {
        int bound, entry_depth, score, alpha, beta, depth, outcome, value;
        const char *why;
    } cases[] = {
        {UPPER_BOUND, 4, 50, 0, 100, 6, AVOID_NULL, -1,
         "shallower upper bound below beta: no null move, no cutoff"},
        {UPPER_BOUND, 3, 50, 0, 100, 6, HASH_MISS, -1, "too shallow even for the null-move hint"},
        {UPPER_BOUND, 6, -10, 0, 100, 6, UPPER_BOUND, 0, "upper bound at or below alpha: alpha"},
        {UPPER_BOUND, 6, 50, 0, 100, 6, AVOID_NULL, -1, "upper bound inside the window"},
        {UPPER_BOUND, 6, 150, 0, 100, 6, HASH_MISS, -1, "upper bound above beta tells nothing"},
        {LOWER_BOUND, 7, 120, 0, 100, 6, LOWER_BOUND, 100, "lower bound at or above beta: beta"},
        {LOWER_BOUND, 7, 50, 0, 100, 6, HASH_MISS, -1, "lower bound inside the window"},
        {EXACT, 6, 42, 0, 100, 6, EXACT, 42, "exact, deep enough"},
        {EXACT, 5, 42, 0, 100, 6, HASH_MISS, -1, "exact, too shallow"},
        {EXACT, 0, 42, 0, 100, 0, EXACT, 42, "a cleared entry still answers at depth 0"},
    };
    for (const Case &c : cases) {
        at_key(0x99, 0xAA);
        empty_slot();
        store_hash(tt, pos, c.bound, c.entry_depth, c.score, move_e2e4);
        int value = -1;
        Move m = no_move;
        EXPECT_EQ(probe_hash(tt, pos, c.alpha, c.beta, c.depth, &value, &m), c.outcome) << c.why;
        EXPECT_EQ(value, c.value) << c.why;
        EXPECT_EQ(m.from, E2) << c.why;
    }
}

TEST_F(TableTest, OtherHighHalfIsAMissWithoutHashMove) {
    at_key(0x99, 0xAA);
    store_hash(tt, pos, EXACT, 6, 42, move_e2e4);
    at_key(0x99, 0xAB);
    int value = -1;
    Move m = no_move;
    EXPECT_EQ(probe_hash(tt, pos, 0, 100, 1, &value, &m), HASH_MISS);
    EXPECT_EQ(m.from, 0);
    EXPECT_EQ(value, -1);
}

TEST_F(TableTest, ClearFreesSlotsButKeepsMoves) {
    at_key(0x55, 0x66);
    store_hash(tt, pos, EXACT, 9, 42, move_e2e4);
    EXPECT_TRUE(tt.written);
    clear_hash_table(tt);
    EXPECT_FALSE(tt.written);
    int value = -1;
    Move m = no_move;
    EXPECT_EQ(probe_hash(tt, pos, 0, 100, 3, &value, &m), HASH_MISS);
    EXPECT_EQ(m.from, E2);
    EXPECT_EQ(m.target, E4);
    at_key(0x55 + static_cast<uint32_t>(tt.size), 0x67);
    store_hash(tt, pos, UPPER_BOUND, 1, 0, no_move);
    EXPECT_EQ(entry().key.high, 0x67u);
}

// Threads share the table without a lock, so a slot may hold the words of two different stores
// (one thread's store half over another's). Whatever the mix, the probe, the root's hash move and
// the line's lengthening must see a miss: never a bound, a mate or a move of the other store.
TEST_F(TableTest, TornEntryIsAMiss) {
    struct Words {
        uint64_t check, data, move;
    };
    const auto words = [&] { return Words{slot().check.load(), slot().data.load(), slot().move.load()}; };
    const HashKey key_a{0x99, 0xAA};
    const HashKey key_other{0x99 + static_cast<uint32_t>(tt.size), 0xAB}; // the same slot
    at_key(key_a.low, key_a.high);
    store_hash(tt, pos, EXACT, 6, MATE - 2, move_e2e4);
    const Words a = words();
    store_hash(tt, pos, UPPER_BOUND, 8, -10, move_d2d4);
    const Words a_again = words(); // the same position, other data
    at_key(key_other.low, key_other.high);
    store_hash(tt, pos, LOWER_BOUND, 9, 120, move_d2d4);
    const Words other = words();

    struct Case {
        Words first, second;
        const char *what;
    } pairs[] = {
        {a, a_again, "two stores of one position"},
        {a, other, "stores of two positions in one slot"},
        {other, a, "the same, the other way round"},
    };
    for (const Case &c : pairs) {
        // Every mix of the two stores' words but the two whole entries: bit w picks word w's store.
        for (int mix = 1; mix < 7; mix++) {
            const Words &w0 = mix & 1 ? c.second : c.first;
            const Words &w1 = mix & 2 ? c.second : c.first;
            const Words &w2 = mix & 4 ? c.second : c.first;
            slot().check.store(w0.check);
            slot().data.store(w1.data);
            slot().move.store(w2.move);
            for (const HashKey k : {key_a, key_other}) {
                at_key(k.low, k.high);
                int value = -1;
                Move m = no_move;
                EXPECT_EQ(probe_hash(tt, pos, -MATE, MATE, 1, &value, &m), HASH_MISS)
                    << c.what << " mix " << mix;
                EXPECT_EQ(value, -1) << c.what << " mix " << mix;
                EXPECT_EQ(m.from, 0) << c.what << " mix " << mix;
                EXPECT_EQ(hash_table_move(tt, pos).from, 0) << c.what << " mix " << mix;
            }
        }
    }
    // The whole entries still answer: the check is no miss by construction.
    slot().check.store(a.check);
    slot().data.store(a.data);
    slot().move.store(a.move);
    at_key(key_a.low, key_a.high);
    int value = 0;
    Move m = no_move;
    EXPECT_EQ(probe_hash(tt, pos, -MATE, MATE, 6, &value, &m), EXACT);
    EXPECT_EQ(value, MATE - 2); // stored and read at ply 1
    EXPECT_EQ(hash_table_move(tt, pos).target, E4);
}

// Threads storing and probing the positions of one slot at once: every hit is a whole store of
// the position probed (its score, depth and move), never parts of two. The table of 32768
// entries is the smallest; all eight keys fall in one slot, so the stores collide all the time.
TEST(ThreadTable, ConcurrentStoresNeverMix) {
    TranspositionTable tt;
    ASSERT_TRUE(alloc_hash_table(tt, 1));
    constexpr int KEYS = 8, THREADS = 4, ROUNDS = 400000;
    const auto key_of = [&](int k) {
        return HashKey{0x4321 + static_cast<uint32_t>(k * tt.size), 0x1000u + static_cast<uint32_t>(k)};
    };
    // What each key's store holds: a score, a bound and a move of its own.
    const auto score_of = [](int k) { return 1000 * (k + 1) + k; };
    const auto move_of = [](int k) {
        return Move{0, static_cast<uint8_t>(E2 + k), static_cast<uint8_t>(E4 + k), EMPTY, 0, 0, 0};
    };
    std::vector<long> hits(THREADS, 0), wrong(THREADS, 0);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            ready++;
            while (ready.load() < THREADS) std::this_thread::yield(); // all at once
            Position pos;
            pos.ply = 1;
            uint32_t r = 12345u + static_cast<uint32_t>(t);
            for (int i = 0; i < ROUNDS; i++) {
                r = r * 1103515245u + 12345u;
                const int k = static_cast<int>((r >> 16) % KEYS);
                pos.key = key_of(k);
                const int bound = k % 2 ? LOWER_BOUND : EXACT;
                if ((r >> 8) & 1) {
                    store_hash(tt, pos, bound, 5, score_of(k), move_of(k));
                    continue;
                }
                // The window makes the key's own entry answer: exact with its score, or the
                // lower bound at beta, its score.
                int value = 0;
                Move m = no_move;
                const int outcome =
                    probe_hash(tt, pos, -MATE, bound == EXACT ? MATE : score_of(k), 5, &value, &m);
                if (outcome == HASH_MISS && m.from == 0) continue;
                hits[t]++;
                const Move table_move = hash_table_move(tt, pos);
                if (outcome != bound || value != score_of(k) || m.from != move_of(k).from ||
                    m.target != move_of(k).target ||
                    (table_move.from != 0 && table_move.target != move_of(k).target))
                    wrong[t]++;
            }
        });
    }
    for (std::thread &th : threads) th.join();
    long total_hits = 0;
    for (int t = 0; t < THREADS; t++) {
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
        total_hits += hits[t];
    }
    EXPECT_GT(total_hits, 0);
    free_hash_table(tt);
}
