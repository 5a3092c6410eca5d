// Shared set-up of the fuzz targets: the key tables once, and a position reached by a random
// legal game whose length and moves come from the input's first bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/board.h"

namespace fuzz {

inline void init_once() {
    static bool done = false;
    if (done) return;
    init_hash_keys();
    done = true;
}

// Plays up to `plies` random legal moves from the start; returns early at a game end.
inline void random_game(uint32_t seed, int plies) {
    init_game();
    uint32_t state = seed | 1u;
    for (int n = 0; n < plies; n++) {
        MoveList list;
        list.count = 0;
        gen_moves(list);
        Move legal[MAX_MOVES];
        int count = 0;
        for (int i = 0; i < list.count; i++) {
            HashKey key = pos.key;
            int ep = pos.ep_square;
            make_move(list, i);
            if (check_legal(list, i)) legal[count++] = list.moves[i];
            unmake_move(list, i);
            pos.key = key;
            pos.ep_square = ep;
        }
        if (count == 0) return;
        state = state * 1664525u + 1013904223u;
        play_game_move(legal[(state >> 8) % static_cast<uint32_t>(count)]);
    }
}

inline uint32_t read_u32(const uint8_t *data, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < size; i++) v |= static_cast<uint32_t>(data[i]) << (8 * i);
    return v;
}

} // namespace fuzz
