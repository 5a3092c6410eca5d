// Attack detection for Knightmate pieces, and the legality tests built on it. Scans outward from
// the square, lets the frame end every ray, and stops at the first attacker.
#include "board/board.h"

namespace {

struct Attackers {
    int pawn, one_step, royal, rook, bishop, queen;
    int pawn_dir_a, pawn_dir_b; // diagonal directions on which a pawn of this side attacks
};
constexpr Attackers black_attackers{BPAWN, BKNIGHT, BKING, BROOK, BBISHOP, BQUEEN, 11, 13};
constexpr Attackers white_attackers{WPAWN, WKNIGHT, WKING, WROOK, WBISHOP, WQUEEN, -11, -13};

constexpr int neighbours[8] = {13, -13, 11, -11, 12, -12, 1, -1};
constexpr int leaps[8] = {10, -10, 14, -14, 23, -23, 25, -25};
constexpr int orthogonal[4] = {12, -12, 1, -1};
constexpr int diagonal[4] = {11, -11, 13, -13};

inline int attacked_by(const int *board, int sq, const Attackers &a) {
    for (int d : leaps)
        if (board[sq + d] == a.royal) return 1;
    for (int d : neighbours)
        if (board[sq + d] == a.one_step) return 1;
    for (int d : orthogonal) {
        int t = sq + d;
        while (board[t] == EMPTY) t += d;
        if (board[t] == a.rook || board[t] == a.queen) return 1;
    }
    for (int d : diagonal) {
        int t = sq + d;
        if (board[t] == a.pawn) {
            // A pawn on the first diagonal square attacks only forwards; either way it blocks.
            if (d == a.pawn_dir_a || d == a.pawn_dir_b) return 1;
            continue;
        }
        while (board[t] == EMPTY) t += d;
        if (board[t] == a.bishop || board[t] == a.queen) return 1;
    }
    return 0;
}

struct CastleSquares {
    int squares[3];
    int by;
};
constexpr CastleSquares castle_squares[5] = {{{0, 0, 0}, 0},
                                             {{E1, F1, G1}, BLACK},
                                             {{E1, D1, C1}, BLACK},
                                             {{E8, F8, G8}, WHITE},
                                             {{E8, D8, C8}, WHITE}};

} // namespace

int is_attacked(const Position &pos, Square sq, int by) {
    return attacked_by(pos.board.data(), sq, (by & 1) ? white_attackers : black_attackers);
}

int castle_legal(const Position &pos, int type) {
    if (type < CASTLE_WK || type > CASTLE_BQ) return 0;
    const CastleSquares &c = castle_squares[type];
    for (int sq : c.squares)
        if (is_attacked(pos, sq, c.by)) return 0;
    return 1;
}

// A move of a piece other than the royal one, made while its royal piece was not attacked, can
// only expose the royal piece along the line through the square it left.
static int uncovered_attack(const Position &pos, Square royal, Square from, int by) {
    int dr = rank_of(from) - rank_of(royal), df = file_of(from) - file_of(royal);
    if (dr != 0 && df != 0 && dr != df && dr != -df) return 0;
    int dir = (dr > 0) - (dr < 0);
    dir = 12 * dir + (df > 0) - (df < 0);
    int t = royal + dir;
    while (pos.board[t] == EMPTY) t += dir;
    int c = pos.board[t];
    if (c == FRAME || (c & 1) != (by & 1)) return 0;
    if (c == WQUEEN || c == BQUEEN) return 1;
    if (dr == 0 || df == 0) return c == WROOK || c == BROOK;
    return c == WBISHOP || c == BBISHOP;
}

int check_legal(const Position &pos, const MoveList &list, int i) {
    const Move &m = list.moves[i];
    if (m.castle != NO_CASTLE) return castle_legal(pos, m.castle);
    // side is now the opponent of the mover
    const int mover = pos.side ^ 1;
    const Square royal = pos.royal_square[mover];
    if (list.mover_safe && !m.ep && royal != m.target) return !uncovered_attack(pos, royal, m.from, pos.side);
    return !is_attacked(pos, royal, pos.side);
}

int in_check(const Position &pos) { return is_attacked(pos, pos.royal_square[pos.side], pos.side ^ 1); }
