// The strong profile's driver: nothing to search at a root that has no move to play, else
// iterative deepening with aspiration windows; the time owner (strong_time.cpp) decides after each
// iteration whether to go on.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "search/strong.h"
#include "search/strong_rules.h"

namespace rules = strong::rules;

namespace {

// The share of the last iteration's root nodes that went below its best move (first after it).
double best_share(const strong::RootMoves &rm) {
    long total = 0;
    for (int i = 0; i < rm.count; i++) total += rm.moves[i].nodes;
    return total > 0 ? static_cast<double>(rm.moves[0].nodes) / static_cast<double>(total) : 1.0;
}

} // namespace

Move think_strong(StrongWorker &s, SearchLimits &limits) {
    Position &pos = s.pos;
    const int ply_found = pos.ply;
    s.limits = &limits;
    s.nodes = 0;
    s.qnodes = 0;
    s.stop = false;
    s.root_unfinished = false;
    s.score_dropped = false;
    s.iteration_depth = 1;
    pos.ply = 1;

    // 1. The clock.
    s.tune = limits.tunables;
    rules::build_reductions(s);
    start_strong_clock(s, limits);

    // 2. Per-search state: the line, the killers, the frames; history is kept, but fades.
    size_pv_table(s.pv, STRONG_MAX_PLY);
    std::fill_n(s.pv[0], static_cast<size_t>(STRONG_MAX_PLY) * 4, no_move);
    StrongTables &t = s.tables;
    strong::fade_history(s);
    t.root_side = pos.side;
    t.root_count = pos.history_count;
    t.contempt = s.last_root_score >= rules::CONTEMPT_LEAD ? s.tune.contempt : 0;
    s.pv_length[1] = 1;

    // 3. Nothing to search at the root: a third occurrence in the game (as the rules count it),
    // no legal move, the fifty-move rule. The game's owner reads the game's status from the board.
    strong::RootMoves rm;
    s.table_hits = 0;
    if (!third_occurrence(pos)) strong::collect_root_moves(s, rm);
    const int legal_moves = rm.count; // the clock's "nothing to choose" counts every legal move
    strong::keep_table_moves(s, rm);  // a root within the endgame tables keeps their value's moves
    if (rm.count == 0 || pos.fifty > FIFTY_LIMIT) {
        s.root_score = rm.count == 0 && in_check(pos) ? pos.ply - MATE : 0;
        s.pv_length[1] = 0;
        pos.ply = ply_found;
        s.limits = nullptr;
        return no_move;
    }

    // 4. Iterative deepening.
    Move best = rm.moves[0].move;
    int score = 0;
    double instability = 0;
    // The deepest iteration, read anew before each: a ponder hit brings the limits of the
    // engine's own search, "sd" among them.
    auto max_depth = [&limits] { return std::min(limits.depth, MAX_DEPTH * 2); };
    // The odd helpers of a parallel search start one depth deeper, to spread the work.
    int depth = 1 + (s.helper ? s.helper % 2 : 0);
    for (; depth <= max_depth(); depth++) {
        if (take_ponder_hit(s, start_strong_clock) && depth > max_depth()) break;
        if (s.helper && s.shared->stop.load(std::memory_order_relaxed)) break;
        s.iteration_depth = depth;
        if (!s.helper) publish_progress(s);
        int delta = s.tune.aspiration;
        int alpha = -strong::INF, beta = strong::INF;
        if (depth >= rules::ASPIRATION_DEPTH && std::abs(score) < MATE_BOUND) {
            alpha = std::max(score - delta, -strong::INF);
            beta = std::min(score + delta, strong::INF);
        }
        int v = 0;
        bool raised = false;
        for (;;) {
            s.pv_length[1] = 1;
            v = strong::root(s, rm, alpha, beta, depth);
            if (s.stop) {
                // A move that beat the window's floor before the stop was searched to the end.
                if (v > alpha && s.pv_length[1] > 1) raised = true;
                break;
            }
            if (v <= alpha) {
                beta = (alpha + beta) / 2;
                alpha = std::max(v - delta, -strong::INF);
            } else if (v >= beta) {
                beta = std::min(v + delta, strong::INF);
                raised = true;
            } else {
                raised = true;
                break;
            }
            delta += delta / 2 + 5;
            if (delta > 1000) {
                alpha = -strong::INF;
                beta = strong::INF;
            }
        }
        if (s.stop) {
            if (raised) best = rm.moves[0].move;
            break;
        }
        const Move previous = best;
        best = rm.moves[0].move;
        if (depth >= rules::ASPIRATION_DEPTH && v + rules::SCORE_DROP < score) s.score_dropped = true;
        score = v;
        s.root_score = v;
        s.last_root_score = v;
        if (s.report && depth >= 3) s.report->thinking(thinking_line(s, v));
        report_iteration(s, best);

        // 5. Time: stop early when the best move is stable, go on when it changes.
        instability = instability / 2 + (strong::same_move(previous, best) ? 0.0 : 1.0);
        if (limits.timed && !s.helper &&
            strong::iteration_ends_search(s, instability, best_share(rm), legal_moves, depth))
            break;
        if (std::abs(v) > MATE_BOUND && depth > MATE - std::abs(v) + 6) break;
    }
    s.iteration_depth = std::min(depth, max_depth());
    pos.ply = ply_found;
    s.limits = nullptr;
    return best;
}
