// The strong profile's search below the root: principal-variation search, fail-soft, with
// reverse futility, null move (reduced by depth, verified where zugzwang is likely), internal
// iterative reduction, late-move reductions and pruning, futility and exchange pruning, check
// extension, and history, counter-move and continuation-history ordering.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "eval/eval.h"
#include "search/strong.h"

namespace strong {

namespace {

constexpr std::array<int, PIECE_CODES> value = {0, 100, 100, 310, 310, 0, 0, 500, 500, 900, 900, 325, 325, 0};

// Move scores of the picker, from first to last.
constexpr int TT_SCORE = 1 << 30;
constexpr int GOOD_CAPTURE = 1 << 28;
constexpr int KILLER_SCORE = 1 << 27;
// Equal to the second killer's score; the counter move gets one less. A score of at least
// COUNTER_SCORE - 1 therefore means a table move, a good capture, a killer or the counter move.
constexpr int COUNTER_SCORE = (1 << 27) - 1;
// The classes lie so far apart that exchange values and history sums cannot carry a move from one
// into another. Losing captures are negative, which puts them behind the quiet moves and lets the
// late-move test find them by sign.
constexpr int BAD_CAPTURE = -(1 << 28);


// Always replaces another position's entry; keeps a deeper one of the same position unless the
// new one is exact.
void store(TranspositionTable &tt, const Position &pos, int bound, int depth, int score, Move move) {
    HashEntry &e = hash_slot(tt, pos);
    const HashRecord old = read_entry(e);
    const bool same = old.key == pos.key;
    // An old entry of depth 10 survives a new bound of depth 7, but gives way to one of depth 8.
    if (same && old.depth > depth + 2 && bound != EXACT) return;
    // A node where no move beat alpha has no best move; the older one is kept for ordering.
    if (same && move.from == 0) move = old.move;
    tt.written = true;
    HashRecord r;
    r.key = pos.key;
    r.depth = std::clamp(depth, 0, 255);
    // Mate scores count plies from the root, and the same position can be met at another ply, so
    // the conversion needs the ply here and again on reading.
    r.score = score_to_table(score, pos.ply);
    r.move = move;
    r.bound = bound;
    write_entry(e, r);
}

// Moves the best-scored of the moves from n on to place n, with its score.
void bring_best_forward(MoveList &list, int *scores, int n) {
    // One step of a selection sort, so a node that cuts off early never pays for sorting the rest.
    // Of equal scores the first found is taken.
    int bi = n;
    for (int j = n + 1; j < list.count; j++)
        if (scores[j] > scores[bi]) bi = j;
    std::swap(scores[n], scores[bi]);
    std::swap(list.moves[n], list.moves[bi]);
}

// Grows slowly with depth and move number: at depth 8, move 8, it is 0.75 + 2.08 * 2.08 / 2.25 =
// 2.67, cut to 2; at depth 3, move 3, it is 1.
struct Reductions {
    int table[64][64];
    Reductions() {
        // Row and column zero are set to 0 without the formula, since the logarithm of zero is not
        // finite.
        for (int d = 0; d < 64; d++)
            for (int m = 0; m < 64; m++)
                table[d][m] = d == 0 || m == 0 ? 0 : static_cast<int>(0.75 + std::log(d) * std::log(m) / 2.25);
    }
};
const Reductions reductions;

inline int lmr(int depth, int moves) { return reductions.table[std::min(depth, 63)][std::min(moves, 63)]; }

// The side has a piece other than pawns and its royal piece.
bool has_pieces(const Position &pos, int side) {
    // The list counts from 1 and may have gaps, marked by square 0. The low bit of a piece code is
    // its side.
    for (int i = 1; i <= pos.piece_list_len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue;
        const int c = pos.board[sq];
        if ((c & 1) == side && c != WPAWN && c != BPAWN && c != WKING && c != BKING) return true;
    }
    return false;
}

// The null move uses this count to decide whether its result needs a verifying search.
int piece_count_of(const Position &pos, int side) {
    int n = 0;
    for (int i = 1; i <= pos.piece_list_len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue;
        const int c = pos.board[sq];
        if ((c & 1) == side && c != WPAWN && c != BPAWN && c != WKING && c != BKING) n++;
    }
    return n;
}

inline void bump(int16_t &entry, int bonus) {
    // The pull back grows with the entry: from 0 the bonus counts in full, at half the bound a
    // bonus of the same sign counts half, and at the bound it adds nothing. An entry of the
    // opposite sign moves faster.
    const int v = entry + bonus - entry * std::abs(bonus) / STRONG_HISTORY_MAX;
    entry = static_cast<int16_t>(std::clamp(v, -STRONG_HISTORY_MAX, STRONG_HISTORY_MAX));
}

// Sums the same cells that update_quiet_stats changes, so what a cutoff teaches is what orders
// later nodes. The piece must be read from the board before the move is made.
inline int quiet_score(const SearchState &s, int piece, const Move &m) {
    const StrongTables &t = s.strong;
    const int ply = s.pos.ply;
    const int to = sq64(m.target);
    int v = t.history[s.pos.side][sq64(m.from)][to];
    const StrongFrame &f1 = t.frames[ply - 1];
    if (f1.piece != EMPTY) v += t.continuation[f1.piece][f1.target][piece][to];
    // At ply 1 there is no frame two plies back, and the index would be negative.
    if (ply >= 2) {
        const StrongFrame &f2 = t.frames[ply - 2];
        if (f2.piece != EMPTY) v += t.continuation[f2.piece][f2.target][piece][to];
    }
    return v;
}

// Call it with the node's own position on the board: side and ply are taken from there, so the
// move must already be taken back.
void update_quiet_stats(SearchState &s, const Move &m, int piece, int bonus) {
    StrongTables &t = s.strong;
    const int ply = s.pos.ply;
    const int to = sq64(m.target);
    bump(t.history[s.pos.side][sq64(m.from)][to], bonus);
    const StrongFrame &f1 = t.frames[ply - 1];
    if (f1.piece != EMPTY) bump(t.continuation[f1.piece][f1.target][piece][to], bonus);
    if (ply >= 2) {
        const StrongFrame &f2 = t.frames[ply - 2];
        if (f2.piece != EMPTY) bump(t.continuation[f2.piece][f2.target][piece][to], bonus);
    }
}

} // namespace

// Only raises the flag. Each caller then returns 0 after taking its move back, and the score of a
// stopped search must not be used.
void check_clock(SearchState &s) {
    if (elapsed_time(s) >= s.time_for_move) s.stop = 1;
    else if (s.report && s.report->input_waiting()) s.stop = 1;
}

// The score is from the side to move's view. A score of 300 stays 300 just after a capture or pawn
// move, is 225 at a fifty count of 50 and 150 from 100 on.
int evaluate(SearchState &s) {
    const Position &pos = s.pos;
    const int v = s.network ? nnue_evaluate(*s.network, s.nnue, pos) : evaluate_strong(pos);
    // Towards the fifty-move draw the score fades: progress is worth more than shuffling.
    return v * (200 - std::min(pos.fifty, 100)) / 200;
}

// With a contempt of 20 a draw is -20 for the side to move at the root and 20 for the other, so
// the value stays consistent when it is negated from ply to ply.
int draw_score(const SearchState &s) {
    return s.pos.side == s.strong.root_side ? -s.strong.contempt : s.strong.contempt;
}

// One earlier occurrence on the search line is enough for a draw; of positions from before the
// root it takes two.
int repetition(const SearchState &s) {
    const Position &pos = s.pos;
    const int fifty = pos.fifty;
    if (fifty < 4) return 0;
    const int count = pos.history_count;
    const int root = s.strong.root_count;
    const HashKey key = pos.key;
    const HashKey *history = pos.key_history.data();
    int seen = 0;
    // Steps by two to compare positions with the same side to move, and goes no further back than
    // the last irreversible move. With 40 keys and a fifty count of 6, entries 36 and 34 are
    // compared.
    for (int i = count - 4; i >= 0 && i >= count - fifty; i -= 2) {
        if (history[i] != key) continue;
        if (i >= root) return 1; // on the search line, the root included
        if (++seen == 2) return 1;
    }
    return 0;
}

// With 30 keys at the root and 34 now, a fifty count of 4 gives 30 < 29, false; a count of 6 gives
// 28 < 29, true, as the reversible moves then reach back before the root.
bool history_in_reach(const SearchState &s) {
    const Position &pos = s.pos;
    return pos.fifty >= 4 && pos.history_count - pos.fifty < s.strong.root_count - 1;
}

// Returns a score for the side to move that may lie outside the window. There is no depth
// argument: the line ends when no move is left worth trying, or at the ply limit.
int qsearch(SearchState &s, int alpha, int beta) {
    Position &pos = s.pos;
    const int ply = pos.ply;
    s.pv_length[ply] = ply;
    // The mask works as a remainder only if CHECK_NODES is a power of two. Iteration 1 is never
    // interrupted.
    if ((s.nodes & (CHECK_NODES - 1)) == 0 && s.iteration_depth > 1) {
        check_clock(s);
        if (s.stop) return 0;
    }
    if (ply >= MAX_PLY - 8) return evaluate(s);
    const bool checked = in_check(pos);
    int best = -INF;
    // In check the side cannot decline to move, so there is no stand-pat score and best starts at
    // the bottom.
    int stand = -INF;
    if (!checked) {
        stand = evaluate(s);
        if (stand >= beta) return stand;
        if (stand > alpha) alpha = stand;
        best = stand;
    }
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, checked ? ALL_MOVES : CAPTURES_ONLY);
    int scores[MAX_MOVES];
    for (int i = 0; i < list.count; i++) {
        const Move &m = list.moves[i];
        // Pawn takes queen scores 100000 + 14400 - 100 = 114300, queen takes pawn 100700.
        scores[i] = (m.captured == EMPTY ? 0 : 16 * value[m.captured] - value[pos.board[m.from]]) +
                    (m.promoted ? value[m.promoted] : 0) + 100000;
    }
    int legal = 0;
    Undo undo;
    for (int n = 0; n < list.count; n++) {
        bring_best_forward(list, scores, n);
        const Move m = list.moves[n];
        if (!checked) {
            // Delta: even the captured piece and a margin do not reach alpha.
            if (!m.promoted && stand + value[m.captured] + 200 <= alpha) continue;
            if (see(pos, m) < 0) continue;
        }
        // try_move leaves the move on the board even when it proves illegal, so it is taken back
        // on both paths.
        if (!try_move(pos, list, n, undo)) {
            take_back(pos, list, n, undo);
            continue;
        }
        legal++;
        s.nodes++;
        s.qnodes++;
        s.strong.frames[ply].piece = EMPTY;
        const int score = -qsearch(s, -beta, -alpha);
        take_back(pos, list, n, undo);
        // Tested only after the move is taken back, so the board is whole again when the search
        // unwinds.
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

// Returns a score for the side to move, possibly outside the window. cut_node tells that the node
// is expected to fail high; it feeds the reductions and is flipped for the replies.
int search(SearchState &s, int alpha, int beta, int depth, bool cut_node) {
    Position &pos = s.pos;
    TranspositionTable &tt = *s.tt;
    const int ply = pos.ply;
    const bool pv_node = beta - alpha > 1;
    // Reductions may bring the depth below zero, which also ends here.
    if (depth <= 0) return qsearch(s, alpha, beta);
    s.pv_length[ply] = ply;
    if (ply >= LAST_SEARCH_PLY) return evaluate(s);
    if ((s.nodes & (CHECK_NODES - 1)) == 0 && s.iteration_depth > 1) {
        check_clock(s);
        if (s.stop) return 0;
    }

    // 1. Draws, and the bounds that the distance to a mate sets.
    if (repetition(s)) return draw_score(s);
    // Both draws depend on the path to the position, so they are settled before a table score can
    // answer.
    if (pos.fifty > FIFTY_LIMIT) return draw_score(s);
    // At ply 5 the worst result is to be mated now, 5 - MATE, and the best is to mate with the
    // next move, MATE - 6. If alpha is already MATE - 4, the window closes and the node is cut.
    alpha = std::max(alpha, ply - MATE);
    beta = std::min(beta, MATE - ply - 1);
    if (alpha >= beta) return alpha;

    // 2. The table: a move to try first always, a score only off the principal line and where
    // no repetition of the game can hide below the node.
    Move tt_move = no_move;
    int tt_score = 0, tt_depth = -1, tt_bound = HASH_MISS;
    {
        const HashRecord e = read_entry(hash_slot(tt, pos));
        // The slot may hold another position, so nothing in it counts until the key agrees.
        if (e.key == pos.key) {
            tt_move = e.move;
            tt_score = score_from_table(e.score, ply);
            tt_depth = e.depth;
            tt_bound = e.bound;
            if (!pv_node && tt_depth >= depth && !history_in_reach(s) &&
                ((tt_bound == LOWER_BOUND && tt_score >= beta) || (tt_bound == UPPER_BOUND && tt_score <= alpha) ||
                 tt_bound == EXACT))
                return tt_score;
        }
    }

    // 3. The static score, and whether it rose since this side's last move.
    StrongTables &t = s.strong;
    // The flag is good for one visit: it is read and cleared at once, so it forbids the null move
    // in the verifying search but not in later nodes at this ply.
    const bool null_allowed = !t.frames[ply].null_off;
    t.frames[ply].null_off = 0;
    const bool checked = in_check(pos);
    int eval;
    if (checked) {
        eval = -INF;
    } else {
        eval = evaluate(s);
        // The table score replaces the static one only where its bound proves it closer: with a
        // static 50, a lower bound of 120 gives 120, while an upper bound of 120 leaves 50.
        if (tt_bound != HASH_MISS && std::abs(tt_score) < MATE_BOUND &&
            ((tt_bound == LOWER_BOUND && tt_score > eval) || (tt_bound == UPPER_BOUND && tt_score < eval) ||
             tt_bound == EXACT))
            eval = tt_score;
    }
    t.frames[ply].static_eval = eval;
    // A frame two plies back that was in check holds -INF, so any score after it counts as
    // improving.
    const bool improving = !checked && ply >= 3 && eval > t.frames[ply - 2].static_eval;
    // The children of this node share killers among themselves, but inherit none from other parts
    // of the tree.
    t.frames[ply + 1].killers[0] = t.frames[ply + 1].killers[1] = no_move;

    // These cuts only claim that the score reaches beta, so they are kept out of the principal
    // line. At depth 3 reverse futility asks for a lead of 240 over beta, or 160 when improving.
    if (!pv_node && !checked) {
        // 4. Reverse futility: far enough above beta that no move is needed to hold it.
        if (depth <= 7 && eval - 80 * (depth - improving) >= beta && std::abs(beta) < MATE_BOUND) return eval;
        // 5. Null move.
        if (null_allowed && depth >= 2 && eval >= beta && t.frames[ply - 1].piece != EMPTY &&
            has_pieces(pos, pos.side)) {
            // At depth 9 with eval 450 above beta, r is 3 + 3 + 2 = 8 and the reply gets depth 1.
            const int r = 3 + depth / 3 + std::min(3, (eval - beta) / 200);
            Undo undo;
            make_null_move(pos, undo);
            // The empty frame stops the reply from passing as well and keeps it from reading
            // counter moves or continuation history for a move that was never made.
            t.frames[ply].piece = EMPTY;
            s.nodes++;
            int score = -search(s, -beta, -beta + 1, depth - r, !cut_node);
            take_back_null_move(pos, undo);
            if (s.stop) return 0;
            if (score >= beta) {
                // A mate found after a pass is not proven for the real position, so only beta is
                // claimed.
                if (score > MATE_BOUND) score = beta;
                // With one piece or less, or deep, a pass may be the only good move: verify.
                if (depth < 10 && piece_count_of(pos, pos.side) > 1) return score;
                // The same position is searched again at this ply with passing forbidden; if that
                // falls short of beta, the node goes on to its moves.
                t.frames[ply].null_off = 1;
                const int v = search(s, beta - 1, beta, depth - r, false);
                if (s.stop) return 0;
                if (v >= beta) return score;
            }
        }
    }

    // 6. Internal iterative reduction: without a table move the ordering is poor.
    if (tt_move.from == 0 && depth >= 4) depth--;

    // 7. The moves, scored for picking.
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int scores[MAX_MOVES];
    const StrongFrame &prev = t.frames[ply - 1];
    const Move counter = prev.piece != EMPTY ? t.counter[prev.piece][prev.target] : no_move;
    const Move killer0 = t.frames[ply].killers[0], killer1 = t.frames[ply].killers[1];
    for (int i = 0; i < list.count; i++) {
        const Move &m = list.moves[i];
        if (same_move(m, tt_move)) scores[i] = TT_SCORE;
        else if (m.captured != EMPTY || m.promoted) {
            // The exchange value picks the class and this figure the order within it: a queen
            // taking a defended pawn is at -268435456 + 700 and so comes after the quiet moves.
            const int mvv = 16 * value[m.captured] - value[pos.board[m.from]] + (m.promoted ? value[m.promoted] : 0);
            scores[i] = (see(pos, m) >= 0 ? GOOD_CAPTURE : BAD_CAPTURE) + mvv;
        } else if (same_move(m, killer0)) scores[i] = KILLER_SCORE;
        else if (same_move(m, killer1)) scores[i] = KILLER_SCORE - 1;
        else if (same_move(m, counter)) scores[i] = COUNTER_SCORE - 1;
        else scores[i] = quiet_score(s, pos.board[m.from], m);
    }

    // 8. Principal-variation search over the moves, best first.
    const int entry_alpha = alpha;
    int best = -INF;
    Move best_move = no_move;
    // legal counts the moves searched, quiets_tried the quiet ones among them; skipped moves enter
    // neither.
    int legal = 0, quiets_tried = 0;
    Move quiets[MAX_MOVES];
    int quiet_pieces[MAX_MOVES];
    Undo undo;
    const bool any_pieces = has_pieces(pos, pos.side);
    for (int n = 0; n < list.count; n++) {
        bring_best_forward(list, scores, n);
        const Move m = list.moves[n];
        const bool quiet = m.captured == EMPTY && !m.promoted;
        // Read before the move is made, while the piece still stands on its origin.
        const int piece = pos.board[m.from];

        // Pruning of late moves once a move has kept the side from being mated.
        if (best > -MATE_BOUND && any_pieces && !checked) {
            // At depth 4 the limit is 19 quiet moves when improving, otherwise 19 / 2 = 9.
            // Skipping without a legality test cannot fake a mate, because best above -MATE_BOUND
            // means that a legal move was searched.
            if (quiet && !pv_node && depth <= 8 && quiets_tried >= (3 + depth * depth) / (2 - improving)) continue;
            // At depth 2 this applies when eval is 300 or more below alpha. The move is played
            // only to see whether it checks.
            if (quiet && depth <= 8 && eval + 100 + 100 * depth <= alpha && scores[n] < KILLER_SCORE - 1 &&
                legal > 0) {
                // Futility: a quiet move will not lift this score to alpha (unless it checks).
                if (!try_move(pos, list, n, undo)) {
                    take_back(pos, list, n, undo);
                    continue;
                }
                const bool gives = in_check(pos);
                take_back(pos, list, n, undo);
                if (!gives) continue;
            }
            if (depth <= 6 && legal > 0 && scores[n] < KILLER_SCORE - 1) {
                // At depth 3 a quiet move may lose up to 180 in the exchange, a capture up to 300.
                const int threshold = quiet ? -60 * depth : -100 * depth;
                if (see(pos, m) < threshold) continue;
            }
        }

        if (!try_move(pos, list, n, undo)) {
            take_back(pos, list, n, undo);
            continue;
        }
        // Asked for after the move, so the slot is that of the position the reply will look up.
        prefetch_slot(tt, pos);
        legal++;
        s.nodes++;
        // Must be set before the reply is searched, which reads this frame as its previous move.
        t.frames[ply].piece = piece;
        t.frames[ply].target = sq64(m.target);
        const bool gives_check = in_check(pos);
        // A checking move costs no depth, so the ply limit keeps a long run of checks finite: in
        // iteration 6 the extension ends after ply 11.
        const int extension = gives_check && ply < 2 * s.iteration_depth ? 1 : 0;
        const int new_depth = depth - 1 + extension;
        int score;
        if (legal == 1) {
            score = -search(s, -beta, -alpha, new_depth, !pv_node && !cut_node);
        } else {
            int r = 0;
            // Reductions start with the second move, or the third on the principal line; good
            // captures are spared.
            if (depth >= 3 && legal > 1 + pv_node && (quiet || scores[n] < 0)) {
                // Depth 8, move 8 starts at 2; not improving and a cut node make it 4, and a
                // history score of 12000 takes it back to 2.
                r = lmr(depth, legal);
                if (pv_node) r--;
                if (!improving) r++;
                if (cut_node) r++;
                if (gives_check || checked) r--;
                if (scores[n] >= COUNTER_SCORE - 1) r--;
                else if (quiet) r -= std::clamp(scores[n] / 6000, -2, 2);
                // Never an extension, and at least one ply is left, so a reduced move does not
                // drop straight into quiescence.
                r = std::clamp(r, 0, new_depth - 1);
            }
            score = -search(s, -alpha - 1, -alpha, new_depth - r, true);
            if (score > alpha && r > 0) score = -search(s, -alpha - 1, -alpha, new_depth, !cut_node);
            // Elsewhere the window is already zero-width, so this search would only repeat the one
            // before.
            if (score > alpha && score < beta && pv_node) score = -search(s, -beta, -alpha, new_depth, false);
        }
        take_back(pos, list, n, undo);
        if (s.stop) return 0;
        if (quiet && quiets_tried < MAX_MOVES) {
            quiets[quiets_tried] = m;
            quiet_pieces[quiets_tried++] = piece;
        }
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = m;
                if (pv_node) update_pv(s, m);
                if (score >= beta) break;
                alpha = score;
            }
        }
    }

