// The strong search's move picker: the scores by which a node's moves are tried, best first.
#include "search/strong.h"

namespace strong {

// Fills scores[i] for list.moves[i] without reordering; bring_best_forward must swap both arrays
// together. Call it before a move is made, as it reads the mover from its origin square.
void score_moves(const StrongWorker &s, const MoveList &list, int *scores, Move tt_move) {
    const Position &pos = s.pos;
    const StrongTables &t = s.tables;
    const int ply = pos.ply;
    const StrongFrame &prev = t.frames[ply - 1];
    const Move counter = prev.piece != EMPTY ? t.counter[prev.piece][prev.target] : no_move;
    // KILLER_SCORE - 1 equals COUNTER_SCORE, so the counter move is given one less to stay behind
    // the second killer.
    const Move killer0 = t.frames[ply].killers[0], killer1 = t.frames[ply].killers[1];
    for (int i = 0; i < list.count; i++) {
        const Move &m = list.moves[i];
        if (same_move(m, tt_move)) scores[i] = TT_SCORE;
        else if (m.captured != EMPTY || m.promoted) {
            // Pawn takes queen gives 16 * 900 - 100 = 14300, queen takes pawn 1600 - 900 = 700.
            const int mvv =
                16 * value[m.captured] - value[pos.board[m.from]] + (m.promoted ? value[m.promoted] : 0);
            const int history = s.tune.capture_history ? capture_score(s, pos.board[m.from], m) / 16 : 0;
            // The exchange result picks the band; mvv and history, thousands against 1 << 28, only
            // order moves inside it.
            scores[i] = (see(pos, m) >= 0 ? GOOD_CAPTURE : BAD_CAPTURE) + mvv + history;
        } else if (same_move(m, killer0)) scores[i] = KILLER_SCORE;
        else if (same_move(m, killer1)) scores[i] = KILLER_SCORE - 1;
        else if (same_move(m, counter)) scores[i] = COUNTER_SCORE - 1;
        else scores[i] = quiet_score(s, pos.board[m.from], m);
    }
}

void score_captures(const Position &pos, const MoveList &list, int *scores) {
    for (int i = 0; i < list.count; i++) {
        const Move &m = list.moves[i];
        // The 100000 shifts all scores alike and leaves their order unchanged.
        scores[i] = (m.captured == EMPTY ? 0 : 16 * value[m.captured] - value[pos.board[m.from]]) +
                    (m.promoted ? value[m.promoted] : 0) + 100000;
    }
}

} // namespace strong
