// Making and taking back moves with incremental board, piece list, counters and key.
// unmake_move leaves key and ep_square alone: take_back restores both from what try_move saved.
#include "board/board.h"

namespace {

// The rook's part of a castling: squares by castle type 1..4.
struct CastleRook {
    int from, to, code;
};
constexpr CastleRook castle_rooks[5] = {
    {0, 0, 0}, {H1, F1, WROOK}, {A1, D1, WROOK}, {H8, F8, BROOK}, {A8, D8, BROOK}};

inline void move_castling_rook(Position &pos, int castle, int mover_colour) {
    const CastleRook &r = castle_rooks[castle];
    pos.board[r.from] = EMPTY;
    pos.key ^= piece_keys[r.code][r.from];
    pos.key ^= piece_keys[r.code][r.to];
    pos.board[r.to] = r.code;
    pos.moved[r.from]++;
    pos.moved[r.to]++;
    pos.castled[mover_colour] = castle;
    int idx = pos.piece_index[r.from];
    pos.piece_list[idx] = r.to;
    pos.piece_index[r.to] = idx;
    pos.piece_index[r.from] = 0;
}

inline void unmove_castling_rook(Position &pos, int castle, int mover_colour) {
    const CastleRook &r = castle_rooks[castle];
    pos.board[r.from] = r.code;
    pos.board[r.to] = EMPTY;
    pos.moved[r.from]--;
    pos.moved[r.to]--;
    pos.castled[mover_colour] = 0;
    pos.piece_index[r.from] = pos.piece_index[r.to];
    pos.piece_index[r.to] = 0;
    pos.piece_list[pos.piece_index[r.from]] = r.from;
}

// Only the royal piece's first move from its home square touches the castling part of the key,
// by the state of the two rook squares at that moment; stored books depend on exactly this.
inline void royal_leaves_home(Position &pos, Square home, Square king_rook, Square queen_rook,
                              const std::array<HashKey, 2> &ks, const std::array<HashKey, 2> &qs) {
    if (pos.moved[home] != 0) return;
    pos.key ^= ks[pos.moved[king_rook] == 0];
    pos.key ^= qs[pos.moved[queen_rook] == 0];
    pos.key ^= ks[0];
    pos.key ^= qs[0];
}

} // namespace

void make_move(Position &pos, MoveList &list, int i) {
    Move &m = list.moves[i];
    const int from = m.from, to = m.target;
    const int p = pos.board[from];
    const int c = pos.board[to];

    // 1. History and the base key update.
    pos.key_history[pos.history_count++] = pos.key;
    pos.key ^= piece_keys[p][from];
    pos.key ^= piece_keys[c][to];
    pos.key ^= piece_keys[p][to];
    pos.key ^= ep_keys[pos.ep_square];
    pos.key ^= side_keys[0];
    pos.key ^= side_keys[1];

    // 2. Fifty-move counter.
    pos.fifty_saved[pos.ply] = pos.fifty;
    pos.fifty = (p == WPAWN || p == BPAWN || c != EMPTY) ? 0 : pos.fifty + 1;

    // 3. Piece list: the mover keeps its entry, a captured piece's entry becomes a hole.
    m.captured_index = static_cast<uint8_t>(pos.piece_index[to]);
    pos.piece_list[pos.piece_index[to]] = 0;
    pos.piece_list[pos.piece_index[from]] = to;
    pos.piece_index[to] = pos.piece_index[from];
    pos.piece_index[from] = 0;
    if (c != EMPTY && c != WPAWN && c != BPAWN) pos.piece_count--;

    // 4. By the mover.
    if (p == WPAWN || p == BPAWN) {
        if (m.promoted) {
            pos.ep_square = 0;
            pos.key ^= piece_keys[p][to];
            pos.key ^= piece_keys[m.promoted][to];
            pos.board[to] = m.promoted;
        } else if (m.ep) {
            const int s = p == WPAWN ? to - 12 : to + 12;
            const int q = p == WPAWN ? BPAWN : WPAWN;
            pos.board[to] = p;
            pos.ep_square = 0;
            pos.key ^= piece_keys[q][s];
            pos.board[s] = EMPTY;
            pos.moved[s]++;
            m.captured_index = static_cast<uint8_t>(pos.piece_index[s]);
            pos.piece_list[pos.piece_index[s]] = 0;
            pos.piece_index[s] = 0;
        } else {
            if (to == from + 24 || to == from - 24) {
                pos.ep_square = (from + to) / 2;
                pos.key ^= ep_keys[pos.ep_square];
            } else {
                pos.ep_square = 0;
            }
            pos.board[to] = p;
        }
    } else {
        pos.ep_square = 0;
        if (p == WKING) {
            royal_leaves_home(pos, E1, H1, A1, castle_keys_wk, castle_keys_wq);
            pos.royal_square[WHITE] = to;
        } else if (p == BKING) {
            royal_leaves_home(pos, E8, H8, A8, castle_keys_bk, castle_keys_bq);
            pos.royal_square[BLACK] = to;
        }
        pos.board[to] = p;
    }
    pos.board[from] = EMPTY;
    pos.moved[from]++;
    pos.moved[to]++;
    pos.side ^= 1;
    if (m.castle) move_castling_rook(pos, m.castle, colour_of(p));
    MOVRA_ASSERT(position_is_ok(pos));
}

void unmake_move(Position &pos, const MoveList &list, int i) {
    const Move &m = list.moves[i];
    const int from = m.from, to = m.target;
    const int q = pos.board[to]; // the mover, or the piece it promoted to

    pos.history_count--;
    pos.fifty = pos.fifty_saved[pos.ply];

    pos.piece_index[from] = pos.piece_index[to];
    pos.piece_index[to] = m.captured_index;
    pos.piece_list[m.captured_index] = to;
    pos.piece_list[pos.piece_index[from]] = from;
    if (m.captured != EMPTY && m.captured != WPAWN && m.captured != BPAWN) pos.piece_count++;

    if (m.ep) {
        const int s = q == WPAWN ? to - 12 : to + 12;
        pos.board[to] = EMPTY;
        pos.board[s] = q == WPAWN ? BPAWN : WPAWN;
        pos.moved[s]--;
        pos.piece_index[s] = m.captured_index;
        pos.piece_list[m.captured_index] = s;
        pos.piece_index[to] = 0;
        pos.board[from] = q;
    } else {
        pos.board[to] = m.captured;
        if (m.promoted) pos.board[from] = (q & 1) ? WPAWN : BPAWN;
        else pos.board[from] = q;
        if (q == WKING || q == BKING) pos.royal_square[colour_of(q)] = from;
    }
    pos.moved[from]--;
    pos.moved[to]--;
    pos.side ^= 1;
    if (m.castle) unmove_castling_rook(pos, m.castle, colour_of(q));
    MOVRA_ASSERT(position_is_ok(pos));
}