    // 9. Mate or stalemate; the statistics of a cutoff; the store.
    if (legal == 0) return checked ? ply - MATE : draw_score(s);
    if (best >= beta && best_move.from != 0) {
        const bool quiet = best_move.captured == EMPTY && !best_move.promoted;
        if (quiet) {
            // Depth 5 earns 400; from depth 10 on the cap of 1600 holds.
            const int bonus = std::min(depth * depth * 16, 1600);
            // The best move is in the list too and gains the bonus; the quiet moves tried before
            // it without a cutoff lose as much.
            for (int i = 0; i < quiets_tried; i++) {
                const bool is_best = same_move(quiets[i], best_move);
                update_quiet_stats(s, quiets[i], quiet_pieces[i], is_best ? bonus : -bonus);
            }
            StrongFrame &f = t.frames[ply];
            // Without this test both killer places could end up holding the same move.
            if (!same_move(f.killers[0], best_move)) {
                f.killers[1] = f.killers[0];
                f.killers[0] = best_move;
            }
            if (prev.piece != EMPTY) t.counter[prev.piece][prev.target] = best_move;
        }
    }
    // alpha has moved by now, so its value on entry tells an exact score from an upper bound.
    const int bound = best >= beta ? LOWER_BOUND : (best > entry_alpha ? EXACT : UPPER_BOUND);
    // The depth is the one left after any internal reduction, so the entry claims no more than was
    // searched.
    store(tt, pos, bound, depth, best, best_move);
    return best;
}

