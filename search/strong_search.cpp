// The strong profile's node search: principal-variation search, fail-soft, in numbered steps:
// draws and mate distance, the table, the static score and its correction, reverse futility, a
// null move (verified where zugzwang is likely), ProbCut, internal iterative reduction, the moves
// by the picker's order with late-move, futility, history and exchange pruning, the singular
// extension of the table move, check extension and late-move reductions, and the statistics of
// a cutoff. The rules' numbers are in strong_rules.h; the switched ones in search/tunables.h.
#include "search/strong.h"
#include "search/strong_rules.h"

namespace strong {

namespace {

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

// ProbCut's search: the captures that win at least what beta is above the static score, each
// tried by the quiescence search and then a search four plies shallower, against probcut_beta;
// the first that holds it is stored and its score returned, else -INF.
int probcut(StrongWorker &s, int probcut_beta, int depth, int eval, bool cut_node) {
    Position &pos = s.pos;
    StrongTables &t = s.tables;
    const int ply = pos.ply;
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, CAPTURES_ONLY);
    int scores[MAX_MOVES];
    score_captures(pos, list, scores);
    Undo undo;
    for (int n = 0; n < list.count; n++) {
        bring_best_forward(list, scores, n);
        const Move m = list.moves[n];
        if (see(pos, m) < probcut_beta - eval) continue;
        const int piece = pos.board[m.from];
        if (!try_move(pos, list, n, undo)) {
            take_back(pos, list, n, undo);
            continue;
        }
        s.nodes++;
        t.frames[ply].piece = piece;
        t.frames[ply].target = sq64(m.target);
        int v = -qsearch(s, -probcut_beta, -probcut_beta + 1);
        if (v >= probcut_beta && !s.stop)
            v = -search(s, -probcut_beta, -probcut_beta + 1, depth - rules::PROBCUT_REDUCTION, !cut_node);
        take_back(pos, list, n, undo);
        if (s.stop) return 0;
        if (v >= probcut_beta) {
            store(*s.tt, pos, LOWER_BOUND, depth - 3, v, m);
            return v;
        }
    }
    return -INF;
}

} // namespace

