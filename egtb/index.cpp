// A position's place in its table, and the value codes of the files. The index: side to move,
// White's royal piece in the part of the board that the symmetries leave (without pawns the
// board may be mirrored left to right and top to bottom: the royal piece stands on a1..d4; with
// pawns only left to right: files a..d), then every other piece's square, 64 each. No symmetry
// keeps White's royal square in place, so every position has exactly one index.
#include "egtb/internal.h"

namespace egtb {

Layout layout_of(const Material &m) {
    Layout l;
    l.men = m.men();
    l.pawns = m.pawns();
    l.size = 2ull * (l.pawns ? 32 : 16);
    for (int i = 1; i < l.men; i++) l.size *= 64;
    return l;
}

uint64_t index_of(const Layout &l, const Pos64 &p) {
    const int wk = p.sq[0];
    const int flip = ((wk & 7) > 3 ? 7 : 0) ^ (!l.pawns && (wk >> 3) > 3 ? 56 : 0);
    const int k = wk ^ flip;
    uint64_t index = static_cast<uint64_t>(p.side) * (l.pawns ? 32 : 16) + (k >> 3) * 4 + (k & 7);
    for (int i = 1; i < l.men; i++) index = index * 64 + static_cast<uint64_t>(p.sq[i] ^ flip);
    return index;
}

bool position_of(const Layout &l, const Material &m, uint64_t index, Pos64 &p) {
    int squares[MAX_MEN];
    for (int i = l.men - 1; i >= 1; i--) {
        squares[i] = static_cast<int>(index & 63);
        index >>= 6;
    }
    const int kings = l.pawns ? 32 : 16;
    const int k = static_cast<int>(index % kings);
    squares[0] = (k >> 2) * 8 + (k & 3);
    clear(p);
    p.side = static_cast<int>(index / kings);
    int codes[MAX_MEN];
    codes[0] = WKING;
    codes[1] = BKING;
    int n = 2;
    for (int c : m.white) codes[n++] = c;
    for (int c : m.black) codes[n++] = c;
    for (int i = 0; i < l.men; i++) {
        const int sq = squares[i];
        if (p.at[sq] >= 0) return false;
        if ((codes[i] == WPAWN || codes[i] == BPAWN) && (sq < 8 || sq >= 56)) return false;
        place(p, i, codes[i], sq);
    }
    return !in_check(p, p.side ^ 1);
}

Coding coding_of(int longest_moves) { return longest_moves < 128 ? Coding{1, 128} : Coding{2, 32768}; }

uint32_t encode(const Coding &c, Value v) {
    if (v == 0 || v == BROKEN) return 0;
    const int plies = plies_of(v);
    return v > 0 ? static_cast<uint32_t>((plies + 1) / 2) : static_cast<uint32_t>(c.loss + plies / 2);
}

Value decode(const Coding &c, uint32_t e) {
    if (e == 0) return 0;
    if (static_cast<int>(e) < c.loss) return static_cast<Value>(2 * e - 1);
    return mated_in(2 * (static_cast<int>(e) - c.loss));
}

} // namespace egtb
