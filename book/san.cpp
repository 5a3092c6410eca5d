// Standard algebraic notation, and the looser forms people and GUIs type: the pattern reader and
// the matcher that finds the one legal move fitting it.
#include <string_view>

#include "book/book.h"
#include "book/text.h"

namespace {

inline bool is_file(unsigned char c) { return c >= 'a' && c <= 'h'; }
inline bool is_rank(unsigned char c) { return c >= '1' && c <= '8'; }
inline bool is_capture_mark(unsigned char c) { return c == 'x' || c == 'X' || c == ':' || c == '-'; }
inline bool is_castle_char(unsigned char c) { return c == 'O' || c == 'o' || c == '0'; }
inline int file_num(unsigned char c) { return c - 'a' + 1; }
inline int rank_num(unsigned char c) { return c - '0'; }

// White's code of a leading piece letter, 0 when the letter names no piece. A lower-case b is
// the b-file; M (or m, as k is read for K) is how xboard and fairy-stockfish write the one-step
// piece of this variant.
int white_piece_of_letter(unsigned char c) {
    switch (c) {
    case 'K':
    case 'k':
        return WKING;
    case 'Q':
    case 'q':
        return WQUEEN;
    case 'R':
    case 'r':
        return WROOK;
    case 'N':
    case 'n':
    case 'M':
    case 'm':
        return WKNIGHT;
    case 'B':
        return WBISHOP;
    default:
        return 0;
    }
}

// White's code plus one is Black's.
inline int for_side(int white_code, int side) { return white_code + (side == BLACK ? 1 : 0); }

int read_pawn(std::string_view t, SanPattern &p, int side) {
    p.piece = for_side(WPAWN, side);
    p.pawn_move = 1;
    const int f1 = file_num(at(t, 0));
    size_t q;
    if (is_rank(at(t, 1))) {
        size_t i = is_capture_mark(at(t, 2)) ? 3 : 2;
        if (is_file(at(t, i))) { // e2e4, e5xd6, e5-d6, e7e8
            p.from_file = f1;
            p.from_rank = rank_num(at(t, 1));
            p.to_file = file_num(at(t, i));
            if (is_rank(at(t, i + 1))) {
                p.to_rank = rank_num(at(t, i + 1));
                q = i + 2;
            } else {
                q = i + 1;
            }
        } else { // e4, e8=Q, e8Q
            p.to_file = f1;
            p.to_rank = rank_num(at(t, 1));
            q = i;
        }
    } else if (is_capture_mark(at(t, 1)) || is_file(at(t, 1))) { // exd5, ed5, exd, ed
        size_t i = is_capture_mark(at(t, 1)) ? 2 : 1;
        if (!is_file(at(t, i))) return -1;
        p.from_file = f1;
        p.to_file = file_num(at(t, i));
        if (is_rank(at(t, i + 1))) {
            p.to_rank = rank_num(at(t, i + 1));
            q = i + 2;
        } else {
            q = i + 1;
        }
    } else {
        return -1;
    }
    size_t c = at(t, q) == '=' ? q + 1 : q;
    p.promoted = promotion_code(static_cast<char>(at(t, c)), side);
    return static_cast<int>(q);
}

int read_piece(std::string_view t, SanPattern &p, int white_code, int side) {
    p.piece = for_side(white_code, side);
    const unsigned char c1 = at(t, 1);
    if (is_rank(c1)) { // R1d1, R1xd1
        size_t i = is_capture_mark(at(t, 2)) ? 3 : 2;
        if (!is_file(at(t, i)) || !is_rank(at(t, i + 1))) return -1;
        p.from_rank = rank_num(c1);
        p.to_file = file_num(at(t, i));
        p.to_rank = rank_num(at(t, i + 1));
        return static_cast<int>(i + 2);
    }
    if (is_capture_mark(c1)) { // Rxd1, R:d1
        if (!is_file(at(t, 2)) || !is_rank(at(t, 3))) return -1;
        p.to_file = file_num(at(t, 2));
        p.to_rank = rank_num(at(t, 3));
        return 4;
    }
    if (!is_file(c1)) return -1;
    size_t i = is_capture_mark(at(t, 2)) ? 3 : 2;
    if (is_rank(at(t, i))) {
        size_t j = is_capture_mark(at(t, i + 1)) ? i + 2 : i + 1;
        if (is_file(at(t, j))) { // Ra1d1, Ra1-d1, Ra1xd1
            if (!is_rank(at(t, j + 1))) return -1;
            p.from_file = file_num(c1);
            p.from_rank = rank_num(at(t, i));
            p.to_file = file_num(at(t, j));
            p.to_rank = rank_num(at(t, j + 1));
            return static_cast<int>(j + 2);
        }
        // Rd1, Nd2+: a capture mark after the target is not part of the move.
        p.to_file = file_num(c1);
        p.to_rank = rank_num(at(t, i));
        return static_cast<int>(i + 1);
    }
    if (is_file(at(t, i))) { // Rad1, Raxd1
        if (!is_rank(at(t, i + 1))) return -1;
        p.from_file = file_num(c1);
        p.to_file = file_num(at(t, i));
        p.to_rank = rank_num(at(t, i + 1));
        return static_cast<int>(i + 2);
    }
    return -1;
}

int read_castling(std::string_view t, SanPattern &p, int side) {
    size_t i = at(t, 1) == '-' ? 2 : 1;
    if (!is_castle_char(at(t, i))) return -1;
    size_t c = at(t, i + 1) == '-' ? i + 2 : i + 1;
    const bool queen_side = is_castle_char(at(t, c));
    p.piece = for_side(WKING, side);
    p.from_file = file_num('e');
    p.to_file = file_num(queen_side ? 'c' : 'g');
    p.from_rank = p.to_rank = side == WHITE ? 1 : 8;
    return static_cast<int>(queen_side ? c + 1 : i + 1);
}

// Fits when every given part of the pattern agrees with the generated move.
bool fits(const Position &pos, const SanPattern &p, const Move &m) {
    if (pos.board[m.from] != p.piece) return false;
    if (p.from_file && file_of(m.from) + 1 != p.from_file) return false;
    if (p.from_rank && rank_of(m.from) != p.from_rank) return false;
    if (p.to_file && file_of(m.target) + 1 != p.to_file) return false;
    if (p.to_rank && rank_of(m.target) != p.to_rank) return false;
    if (p.promoted && m.promoted != p.promoted) return false;
    return true;
}

} // namespace