int search(StrongWorker &s, int alpha, int beta, int depth, bool cut_node) {
    Position &pos = s.pos;
    TranspositionTable &tt = *s.tt;
    const int ply = pos.ply;
    const bool pv_node = beta - alpha > 1;
    if (depth <= 0) return qsearch(s, alpha, beta);
    s.pv_length[ply] = ply;
    if (ply >= STRONG_LAST_PLY) return evaluate(s);
    if ((s.nodes & (CHECK_NODES - 1)) == 0 && s.iteration_depth > 1) {
        check_clock(s);
        if (s.stop) return 0;
    }

    // 1. Draws, and the bounds that the distance to a mate sets.
    if (repetition(s)) return draw_score(s);
    // A move that mates wins however many plies went before it.
    if (pos.fifty > FIFTY_LIMIT) return in_check(pos) && !has_legal_move(pos) ? ply - MATE : draw_score(s);
    alpha = std::max(alpha, ply - MATE);
    beta = std::min(beta, MATE - ply - 1);
    if (alpha >= beta) return alpha;
    {
        int table_score; // 1b. The endgame tables: an exact score.
        if (probe_node(s, table_score)) return table_score;
    }

    // 2. The table: a move to try first always, a score only off the principal line and where
    // no repetition of the game can hide below the node. A singular test of the node's table move
    // (below) searches the node again without that move, and takes nothing from the table.
    StrongTables &t = s.tables;
    const Move excluded = t.frames[ply].excluded;
    const bool excluding = excluded.from != 0;
    Move tt_move = no_move;
    int tt_score = 0, tt_depth = -1, tt_bound = HASH_MISS;
    {
        const HashRecord e = read_entry(hash_slot(tt, pos));
        if (e.key == pos.key) {
            tt_move = e.move;
            tt_score = score_from_table(e.score, ply);
            tt_depth = e.depth;
            tt_bound = e.bound;
            if (!pv_node && !excluding && tt_depth >= depth && !history_in_reach(s) &&
                ((tt_bound == LOWER_BOUND && tt_score >= beta) ||
                 (tt_bound == UPPER_BOUND && tt_score <= alpha) || tt_bound == EXACT))
                return tt_score;
        }
    }

    // 3. The static score, corrected by what searches found in positions of the same pawns and
    // material, and whether it rose since this side's last move.
    const bool null_allowed = !t.frames[ply].null_off;
    t.frames[ply].null_off = 0;
    const bool checked = in_check(pos);
    const bool correcting = s.tune.correction != 0;
    const CorrectionKeys keys = correcting ? correction_keys(pos) : CorrectionKeys{0, 0};
    int eval, raw_eval = 0, static_eval = -INF;
    if (checked) {
        eval = -INF;
    } else {
        raw_eval = evaluate(s);
        eval = static_eval = correcting ? corrected(s, keys, raw_eval) : raw_eval;
        if (tt_bound != HASH_MISS && std::abs(tt_score) < MATE_BOUND &&
            ((tt_bound == LOWER_BOUND && tt_score > eval) || (tt_bound == UPPER_BOUND && tt_score < eval) ||
             tt_bound == EXACT))
            eval = tt_score;
    }
    t.frames[ply].static_eval = eval;
    const bool improving = !checked && ply >= 3 && eval > t.frames[ply - 2].static_eval;
    t.frames[ply + 1].killers[0] = t.frames[ply + 1].killers[1] = no_move;

    if (!pv_node && !checked && !excluding) {
        // 4. Reverse futility: far enough above beta that no move is needed to hold it.
        if (rules::reverse_futility(s.tune, depth, eval, beta, improving)) return eval;
        // 4b. Razoring: so far below alpha at a shallow depth that only captures may help.
        if (s.tune.razoring && depth <= rules::RAZOR_DEPTH && eval + s.tune.razor_margin * depth < alpha) {
            const int v = qsearch(s, alpha, alpha + 1);
            if (s.stop) return 0;
            if (v <= alpha) return v;
        }
        // 5. Null move, after a move (never two passes in a row) and with a piece to move.
        if (null_allowed && depth >= 2 && eval >= beta && t.frames[ply - 1].piece != EMPTY &&
            has_pieces(pos, pos.side)) {
            const int r = rules::null_reduction(s.tune, depth, eval, beta);
            Undo undo;
            make_null_move(pos, undo);
            t.frames[ply].piece = EMPTY;
            s.nodes++;
            int score = -search(s, -beta, -beta + 1, depth - r, !cut_node);
            take_back_null_move(pos, undo);
            if (s.stop) return 0;
            if (score >= beta) {
                if (score > MATE_BOUND) score = beta;
                // With one piece or less, or deep, a pass may be the only good move: verify.
                if (depth < s.tune.null_verify_depth && piece_count_of(pos, pos.side) > 1) return score;
                t.frames[ply].null_off = 1;
                const int v = search(s, beta - 1, beta, depth - r, false);
                if (s.stop) return 0;
                if (v >= beta) return score;
            }
        }
        // 5b. ProbCut: a capture that beats beta by a margin at a shallow search would at full
        // depth too, unless the table knows better.
        if (s.tune.probcut && depth >= rules::PROBCUT_DEPTH && std::abs(beta) < MATE_BOUND) {
            const int probcut_beta = beta + s.tune.probcut_margin - rules::PROBCUT_IMPROVING * improving;
            if (!(tt_bound != HASH_MISS && tt_depth >= depth - 3 && tt_score < probcut_beta)) {
                const int v = probcut(s, probcut_beta, depth, eval, cut_node);
                if (s.stop) return 0;
                if (v >= probcut_beta) return v;
            }
        }
    }

    // 6. Internal iterative reduction: without a table move the ordering is poor.
    if (tt_move.from == 0 && depth >= s.tune.iir_depth && !excluding) depth--;

    // 7. The moves, scored for picking.
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int scores[MAX_MOVES];
    score_moves(s, list, scores, tt_move);

    // 8. Principal-variation search over the moves, best first.
    const int entry_alpha = alpha;
    int best = -INF;
    Move best_move = no_move;
    int legal = 0, quiets_tried = 0, captures_tried = 0;
    Move quiets[MAX_MOVES], captures[MAX_MOVES];
    int quiet_pieces[MAX_MOVES], capture_pieces[MAX_MOVES];
    Undo undo;
    const bool any_pieces = has_pieces(pos, pos.side);
    for (int n = 0; n < list.count; n++) {
        bring_best_forward(list, scores, n);
        const Move m = list.moves[n];
        if (excluding && same_move(m, excluded)) continue;
        const bool quiet = m.captured == EMPTY && !m.promoted;
        const int piece = pos.board[m.from];

        // 8a. Pruning of late moves once a move has kept the side from being mated: quiet moves
        // past a count, quiet moves that cannot reach alpha, moves that lose too much material.
        if (best > -MATE_BOUND && any_pieces && !checked) {
            if (quiet && !pv_node && depth <= s.tune.lmp_depth &&
                quiets_tried >= rules::late_move_count(s.tune, depth, improving))
                continue;
            if (quiet && !pv_node && rules::history_prunes(s.tune, depth, scores[n]) && legal > 0) continue;
            if (quiet && depth <= s.tune.futility_depth &&
                eval + rules::futility_margin(s.tune, depth, improving) <= alpha &&
                scores[n] < KILLER_SCORE - 1 && legal > 0) {
                // Futility: a quiet move will not lift this score to alpha (unless it checks).
                if (!try_move(pos, list, n, undo)) {
                    take_back(pos, list, n, undo);
                    continue;
                }
                const bool gives = in_check(pos);
                take_back(pos, list, n, undo);
                if (!gives) continue;
            }
            if (depth <= s.tune.see_depth && legal > 0 && scores[n] < KILLER_SCORE - 1 &&
                see(pos, m) < rules::see_threshold(s.tune, quiet, depth) -
                                  (quiet || !s.tune.capture_history ? 0 : capture_score(s, piece, m) / 64))
                continue;
        }

        // 8b. The table's move, when no other move comes near its score, is extended; when
        // another beats beta too, the node is cut (multi-cut); when the table's score beats beta
        // but another move holds the bound as well, it is searched a ply less.
        int singular = 0;
        if (s.tune.singular && !excluding && same_move(m, tt_move) && depth >= s.tune.singular_depth &&
            tt_depth >= depth - 3 && (tt_bound == LOWER_BOUND || tt_bound == EXACT) &&
            std::abs(tt_score) < MATE_BOUND && ply < 2 * s.iteration_depth) {
            const int singular_beta = tt_score - s.tune.singular_margin * depth;
            t.frames[ply].excluded = m;
            const int v = search(s, singular_beta - 1, singular_beta, (depth - 1) / 2, cut_node);
            t.frames[ply].excluded = no_move;
            if (s.stop) return 0;
            if (v < singular_beta)
                singular = s.tune.singular_double && !pv_node && ply < s.iteration_depth &&
                                   v < singular_beta - rules::DOUBLE_EXTENSION_MARGIN
                               ? 2
                               : 1;
            else if (singular_beta >= beta) return singular_beta;
            else if (tt_score >= beta) singular = -1;
        }

        // 8c. The move, extended when it checks.

        if (!try_move(pos, list, n, undo)) {
            take_back(pos, list, n, undo);
            continue;
        }
        prefetch_slot(tt, pos);
        legal++;
        s.nodes++;
        t.frames[ply].piece = piece;
        t.frames[ply].target = sq64(m.target);
        const bool gives_check = in_check(pos);
        const int new_depth =
            depth - 1 +
            (singular == 2
                 ? 2
                 : std::min(1, singular + rules::check_extension(gives_check, ply, s.iteration_depth)));
        // 8d. The first move with the full window; the others with a null window, late ones
        // reduced, searched again where they beat alpha.
        int score;
        if (legal == 1) {
            score = -search(s, -beta, -alpha, new_depth, !pv_node && !cut_node);
        } else {
            const rules::LateMove late{depth,     legal,    scores[n],   new_depth, pv_node,
                                       improving, cut_node, gives_check, checked,   quiet};
            const int r = rules::reduces(late) ? rules::reduction(s, late, COUNTER_SCORE) : 0;
            score = -search(s, -alpha - 1, -alpha, new_depth - r, true);
            if (score > alpha && r > 0) score = -search(s, -alpha - 1, -alpha, new_depth, !cut_node);
            if (score > alpha && score < beta && pv_node) score = -search(s, -beta, -alpha, new_depth, false);
        }
        take_back(pos, list, n, undo);
        if (s.stop) return 0;
        if (quiet && quiets_tried < MAX_MOVES) {
            quiets[quiets_tried] = m;
            quiet_pieces[quiets_tried++] = piece;
        } else if (!quiet && captures_tried < MAX_MOVES) {
            captures[captures_tried] = m;
            capture_pieces[captures_tried++] = piece;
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

    // 9. Mate or stalemate (a singular test without its only move just fails low); the
    // statistics of a cutoff; the correction of the static score; the store.
    if (legal == 0) return excluding ? alpha : checked ? ply - MATE : draw_score(s);
    const bool best_quiet = best_move.captured == EMPTY && !best_move.promoted;
    if (best >= beta && best_move.from != 0 && best_quiet)
        record_quiet_cutoff(s, depth, best_move, quiets, quiet_pieces, quiets_tried);
    if (best >= beta && best_move.from != 0 && s.tune.capture_history)
        record_capture_cutoff(s, depth, best_move, captures, capture_pieces, captures_tried);
    const int bound = best >= beta ? LOWER_BOUND : (best > entry_alpha ? EXACT : UPPER_BOUND);
    if (correcting && !checked && !excluding && best_quiet && std::abs(best) < MATE_BOUND &&
        !(bound == LOWER_BOUND && best <= static_eval) && !(bound == UPPER_BOUND && best >= static_eval))
        update_correction(s, keys, depth, raw_eval, best);
    if (!excluding) store(tt, pos, bound, depth, best, best_move);
    return best;
}

} // namespace strong
