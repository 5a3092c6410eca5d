// Position keys: 64-bit Zobrist keys as two 32-bit halves, from the engine's own reproducible
// generator, so that a book written by one run matches the keys of every later run.
#pragma once

#include <array>
#include <cstdint>

struct HashKey {
    uint32_t low;
    uint32_t high;
};
constexpr bool operator==(HashKey a, HashKey b) { return a.low == b.low && a.high == b.high; }
inline void operator^=(HashKey &a, HashKey b) {
    a.low ^= b.low;
    a.high ^= b.high;
}

extern std::array<std::array<HashKey, 144>, 14> piece_keys; // by piece code, square; rows 0, 13 zero
extern std::array<HashKey, 144> ep_keys;                     // by ep_square; entry 0 zero
extern std::array<HashKey, 2> castle_keys_wk;                // index 1: castling on the wing still possible
extern std::array<HashKey, 2> castle_keys_wq;
extern std::array<HashKey, 2> castle_keys_bk;
extern std::array<HashKey, 2> castle_keys_bq;
extern std::array<HashKey, 2> side_keys; // by side to move
extern int32_t rand_state;               // generator state, 1 at process start

int rand15();
int rand_byte();
uint32_t rand32();
void init_hash_keys(); // once per process, before the first init_game
HashKey compute_key(); // from scratch; only init_game needs it