int promotion_code(char letter, int side) {
    switch (letter) {
    case 'Q':
    case 'q':
        return for_side(WQUEEN, side);
    case 'R':
    case 'r':
        return for_side(WROOK, side);
    case 'N':
    case 'n':
    case 'M':
    case 'm':
        return for_side(WKNIGHT, side);
    case 'B':
    case 'b':
        return for_side(WBISHOP, side);
    default:
        return 0;
    }
}

int read_san_pattern(std::string_view text, SanPattern &out, int side) {
    out = SanPattern{};
    const unsigned char c0 = at(text, 0);
    if (is_file(c0)) return read_pawn(text, out, side);
    if (int code = white_piece_of_letter(c0)) return read_piece(text, out, code, side);
    if (is_castle_char(c0)) return read_castling(text, out, side);
    return -1;
}

// After the pattern: a promotion suffix ("=Q", or a letter after a named target square), then
// only check and annotation marks.
bool san_text_is_whole(std::string_view text, int side) {
    SanPattern p;
    const int read = read_san_pattern(text, p, side);
    if (read < 0) return false;
    size_t i = static_cast<size_t>(read);
    if (p.pawn_move) {
        if (at(text, i) == '=' && promotion_code(static_cast<char>(at(text, i + 1)), side)) i += 2;
        else if (p.to_rank && promotion_code(static_cast<char>(at(text, i)), side)) i += 1;
    }
    for (; i < text.size(); i++) {
        const unsigned char c = at(text, i);
        if (c != '+' && c != '#' && c != '!' && c != '?') return false;
    }
    return true;
}

Move parse_san_move(Position &pos, const char *text) {
    SanPattern p;
    if (read_san_pattern(text, p, pos.side) < 0) return no_move;

    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    int legal = 0;
    Move found = no_move;
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        if (!fits(pos, p, list.moves[i])) continue;
        if (try_move(pos, list, i, undo)) {
            legal++;
            found = list.moves[i];
        }
        take_back(pos, list, i, undo);
    }
    return legal == 1 ? found : no_move;
}