// Each finished move records its node count and score in rm, and a new best moves to the front, so
// the next call starts with it.
int root(SearchState &s, RootMoves &rm, int alpha, int beta, int depth) {
    Position &pos = s.pos;
    TranspositionTable &tt = *s.tt;
    const int ply = pos.ply; // 1
    s.pv_length[ply] = ply;
    StrongTables &t = s.strong;
    const bool checked = in_check(pos);
    t.frames[ply].static_eval = checked ? -INF : evaluate(s);
    t.frames[ply + 1].killers[0] = t.frames[ply + 1].killers[1] = no_move;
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
        try_move(pos, list, i, undo); // the root list holds legal moves only
        s.nodes++;
        t.frames[ply].piece = pos.board[m.target];
        t.frames[ply].target = sq64(m.target);
        const bool gives_check = in_check(pos);
        const int new_depth = depth - 1 + (gives_check ? 1 : 0);
        int score;
        if (n == 0) {
            score = -search(s, -beta, -alpha, new_depth, false);
        } else {
            int red = 0;
            const bool quiet = m.captured == EMPTY && !m.promoted;
            // Milder than at inner nodes: at depth 8 the move with index 8 loses 2 - 1 = 1 ply.
            if (depth >= 3 && n >= 3 && quiet && !gives_check && !checked) red = std::clamp(lmr(depth, n) - 1, 0, new_depth - 1);
            score = -search(s, -alpha - 1, -alpha, new_depth - red, true);
            if (score > alpha && red > 0) score = -search(s, -alpha - 1, -alpha, new_depth, false);
            if (score > alpha && score < beta) score = -search(s, -beta, -alpha, new_depth, false);
        }
        take_back(pos, list, i, undo);
        // The interrupted move's score means nothing, so it is dropped before it can touch the
        // list or best.
        if (s.stop) break;
        r.nodes = s.nodes - before;
        r.score = score > alpha ? score : -INF;
        if (score > best) {
            best = score;
            if (score > alpha) {
                best_move = m;
                update_pv(s, m);
                alpha = score;
                // The new best move goes first.
                const RootMove keep = r;
                for (int j = n; j > 0; j--) rm.moves[j] = rm.moves[j - 1];
                rm.moves[0] = keep;
                // At or above beta the score is only a lower bound and the window will be searched
                // again, so it is not reported.
                if (score < beta) {
                    s.root_score = score;
                    if (s.report && s.iteration_depth >= 3 && depth > 1) s.report->thinking(s, score);
                }
                if (score >= beta) break;
            }
        }
    }
    if (!s.stop && best_move.from != 0) {
        const int bound = best >= beta ? LOWER_BOUND : (best > entry_alpha ? EXACT : UPPER_BOUND);
        store(tt, pos, bound, depth, best, best_move);
    }
    return best;
}

} // namespace strong
