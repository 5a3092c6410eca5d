// Move ordering: the previous principal variation, the hash move, captures by most valuable
// victim and least valuable attacker, killers and history; and the picking of the best left.
#include <array>

#include "search/internal.h"

namespace {

// Capture values by piece code; the royal piece is never taken, so it costs an attacker nothing.
constexpr std::array<int, PIECE_CODES> order_value = {0,   100, 100, 310, 310, 0,   0,
                                                      500, 500, 955, 955, 325, 325, 0};

constexpr int CAPTURE_BASE = 1000;
constexpr int HASH_BONUS = 1001000;   // above every capture: the hash move comes first
constexpr int PV_BONUS = 1000000;     // on the previous line its move comes first ...
constexpr int PV_HASH_BONUS = 990000; // ... and the hash move right after it
constexpr int KILLER1_BONUS = 1000;
constexpr int KILLER2_BONUS = 500;
constexpr int KILLER3_BONUS = 250;

inline int quiet_bonus(const ClassicWorker &st, int ply, const Move &m) {
    int s = st.history_scores[m.from][m.target] >> st.iteration_depth;
    if (same_move(m, st.killer1[ply])) s += KILLER1_BONUS;
    else if (same_move(m, st.killer2[ply])) s += KILLER2_BONUS;
    else if (same_move(m, st.killer3[ply])) s += KILLER3_BONUS;
    return s;
}

} // namespace

void order_moves(ClassicWorker &st, const MoveList &list, int *scores, Move hash_move) {
    const int *board = st.pos.board.data();
    const int ply = st.pos.ply;
    if (!st.follow_pv) {
        for (int i = 0; i < list.count; i++) {
            const Move &m = list.moves[i];
            int s =
                m.captured == EMPTY ? 0 : order_value[m.captured] - order_value[board[m.from]] + CAPTURE_BASE;
            if (same_move(m, hash_move)) s += HASH_BONUS;
            scores[i] = s + quiet_bonus(st, ply, m);
        }
        return;
    }
    // Still on the previous line: its move at this ply goes first, and the line is followed
    // further down only if that move is here.
    const Move &line_move = st.pv[1][ply];
    int found = 0;
    for (int i = 0; i < list.count; i++) {
        const Move &m = list.moves[i];
        int s = m.captured == EMPTY ? 0 : order_value[m.captured] - order_value[board[m.from]] + CAPTURE_BASE;
        if (same_move(m, hash_move)) s += PV_HASH_BONUS;
        if (same_move(m, line_move)) {
            s += PV_BONUS;
            found = 1;
        } else {
            s += quiet_bonus(st, ply, m);
        }
        scores[i] = s;
    }
    st.follow_pv = found;
}

int pick_move(int *scores, int count) {
    int best = -1, best_score = -1;
    for (int i = 0; i < count; i++) {
        if (scores[i] > best_score) {
            best_score = scores[i];
            best = i;
        }
    }
    if (best >= 0) scores[best] = -1;
    return best;
}

int next_move(MovePicker &picker) {
    constexpr int SCAN_PICKS = 2;
    if (picker.picked < SCAN_PICKS) {
        picker.picked++;
        return pick_move(picker.scores, picker.count);
    }
    if (picker.sorted < 0) {
        // Insertion sort of the moves not yet picked; moving only past strictly lower scores
        // keeps equal scores in list order.
        const int *scores = picker.scores;
        int n = 0;
        for (int i = 0; i < picker.count; i++) {
            const int s = scores[i];
            if (s < 0) continue;
            int j = n;
            for (; j > 0 && scores[picker.order[j - 1]] < s; j--) picker.order[j] = picker.order[j - 1];
            picker.order[j] = static_cast<uint8_t>(i);
            n++;
        }
        picker.sorted = n;
    }
    return picker.next < picker.sorted ? picker.order[picker.next++] : -1;
}

void record_killer(ClassicWorker &s, int at_ply, Move move, int score) {
    if (score > s.killer_score1[at_ply]) {
        s.killer_score2[at_ply] = s.killer_score1[at_ply];
        s.killer_score1[at_ply] = score;
        s.killer3[at_ply] = s.killer2[at_ply];
        s.killer2[at_ply] = s.killer1[at_ply];
        s.killer1[at_ply] = move;
    } else if (score > s.killer_score2[at_ply]) {
        s.killer_score2[at_ply] = score;
        s.killer3[at_ply] = s.killer2[at_ply];
        s.killer2[at_ply] = move;
    }
}
