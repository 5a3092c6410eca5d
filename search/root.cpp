// The root search: one iteration over every root move with the full window above the best so far,
// the game-end verdicts, and the bookkeeping of every new best move.
#include "search/search.h"
#include "shell/shell.h"

int root_score = 0;       // score of the best root move of the iteration in progress
int root_unfinished = 0;  // the iteration was stopped inside its first legal move
int score_dropped = 0;    // a new best move scored SCORE_DROP below the last accepted iteration
int root_piece_count = 0; // piece_count at the root, for the phase evaluators

namespace {

constexpr int MATE_IN_ONE = MATE - 2; // the opponent is mated right after the root move

} // namespace

Move search_root(int depth) {
    // 1. A root that is a draw is not searched, so it must not inherit an earlier verdict
    // that a search was cut short.
    ply = 1;
    root_unfinished = 0;

    // 2. A third occurrence of the root position: nothing to search.
    if (repetition_draw()) {
        game_result = RESULT_REPETITION;
        root_score = 0;
        pv_length[1] = 0;
        return no_move;
    }

    // 3. Per-iteration state.
    follow_pv = 1;
    stop_search = 0;
    score_dropped = 0;
    root_piece_count = pos.piece_count;
    pv_length[1] = 1;

    // 4. The table gives the root a move to try first, never a score.
    const HashEntry &entry = hash_slot();
    const Move hash_move =
        entry.key_low == pos.key.low && entry.key_high == pos.key.high ? entry.move : no_move;

    // 5. A check at the root extends every move.
    const int checked = in_check();
    const int child_depth = checked ? depth : depth - 1;

    // 6.
    MoveList list;
    list.count = 0;
    gen_moves(list);
    int scores[MAX_MOVES];
    order_moves(list, scores, hash_move);

    // 7. Every move with the full window above the best so far; ties keep the earlier move.
    const HashKey saved_key = pos.key;
    const int saved_ep = pos.ep_square;
    int alpha = -MATE;
    Move best = no_move;
    int legal = 0;
    MovePicker picker;
    start_picking(picker, scores, list.count);
    for (int i; (i = next_move(picker)) >= 0;) {
        make_move(list, i);
        prefetch_slot();
        ply++;
        if (!check_legal(list, i)) {
            ply--;
            unmake_move(list, i);
            pos.key = saved_key;
            pos.ep_square = saved_ep;
            continue;
        }
        legal++;
        nodes++;
        const int score = -search(-MATE, -alpha, child_depth, 1);
        if (stop_search && legal == 1) root_unfinished = 1;
        ply--;
        unmake_move(list, i);
        pos.key = saved_key;
        pos.ep_square = saved_ep;
        if (stop_search) return best; // the move cut short does not count
        if (score > alpha) {
            const Move &m = list.moves[i];
            record_killer(1, m, score);
            alpha = score;
            root_score = score;
            best = m;
            history_scores[m.from][m.target] += depth;
            if (score + SCORE_DROP < last_root_score) score_dropped = 1;
            store_hash(EXACT, depth, score, m);
            update_pv(m);
            if (post_output && iteration_depth >= 3) print_thinking(score);
        }
    }

    // 8. Verdicts.
    if (!legal) {
        // The position's own value, so that the driver keeps no stale score of an earlier search.
        root_score = checked ? ply - MATE : 0;
        if (!checked) game_result = RESULT_STALEMATE;
        else game_result = pos.side == WHITE ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
        return no_move;
    }
    if (pos.fifty > FIFTY_LIMIT) {
        game_result = RESULT_FIFTY_MOVES;
        root_score = 0;
        pv_length[1] = 0;
        return no_move;
    }
    if (alpha == MATE_IN_ONE) game_result = pos.side == WHITE ? RESULT_WHITE_MATES : RESULT_BLACK_MATES;
    return best;
}
