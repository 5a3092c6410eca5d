// The quiescence search: captures and promotions below the horizon, with a stand-pat bound from
// the static evaluation, so that only quiet positions are scored.
#include "eval/eval.h"
#include "search/search.h"

int qsearch(int alpha, int beta, int qdepth) {
    // 1. An empty line until a capture raises alpha.
    pv_length[ply] = ply;

    // 2. The capture sequence has run its course.
    if (qdepth == 0) return evaluate();

    // 3., 4. The side to move may decline every capture: the static score is a lower bound.
    const HashKey saved_key = pos.key;
    const int saved_ep = pos.ep_square;
    const int stand = evaluate();

    // 5., 6. Stand pat, fail-soft.
    if (stand >= beta) return stand;
    if (stand >= alpha) alpha = stand;

    // 7. The captures and promotions, best first.
    MoveList list;
    list.count = 0;
    gen_moves(list);
    int scores[MAX_MOVES];
    order_moves(list, scores, no_move);
    int legal = 0;
    MovePicker picker;
    start_picking(picker, scores, list.count);
    for (int i; (i = next_move(picker)) >= 0;) {
        make_move(list, i);
        ply++;
        const int ok = check_legal(list, i);
        int score = 0;
        if (ok) {
            legal = 1;
            nodes++;
            qnodes++;
            score = -qsearch(-beta, -alpha, qdepth - 1);
        }
        ply--;
        unmake_move(list, i);
        pos.key = saved_key;
        pos.ep_square = saved_ep;
        if (ok && score > alpha) {
            const Move &m = list.moves[i];
            if (score >= beta) {
                record_killer(ply, m, score);
                return beta;
            }
            alpha = score;
            update_pv(m);
        }
    }

    // 8. Nothing to capture: the static score stands, even below alpha.
    return legal ? alpha : stand;
}
