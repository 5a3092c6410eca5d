// The correction of the strong search's static score: what the searches below a node found
// against its static score, kept by a hash of the pawns and by one of the material for the side
// to move, and added back (their mean) wherever the static score is read.
#include "search/strong.h"

namespace strong {

namespace {

constexpr int GRAIN = 16;          // an entry counts centipawns in sixteenths
constexpr int LIMIT = 256 * GRAIN; // and stays within 256 centipawns
constexpr int WEIGHT_SCALE = 256;  // the new value's weight is depth + 1 of 256, at most 16
constexpr int MAX_WEIGHT = 16;

inline uint64_t mix(uint64_t x) {
    x ^= x >> 31;
    x *= 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    return x;
}

} // namespace

CorrectionKeys correction_keys(const Position &pos) {
    uint64_t pawns = 0, counts = 0;
    for (int i = 1; i <= pos.piece_list_len; i++) {
        const Square sq = pos.piece_list[i];
        if (sq == 0) continue;
        const int c = pos.board[sq];
        if (c == WPAWN || c == BPAWN) pawns += mix(static_cast<uint64_t>(c * 128 + sq) + 1);
        counts += uint64_t{1} << (4 * c); // at most 15 pieces of a kind fit: 8 pawns, 10 promoted
    }
    return {static_cast<int>(mix(pawns) & (CORRECTION_SIZE - 1)),
            static_cast<int>(mix(counts) & (CORRECTION_SIZE - 1))};
}

int corrected(const StrongWorker &s, const CorrectionKeys &k, int raw) {
    const StrongTables &t = s.tables;
    const int side = s.pos.side;
    const int c = (t.pawn_correction[side][k.pawn] + t.material_correction[side][k.material]) / (2 * GRAIN);
    return std::clamp(raw + c, -MATE_BOUND + 1, MATE_BOUND - 1);
}

void update_correction(StrongWorker &s, const CorrectionKeys &k, int depth, int raw, int best) {
    StrongTables &t = s.tables;
    const int side = s.pos.side;
    const int target = std::clamp((best - raw) * GRAIN, -LIMIT, LIMIT);
    const int w = std::min(depth + 1, MAX_WEIGHT);
    for (int16_t *e : {&t.pawn_correction[side][k.pawn], &t.material_correction[side][k.material]})
        *e = static_cast<int16_t>((*e * (WEIGHT_SCALE - w) + target * w) / WEIGHT_SCALE);
}

} // namespace strong
