// The search driver: the clock set-up and iterative deepening.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "search/internal.h"

int elapsed_time(const SearchState &s) { return centiseconds_since(s.start); }

void size_pv_table(PvTable &pv, int rows) {
    if (pv.rows == rows) return;
    pv = sized_pv_table(rows);
}

PvTable sized_pv_table(int rows) {
    PvTable pv;
    pv.rows = rows;
    Move *moves = static_cast<Move *>(std::calloc(static_cast<size_t>(rows) * rows, sizeof(Move)));
    if (moves == nullptr) std::abort(); // as the table inside the state would have failed to allocate
    pv.moves.reset(moves);
    return pv;
}

void clear_search_tables(SearchState &s) {
    size_pv_table(s.pv, MAX_PLY);
    std::fill_n(s.pv[0], static_cast<size_t>(MAX_PLY) * MAX_PLY, no_move);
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

// The classic clock: an allotment from the time control, a fixed time per move, only what the
// real clock can pay (a depth limit), or none at all.
void start_classic_clock(SearchState &s, SearchLimits &limits) {
    s.may_extend_time = 1;
    const bool allotted = limits.timed && limits.move_time <= 0 && limits.allot;
    if (allotted) {
        const TimeAllotment a = allocate_time(limits.clock, limits.time_bank, limits.protocol);
        s.time_for_move = a.time_for_move;
        limits.time_bank = a.time_bank;
        s.clock_left = limits.clock.time_left;
    } else if (limits.timed && (limits.move_time > 0 || limits.clock_cap > 0)) {
        // A fixed time per move, or the clock's cap under a depth limit, is a limit: no
        // extension beyond it.
        s.time_for_move = limits.move_time > 0 ? limits.move_time : INT32_MAX / 4;
        s.may_extend_time = 0;
        s.clock_left = limits.clock.time_left;
    } else {
        s.time_for_move = INT32_MAX / 4;
        s.may_extend_time = 0;
        s.clock_left = INT32_MAX;
    }
    s.time_cap = limits.timed && limits.clock_cap > 0 ? limits.clock_cap : INT32_MAX;
    if (s.time_for_move > s.time_cap) s.time_for_move = s.time_cap;
}

Move think_classic(SearchState &s, SearchLimits &limits) {
    // 1. The clock: an allotment from the time control, or none at all.
    s.start = wall_now();
    s.limits = &limits;
    s.nodes = 0;
    s.qnodes = 0;
    s.pos.ply = 0;
    s.root_moves = 0;
    s.root_move = no_move;
    start_classic_clock(s, limits);
    clear_search_tables(s);

    // 2. Iterative deepening; the first three depths are searched whatever the clock says. An
    // allotment is a plan: an iteration that would not end within it is not begun. A fixed time
    // is the user's: the search uses it to the end. The odd helpers of a parallel search start
    // one depth deeper, to spread the work.
    const SearchProfile &profile = search_profile(PROFILE_CLASSIC);
    Move best = no_move;
    for (s.iteration_depth = 1 + (s.helper ? s.helper % 2 : 0); s.iteration_depth <= limits.depth;
         s.iteration_depth++) {
        take_ponder_hit(s, profile);
        if (s.helper && s.shared->stop.load(std::memory_order_relaxed)) break;
        if (!s.helper) publish_progress(s);
        const bool planned = limits.timed && limits.move_time <= 0 && limits.allot;
        if (planned && s.iteration_depth > 3 && 3LL * elapsed_time(s) > 2LL * s.time_for_move) break;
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
    s.limits = nullptr;
    const bool allotted = limits.timed && limits.move_time <= 0 && limits.allot;
    if (allotted && limits.clock.moves_to_tc != 0)
        limits.time_bank = bank_after_move(limits.time_bank, s.time_for_move, limits.clock.increment, elapsed_time(s));
    return best;
}
