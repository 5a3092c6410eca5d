// Test helpers: set up an arbitrary position directly on the board arrays from a FEN-like text
// (K is the royal piece, N the one-step piece), then rebuild the piece list and the key.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"

namespace test {

constexpr long BENCH_SIGNATURE = 6253645; // total nodes of the fixed-depth bench
// The same positions under the strong profile, with the embedded network.
constexpr long STRONG_BENCH_SIGNATURE = 749208;

inline Square square_of(const char *name) { return make_square(name[0] - 'a', name[1] - '1'); }

// "placement side castling ep", e.g. "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -".
// A castling right that is absent marks its rook's home square as moved. The game history is
// reset; piece_count counts the pieces other than pawns and royal pieces on the board.
inline void setup(Position &pos, const std::string &fen) {
    init_game(pos);
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++)
        if (pos.board[sq] != FRAME) pos.board[sq] = EMPTY;
    size_t i = 0;
    int rank = 7, file = 0;
    for (; i < fen.size() && fen[i] != ' '; i++) {
        char c = fen[i];
        if (c == '/') {
            rank--;
            file = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else {
            Square sq = make_square(file, rank);
            pos.board[sq] = piece_of_letter(c);
            if (c == 'K') pos.royal_square[WHITE] = sq;
            if (c == 'k') pos.royal_square[BLACK] = sq;
            file++;
        }
    }
    std::string side = "w", castling = "-", ep = "-";
    size_t rest = fen.find(' ');
    if (rest != std::string::npos) {
        std::string tail = fen.substr(rest + 1);
        char s[8] = "w", c[8] = "-", e[8] = "-";
        std::sscanf(tail.c_str(), "%7s %7s %7s", s, c, e);
        side = s;
        castling = c;
        ep = e;
    }
    pos.side = side == "b" ? BLACK : WHITE;
    pos.moved.fill(0);
    if (castling.find('K') == std::string::npos) pos.moved[H1] = 1;
    if (castling.find('Q') == std::string::npos) pos.moved[A1] = 1;
    if (castling.find('k') == std::string::npos) pos.moved[H8] = 1;
    if (castling.find('q') == std::string::npos) pos.moved[A8] = 1;
    pos.ep_square = ep == "-" ? 0 : square_of(ep.c_str());
    int pieces = 0;
    for (Square sq = FIRST_SQUARE; sq <= LAST_SQUARE; sq++) {
        int code = pos.board[sq];
        if (is_piece(code) && code != WPAWN && code != BPAWN && code != WKING && code != BKING) pieces++;
    }
    pos.piece_count = pieces;
    pos.fifty = 0;
    pos.history_count = 0;
    rebuild_piece_list(pos);
    pos.key = compute_key(pos);
    pos.key_history[0] = pos.key;
}

// The coordinate texts of the pseudo-legal moves, in generation order, blank-separated.
inline std::string generated_moves(const Position &pos, int mode = ALL_MOVES) {
    MoveList list;
    list.count = 0;
    gen_moves(pos, list, mode);
    std::string out;
    char text[8];
    for (int i = 0; i < list.count; i++) {
        move_to_coord(text, list.moves[i]);
        if (!out.empty()) out += ' ';
        out += text;
    }
    return out;
}

// Plays a move given in coordinates as the shell does; false when it is not legal.
inline bool play(Position &pos, const char *coord) {
    Move m;
    if (!parse_coord_move(pos, coord, &m)) return false;
    play_game_move(pos, m);
    return true;
}

} // namespace test
