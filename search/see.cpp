// Static exchange evaluation: the captures and recaptures on one square, each side taking with
// its least valuable piece, either side free to stop. Knightmate's attackers: pawns, the one-step
// pieces (which guard like kings in chess), the royal piece (which leaps like a knight), and the
// sliders, whose rays open as the pieces in front of them take part.
#include <array>

#include "search/internal.h"

namespace {

constexpr int ROYAL_WORTH = 20000; // a royal piece that captures into an attack is lost for good
constexpr std::array<int, PIECE_CODES> worth = {0,   100, 100, 310, 310, ROYAL_WORTH, ROYAL_WORTH,
                                                500, 500, 900, 900, 325, 325,         0};

constexpr int neighbours[8] = {13, -13, 11, -11, 12, -12, 1, -1};
constexpr int leaps[8] = {10, -10, 14, -14, 23, -23, 25, -25};
constexpr int orthogonal[4] = {12, -12, 1, -1};
constexpr int diagonal[4] = {11, -11, 13, -13};

// The square of side's least valuable piece that attacks sq on this board, 0 when none.
int least_attacker(const int *board, int sq, int side) {
    const int pawn = side == WHITE ? WPAWN : BPAWN;
    // A white pawn attacks from one rank below, a black one from one rank above.
    const int p1 = side == WHITE ? sq - 11 : sq + 11, p2 = side == WHITE ? sq - 13 : sq + 13;
    if (board[p1] == pawn) return p1;
    if (board[p2] == pawn) return p2;
    const int one_step = side == WHITE ? WKNIGHT : BKNIGHT;
    for (int d : neighbours)
        if (board[sq + d] == one_step) return sq + d;
    const int bishop = side == WHITE ? WBISHOP : BBISHOP, rook = side == WHITE ? WROOK : BROOK,
              queen = side == WHITE ? WQUEEN : BQUEEN;
    int diag[4], orth[4];
    for (int i = 0; i < 4; i++) {
        int t = sq + diagonal[i];
        while (board[t] == EMPTY) t += diagonal[i];
        diag[i] = t;
        if (board[t] == bishop) return t;
    }
    for (int i = 0; i < 4; i++) {
        int t = sq + orthogonal[i];
        while (board[t] == EMPTY) t += orthogonal[i];
        orth[i] = t;
        if (board[t] == rook) return t;
    }
    for (int i = 0; i < 4; i++) {
        if (board[diag[i]] == queen) return diag[i];
        if (board[orth[i]] == queen) return orth[i];
    }
    const int royal = side == WHITE ? WKING : BKING;
    for (int d : leaps)
        if (board[sq + d] == royal) return sq + d;
    return 0;
}

} // namespace

int see(const Position &pos, const Move &m) {
    std::array<int, BOARD_SIZE> board = pos.board;
    const int sq = m.target;
    int gain[40];
    int n = 0;
    // The move itself.
    int on_square = board[m.from];
    gain[0] = m.captured == EMPTY ? 0 : worth[m.captured];
    if (m.promoted) {
        gain[0] += worth[m.promoted] - worth[WPAWN];
        on_square = m.promoted;
    }
    if (m.ep) board[sq + (pos.side == WHITE ? -12 : 12)] = EMPTY;
    board[m.from] = EMPTY;
    board[sq] = on_square;
    int side = pos.side ^ 1;
    // Each reply takes what stands on the square; gain[n] is the balance if the sequence stops there.
    while (n < 38) {
        const int from = least_attacker(board.data(), sq, side);
        if (from == 0) break;
        n++;
        gain[n] = worth[on_square] - gain[n - 1];
        on_square = board[from];
        // A pawn reaching the last rank takes as a queen.
        if ((on_square == WPAWN && rank_of(sq) == 8) || (on_square == BPAWN && rank_of(sq) == 1)) {
            gain[n] += worth[WQUEEN] - worth[WPAWN];
            on_square = on_square == WPAWN ? WQUEEN : BQUEEN;
        }
        board[from] = EMPTY;
        board[sq] = on_square;
        side ^= 1;
    }
    // Either side may decline to go on.
    while (n > 0) {
        gain[n - 1] = -std::max(-gain[n - 1], gain[n]);
        n--;
    }
    return gain[0];
}
