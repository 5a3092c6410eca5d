// Perft: counts every legal move made at every depth ("raw nodes"), with the search's primitives.
#include "board/board.h"

uint64_t perft_nodes = 0; // raw node counter; 64 bits, as depth 8 of the start passes 2^32

void perft(int depth) {
    // The line may not outgrow the per-ply tables; no count to such a depth could finish anyway.
    if (depth <= 0 || ply >= MAX_PLY - 1) return;
    const HashKey key = pos.key;
    const int ep_square = pos.ep_square;
    MoveList list;
    list.count = 0;
    gen_moves(list);
    for (int i = 0; i < list.count; i++) {
        make_move(list, i);
        ply++;
        if (check_legal(list, i)) {
            perft_nodes++;
            perft(depth - 1);
        }
        ply--;
        unmake_move(list, i);
        pos.key = key;
        pos.ep_square = ep_square;
    }
}
