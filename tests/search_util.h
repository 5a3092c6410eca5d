// Helpers of the search tests: a worker of either profile on a table of the smallest size, a
// position set up from a FEN text, the profile's own deepening to a fixed depth without a clock,
// the game's status a search's move leaves, and a full comparison of the Position.
#pragma once

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "board/board.h"
#include "search/internal.h"
#include "test_util.h"

namespace search_test {

inline Move think_on(ClassicWorker &w, SearchLimits &limits) { return think_classic(w, limits); }
inline Move think_on(StrongWorker &w, SearchLimits &limits) {
    limits.profile = PROFILE_STRONG;
    return think_strong(w, limits);
}
inline void clear_for(ClassicWorker &w) {
    clear_search_tables(w);
    w.verdict = 0;
    w.clock.time_for_move = INT_MAX / 4;
    w.clock.may_extend = true;
}
inline void clear_for(StrongWorker &) {}

// A fresh worker of a profile on its own smallest table; s.pos is the position searched.
template <class Worker> struct WorkerTest : ::testing::Test {
    TranspositionTable tt;
    std::unique_ptr<Worker> worker = std::make_unique<Worker>();
    Worker &s = *worker;
    Position &pos = s.pos;

    void SetUp() override {
        ASSERT_TRUE(alloc_hash_table(tt, 1));
        s.tt = &tt;
        s.report = nullptr;
        init_game(pos);
    }
    void TearDown() override { free_hash_table(tt); }

    // A position to search: fresh tables, no clock yet.
    void set_up(const char *fen) {
        test::setup(pos, fen);
        wipe_hash_table(tt);
        clear_for(s);
        s.nodes = s.qnodes = 0;
        s.stop = false;
        s.last_root_score = 0;
        s.iteration_depth = 1;
        s.start = wall_now();
        pos.ply = 0;
    }

    // The profile's iterative deepening to a fixed depth, with no clock to stop it.
    Move deepen(int depth) {
        SearchLimits limits;
        limits.depth = depth;
        s.start = wall_now();
        return think_on(s, limits);
    }
};
using SearchTest = WorkerTest<ClassicWorker>;

// What the game's owner announces with the move (a mate), or in its place (no legal move, a
// standing draw).
inline int outcome(const Position &root, Move best) { return static_cast<int>(announced_status(root, best)); }

// Every field of a Position a search must leave as it found it. piece_list[0] and the
// fifty_saved entries of the search plies are scratch; key_history counts up to history_count.
struct Snapshot {
    const Position &now;
    Position p;
    explicit Snapshot(const Position &pos) : now(pos), p(pos) {}
    bool unchanged() const {
        const Position &q = now;
        return p.board == q.board && p.piece_index == q.piece_index && p.piece_list_len == q.piece_list_len &&
               std::equal(p.piece_list.begin() + 1, p.piece_list.end(), q.piece_list.begin() + 1) &&
               p.side == q.side && p.ep_square == q.ep_square && p.moved == q.moved &&
               p.royal_square == q.royal_square && p.castled == q.castled && p.fifty == q.fifty &&
               p.fifty_saved[0] == q.fifty_saved[0] && p.key == q.key && p.history_count == q.history_count &&
               std::equal(p.key_history.begin(), p.key_history.begin() + p.history_count,
                          q.key_history.begin()) &&
               p.piece_count == q.piece_count;
    }
};

// The move, played on the board, leaves the side to move checkmated.
inline bool mates(Position &pos, Move m) {
    play_game_move(pos, m);
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int replies = 0;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        replies += try_move(pos, list, i, undo) ? 1 : 0;
        take_back(pos, list, i, undo);
    }
    return replies == 0 && in_check(pos);
}

inline std::string coord(Move m) {
    char text[8];
    move_to_coord(text, m);
    return text;
}

} // namespace search_test
