// The root search: one iteration over every root move with the full window above the best so far,
// what the root itself says (nothing to search: no legal move, a standing draw; a mate at once),
// and the bookkeeping of every new best move. The game's result is its owner's to decide.
#include "search/internal.h"

namespace {

constexpr int MATE_IN_ONE = MATE - 2; // the opponent is mated right after the root move

} // namespace

Move search_root(ClassicWorker &s, int depth) {
    Position &pos = s.pos;
    TranspositionTable &tt = *s.tt;
    // 1. A root that is a draw is not searched, so it must not inherit an earlier verdict
    // that a search was cut short.
    pos.ply = 1;
    s.root_unfinished = false;

    // 2. A third occurrence of the root position in the game: nothing to search. Only the game's
    // positions lie behind the root, and they count as the rules count them, castling rights
    // included, as the game's owner counts them.
    if (third_occurrence(pos)) {
        s.verdict = RESULT_REPETITION;
        s.root_score = 0;
        s.pv_length[1] = 0;
        return no_move;
    }

    // 3. Per-iteration state.
    s.follow_pv = true;
    s.stop = false;
    s.score_dropped = false;
    s.pv_length[1] = 1;
    s.root_move_number = 0;

    // 4. The table gives the root a move to try first, never a score.
    // Ordering only: the moves searched are the generator's.
    const Move hash_move = hash_table_move(tt, pos);

    // 5. A check at the root extends every move.
    const int checked = in_check(pos);
    const int child_depth = checked ? depth : depth - 1;

    // 6.
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int scores[MAX_MOVES];
    order_moves(s, list, scores, hash_move);

    // 7. Every move with the full window above the best so far; ties keep the earlier move.
    int alpha = -MATE;
    Move best = no_move;
    int legal = 0;
    MovePicker picker;
    start_picking(picker, scores, list.count);
    Undo undo;
    for (int i; (i = next_move(picker)) >= 0;) {
        if (!try_move(pos, list, i, undo)) {
            take_back(pos, list, i, undo);
            continue;
        }
        prefetch_slot(tt, pos);
        legal++;
        s.nodes++;
        s.root_move_number = legal;
        s.root_move = list.moves[i];
        if (legal > s.root_moves) s.root_moves = legal;
        if (!s.helper) publish_progress(s);
        const int score = -search(s, -MATE, -alpha, child_depth, 1);
        if (s.stop && legal == 1) s.root_unfinished = true;
        take_back(pos, list, i, undo);
        if (s.stop) return best; // the move cut short does not count
        if (score > alpha) {
            const Move &m = list.moves[i];
            record_killer(s, 1, m, score);
            alpha = score;
            s.root_score = score;
            best = m;
            s.history_scores[m.from][m.target] += depth;
            if (score + SCORE_DROP < s.last_root_score) s.score_dropped = true;
            store_hash(tt, pos, EXACT, depth, score, m);
            update_pv(s, m);
            if (s.report && s.iteration_depth >= 3) s.report->thinking(thinking_line(s, score));
        }
    }

    // 8. Verdicts.
    if (!legal) {
        // The position's own value, so that the driver keeps no stale score of an earlier search.
        s.root_score = checked ? pos.ply - MATE : 0;
        if (!checked) s.verdict = RESULT_STALEMATE;
        else s.verdict = pos.side == WHITE ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
        return no_move;
    }
    if (pos.fifty > FIFTY_LIMIT) {
        s.verdict = RESULT_FIFTY_MOVES;
        s.root_score = 0;
        s.pv_length[1] = 0;
        return no_move;
    }
    if (alpha == MATE_IN_ONE) s.verdict = pos.side == WHITE ? RESULT_WHITE_MATES : RESULT_BLACK_MATES;
    return best;
}
