// The strong search's pruning, reduction and extension rules: each a small function of the
// node's figures and the search's tunables (search/tunables.h), so that the node search reads as
// its steps and every number is named here or there.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "search/internal.h"

namespace strong::rules {

// ---- Late-move reductions: a table of base + log(depth) * log(move number) / divisor, built for
// the tunables of the search (strong_rules.cpp) and kept in the thread's state.
void build_reductions(StrongWorker &s);
inline int base_reduction(const StrongWorker &s, int depth, int moves) {
    return s.reductions.table[std::min(depth, 63)][std::min(moves, 63)];
}

// ---- Reverse futility: so far above beta that no move is needed to hold it.
inline bool reverse_futility(const StrongTunables &t, int depth, int eval, int beta, bool improving) {
    return depth <= t.rfp_depth && eval - t.rfp_margin * (depth - improving) >= beta &&
           std::abs(beta) < MATE_BOUND;
}

// ---- Null move: reduced by depth and by how far the score stands above beta; verified where
// the side has one piece or less, or deep in the tree, where a pass may be its only good move.
inline int null_reduction(const StrongTunables &t, int depth, int eval, int beta) {
    return t.null_base + depth / t.null_depth_div +
           std::min(t.null_eval_max, (eval - beta) / t.null_eval_div);
}

// ---- Pruning of late moves once a move has kept the side from being mated.
inline int late_move_count(const StrongTunables &t, int depth, bool improving) {
    return (t.lmp_base + depth * depth) / (2 - improving);
}
// With improving_futility, half a ply's margin less where the score has not risen.
inline int futility_margin(const StrongTunables &t, int depth, bool improving) {
    const int less = t.improving_futility && !improving ? t.futility_per_depth / 2 : 0;
    return t.futility_base + t.futility_per_depth * depth - less;
}
// A quiet move whose history (its own and its continuations) lies below minus history_prune a
// ply, at the shallow depths of late-move pruning.
constexpr int HISTORY_PRUNE_DEPTH = 4;
inline bool history_prunes(const StrongTunables &t, int depth, int history) {
    return t.history_prune != 0 && depth <= HISTORY_PRUNE_DEPTH && history < -t.history_prune * depth;
}

// ---- Razoring up to this depth; a singular move this far below the singular bound (off the
// principal line, in the first half of the iteration's depth) is extended twice.
constexpr int RAZOR_DEPTH = 3;
constexpr int DOUBLE_EXTENSION_MARGIN = 25;

// ---- ProbCut: from this depth on, a search this much shallower; the margin is less by this
// much where the score is improving.
constexpr int PROBCUT_DEPTH = 5;
constexpr int PROBCUT_REDUCTION = 4;
constexpr int PROBCUT_IMPROVING = 50;
inline int see_threshold(const StrongTunables &t, bool quiet, int depth) {
    return quiet ? -t.see_quiet * depth : -t.see_capture * depth;
}

// ---- Extensions: a check, while the line is no longer than twice the iteration.
inline int check_extension(bool gives_check, int ply, int iteration_depth) {
    return gives_check && ply < 2 * iteration_depth ? 1 : 0;
}

// ---- The reduction of a late move at an inner node.
constexpr int LMR_DEPTH = 3;
struct LateMove {
    int depth, legal, score, new_depth; // the node's depth, the move's number, its picker score
    bool pv_node, improving, cut_node, gives_check, checked, quiet;
};
inline bool reduces(const LateMove &m) {
    return m.depth >= LMR_DEPTH && m.legal > 1 + m.pv_node && (m.quiet || m.score < 0);
}
inline int reduction(const StrongWorker &s, const LateMove &m, int counter_score) {
    int r = base_reduction(s, m.depth, m.legal);
    if (m.pv_node) r--;
    if (!m.improving) r++;
    if (m.cut_node) r++;
    if (m.gives_check || m.checked) r--;
    if (m.score >= counter_score - 1) r--;
    else if (m.quiet) r -= std::clamp(m.score / s.tune.lmr_history, -2, 2);
    return std::clamp(r, 0, m.new_depth - 1);
}
// At the root: quiet moves from the fourth on, when neither side is in check.
inline int root_reduction(const StrongWorker &s, int depth, int n, int new_depth, bool quiet,
                          bool gives_check, bool checked) {
    if (depth >= LMR_DEPTH && n >= 3 && quiet && !gives_check && !checked)
        return std::clamp(base_reduction(s, depth, n) - 1, 0, new_depth - 1);
    return 0;
}

// ---- History: the bonus of a cutoff's quiet move.
inline int history_bonus(const StrongTunables &t, int depth) {
    return std::min(depth * depth * t.history_mult, t.history_cap);
}

// ---- The driver: aspiration windows from this depth on; contempt once this far ahead.
constexpr int ASPIRATION_DEPTH = 4;
constexpr int CONTEMPT_LEAD = 100;
constexpr int SCORE_DROP = 40; // an iteration this far below the last one earns more time

} // namespace strong::rules
