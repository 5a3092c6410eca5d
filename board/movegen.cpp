// Pseudo-legal move generation, in the fixed order the search's tie-breaking and the notation
// parsers rely on; legality is tested after the move is made.
#include "board/board.h"

namespace {

constexpr int one_step_dirs[8] = {13, -13, 11, -11, 12, -12, 1, -1}; // N and queen
constexpr int royal_leaps[8] = {10, -10, 14, -14, 23, -23, 25, -25}; // K moves as a knight
constexpr int rook_dirs[4] = {12, -12, 1, -1};
constexpr int bishop_dirs[4] = {13, -13, 11, -11};
constexpr int white_promotions[4] = {WQUEEN, WROOK, WKNIGHT, WBISHOP};
constexpr int black_promotions[4] = {BQUEEN, BROOK, BKNIGHT, BBISHOP};

// Appends one move; a full list takes no more, so no position can write past its end.
inline void add(MoveList &list, int from, int to, int captured, int promoted = 0, int ep = 0,
                int castle = NO_CASTLE) {
    if (list.count >= MAX_MOVES) return;
    Move &m = list.moves[list.count++];
    m.ep = static_cast<uint8_t>(ep);
    m.from = static_cast<uint8_t>(from);
    m.target = static_cast<uint8_t>(to);
    m.captured = static_cast<uint8_t>(captured);
    m.promoted = static_cast<uint8_t>(promoted);
    m.castle = static_cast<uint8_t>(castle);
}

inline void add_promotions(MoveList &list, int from, int to, int captured, const int (&codes)[4]) {
    for (int code : codes) add(list, from, to, captured, code);
}

// A piece of the other side that may be taken. The royal piece never is: it can stand attacked
// with the other side to move only after "white" or "black" handed the move over, and taking it
// would leave a board without a royal piece.
inline bool takeable(int c, int side) { return (c & 1) != side && c != WKING && c != BKING; }

inline void step(MoveList &list, const int *board, int from, int to, int side, bool captures) {
    int c = board[to];
    if (c == FRAME) return;
    if (c == EMPTY) {
        if (!captures) add(list, from, to, EMPTY);
    } else if (takeable(c, side)) {
        add(list, from, to, c);
    }
}

inline void slide(MoveList &list, const int *board, int from, int dir, int side, bool captures) {
    for (int to = from + dir;; to += dir) {
        int c = board[to];
        if (c == EMPTY) {
            if (!captures) add(list, from, to, EMPTY);
            continue;
        }
        if (c != FRAME && takeable(c, side)) add(list, from, to, c);
        return;
    }
}

void white_pawn(const Position &pos, MoveList &list, const int *board, int sq, bool captures) {
    int r = rank_of(sq);
    if (r == 2 && board[sq + 24] == EMPTY && board[sq + 12] == EMPTY && !captures)
        add(list, sq, sq + 24, EMPTY);
    for (int to : {sq + 13, sq + 11}) {
        int c = board[to];
        if (c != FRAME && takeable(c, WHITE)) {
            if (r == 7) add_promotions(list, sq, to, c, white_promotions);
            else add(list, sq, to, c);
        }
    }
    // The en-passant square counts only with the pawn that passed it standing beyond it: "white"
    // and "black" hand the move over without clearing a square left for the other side.
    if (pos.ep_square != 0 && board[pos.ep_square - 12] == BPAWN) {
        if (pos.ep_square == sq + 13) add(list, sq, sq + 13, BPAWN, 0, 1);
        if (pos.ep_square == sq + 11) add(list, sq, sq + 11, BPAWN, 0, 1);
    }
    if (board[sq + 12] == EMPTY) {
        if (r == 7) add_promotions(list, sq, sq + 12, EMPTY, white_promotions);
        else if (!captures) add(list, sq, sq + 12, EMPTY);
    }
}

void black_pawn(const Position &pos, MoveList &list, const int *board, int sq, bool captures) {
    int r = rank_of(sq);
    if (r == 7 && board[sq - 24] == EMPTY && board[sq - 12] == EMPTY && !captures)
        add(list, sq, sq - 24, EMPTY);
    for (int to : {sq - 13, sq - 11}) {
        int c = board[to];
        if (c != EMPTY && takeable(c, BLACK)) {
            if (r == 2) add_promotions(list, sq, to, c, black_promotions);
            else add(list, sq, to, c);
        }
    }
    if (pos.ep_square != 0 && board[pos.ep_square + 12] == WPAWN) {
        if (pos.ep_square == sq - 13) add(list, sq, sq - 13, WPAWN, 0, 1);
        if (pos.ep_square == sq - 11) add(list, sq, sq - 11, WPAWN, 0, 1);
    }
    if (board[sq - 12] == EMPTY) {
        if (r == 2) add_promotions(list, sq, sq - 12, EMPTY, black_promotions);
        else if (!captures) add(list, sq, sq - 12, EMPTY);
    }
}

// Castling comes from the board and the moved counters alone; the squares the royal piece
// stands on, crosses and reaches are tested for attacks after the move is made.
void castling(const Position &pos, MoveList &list, const int *board, int side) {
    const int *moved = pos.moved.data();
    if (side == WHITE) {
        if (pos.royal_square[WHITE] != E1 || moved[E1] != 0) return;
        if (moved[H1] == 0 && board[H1] == WROOK && board[F1] == EMPTY && board[G1] == EMPTY)
            add(list, E1, G1, EMPTY, 0, 0, CASTLE_WK);
        if (moved[A1] == 0 && board[A1] == WROOK && board[B1] == EMPTY && board[C1] == EMPTY &&
            board[D1] == EMPTY)
            add(list, E1, C1, EMPTY, 0, 0, CASTLE_WQ);
    } else {
        if (pos.royal_square[BLACK] != E8 || moved[E8] != 0) return;
        if (moved[H8] == 0 && board[H8] == BROOK && board[F8] == EMPTY && board[G8] == EMPTY)
            add(list, E8, G8, EMPTY, 0, 0, CASTLE_BK);
        if (moved[A8] == 0 && board[A8] == BROOK && board[B8] == EMPTY && board[C8] == EMPTY &&
            board[D8] == EMPTY)
            add(list, E8, C8, EMPTY, 0, 0, CASTLE_BQ);
    }
}

} // namespace

