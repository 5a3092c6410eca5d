// Move ordering: capture, hash, principal-variation, killer and history scores, the picking
// order, and the killer updates.
#include <gtest/gtest.h>

#include "search_util.h"

namespace {

struct OrderingTest : search_test::SearchTest {
    MoveList list{};
    int scores[MAX_MOVES] = {};
    int ply = 2; // the ply of the node whose moves are ordered
    void SetUp() override {
        search_test::SearchTest::SetUp();
        if (HasFatalFailure()) return;
        // White: pawn d4 attacking the queen on c5, royal piece on e1 that can take the rook on
        // f3, a quiet rook on a1, one-step piece on b1.
        set_up("4k3/8/8/2q5/3P4/5r2/8/RN2K3 w - -");
        s.follow_pv = 0;
        s.iteration_depth = 3;
        pos.ply = ply;
    }
    // A move of the test position, found by its text.
    Move add(const char *text) {
        Move m;
        EXPECT_TRUE(parse_coord_move(pos, text, &m)) << text;
        list.moves[list.count++] = m;
        return m;
    }
};

} // namespace

TEST_F(OrderingTest, CaptureScores) {
    add("d4c5"); // pawn takes queen
    add("e1f3"); // royal piece takes rook
    add("a1a5"); // quiet
    order_moves(s, list, scores, no_move);
    EXPECT_EQ(scores[0], 955 - 100 + 1000);
    EXPECT_EQ(scores[1], 500 - 0 + 1000);
    EXPECT_EQ(scores[2], 0);
}

TEST_F(OrderingTest, HashKillerAndHistoryBonuses) {
    const Move hash = add("a1a3");
    const Move k1 = add("a1a4");
    const Move k2 = add("a1a5");
    const Move k3 = add("a1a6");
    const Move both = add("a1a7");
    add("a1a8");
    s.killer1[ply] = k1;
    s.killer2[ply] = k2;
    s.killer3[ply] = k3;
    s.killer2[ply + 1] = both; // another ply's killers do not count
    s.history_scores[A1][A8] = 40;
    order_moves(s, list, scores, hash);
    EXPECT_EQ(scores[0], 1001000);
    EXPECT_EQ(scores[1], 1000);
    EXPECT_EQ(scores[2], 500);
    EXPECT_EQ(scores[3], 250);
    EXPECT_EQ(scores[4], 0);
    EXPECT_EQ(scores[5], 40 >> 3);

    // A move standing in killer2 and in killer3 gets only the killer2 bonus.
    s.killer2[ply] = both;
    s.killer3[ply] = both;
    order_moves(s, list, scores, hash);
    EXPECT_EQ(scores[4], 500);
    EXPECT_EQ(scores[2], 0);
}

TEST_F(OrderingTest, SameMoveComparesFromTargetAndPromotion) {
    const Move m = add("a1a3");
    Move other_fields = m;
    other_fields.captured = WQUEEN; // a stale capture field does not make another move
    other_fields.captured_index = 9;
    s.killer1[ply] = other_fields;
    Move promoted = m;
    promoted.promoted = WQUEEN;
    order_moves(s, list, scores, promoted);
    EXPECT_EQ(scores[0], 1000);
}

TEST_F(OrderingTest, PreviousLineGoesFirstAndIsFollowedWhileFound) {
    const Move line = add("a1a5");
    const Move hash = add("d4c5");
    const Move killer = add("a1a4");
    s.killer1[ply] = killer;
    s.history_scores[A1][A5] = 800;
    s.pv[1][ply] = line;
    s.follow_pv = 1;
    order_moves(s, list, scores, hash);
    EXPECT_EQ(scores[0], 1000000); // no history or killer bonus for the line's move
    EXPECT_EQ(scores[1], 1855 + 990000);
    EXPECT_EQ(scores[2], 1000);
    EXPECT_EQ(s.follow_pv, 1);

    // The line's move is not in this list: off after this list, and it stays off.
    s.pv[1][ply] = Move{0, B1, C2, EMPTY, 0, 0, 0};
    order_moves(s, list, scores, hash);
    EXPECT_EQ(s.follow_pv, 0);
    EXPECT_EQ(scores[1], 1855 + 990000);
    s.pv[1][ply] = line;
    order_moves(s, list, scores, hash);
    EXPECT_EQ(s.follow_pv, 0);
    EXPECT_EQ(scores[0], 800 >> 3);
    EXPECT_EQ(scores[1], 1855 + 1001000);

    // An empty list ends the line too.
    s.follow_pv = 1;
    list.count = 0;
    order_moves(s, list, scores, hash);
    EXPECT_EQ(s.follow_pv, 0);
}

TEST(PickMove, HighestFirstEarliestOnTies) {
    int scores[] = {5, 9, 0, 9, 1001000, 7};
    const int expected[] = {4, 1, 3, 5, 0, 2};
    for (int want : expected) EXPECT_EQ(pick_move(scores, 6), want);
    EXPECT_EQ(pick_move(scores, 6), -1);
    EXPECT_EQ(pick_move(scores, 0), -1);
}

TEST(PickMove, PickerGivesTheScanOrder) {
    // Many equal scores, as quiet moves without history have: the sort after the first scans
    // must hand the moves out exactly as further scans would.
    uint32_t seed = 12345;
    for (int round = 0; round < 200; round++) {
        const int count = round % 60;
        int a[MAX_MOVES], b[MAX_MOVES];
        for (int i = 0; i < count; i++) {
            seed = seed * 1103515245u + 12345u;
            a[i] = b[i] = static_cast<int>((seed >> 16) % 7) * (round % 3 == 0 ? 1 : 1000);
        }
        MovePicker picker;
        start_picking(picker, b, count);
        for (int n = 0; n <= count; n++) {
            const int want = pick_move(a, count);
            ASSERT_EQ(next_move(picker), want) << "round " << round << " pick " << n;
        }
        EXPECT_EQ(next_move(picker), -1);
    }
}

using RecordKiller = search_test::SearchTest;

TEST_F(RecordKiller, Slots) {
    clear_search_tables(s);
    const Move a{0, A2, A3, EMPTY, 0, 0, 0}, b{0, B2, B3, EMPTY, 0, 0, 0}, c{0, C2, C3, EMPTY, 0, 0, 0},
        d{0, D2, D3, EMPTY, 0, 0, 0};
    const int p = 7;
    record_killer(s, p, a, 100);
    EXPECT_EQ(s.killer1[p].from, A2);
    EXPECT_EQ(s.killer_score1[p], 100);
    record_killer(s, p, b, 200); // better: a moves down
    EXPECT_EQ(s.killer1[p].from, B2);
    EXPECT_EQ(s.killer2[p].from, A2);
    EXPECT_EQ(s.killer_score2[p], 100);
    record_killer(s, p, c, 150); // between the two: takes killer2, a goes to killer3
    EXPECT_EQ(s.killer1[p].from, B2);
    EXPECT_EQ(s.killer2[p].from, C2);
    EXPECT_EQ(s.killer3[p].from, A2);
    EXPECT_EQ(s.killer_score2[p], 150);
    record_killer(s, p, d, 150); // not above killer_score2: nothing changes
    EXPECT_EQ(s.killer2[p].from, C2);
    EXPECT_EQ(s.killer3[p].from, A2);
    record_killer(s, p, b, 300); // no search for duplicates: b stands in two slots
    EXPECT_EQ(s.killer1[p].from, B2);
    EXPECT_EQ(s.killer2[p].from, B2);
    EXPECT_EQ(s.killer3[p].from, C2);
    EXPECT_EQ(s.killer1[p + 1].from, 0);
}
