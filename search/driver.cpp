// The classic profile's driver: iterative deepening under its time owner (classic_time.cpp).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "search/internal.h"

void clear_search_tables(ClassicWorker &s) {
    size_pv_table(s.pv, MAX_PLY);
    // The main thread's lines start clear, so that its moves are the same in every run. A
    // helper only needs the root's line cleared (move ordering follows it): the rest of its
    // table, seven megabytes that most searches never reach, stays untouched.
    if (s.helper) std::fill_n(s.pv[1], MAX_PLY, no_move);
    else std::fill_n(s.pv[0], static_cast<size_t>(MAX_PLY) * MAX_PLY, no_move);
    std::memset(s.history_scores, 0, sizeof s.history_scores);
    for (int p = 0; p < MAX_PLY; p++) {
        s.killer1[p] = s.killer2[p] = s.killer3[p] = no_move;
        s.killer_score1[p] = s.killer_score2[p] = -MATE;
    }
}

namespace {

bool root_is_drawn(int verdict) {
    return verdict == RESULT_STALEMATE || verdict == RESULT_FIFTY_MOVES || verdict == RESULT_REPETITION;
}

// Nothing more to learn from a deeper search: the root is a verdict (no legal move, a draw by
// repetition or the fifty-move rule), or the iteration has seen a mate all the way to its end.
bool settled(const ClassicWorker &s) {
    if (s.root_unfinished) return false;
    if (root_is_drawn(s.verdict)) return true;
    if (s.root_moves == 0) return true;
    const int score = s.root_score < 0 ? -s.root_score : s.root_score;
    return score > MATE_BOUND && MATE - score <= s.iteration_depth;
}

} // namespace

Move think_classic(ClassicWorker &s, SearchLimits &limits) {
    // 1. The clock: an allotment from the time control, or none at all.
    s.limits = &limits;
    s.nodes = 0;
    s.qnodes = 0;
    s.pos.ply = 0;
    s.root_moves = 0;
    s.root_move = no_move;
    s.verdict = limits.game_result;
    start_classic_clock(s, limits);
    clear_search_tables(s);

    // 2. Iterative deepening; the first three depths are searched whatever the clock says. An
    // allotment is a plan: an iteration that would not end within it is not begun. A fixed time
    // is the user's: the search uses it to the end. The odd helpers of a parallel search start
    // one depth deeper, to spread the work.
    Move best = no_move;
    for (s.iteration_depth = 1 + (s.helper ? s.helper % 2 : 0); s.iteration_depth <= limits.depth;
         s.iteration_depth++) {
        take_ponder_hit(s, start_classic_clock);
        if (s.helper && s.shared->stop.load(std::memory_order_relaxed)) break;
        if (!s.helper) publish_progress(s);
        if (!classic_iteration_may_start(s, s.iteration_depth)) break;
        const int ep = s.pos.ep_square;
        const Move m = search_root(s, s.iteration_depth);
        s.pos.ep_square = ep;
        // An iteration stopped inside its first move says nothing: the last one stands.
        if (!s.root_unfinished) {
            best = m;
            s.last_root_score = s.root_score;
            if (s.pv_length[1] <= 2 && s.iteration_depth > 1 && std::abs(s.root_score) < MATE_BOUND &&
                !root_is_drawn(s.verdict))
                pv_from_hash(s, s.iteration_depth);
            if (s.report && s.iteration_depth >= 3) s.report->thinking(thinking_line(s, s.root_score));
            report_iteration(s, best);
        }
        // The next iteration's killers must earn their places anew.
        for (int p = 0; p < MAX_PLY; p++) s.killer_score1[p] = s.killer_score2[p] = -MATE;
        if (limits.until_settled && settled(s)) break;
        // Stopped by the clock or the caller: a further iteration would stop at its first check
        // and show nothing, and with many threads on few cores each would cost the clock
        // centiseconds it does not have.
        if (s.stop) break;
    }
    if (s.iteration_depth > limits.depth) s.iteration_depth = limits.depth;

    // 3. Under a conventional control, what this move did not use goes to the bank.
    s.limits = nullptr;
    settle_time_bank(s, limits);
    return best;
}
