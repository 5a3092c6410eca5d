// The generator's position and its rules: the same as the board's (the royal piece leaps as a
// knight, the one-step piece steps as a chess king, a pawn promotes to Q, R, N or B), on 64
// squares and at most six pieces, with the moves taken back that retrograde analysis needs.
#include <cstring>

#include "egtb/internal.h"

namespace egtb {

namespace {

// Squares run from 0 to 63 with the file in s & 7 and the rank in s >> 3, so square 12 has file 4
// and rank 1. Each step tests file and rank separately, so a move over the edge is dropped instead
// of wrapping round to the far side.
struct Geometry {
    uint64_t leaps[64];       // the royal piece's
    uint64_t steps[64];       // the one-step piece's
    uint64_t between[64][64]; // squares strictly between two on a line, else 0
    uint64_t line[64][64];    // nonzero when two squares share a rank, file or diagonal
    uint64_t bishop_line[64][64];
    uint64_t rook_line[64][64];
    int8_t ray[64][8][8]; // the squares from a square in each direction (rook's 0..3, bishop's 4..7)
    int8_t ray_length[64][8];
    Geometry() {
        // The masks below are built with |= and ray_length counts up, so both start from zero;
        // pairs of squares on no common line keep that zero.
        std::memset(this, 0, sizeof *this);
        for (int s = 0; s < 64; s++) {
            const int f = s & 7, r = s >> 3;
            for (int df = -2; df <= 2; df++)
                for (int dr = -2; dr <= 2; dr++) {
                    const int nf = f + df, nr = r + dr;
                    if (nf < 0 || nf > 7 || nr < 0 || nr > 7) continue;
                    const int ad = df * df + dr * dr;
                    if (ad == 5) leaps[s] |= 1ull << (nr * 8 + nf);
                    if (ad == 1 || ad == 2) steps[s] |= 1ull << (nr * 8 + nf);
                }
            static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                           {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
            for (int d = 0; d < 8; d++) {
                uint64_t path = 0;
                for (int nf = f + dirs[d][0], nr = r + dirs[d][1]; nf >= 0 && nf < 8 && nr >= 0 && nr < 8;
                     nf += dirs[d][0], nr += dirs[d][1]) {
                    const int t = nr * 8 + nf;
                    // Stored before t joins the path, so neither end counts as between: from 0 to
                    // 3 it holds squares 1 and 2, and for neighbours it is 0.
                    between[s][t] = path;
                    line[s][t] = 1;
                    (d < 4 ? rook_line : bishop_line)[s][t] = 1;
                    path |= 1ull << t;
                    ray[s][d][ray_length[s][d]++] = static_cast<int8_t>(t);
                }
            }
        }
    }
};

// Built on the first call and only read afterwards; the language makes threads that arrive
// together wait for the one that builds it.
const Geometry &geometry() {
    static const Geometry g;
    return g;
}

constexpr int white_promotions[4] = {WQUEEN, WROOK, WKNIGHT, WBISHOP};

// Alignment has to be tested as well, because between is 0 both for neighbours and for squares on
// no common line; the blocker test alone would let a slider reach unaligned squares.
bool slider_reaches(const Geometry &g, uint64_t occupied, int from, int to, int code) {
    bool aligned;
    switch (code) {
    case WROOK:
    case BROOK:
        aligned = g.rook_line[from][to];
        break;
    case WBISHOP:
    case BBISHOP:
        aligned = g.bishop_line[from][to];
        break;
    default:
        aligned = g.line[from][to];
        break;
    }
    return aligned && (g.between[from][to] & occupied) == 0;
}

// The squares a piece other than a pawn moves to on an empty board, blocked by "occupied".
uint64_t reach(const Geometry &g, int code, int from, uint64_t occupied) {
    switch (code) {
    case WKING:
    case BKING:
        return g.leaps[from];
    case WKNIGHT:
    case BKNIGHT:
        return g.steps[from];
    default:
        break;
    }
    const int first = code == WBISHOP || code == BBISHOP ? 4 : 0;
    const int last = code == WROOK || code == BROOK ? 4 : 8;
    uint64_t out = 0;
    for (int d = first; d < last; d++)
        for (int k = 0; k < g.ray_length[from][d]; k++) {
            const int t = g.ray[from][d][k];
            // The first occupied square is included whatever its colour, and then the ray stops:
            // legal_moves filters it for captures, unmoves masks it out.
            out |= 1ull << t;
            if ((occupied >> t) & 1) break;
        }
    return out;
}

} // namespace

// The codes and squares of the pieces are left unset; loops stop at n, so place has to fill them
// first. An entry of -1 in at means an empty square.
void clear(Pos64 &p) {
    p.n = 0;
    p.side = WHITE;
    p.occupied = 0;
    std::memset(p.at, -1, sizeof p.at);
}

// Does not empty a square the piece held before, so it suits a cleared position. Index 0 must be
// White's king and 1 Black's, since in_check and the capture tests rely on that. With NO_SQUARE
// the piece counts in n but stands nowhere, like a taken one.
void place(Pos64 &p, int piece, int code, int sq) {
    p.code[piece] = code;
    p.sq[piece] = sq;
    if (piece >= p.n) p.n = piece + 1;
    if (sq != NO_SQUARE) {
        p.at[sq] = static_cast<int8_t>(piece);
        p.occupied |= 1ull << sq;
    }
}

// What stands on the target does not matter, since between leaves out both ends. Pawns count by
// their diagonal capture squares, not by the squares they move to.
bool attacks(const Pos64 &p, int piece, int target) {
    const Geometry &g = geometry();
    const int from = p.sq[piece];
    if (from == NO_SQUARE || from == target) return false;
    const int code = p.code[piece];
    switch (code) {
    case WKING:
    case BKING:
        return (g.leaps[from] >> target) & 1;
    case WKNIGHT:
    case BKNIGHT:
        return (g.steps[from] >> target) & 1;
    case WPAWN:
        return (target >> 3) == (from >> 3) + 1 &&
               ((target & 7) - (from & 7)) * ((target & 7) - (from & 7)) == 1;
    case BPAWN:
        return (target >> 3) == (from >> 3) - 1 &&
               ((target & 7) - (from & 7)) * ((target & 7) - (from & 7)) == 1;
    default:
        return slider_reaches(g, p.occupied, from, target, code);
    }
}

bool attacked(const Pos64 &p, int target, int by) {
    for (int i = 0; i < p.n; i++)
        if (p.sq[i] != NO_SQUARE && colour_of(p.code[i]) == by && attacks(p, i, target)) return true;
    return false;
}

bool in_check(const Pos64 &p, int side) { return attacked(p, p.sq[side == WHITE ? 0 : 1], side ^ 1); }

// Works on a copy, so nothing has to be undone. A taken piece keeps its index and code and only
// loses its square; its entries in at and occupied need no clearing because the mover takes them
// over. This relies on the taken piece standing on m.to.
Pos64 after(const Pos64 &p, const Move64 &m) {
    Pos64 q = p;
    const int from = q.sq[m.piece];
    q.at[from] = -1;
    q.occupied &= ~(1ull << from);
    if (m.taken >= 0) q.sq[m.taken] = NO_SQUARE;
    q.sq[m.piece] = m.to;
    q.at[m.to] = m.piece;
    q.occupied |= 1ull << m.to;
    if (m.promoted) q.code[m.piece] = m.promoted;
    q.side ^= 1;
    return q;
}

// Each candidate is played with after and kept only if the mover's own king is not attacked then.
// A result of 0 is mate or stalemate, which in_check tells apart.
int legal_moves(const Pos64 &p, Move64 *out) {
    const Geometry &g = geometry();
    const int side = p.side;
    int n = 0;
    auto add = [&](int piece, int to, int promoted) {
        const int t = p.at[to];
        Move64 m{static_cast<int8_t>(piece), static_cast<int8_t>(to), static_cast<int8_t>(t),
                 static_cast<int8_t>(promoted)};
        const Pos64 q = after(p, m);
        if (!in_check(q, side) && n < MAX_MOVES64) out[n++] = m;
    };
    auto add_pawn = [&](int piece, int to) {
        const int r = to >> 3;
        if (r == 7 || r == 0) {
            for (int c : white_promotions) add(piece, to, side == WHITE ? c : c + 1);
        } else {
            add(piece, to, 0);
        }
    };
    for (int i = 0; i < p.n; i++) {
        const int from = p.sq[i];
        const int code = p.code[i];
        if (from == NO_SQUARE || colour_of(code) != side) continue;
        if (code == WPAWN || code == BPAWN) {
            const int dir = side == WHITE ? 8 : -8;
            const int r = from >> 3, f = from & 7;
            const int one = from + dir;
            if (p.at[one] < 0) {
                add_pawn(i, one);
                const int two = one + dir;
                // The start rank is tested first, so at[two] is read only where two is on the
                // board: a white pawn on 12 looks at 20, then 28.
                if ((side == WHITE ? r == 1 : r == 6) && p.at[two] < 0) add_pawn(i, two);
            }
            for (int df : {-1, 1}) {
                if (f + df < 0 || f + df > 7) continue;
                const int t = one + df;
                const int v = p.at[t];
                // From 2 up leaves out the empty square (-1) and both kings (0 and 1), so a king
                // is never captured.
                if (v >= 2 && colour_of(p.code[v]) != side) add_pawn(i, t);
            }
            continue;
        }
        uint64_t targets = reach(g, code, from, p.occupied);
        while (targets) {
            const int t = __builtin_ctzll(targets);
            targets &= targets - 1;
            const int v = p.at[t];
            if (v < 0 || (v >= 2 && colour_of(p.code[v]) != side)) add(i, t, 0);
        }
    }
    return n;
}

// Looks only for a pawn of the side to move beside pawn_sq; whether its capture would be legal is
// not tested.
bool ep_possible(const Pos64 &p, int pawn_sq) {
    const int pawn = p.side == WHITE ? WPAWN : BPAWN;
    const int f = pawn_sq & 7;
    for (int df : {-1, 1}) {
        if (f + df < 0 || f + df > 7) continue;
        const int v = p.at[pawn_sq + df];
        if (v >= 0 && p.code[v] == pawn) return true;
    }
    return false;
}

// Takes back only moves without capture or promotion, so every result has the same pieces as p.
// Results beyond max_out are dropped.
int unmoves(const Pos64 &p, Pos64 *out, int max_out) {
    const Geometry &g = geometry();
    const int mover = p.side ^ 1; // who made the move that led here
    int n = 0;
    auto emit = [&](int piece, int from) {
        Pos64 q = p;
        const int to = q.sq[piece];
        q.at[to] = -1;
        q.occupied &= ~(1ull << to);
        q.sq[piece] = from;
        q.at[from] = static_cast<int8_t>(piece);
        q.occupied |= 1ull << from;
        q.side = mover;
        // In q the mover is to move again, so the other side's king may not be attacked: that
        // position could not have arisen by legal play.
        if (!in_check(q, p.side) && n < max_out) out[n++] = q;
    };
    for (int i = 0; i < p.n; i++) {
        const int sq = p.sq[i];
        const int code = p.code[i];
        if (sq == NO_SQUARE || colour_of(code) != mover) continue;
        if (code == WPAWN || code == BPAWN) {
            const int dir = mover == WHITE ? -8 : 8;
            const int r = sq >> 3;
            const int one = sq + dir;
            if ((mover == WHITE ? r >= 2 : r <= 5) && p.at[one] < 0) {
                emit(i, one);
                const int two = one + dir;
                // A white pawn on 28 goes back to 20, and to 12 if both are empty. With a black
                // pawn on 27 or 29 the double step would have allowed en passant, a position that
                // p does not stand for.
                if ((mover == WHITE ? r == 3 : r == 4) && p.at[two] < 0 && !ep_possible(p, sq)) emit(i, two);
            }
            continue;
        }
        // Leaps, steps and slides work the same both ways, so the squares reached from sq are
        // those it can have come from, provided they are empty.
        uint64_t origins = reach(g, code, sq, p.occupied) & ~p.occupied;
        while (origins) {
            const int f = __builtin_ctzll(origins);
            origins &= origins - 1;
            emit(i, f);
        }
    }
    return n;
}

} // namespace egtb
