// The quiescence search: captures and promotions below the horizon, with a stand-pat bound from
// the static evaluation, so that only quiet positions are scored.
#include "eval/eval.h"
#include "search/internal.h"

int qsearch(ClassicWorker &s, int alpha, int beta, int qdepth) {
    Position &pos = s.pos;
    // 1. An empty line until a capture raises alpha.
    s.pv_length[pos.ply] = pos.ply;

    // 2. The capture sequence has run its course.
    if (qdepth == 0) return evaluate(pos);

    // 3., 4. The side to move may decline every capture: the static score is a lower bound.
    const int stand = evaluate(pos);

    // 5., 6. Stand pat, fail-soft.
    if (stand >= beta) return stand;
    if (stand >= alpha) alpha = stand;

    // 7. The captures and promotions, best first.
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, CAPTURES_ONLY);
    int scores[MAX_MOVES];
    order_moves(s, list, scores, no_move);
    int legal = 0;
    MovePicker picker;
    start_picking(picker, scores, list.count);
    Undo undo;
    for (int i; (i = next_move(picker)) >= 0;) {
        const bool ok = try_move(pos, list, i, undo);
        int score = 0;
        if (ok) {
            legal = 1;
            s.nodes++;
            s.qnodes++;
            score = -qsearch(s, -beta, -alpha, qdepth - 1);
        }
        take_back(pos, list, i, undo);
        if (ok && score > alpha) {
            const Move &m = list.moves[i];
            if (score >= beta) {
                record_killer(s, pos.ply, m, score);
                return beta;
            }
            alpha = score;
            update_pv(s, m);
        }
    }

    // 8. Nothing to capture: the static score stands, even below alpha.
    return legal ? alpha : stand;
}
