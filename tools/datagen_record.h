// The training record of the network's data generator: one position in 32 bytes with the search's
// score and the game's result, both from the side to move's view (docs/nnue.md describes it).
#pragma once

#include <cstdint>

#include "board/board.h"

namespace datagen {

// Little-endian on disk, exactly as laid out here.
struct Record {
    uint64_t occupied;   // bit i: square i (a1 = 0, b1 = 1, .. h8 = 63) holds a piece
    uint8_t pieces[16];  // piece codes (board.h, 1..12) of the occupied squares in square order,
                         // two per byte, the first in the low nibble; 32 pieces at most
    int16_t score;       // the search's score in centipawns, side to move's view, within +-SCORE_LIMIT
    int8_t result;       // the game's end for the side to move: 1 won, 0 drawn, -1 lost
    uint8_t side;        // side to move: WHITE (1) or BLACK (0)
    uint8_t fifty;       // plies since the last capture or pawn move
    uint8_t piece_count; // the position's piece_count
    uint16_t ply;        // plies played in the game before this position
};
static_assert(sizeof(Record) == 32, "a record is 32 bytes");

constexpr int SCORE_LIMIT = 10000; // scores beyond (mates) are written as this

// The position's board and side; score, result and ply are left for the caller.
inline Record pack(const Position &pos) {
    Record r{};
    int n = 0;
    for (int i = 0; i < 64; i++) {
        const int code = pos.board[make_square(i % 8, i / 8)];
        if (code == EMPTY || n >= 32) continue;
        r.occupied |= uint64_t{1} << i;
        r.pieces[n / 2] |= static_cast<uint8_t>(code << (4 * (n % 2)));
        n++;
    }
    r.side = static_cast<uint8_t>(pos.side);
    r.fifty = static_cast<uint8_t>(pos.fifty > 255 ? 255 : pos.fifty);
    r.piece_count = static_cast<uint8_t>(pos.piece_count < 0 ? 0 : pos.piece_count);
    return r;
}

} // namespace datagen
