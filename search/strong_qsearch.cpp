// The strong profile's quiescence search: captures and promotions that do not lose material,
// all evasions in check, a stand-pat bound from the (corrected) static score, and mate when no
// evasion is legal. With qsearch_table a null window takes a bound from the table.
#include "search/strong.h"
#include "search/strong_rules.h"

namespace strong {

int qsearch(StrongWorker &s, int alpha, int beta) {
    Position &pos = s.pos;
    const int ply = pos.ply;
    s.pv_length[ply] = ply;
    if ((s.nodes & (CHECK_NODES - 1)) == 0 && s.iteration_depth > 1) {
        check_clock(s);
        if (s.stop) return 0;
    }
    if (ply >= STRONG_MAX_PLY - 8) return evaluate(s);
    if (s.tune.qsearch_table && beta - alpha == 1) {
        const HashRecord e = read_entry(hash_slot(*s.tt, pos));
        if (e.key == pos.key && e.bound != HASH_MISS && !history_in_reach(s)) {
            const int v = score_from_table(e.score, ply);
            if ((e.bound == LOWER_BOUND && v >= beta) || (e.bound == UPPER_BOUND && v <= alpha) ||
                e.bound == EXACT)
                return v;
        }
    }
    const bool checked = in_check(pos);
    int best = -INF;
    int stand = -INF;
    if (!checked) {
        stand = evaluate(s);
        if (s.tune.correction) stand = corrected(s, correction_keys(pos), stand);
        if (stand >= beta) return stand;
        if (stand > alpha) alpha = stand;
        best = stand;
    }
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, checked ? ALL_MOVES : CAPTURES_ONLY);
    int scores[MAX_MOVES];
    score_captures(pos, list, scores);
    int legal = 0;
    Undo undo;
    for (int n = 0; n < list.count; n++) {
        bring_best_forward(list, scores, n);
        const Move m = list.moves[n];
        if (!checked) {
            // Delta: even the captured piece and a margin do not reach alpha.
            if (!m.promoted && stand + value[m.captured] + s.tune.delta_margin <= alpha) continue;
            if (see(pos, m) < 0) continue;
        }
        if (!try_move(pos, list, n, undo)) {
            take_back(pos, list, n, undo);
            continue;
        }
        legal++;
        s.nodes++;
        s.qnodes++;
        s.tables.frames[ply].piece = EMPTY;
        const int score = -qsearch(s, -beta, -alpha);
        take_back(pos, list, n, undo);
        if (s.stop) return 0;
        if (score > best) {
            best = score;
            if (score > alpha) {
                if (score >= beta) return score;
                alpha = score;
                update_pv(s, m);
            }
        }
    }
    if (checked && legal == 0) {
        // Only evasions were generated: none is legal, so it is mate.
        return ply - MATE;
    }
    return best;
}

} // namespace strong
