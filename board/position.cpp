// The Position's set-up: the starting array, init_game, the piece list, the key from scratch, the
// null move and the invariant check.
#include <algorithm>

#include "board/board.h"

namespace {
// Creates the starting state and derives the piece list and the key from the board, so both can be
// rebuilt after the squares are written directly. Game moves and null moves then advance that
// state together with the history arrays, which are indexed by history_count. The key is computed
// by walking the piece list, so the list must be current first.
constexpr int F = FRAME, E = EMPTY;
// Rank 1 first; two frame rows and columns on every side.
constexpr std::array<int, BOARD_SIZE> start_board = {
    F, F, F, F, F,  F,  F, F,  F, F, F, F, //
    F, F, F, F, F,  F,  F, F,  F, F, F, F, //
    F, F, 7, 3, 11, 9,  5, 11, 3, 7, F, F, // rank 1
    F, F, 1, 1, 1,  1,  1, 1,  1, 1, F, F, // rank 2
    F, F, E, E, E,  E,  E, E,  E, E, F, F, //
    F, F, E, E, E,  E,  E, E,  E, E, F, F, //
    F, F, E, E, E,  E,  E, E,  E, E, F, F, //
    F, F, E, E, E,  E,  E, E,  E, E, F, F, //
    F, F, 2, 2, 2,  2,  2, 2,  2, 2, F, F, // rank 7
    F, F, 8, 4, 12, 10, 6, 12, 4, 8, F, F, // rank 8
    F, F, F, F, F,  F,  F, F,  F, F, F, F, //
    F, F, F, F, F,  F,  F, F,  F, F, F, F, //
};
// Ties the array's layout to the named squares: E1 is row 2, column 6, so index 2 * 12 + 6 = 30.
static_assert(start_board[E1] == WKING && start_board[E8] == BKING && start_board[B1] == WKNIGHT);
} // namespace

// Only ever grows, at least doubling so that long games resize seldom; the rights array follows
// the key array, as both are read at the same index.
void ensure_history_room(Position &pos) {
    size_t need = static_cast<size_t>(pos.history_count) + HISTORY_RESERVE + 64;
    if (pos.key_history.size() < need) pos.key_history.resize(std::max(need, 2 * pos.key_history.size()));
    if (pos.rights_history.size() < pos.key_history.size()) pos.rights_history.resize(pos.key_history.size());
}

void init_game(Position &pos) {
    pos.board = start_board;
    pos.moved.fill(0);
    pos.royal_square[BLACK] = E8;
    pos.royal_square[WHITE] = E1;
    pos.side = WHITE;
    pos.ep_square = 0;
    pos.castled = {0, 0};
    pos.fifty = 0;
    pos.history_count = 0;
    // Pieces other than pawns and royal pieces, seven a side.
    pos.piece_count = 14;
    pos.ply = 0;

    // The order matters: compute_key walks the list, and key_history needs room before its first
    // entry is written.
    rebuild_piece_list(pos);
    ensure_history_room(pos);
    pos.key = compute_key(pos);
    pos.key_history[0] = pos.key;
}

// Numbers the pieces from 1 in square order, leaving index 0 to mean "no piece", and closes the
// gaps of zeroed entries. Entries beyond piece_list_len keep old values, so readers must stop at
// the length.
void rebuild_piece_list(Position &pos) {
    pos.piece_list[0] = 0;
    int n = 0;
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++) {
        int code = pos.board[sq];
        if (code != FRAME && code != EMPTY) {
            n++;
            pos.piece_list[n] = sq;
            pos.piece_index[sq] = n;
        } else {
            pos.piece_index[sq] = 0;
        }
    }
    pos.piece_list_len = n;
}

// Nothing here takes the move back, so it must already be legal. The rights are stored before
// make_move because they belong to the position being left, and the list is compacted afterwards.
void play_game_move(Position &pos, const Move &m) {
    MoveList one;
    one.moves[0] = m;
    one.count = 1;
    ensure_history_room(pos);
    pos.rights_history[pos.history_count] = static_cast<uint8_t>(castling_rights(pos));
    make_move(pos, one, 0);
    rebuild_piece_list(pos);
    ensure_history_room(pos);
}

HashKey compute_key(const Position &pos) {
    HashKey k{0, 0};
    for (int i = 1; i <= pos.piece_list_len; i++) {
        int sq = pos.piece_list[i];
        if (sq != 0) k ^= piece_keys[pos.board[sq]][sq];
    }
    k ^= ep_keys[pos.ep_square];
    // Only the counters are read, not what stands on the squares; castling_rights checks the
    // pieces as well.
    k ^= castle_keys_wk[pos.moved[E1] == 0 && pos.moved[H1] == 0];
    k ^= castle_keys_wq[pos.moved[E1] == 0 && pos.moved[A1] == 0];
    k ^= castle_keys_bk[pos.moved[E8] == 0 && pos.moved[H8] == 0];
    k ^= castle_keys_bq[pos.moved[E8] == 0 && pos.moved[A8] == 0];
    k ^= side_keys[pos.side];
    return k;
}

// The pass of the null move: the key history records the position passed from, the fifty count
// goes on, the side changes and no en-passant square survives.
void make_null_move(Position &pos, Undo &undo) {
    undo.key = pos.key;
    undo.ep_square = pos.ep_square;
    pos.fifty++;
    pos.key_history[pos.history_count++] = pos.key;
    // XORing both side keys removes the old side and adds the new one, whichever is to move.
    pos.key ^= side_keys[BLACK];
    pos.key ^= side_keys[WHITE];
    pos.key ^= ep_keys[pos.ep_square];
    pos.side ^= 1;
    pos.ply++;
    pos.ep_square = 0;
}

// Reverses the latest make_null_move: counters step back, while the key and en-passant square come
// from undo.
void take_back_null_move(Position &pos, const Undo &undo) {
    pos.ply--;
    pos.ep_square = undo.ep_square;
    pos.side ^= 1;
    pos.history_count--;
    pos.fifty--;
    pos.key = undo.key;
}

bool position_is_ok(const Position &pos) {
    for (Square sq = 0; sq < BOARD_SIZE; sq++) {
        // Four frame squares lie between H1 and A2, inside the first and last square, so the file
        // test is needed as well.
        bool frame = sq < FIRST_SQUARE || sq > LAST_SQUARE || file_of(sq) > 7;
        int code = pos.board[sq];
        if (frame != (code == FRAME)) return false;
        if (!frame && code != EMPTY && !is_piece(code)) return false;
        if (!frame && pos.moved[sq] < 0) return false;
    }
    if (pos.piece_list_len < 0 || pos.piece_list_len > 32) return false;
    int pieces = 0;
    for (int i = 1; i <= pos.piece_list_len; i++) {
        int sq = pos.piece_list[i];
        if (sq == 0) continue;
        // The index must point back to this entry, so a square listed twice fails.
        if (!is_piece(pos.board[sq]) || pos.piece_index[sq] != i) return false;
        pieces++;
    }
    int on_board = 0;
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++) {
        if (is_piece(pos.board[sq])) on_board++;
        else if (pos.piece_index[sq] != 0) return false;
    }
    // Each listed entry is a distinct piece by now, so equal counts prove that no piece on the
    // board is missing from the list.
    if (pieces != on_board) return false;
    if (pos.board[pos.royal_square[WHITE]] != WKING || pos.board[pos.royal_square[BLACK]] != BKING)
        return false;
    if (pos.piece_count > 14) return false; // captured promoted pieces may take it below 0
    if (pos.side != WHITE && pos.side != BLACK) return false;
    return true;
}
