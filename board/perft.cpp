// Perft: counts every legal move made at every depth ("raw nodes"), with the search's primitives.
#include "board/board.h"

uint64_t perft(Position &pos, int depth) {
    // The line may not outgrow the per-ply tables; no count to such a depth could finish anyway.
    if (depth <= 0 || pos.ply >= MAX_PLY - 1) return 0;
    uint64_t nodes = 0; // 64 bits, as depth 8 of the start passes 2^32
    MoveList list;
    list.count = 0;
    gen_moves(pos, list);
    Undo undo;
    for (int i = 0; i < list.count; i++) {
        // A leaf is counted without a call of its own.
        if (try_move(pos, list, i, undo)) nodes += depth == 1 ? 1 : 1 + perft(pos, depth - 1);
        take_back(pos, list, i, undo);
    }
    return nodes;
}
