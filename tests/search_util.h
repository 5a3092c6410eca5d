// Helpers of the search tests: keys and a small table once per process, a clean search state,
// a fixed-depth deepening without a clock, and a full comparison of the Position.
#pragma once

#include <algorithm>
#include <climits>

#include "board/board.h"
#include "book/book.h"
#include "search/search.h"
#include "shell/shell.h"
#include "test_util.h"

namespace search_test {

// Key tables and a transposition table of the smallest size, made once.
inline void ready() {
    static bool keys_done = false;
    if (!keys_done) {
        rand_state = 1;
        init_hash_keys();
        keys_done = true;
    }
    if (hash_table == nullptr) {
        hash_size = 1;
        testing::internal::CaptureStdout(); // the allocation report
        alloc_hash_table();
        testing::internal::GetCapturedStdout();
    }
}

// A position to search: fresh tables, no clock, no output, no book, the game settings of a
// new game.
inline void set_up(const char *fen) {
    ready();
    test::setup(fen);
    book_enabled = 0;
    for (uint64_t i = 0; i < hash_entries; i++) hash_table[i] = HashEntry{};
    clear_search_tables();
    xboard_mode = 0;
    post_output = 0;
    game_result = 0;
    nodes = qnodes = 0;
    stop_search = 0;
    last_root_score = 0;
    iteration_depth = 1;
    time_for_move = INT_MAX / 4;
    may_extend_time = 1;
    search_start = wall_now();
    ply = 0;
}

// Iterative deepening to a fixed depth, the way think runs it, but with no clock to stop it.
inline Move deepen(int depth) {
    Move best = no_move;
    for (iteration_depth = 1; iteration_depth <= depth; iteration_depth++) {
        const int ep = pos.ep_square;
        best = search_root(iteration_depth);
        pos.ep_square = ep;
        last_root_score = root_score;
        std::fill(killer_score1, killer_score1 + MAX_PLY, -MATE);
        std::fill(killer_score2, killer_score2 + MAX_PLY, -MATE);
    }
    iteration_depth = depth;
    return best;
}

// Every field of the Position a search must leave as it found it. piece_list[0] and the
// fifty_saved entries of the search plies are scratch; key_history counts up to history_count.
struct Snapshot {
    Position p;
    Snapshot() : p(pos) {}
    bool unchanged() const {
        const Position &q = pos;
        return p.board == q.board && p.piece_index == q.piece_index && p.piece_list_len == q.piece_list_len &&
               std::equal(p.piece_list.begin() + 1, p.piece_list.end(), q.piece_list.begin() + 1) &&
               p.side == q.side && p.ep_square == q.ep_square && p.moved == q.moved &&
               p.royal_square == q.royal_square && p.castled == q.castled && p.fifty == q.fifty &&
               p.fifty_saved[0] == q.fifty_saved[0] && p.key == q.key && p.history_count == q.history_count &&
               std::equal(p.key_history.begin(), p.key_history.begin() + p.history_count, q.key_history.begin()) &&
               p.piece_count == q.piece_count && p.captures_only == q.captures_only;
    }
};

inline std::string coord(Move m) {
    char text[8];
    move_to_coord(text, m);
    return text;
}

} // namespace search_test
