// The strong search's pruning, reduction and extension rules: each a small function of the
// node's figures, so that the node search reads as its steps and every number lives here.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "search/internal.h"

namespace strong::rules {

// ---- Late-move reductions: a table of log(depth) * log(move number) / 2.25 (strong_rules.cpp).
struct ReductionTable {
    int table[64][64];
    ReductionTable();
};
extern const ReductionTable reduction_table;
inline int base_reduction(int depth, int moves) {
    return reduction_table.table[std::min(depth, 63)][std::min(moves, 63)];
}

// ---- Reverse futility: so far above beta that no move is needed to hold it.
constexpr int REVERSE_FUTILITY_DEPTH = 7;
inline bool reverse_futility(int depth, int eval, int beta, bool improving) {
    return depth <= REVERSE_FUTILITY_DEPTH && eval - 80 * (depth - improving) >= beta && std::abs(beta) < MATE_BOUND;
}

// ---- Null move: reduced by depth and by how far the score stands above beta; verified where
// the side has one piece or less, or deep in the tree, where a pass may be its only good move.
inline int null_reduction(int depth, int eval, int beta) { return 3 + depth / 3 + std::min(3, (eval - beta) / 200); }
constexpr int NULL_VERIFY_DEPTH = 10;

// ---- Internal iterative reduction: without a table move the ordering is poor.
constexpr int IIR_DEPTH = 4;

// ---- Pruning of late moves once a move has kept the side from being mated.
constexpr int LATE_PRUNE_DEPTH = 8;
inline int late_move_count(int depth, bool improving) { return (3 + depth * depth) / (2 - improving); }
constexpr int FUTILITY_DEPTH = 8;
inline int futility_margin(int depth) { return 100 + 100 * depth; }
constexpr int SEE_PRUNE_DEPTH = 6;
inline int see_threshold(bool quiet, int depth) { return quiet ? -60 * depth : -100 * depth; }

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
inline int reduction(const LateMove &m, int counter_score) {
    int r = base_reduction(m.depth, m.legal);
    if (m.pv_node) r--;
    if (!m.improving) r++;
    if (m.cut_node) r++;
    if (m.gives_check || m.checked) r--;
    if (m.score >= counter_score - 1) r--;
    else if (m.quiet) r -= std::clamp(m.score / 6000, -2, 2);
    return std::clamp(r, 0, m.new_depth - 1);
}
// At the root: quiet moves from the fourth on, when neither side is in check.
inline int root_reduction(int depth, int n, int new_depth, bool quiet, bool gives_check, bool checked) {
    if (depth >= LMR_DEPTH && n >= 3 && quiet && !gives_check && !checked)
        return std::clamp(base_reduction(depth, n) - 1, 0, new_depth - 1);
    return 0;
}

// ---- History: the bonus of a cutoff's quiet move, and the bound of every entry.
inline int history_bonus(int depth) { return std::min(depth * depth * 16, 1600); }

// ---- The quiescence search's delta: even the captured piece and a margin do not reach alpha.
constexpr int DELTA_MARGIN = 200;

// ---- The driver: aspiration windows, contempt.
constexpr int ASPIRATION = 25;     // half width of the first window from depth 4 on
constexpr int ASPIRATION_DEPTH = 4;
constexpr int CONTEMPT_LEAD = 100; // a root score this far ahead makes draws count against the root side
constexpr int CONTEMPT = 20;
constexpr int SCORE_DROP = 40;     // an iteration this far below the last one earns more time

} // namespace strong::rules
