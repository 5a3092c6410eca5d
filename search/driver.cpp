// The search driver: the clock set-up and iterative deepening.
#include <cstdlib>
#include <cstring>

#include "search/search.h"

int elapsed_time(const SearchState &s) { return centiseconds_since(s.start); }

void clear_search_tables(SearchState &s) {
    std::memset(s.pv, 0, sizeof s.pv);
    std::memset(s.history_scores, 0, sizeof s.history_scores);
    for (int p = 0; p < MAX_PLY; p++) {
        s.killer1[p] = s.killer2[p] = s.killer3[p] = no_move;
        s.killer_score1[p] = s.killer_score2[p] = -MATE;
    }
}

namespace {

// Nothing more to learn from a deeper search: the root is a verdict (no legal move, a draw by
// repetition or the fifty-move rule), or the iteration has seen a mate all the way to its end.
bool settled(const SearchState &s) {
    if (s.root_unfinished) return false;
    if (s.verdict == RESULT_STALEMATE || s.verdict == RESULT_FIFTY_MOVES || s.verdict == RESULT_REPETITION)
        return true;
    if (s.root_moves == 0) return true;
    const int score = s.root_score < 0 ? -s.root_score : s.root_score;
    return score > MATE_BOUND && MATE - score <= s.iteration_depth;
}

} // namespace

Move think(SearchState &s, SearchLimits &limits) {
    if (limits.profile == PROFILE_STRONG) return think_strong(s, limits);
    // 1. The clock: an allotment from the time control, or none at all.
    s.start = wall_now();
    s.may_extend_time = 1;
    s.nodes = 0;
    s.qnodes = 0;
    s.pos.ply = 0;
    s.root_moves = 0;
    s.root_move = no_move;
    const bool allotted = limits.timed && limits.move_time <= 0;
    if (allotted) {
        const TimeAllotment a = allocate_time(limits.clock, limits.time_bank, limits.protocol);
        s.time_for_move = a.time_for_move;
        limits.time_bank = a.time_bank;
        s.clock_left = limits.clock.time_left;
    } else if (limits.timed) {
        // A fixed time per move is a limit: no extension beyond it.
        s.time_for_move = limits.move_time;
        s.may_extend_time = 0;
        s.clock_left = limits.clock.time_left;
    } else {
        s.time_for_move = INT32_MAX / 4;
        s.clock_left = INT32_MAX;
    }
    s.time_cap = limits.timed && limits.clock_cap > 0 ? limits.clock_cap : INT32_MAX;
    if (s.time_for_move > s.time_cap) s.time_for_move = s.time_cap;
    clear_search_tables(s);

    // 2. Iterative deepening; the first three depths are searched whatever the clock says.
    Move best = no_move;
    for (s.iteration_depth = 1; s.iteration_depth <= limits.depth; s.iteration_depth++) {
        if (s.iteration_depth > 3 && 3LL * elapsed_time(s) > 2LL * s.time_for_move) break;
        const int ep = s.pos.ep_square;
        const Move m = search_root(s, s.iteration_depth);
        s.pos.ep_square = ep;
        // An iteration stopped inside its first move says nothing: the last one stands.
        if (!s.root_unfinished) {
            best = m;
            s.last_root_score = s.root_score;
            if (s.pv_length[1] <= 2 && s.iteration_depth > 1 && std::abs(s.root_score) < MATE_BOUND &&
                s.verdict != RESULT_STALEMATE && s.verdict != RESULT_FIFTY_MOVES && s.verdict != RESULT_REPETITION)
                pv_from_hash(s, s.iteration_depth);
            if (s.report && s.iteration_depth >= 3) s.report->thinking(s, s.root_score);
            if (s.report) s.report->iteration_done(s, best);
        }
        // The next iteration's killers must earn their places anew.
        for (int p = 0; p < MAX_PLY; p++) s.killer_score1[p] = s.killer_score2[p] = -MATE;
        if (limits.until_settled && settled(s)) break;
    }
    if (s.iteration_depth > limits.depth) s.iteration_depth = limits.depth;

    // 3. Under a conventional control, what this move did not use goes to the bank.
    if (allotted && limits.clock.moves_to_tc != 0)
        limits.time_bank = bank_after_move(limits.time_bank, s.time_for_move, limits.clock.increment, elapsed_time(s));
    return best;
}
