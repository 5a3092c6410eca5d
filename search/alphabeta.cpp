// The alpha-beta search below the root: negamax, fail-hard, with the transposition table, a
// null move, check and mate-threat extensions, and the repetition and fifty-move draws.
#include <algorithm>

#include "eval/eval.h"
#include "search/internal.h"

namespace {

constexpr int NULL_REDUCTION = 2;  // plies taken off a null move on top of the ply it passes
constexpr int NULL_MIN_DEPTH = 3;  // shallower nodes gain nothing from a null move
constexpr int NULL_MIN_PIECES = 5; // with fewer pieces zugzwang makes passing unsound

} // namespace

int repetition_draw(const Position &pos) {
    const int ply = pos.ply;
    const int fifty = pos.fifty;
    if (fifty < 4) return 0;
    const int count = pos.history_count;
    const HashKey key = pos.key;
    const HashKey *history = pos.key_history.data();
    // 1. Since the root: one earlier occurrence on the search line is a draw, the same position
    // with the same side to move, no capture or pawn move in between.
    const int since_root = std::max(count - fifty, count - ply + 1);
    for (int i = count - 2; i >= 0 && i >= since_root; i -= 2)
        if (history[i] == key) return 1;
    // 2. Before the root the game positions count: the third occurrence is the draw.
    if (fifty < 6) return 0;
    int seen = 0;
    for (int i = count - ply - (ply % 2); i >= 0 && i >= count - fifty; i -= 2)
        if (history[i] == key && ++seen == 2) return 1;
    return 0;
}

int search(ClassicWorker &s, int alpha, int beta, int depth, int null_ok) {
    Position &pos = s.pos;
    TranspositionTable &tt = *s.tt;
    // 1. An empty line until a move raises alpha.
    s.pv_length[pos.ply] = pos.ply;

    // Only an unbroken run of mate-threat extensions gets this deep; past this ply the
    // quiescence search below the horizon would run off the ply-indexed tables.
    if (pos.ply >= LAST_SEARCH_PLY) return evaluate(pos);

    // 2. Clock and the caller's control, sparsely and never in the first iterations.
    if (s.iteration_depth > 3 && s.nodes % CLOCK_CHECK_NODES == 0) {
        check_time(s);
        if (s.stop) return 0;
    }

    // 3. A repetition is a draw, before anything is stored for it.
    if (repetition_draw(pos)) return 0;

    // 4. Transposition table: a cutoff, a move to try first, or a hint that a null move fails.
    Move hash_move = no_move;
    int table_value = 0;
    const int outcome = probe_hash(tt, pos, alpha, beta, depth, &table_value, &hash_move);
    if (outcome == AVOID_NULL) null_ok = 0;
    else if (outcome != HASH_MISS) return table_value;

    // 5. What the move loop compares against.
    const int entry_alpha = alpha;

    // 6. Extensions and the null move.
    const int checked = in_check(pos);
    int extension = 0;
    if (checked) {
        extension = pos.ply < CHECK_EXTENSION_PLIES ? 1 : 0;
    } else if (null_ok && pos.piece_count >= NULL_MIN_PIECES && depth >= NULL_MIN_DEPTH) {
        // Pass: if the position holds beta even then, a real move will too.
        Undo undo;
        make_null_move(pos, undo);
        const int score = -search(s, -beta, -beta + 1, depth - 1 - NULL_REDUCTION, 0);
        take_back_null_move(pos, undo);
        if (s.stop) return 0;
        if (score >= beta) return beta;
        // Passing gets the side to move mated: a threat worth a ply more.
        extension = score < MATE_THREAT ? 1 : 0;
    }

    // 7. Horizon: the captures are resolved by the quiescence search.
    if (depth + extension == 0) return qsearch(s, alpha, beta, QSEARCH_DEPTH);

    // 8. Every move, best first.
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int scores[MAX_MOVES];
    order_moves(s, list, scores, hash_move);
    const int child_depth = depth + extension - 1;
    int legal = 0;
    MovePicker picker;
    start_picking(picker, scores, list.count);
    Undo undo;
    for (int i; (i = next_move(picker)) >= 0;) {
        const bool ok = try_move(pos, list, i, undo);
        prefetch_slot(tt, pos);
        int score = 0;
        if (ok) {
            legal = 1;
            s.nodes++;
            score = -search(s, -beta, -alpha, child_depth, 1);
        }
        take_back(pos, list, i, undo);
        if (s.stop) return 0;
        if (ok && score > alpha) {
            const Move &m = list.moves[i];
            s.history_scores[m.from][m.target] += depth;
            if (score >= beta) {
                record_killer(s, pos.ply, m, score);
                store_hash(tt, pos, LOWER_BOUND, depth, score, m);
                return beta;
            }
            alpha = score;
            update_pv(s, m);
        }
    }

    // 9. Mate, stalemate, the fifty-move draw, and the store of what was found.
    int value = alpha;
    if (!legal) {
        value = checked ? pos.ply - MATE : 0;
    } else if (pos.fifty > FIFTY_LIMIT) {
        return 0;
    }
    if (value > entry_alpha)
        store_hash(tt, pos, EXACT, depth, value, legal ? s.pv[pos.ply][pos.ply] : no_move);
    else store_hash(tt, pos, UPPER_BOUND, depth, value, no_move);
    return value;
}
