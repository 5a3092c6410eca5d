// The strong profile's root: its list of legal moves, kept in the order of the last iteration,
// and one iteration over it with principal-variation search and reductions of late quiet moves.
#include "search/strong.h"
#include "search/strong_rules.h"

namespace strong {

// Leaves rm.count at 0 when no move is legal, which the driver takes as mate or a draw. Each move
// is tried and taken back, so the position ends as it began.
void collect_root_moves(StrongWorker &s, strong::RootMoves &rm) {
    Position &pos = s.pos;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    const Move tt_move = hash_table_move(*s.tt, pos);
    int keys[MAX_MOVES];
    rm.count = 0;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        const bool ok = try_move(pos, list, i, undo);
        take_back(pos, list, i, undo);
        if (!ok) continue;
        const Move &m = list.moves[i];
        // 1 << 20 exceeds any sum of the terms below, so the table's move leads even when it is
        // quiet.
        int key = strong::same_move(m, tt_move) ? 1 << 20 : 0;
        // The 1000 lifts captures over plain promotions: queen takes pawn gets 1000 + 1600 - 900 =
        // 1700, a quiet queen promotion 900.
        if (m.captured != EMPTY) key += 1000 + 16 * value[m.captured] - value[pos.board[m.from]];
        if (m.promoted) key += value[m.promoted];
        // Stable insertion: equal keys keep the generator's order.
        int j = rm.count++;
        for (; j > 0 && keys[j - 1] < key; j--) {
            keys[j] = keys[j - 1];
            rm.moves[j] = rm.moves[j - 1];
        }
        keys[j] = key;
        rm.moves[j] = {m, -strong::INF, 0};
    }
}

// Moves that raise alpha go to the front and the others keep their order, so the next call starts
// with the best move so far. When none raises it, the order stays.
int root(StrongWorker &s, RootMoves &rm, int alpha, int beta, int depth) {
    Position &pos = s.pos;
    TranspositionTable &tt = *s.tt;
    const int ply = pos.ply; // 1
    s.pv_length[ply] = ply;
    StrongTables &t = s.tables;
    const bool checked = in_check(pos);
    t.frames[ply].static_eval = checked             ? -INF
                                : s.tune.correction ? corrected(s, correction_keys(pos), evaluate(s))
                                                    : evaluate(s);
    t.frames[ply + 1].killers[0] = t.frames[ply + 1].killers[1] = no_move;
    // alpha rises in the loop, so the stored bound must be judged against the window's first
    // floor.
    const int entry_alpha = alpha;
    int best = -INF;
    Move best_move = no_move;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    Undo undo;
    for (int n = 0; n < rm.count; n++) {
        RootMove &r = rm.moves[n];
        // The generator's own move: the root list keeps copies.
        int i = 0;
        while (i < list.count && !same_move(list.moves[i], r.move)) i++;
        if (i == list.count) continue;
        const Move m = list.moves[i];
        const long before = s.nodes;
        s.root_move_number = n + 1;
        s.root_move = m;
        s.root_moves = rm.count;
        if (!s.helper) publish_progress(s);
        try_move(pos, list, i, undo); // the root list holds legal moves only
        s.nodes++;
        // Read after the move is made, when the piece stands on its target. The replies find this
        // frame at their ply - 1 for the continuation and counter tables.
        t.frames[ply].piece = pos.board[m.target];
        t.frames[ply].target = sq64(m.target);
        const bool gives_check = in_check(pos);
        const int new_depth = depth - 1 + (gives_check ? 1 : 0);
        int score;
        if (n == 0) {
            score = -search(s, -beta, -alpha, new_depth, false);
        } else {
            const bool quiet = m.captured == EMPTY && !m.promoted;
            // With alpha 20 and beta 60, a later move is first searched reduced in the window 20
            // to 21. A score above 20 is checked again at full depth, and if it still lies between
            // 20 and 60 the full window gives its exact value.
            const int red = rules::root_reduction(s, depth, n, new_depth, quiet, gives_check, checked);
            score = -search(s, -alpha - 1, -alpha, new_depth - red, true);
            if (score > alpha && red > 0) score = -search(s, -alpha - 1, -alpha, new_depth, false);
            if (score > alpha && score < beta) score = -search(s, -beta, -alpha, new_depth, false);
        }
        take_back(pos, list, i, undo);
        // Leaves only after take_back has restored the board; the unfinished score is dropped.
        if (s.stop) break;
        r.nodes = s.nodes - before;
        // A score at or below alpha is only a bound, so it is not kept as the move's value.
        r.score = score > alpha ? score : -INF;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = m;
                update_pv(s, m);
                alpha = score;
                // The new best move goes first.
                const RootMove keep = r;
                // Only places 0 to n rotate (A B C D becomes D A B C for n = 3), so moves still to
                // come are not disturbed. The copy is needed because r refers to place n, which
                // the shift overwrites.
                for (int j = n; j > 0; j--) rm.moves[j] = rm.moves[j - 1];
                rm.moves[0] = keep;
                if (score < beta) {
                    s.root_score = score;
                    if (s.report && s.iteration_depth >= 3 && depth > 1)
                        s.report->thinking(thinking_line(s, score));
                }
                if (score >= beta) break;
            }
        }
    }
    // When no move beat alpha, best_move is unset and the table is left as it was.
    if (!s.stop && best_move.from != 0) {
        const int bound = best >= beta ? LOWER_BOUND : (best > entry_alpha ? EXACT : UPPER_BOUND);
        store(tt, pos, bound, depth, best, best_move);
    }
    // After a stop this covers the finished moves only, and is -INF if there were none.
    return best;
}

} // namespace strong