void gen_moves(const Position &pos, MoveList &list, int mode) {
    const int *board = pos.board.data();
    const int side = pos.side;
    const bool captures = mode == CAPTURES_ONLY;
    list.mover_safe = !in_check(pos);
    for (int i = 1; i <= pos.piece_list_len; i++) {
        int sq = pos.piece_list[i];
        if (sq == 0) continue;
        int p = board[sq];
        if ((p & 1) != side || !is_piece(p)) continue;
        switch (p) {
        case WPAWN:
            white_pawn(pos, list, board, sq, captures);
            break;
        case BPAWN:
            black_pawn(pos, list, board, sq, captures);
            break;
        case WKNIGHT:
        case BKNIGHT:
            for (int d : one_step_dirs) step(list, board, sq, sq + d, side, captures);
            break;
        case WKING:
        case BKING:
            for (int d : royal_leaps) step(list, board, sq, sq + d, side, captures);
            if (!captures) castling(pos, list, board, side);
            break;
        case WROOK:
        case BROOK:
            for (int d : rook_dirs) slide(list, board, sq, d, side, captures);
            break;
        case WQUEEN:
        case BQUEEN:
            for (int d : one_step_dirs) slide(list, board, sq, d, side, captures);
            break;
        case WBISHOP:
        case BBISHOP:
            for (int d : bishop_dirs) slide(list, board, sq, d, side, captures);
            break;
        }
    }
}
