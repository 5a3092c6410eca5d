// The static evaluation: one frame, run with each phase's parameters, and the dispatch by the
// number of pieces left. The frame's functions are inline and the classic phases' records are
// constants, so each phase compiles to its own specialised code; the strong profile's records
// and the tuner's runtime records go through the same frame.
//
// Black's terms are White's seen from the other side. The pawn statistics are therefore kept in
// each side's own ranks (rank 9 - r for Black), so one formula per term serves both colours:
// `back`[c][f] is the rank, counted from c's side, of c's rearmost pawn on file f (7 when none),
// which is Black's highest pawn for Black. A pawn of c on its own rank r has no enemy pawn ahead
// on file g exactly when r + back[enemy][g] >= 9.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "board/board.h"
#include "eval/eval.h"
#include "eval/params.h"
#include "eval/strong_params.h"

namespace {

constexpr int FILES = 10;       // a..h are files 1..8; 0 and 9 are sentinels that never hold a pawn
constexpr int NO_PAWN_RANK = 7; // `back` of a file without pawns, in the side's own ranks

struct PawnFiles {
    std::array<std::array<int, FILES>, 2> count; // by colour, file
    std::array<std::array<int, FILES>, 2> back;  // by colour, file; own ranks
};

template <int C> constexpr int own_rank(Square sq) {
    return C == WHITE ? rank_number[sq] : 9 - rank_number[sq];
}

#define FRAME_INLINE inline __attribute__((always_inline))

template <int C> FRAME_INLINE int pawn_terms(const PhaseParams &P, const PawnFiles &pf, Square sq) {
    constexpr int E = 1 - C;
    const BoardTable &table = C == WHITE ? white_pawn_table : black_pawn_table;
    const int f = file_number[sq], r = own_rank<C>(sq);
    const auto &own = pf.count[C], &enemy = pf.count[E];
    int v = P.pawn_value + table[sq];

    // 1. Backward: no own pawn beside or behind it on either neighbouring file to defend it.
    const bool backward = r < pf.back[C][f - 1] && r < pf.back[C][f + 1];
    // 2. Isolated: only a backward pawn can be, so a lone pawn on the seventh is neither.
    const bool isolated = backward && own[f - 1] == 0 && own[f + 1] == 0;
    if (backward && !(P.exempt_start_rank && r == 2)) v -= P.backward;
    if (isolated) v -= P.isolated;
    // 3. Weaknesses on a file without enemy pawns are open to the enemy's rooks.
    if (enemy[f] == 0) {
        if (backward) v -= P.open_backward;
        if (isolated) v -= P.open_isolated;
    }
    // 4. Doubled: every pawn of the file pays for each of the others.
    if (own[f] > 1) v -= P.doubled * (own[f] - 1);
    // 5. Passed: no enemy pawn ahead on its own or a neighbouring file.
    if (enemy[f] == 0 && r + pf.back[E][f - 1] >= 9 && r + pf.back[E][f + 1] >= 9) {
        v += P.passed_multiple * table[sq];
        if (!isolated) v += P.passed_bonus;
        if (P.knightmate_terms && r > 3) v += P.passed_rank * (r - 3);
        if (P.tables) v += P.tables->passed[C][sq];
    }
    return v;
}

template <int C> FRAME_INLINE int rook_terms(const PhaseParams &P, const PawnFiles &pf, Square sq) {
    const int f = file_number[sq];
    int v = P.rook_value;
    if (own_rank<C>(sq) == 7) v += P.seventh_rank;
    if (pf.count[C][f] == 0) v += pf.count[1 - C][f] == 0 ? ROOK_OPEN_FILE : ROOK_HALF_OPEN_FILE;
    return v;
}

template <int C> FRAME_INLINE int queen_terms(const PhaseParams &P, const Position &pos, Square sq) {
    int v = P.queen_value;
    if (P.queen_development != 0) {
        // Out before the minor pieces: the squares count, whatever moved from or to them.
        constexpr int home = C == WHITE ? D1 : D8, back_rank = C == WHITE ? A1 : A8;
        const auto &moved = pos.moved;
        const bool developed =
            moved[back_rank + 1] && moved[back_rank + 2] && moved[back_rank + 5] && moved[back_rank + 6];
        if (sq != home && !developed) v -= P.queen_development;
    }
    return v;
}

// Shelter on one file: the own pawn in front of the king should stand right before it.
template <int C> FRAME_INLINE int shield(const PawnFiles &pf, int file, int r, int weight, int missing) {
    if (pf.count[C][file] > 0 && r < pf.back[C][file]) return weight * (1 - (pf.back[C][file] - r));
    return -missing;
}

template <int C>
FRAME_INLINE int king_terms(const PhaseParams &P, const Position &pos, const PawnFiles &pf, Square sq) {
    int v = (C == WHITE ? *P.white_king : *P.black_king)[sq];
    if (P.shelter) {
        const int f = file_number[sq], r = own_rank<C>(sq);
        // 1. Castling, or the lost right to it.
        if (pos.castled[C] != 0) v += P.castled_bonus;
        else if (pos.moved[C == WHITE ? E1 : E8] != 0)
            v -= pf.count[C][f] > 0 ? P.uncastled : P.uncastled_open;
        // 2. Pawns in front of the king on its own file and on each neighbouring file.
        v += shield<C>(pf, f, r, P.file_shield, P.missing_shield);
        v += shield<C>(pf, f + 1, r, P.side_shield, P.missing_shield);
        v += shield<C>(pf, f - 1, r, P.side_shield, P.missing_shield);
    }
    return v;
}

// Kings on opposite wings: what the enemy's pawns threaten around side C's king.
template <int C> FRAME_INLINE int storm_against(const PhaseParams &P, const PawnFiles &pf, int fk) {
    constexpr int E = 1 - C;
    int advance = pf.back[E][fk - 1] + pf.back[E][fk] + pf.back[E][fk + 1];
    int v = P.storm_weight * advance;
    if (pf.count[E][fk] == 0) v += P.open_king_file;
    if (pf.count[E][fk + 1] == 0) v += P.open_side_file;
    if (pf.count[E][fk - 1] == 0) v += P.open_side_file;
    return v;
}

// ---- Knightmate terms: mobility, the royal piece's room and its neighbourhood, piece pairs.
constexpr int neighbours[8] = {13, -13, 11, -11, 12, -12, 1, -1};
constexpr int leaps[8] = {10, -10, 14, -14, 23, -23, 25, -25};
inline int reach(const int *board, Square sq, const int *dirs, int n, int side) {
    int count = 0;
    for (int i = 0; i < n; i++) {
        int t = sq + dirs[i];
        while (board[t] == EMPTY) {
            count++;
            t += dirs[i];
        }
        if (board[t] != FRAME && (board[t] & 1) != side) count++;
    }
    return count;
}

inline int distance(Square a, Square b) {
    return std::max(std::abs(file_number[a] - file_number[b]), std::abs(rank_number[a] - rank_number[b]));
}

int knightmate_terms(const PhaseParams &P, const Position &pos) {
    constexpr int diagonal[4] = {11, -11, 13, -13};
    constexpr int orthogonal[4] = {12, -12, 1, -1};
    const int *board = pos.board.data();
    const Square royal[2] = {pos.royal_square[BLACK], pos.royal_square[WHITE]}; // by colour
    int s = 0;
    int bishops[2] = {0, 0};
    int guards[2] = {0, 0}, attackers[2] = {0, 0}; // by the royal piece's colour
    for (int i = 1; i <= pos.piece_list_len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue;
        const int code = board[sq];
        const int side = code & 1;
        const int sign = side == WHITE ? 1 : -1;
        int v = 0;
        switch (code) {
        case WKNIGHT:
        case BKNIGHT:
            for (int d : neighbours) {
                const int c = board[sq + d];
                if (c == EMPTY || (c != FRAME && (c & 1) != side)) v++;
            }
            v *= P.one_step_mobility;
            // Beside its own royal piece it guards; within two squares of the enemy's it attacks.
            if (distance(sq, royal[side]) == 1) guards[side]++;
            if (distance(sq, royal[1 - side]) <= 2) attackers[1 - side]++;
            break;
        case WBISHOP:
        case BBISHOP:
            bishops[side]++;
            v = P.bishop_mobility * reach(board, sq, diagonal, 4, side);
            break;
        case WROOK:
        case BROOK:
            v = P.rook_mobility * reach(board, sq, orthogonal, 4, side);
            break;
        case WQUEEN:
        case BQUEEN:
            v = P.queen_mobility * reach(board, sq, neighbours, 8, side);
            if (distance(sq, royal[1 - side]) <= 2) attackers[1 - side]++;
            break;
        default:
            break;
        }
        s += sign * v;
    }
    if (bishops[WHITE] >= 2) s += P.bishop_pair;
    if (bishops[BLACK] >= 2) s -= P.bishop_pair;
    // The royal piece: its free leaps, its guards, and the enemy's one-step pieces and queens near it.
    for (int side = 0; side < 2; side++) {
        const Square r = royal[side];
        const int sign = side == WHITE ? 1 : -1;
        int free = 0;
        for (int d : leaps) {
            const int c = board[r + d];
            if (c == EMPTY || (c != FRAME && (c & 1) != side)) free++;
        }
        s += sign *
             (P.royal_leaps * free + P.royal_guards * guards[side] - P.royal_attackers * attackers[side]);
    }
    return s;
}

FRAME_INLINE int evaluate_phase(const Position &pos, const PhaseParams &P) {
    // 1. Per-file pawn statistics, the sentinel files included.
    PawnFiles pf;
    for (int c = 0; c < 2; c++) {
        pf.count[c].fill(0);
        pf.back[c].fill(NO_PAWN_RANK);
    }
    const int len = pos.piece_list_len;
    for (int i = 1; i <= len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue; // the hole of a captured piece
        const int code = pos.board[sq];
        if (code == WPAWN) {
            const int f = file_number[sq];
            pf.count[WHITE][f]++;
            pf.back[WHITE][f] = std::min(pf.back[WHITE][f], own_rank<WHITE>(sq));
        } else if (code == BPAWN) {
            const int f = file_number[sq];
            pf.count[BLACK][f]++;
            pf.back[BLACK][f] = std::min(pf.back[BLACK][f], own_rank<BLACK>(sq));
        }
    }

    // 2. Material, tables and structure, piece by piece, in White's favour.
    int s = 0;
    for (int i = 1; i <= len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue;
        // clang-format off
        switch (pos.board[sq]) {
        case WPAWN: s += pawn_terms<WHITE>(P, pf, sq); break;
        case BPAWN: s -= pawn_terms<BLACK>(P, pf, sq); break;
        case WKNIGHT: s += P.one_step_value + knight_table[sq]; break;
        case BKNIGHT: s -= P.one_step_value + knight_table[sq]; break;
        case WBISHOP: s += P.bishop_value + bishop_table[sq]; break;
        case BBISHOP: s -= P.bishop_value + bishop_table[sq]; break;
        case WROOK: s += rook_terms<WHITE>(P, pf, sq); break;
        case BROOK: s -= rook_terms<BLACK>(P, pf, sq); break;
        case WQUEEN: s += queen_terms<WHITE>(P, pos, sq); break;
        case BQUEEN: s -= queen_terms<BLACK>(P, pos, sq); break;
        case WKING: s += king_terms<WHITE>(P, pos, pf, sq); break;
        case BKING: s -= king_terms<BLACK>(P, pos, pf, sq); break;
        default: break; // FRAME and EMPTY belong to no side
        }
        // clang-format on
        if (P.tables) {
            const int code = pos.board[sq];
            s += (code & 1) == WHITE ? P.tables->piece[code][sq] : -P.tables->piece[code][sq];
        }
    }

    if (P.board_terms) {
        // 3. Unmoved centre pawns behind an occupied square shut in the pieces.
        const auto &board = pos.board;
        const auto &moved = pos.moved;
        if (moved[D2] == 0 && board[D3] != EMPTY) s -= P.blocked;
        if (moved[E2] == 0 && board[E3] != EMPTY) s -= P.blocked;
        if (moved[D7] == 0 && board[D6] != EMPTY) s += P.blocked;
        if (moved[E7] == 0 && board[E6] != EMPTY) s += P.blocked;

        // 4. Kings on opposite wings invite pawn storms and open files against each other.
        const int fw = file_number[pos.royal_square[WHITE]], fb = file_number[pos.royal_square[BLACK]];
        if (fw - fb > 2 || fb - fw > 2) {
            s -= storm_against<WHITE>(P, pf, fw);
            s += storm_against<BLACK>(P, pf, fb);
        }
    }

    if (P.knightmate_terms) s += knightmate_terms(P, pos);

    // 5. From the side to move's view.
    return pos.side == WHITE ? s : -s;
}

} // namespace

int evaluate_opening(const Position &pos) { return evaluate_phase(pos, opening_params); }
int evaluate_middlegame(const Position &pos) { return evaluate_phase(pos, middlegame_params); }
int evaluate_endgame(const Position &pos) { return evaluate_phase(pos, endgame_params); }

int evaluate(const Position &pos) {
    const int n = pos.piece_count;
    if (n >= OPENING_MIN_PIECES) return evaluate_opening(pos);
    if (n < MIDDLEGAME_MIN_PIECES) return evaluate_endgame(pos);
    return evaluate_middlegame(pos);
}

int evaluate_with(const Position &pos, const PhaseParams &params) { return evaluate_phase(pos, params); }

const PhaseParams &strong_phase_params(const Position &pos) {
    // 14 less the captured pieces: promotions leave it short of the pieces on the board, and
    // captured promoted pieces can take it below 0.
    return strong_records[std::clamp(pos.piece_count, 0, BLEND_COUNTS - 1)];
}

int evaluate_strong(const Position &pos) { return evaluate_phase(pos, strong_phase_params(pos)); }
