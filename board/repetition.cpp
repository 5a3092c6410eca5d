// Repetitions of the game under the rules: the same pieces on the same squares, the same side to
// move, the same castling rights and the same en-passant state.
#include "board/board.h"

namespace {

constexpr int MIN_FIFTY_FOR_THIRD = 6; // two earlier occurrences need at least six reversible plies

} // namespace

// The key leaves the castling part alone while the royal piece stays home, whatever its rooks
// do (the book files depend on it), so the rights are read from the squares and their counters.
int castling_rights(const Position &pos) {
    const auto &b = pos.board;
    const auto &m = pos.moved;
    int rights = 0;
    if (b[E1] == WKING && m[E1] == 0) {
        if (b[H1] == WROOK && m[H1] == 0) rights |= RIGHT_WK;
        if (b[A1] == WROOK && m[A1] == 0) rights |= RIGHT_WQ;
    }
    if (b[E8] == BKING && m[E8] == 0) {
        if (b[H8] == BROOK && m[H8] == 0) rights |= RIGHT_BK;
        if (b[A8] == BROOK && m[A8] == 0) rights |= RIGHT_BQ;
    }
    return rights;
}

bool same_game_position(const Position &pos, int i) {
    return pos.key_history[i] == pos.key && pos.rights_history[i] == castling_rights(pos);
}

// The key holds the en-passant square of every double step, whether a capture is possible or
// not: two positions that differ only there count as different, so a claim is never made that
// a stricter reading of the rule refuses.
bool third_occurrence(const Position &pos) {
    if (pos.fifty < MIN_FIFTY_FOR_THIRD) return false;
    int seen = 0;
    for (int i = pos.history_count - 2; i >= pos.history_count - pos.fifty && i >= 0; i -= 2)
        if (same_game_position(pos, i)) seen++;
    return seen >= 2;
}
