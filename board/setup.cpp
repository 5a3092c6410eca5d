// Positions set up square by square, from a FEN text or an edit session, and the FEN of a
// position. A set-up position starts a game history of its own.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "board/board.h"

namespace {

constexpr int start_codes[8] = {WROOK, WKNIGHT, WBISHOP, WQUEEN, WKING, WBISHOP, WKNIGHT, WROOK};

// The piece a square holds at the start of a game, EMPTY for the middle ranks.
int start_piece(Square sq) {
    const int r = rank_of(sq), f = file_of(sq);
    if (r == 1) return start_codes[f];
    if (r == 2) return WPAWN;
    if (r == 7) return BPAWN;
    if (r == 8) return start_codes[f] + 1;
    return EMPTY;
}

constexpr const char *fen_letters = " PpMmKkRrQqBb"; // by piece code; M is the one-step piece

} // namespace

int piece_of_letter(char c) {
    switch (c) {
    case 'P':
        return WPAWN;
    case 'p':
        return BPAWN;
    case 'N':
    case 'M':
        return WKNIGHT;
    case 'n':
    case 'm':
        return BKNIGHT;
    case 'K':
        return WKING;
    case 'k':
        return BKING;
    case 'R':
        return WROOK;
    case 'r':
        return BROOK;
    case 'Q':
        return WQUEEN;
    case 'q':
        return BQUEEN;
    case 'B':
        return WBISHOP;
    case 'b':
        return BBISHOP;
    default:
        return EMPTY;
    }
}

void clear_setup(Setup &s) {
    s.squares.fill(EMPTY);
    s.side = WHITE;
    s.castling = {true, true, true, true};
    s.ep_square = 0;
    s.fifty = 0;
    s.move_number = 1;
}

int parse_fen(const char *fen, Setup &s) {
    clear_setup(s);
    s.castling = {false, false, false, false};
    const char *p = fen;
    while (*p == ' ') p++;
    // 1. Placement, rank 8 first.
    int rank = 7, file = 0;
    for (; *p && *p != ' '; p++) {
        if (*p == '/') {
            if (file != 8 || rank == 0) return SETUP_SYNTAX;
            rank--;
            file = 0;
        } else if (*p >= '1' && *p <= '8') {
            file += *p - '0';
            if (file > 8) return SETUP_SYNTAX;
        } else {
            const int code = piece_of_letter(*p);
            if (code == EMPTY || file > 7) return SETUP_SYNTAX;
            s.squares[rank * 8 + file] = code;
            file++;
        }
    }
    if (rank != 0 || file != 8) return SETUP_SYNTAX;
    // 2. Side to move.
    while (*p == ' ') p++;
    if (*p == 'w' || *p == 'W') s.side = WHITE;
    else if (*p == 'b' || *p == 'B') s.side = BLACK;
    else return SETUP_SYNTAX;
    p++;
    if (*p && *p != ' ') return SETUP_SYNTAX;
    // 3. Castling rights; the rest is optional.
    while (*p == ' ') p++;
    if (!*p) return SETUP_OK;
    if (*p == '-') {
        p++;
    } else {
        for (; *p && *p != ' '; p++) {
            switch (*p) {
            case 'K':
                s.castling[0] = true;
                break;
            case 'Q':
                s.castling[1] = true;
                break;
            case 'k':
                s.castling[2] = true;
                break;
            case 'q':
                s.castling[3] = true;
                break;
            default:
                return SETUP_SYNTAX;
            }
        }
    }
    // 4. En passant.
    while (*p == ' ') p++;
    if (!*p) return SETUP_OK;
    if (*p == '-') {
        p++;
    } else {
        if (p[0] < 'a' || p[0] > 'h' || (p[1] != '3' && p[1] != '6')) return SETUP_SYNTAX;
        s.ep_square = make_square(p[0] - 'a', p[1] - '1');
        p += 2;
    }
    // 5. The half-move counter; the move number is read and not kept.
    while (*p == ' ') p++;
    if (!*p) return SETUP_OK;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return SETUP_SYNTAX;
    long fifty = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); p++)
        if (fifty < 100000) fifty = fifty * 10 + (*p - '0');
    s.fifty = static_cast<int>(fifty);
    while (*p == ' ') p++;
    if (!*p) return SETUP_OK;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return SETUP_SYNTAX;
    long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); p++)
        if (number < 100000) number = number * 10 + (*p - '0');
    s.move_number = number < 1 ? 1 : static_cast<int>(number);
    while (*p == ' ') p++;
    return *p ? SETUP_SYNTAX : SETUP_OK;
}

int setup_position(Position &pos, const Setup &s) {
    // 1. What no game can reach: not one royal piece a side, a pawn on the first or last rank,
    // more pieces than the piece list holds; and a game already drawn by the fifty-move rule.
    int royals[2] = {0, 0}, pieces = 0;
    for (int i = 0; i < 64; i++) {
        const int code = s.squares[i];
        if (code == EMPTY) continue;
        if (!is_piece(code)) return SETUP_SYNTAX;
        pieces++;
        if (code == WKING || code == BKING) royals[colour_of(code)]++;
        if ((code == WPAWN || code == BPAWN) && (i < 8 || i >= 56)) return SETUP_PAWN_RANK;
    }
    if (royals[WHITE] != 1 || royals[BLACK] != 1) return SETUP_ROYAL_COUNT;
    if (pieces > 32) return SETUP_TOO_MANY;
    // A game past the fifty-move rule is over: there is nothing to search or play.
    if (s.fifty > FEN_FIFTY_MAX) return SETUP_FIFTY;

    // 2. The board, on a copy, so that a refused position leaves the game as it was.
    Position p = pos;
    init_game(p);
    int counted = 0;
    for (int i = 0; i < 64; i++) {
        const Square sq = make_square(i % 8, i / 8);
        const int code = s.squares[i];
        p.board[sq] = code;
        // A square that holds what it held at the start counts as unmoved; this is what
        // castling, its key and the development terms of the evaluation read.
        p.moved[sq] = code == start_piece(sq) ? 0 : 1;
        if (code == WKING || code == BKING) p.royal_square[colour_of(code)] = sq;
        if (is_piece(code) && code != WPAWN && code != BPAWN && code != WKING && code != BKING) counted++;
    }
    // 3. Castling rights: a right not given moves its rook's home square.
    const Square rook_homes[4] = {H1, A1, H8, A8};
    for (int k = 0; k < 4; k++)
        if (!s.castling[k]) p.moved[rook_homes[k]] = 1;
    if (p.moved[H1] && p.moved[A1] && p.board[E1] == WKING) p.moved[E1] = 1;
    if (p.moved[H8] && p.moved[A8] && p.board[E8] == BKING) p.moved[E8] = 1;

    p.side = s.side;
    // Play never counts more than the fourteen pieces a game starts with (a promotion adds
    // nothing); the phase of the evaluation reads it so.
    p.piece_count = counted < 14 ? counted : 14;
    p.fifty = s.fifty;
    // 4. En passant only where the pawn that passed the square stands beyond it and the square
    // and the one behind it are empty.
    p.ep_square = 0;
    if (s.ep_square) {
        const Square ep = s.ep_square;
        const int dir = s.side == WHITE ? -12 : 12; // towards the pawn that passed
        const int passer = s.side == WHITE ? BPAWN : WPAWN;
        const int rank = rank_of(ep);
        if (rank == (s.side == WHITE ? 6 : 3) && p.board[ep] == EMPTY && p.board[ep - dir] == EMPTY &&
            p.board[ep + dir] == passer)
            p.ep_square = ep;
    }
    rebuild_piece_list(p);
    // 5. The side not to move must not stand in check.
    if (is_attacked(p, p.royal_square[s.side ^ 1], s.side)) return SETUP_CHECK;
    p.key = compute_key(p);
    p.key_history[0] = p.key;
    pos = p;
    return SETUP_OK;
}

const char *setup_error_text(int error) {
    switch (error) {
    case SETUP_ROYAL_COUNT:
        return "each side needs exactly one royal piece";
    case SETUP_PAWN_RANK:
        return "a pawn stands on the first or last rank";
    case SETUP_CHECK:
        return "the side not to move is in check";
    case SETUP_TOO_MANY:
        return "more than 32 pieces";
    case SETUP_FIFTY:
        return "more than 100 plies without capture or pawn move: the game is drawn";
    case SETUP_SYNTAX:
        return "not a FEN";
    default:
        return "";
    }
}

// En passant is written only when a pawn of the side to move can take there legally, as
// fairy-stockfish writes it.
static bool ep_capture_possible(const Position &pos) {
    if (pos.ep_square == 0) return false;
    Position p = pos;
    MoveList list;
    list.count = 0;
    gen_moves(p, list, CAPTURES_ONLY);
    Undo undo;
    bool found = false;
    for (int i = 0; i < list.count && !found; i++) {
        if (!list.moves[i].ep) continue;
        found = try_move(p, list, i, undo);
        take_back(p, list, i, undo);
    }
    return found;
}

void write_fen(const Position &pos, char *out, int move_number) {
    char *o = out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int code = pos.board[make_square(file, rank)];
            if (code == EMPTY) {
                empty++;
                continue;
            }
            if (empty) *o++ = static_cast<char>('0' + empty);
            empty = 0;
            *o++ = fen_letters[code];
        }
        if (empty) *o++ = static_cast<char>('0' + empty);
        if (rank) *o++ = '/';
    }
    *o++ = ' ';
    *o++ = pos.side == WHITE ? 'w' : 'b';
    *o++ = ' ';
    const char *start = o;
    const int rights = castling_rights(pos);
    if (rights & RIGHT_WK) *o++ = 'K';
    if (rights & RIGHT_WQ) *o++ = 'Q';
    if (rights & RIGHT_BK) *o++ = 'k';
    if (rights & RIGHT_BQ) *o++ = 'q';
    if (o == start) *o++ = '-';
    *o++ = ' ';
    if (ep_capture_possible(pos)) {
        *o++ = static_cast<char>('a' + file_of(pos.ep_square));
        *o++ = static_cast<char>('0' + rank_of(pos.ep_square));
    } else {
        *o++ = '-';
    }
    std::snprintf(o, 24, " %d %d", pos.fifty, move_number);
}
