// Position keys: 64-bit Zobrist keys as two 32-bit halves, from the engine's own reproducible
// generator, so that a book written by one run matches the keys of every later run. The tables
// are computed by the compiler: they are the same in every process and nothing can write them.
#pragma once

#include <array>
#include <cstdint>

struct HashKey {
    uint32_t low;
    uint32_t high;
};
constexpr bool operator==(HashKey a, HashKey b) { return a.low == b.low && a.high == b.high; }
constexpr void operator^=(HashKey &a, HashKey b) {
    a.low ^= b.low;
    a.high ^= b.high;
}

// ---- The generator: a linear congruential step whose state starts at 1.
// The state wraps as a 32-bit two's-complement number; the multiplication is done unsigned so
// that the wrap is defined. The quotient is a signed division truncating toward zero, which for
// negative states differs from a shift and shows in the keys.
constexpr int rand15(int32_t &state) {
    state = static_cast<int32_t>(static_cast<uint32_t>(state) * 1103515245u + 12345u);
    return (state / 65536) & 32767;
}

constexpr int rand_byte(int32_t &state) {
    int r = 0;
    do {
        r = rand15(state) % 257;
    } while (r > 255);
    return r;
}

constexpr uint32_t rand32(int32_t &state) {
    const uint32_t b0 = static_cast<uint32_t>(rand_byte(state));
    const uint32_t b1 = static_cast<uint32_t>(rand_byte(state));
    const uint32_t b2 = static_cast<uint32_t>(rand_byte(state));
    const uint32_t b3 = static_cast<uint32_t>(rand_byte(state));
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

// ---- The tables, drawn in this order: pieces by code and square, en-passant squares, the four
// castling pairs interleaved, the side to move.
struct KeyTables {
    std::array<std::array<HashKey, 144>, 14> piece{}; // by piece code, square; rows 0 and 13 zero
    std::array<HashKey, 144> ep{};                    // by ep_square; entry 0 zero
    std::array<HashKey, 2> castle_wk{};               // index 1: castling on that wing still possible
    std::array<HashKey, 2> castle_wq{};
    std::array<HashKey, 2> castle_bk{};
    std::array<HashKey, 2> castle_bq{};
    std::array<HashKey, 2> side{}; // by side to move
};

constexpr KeyTables make_key_tables() {
    KeyTables t;
    int32_t state = 1;
    auto key = [&state] {
        HashKey k{0, 0};
        k.low = rand32(state);
        k.high = rand32(state);
        return k;
    };
    for (int code = 1; code <= 12; code++)
        for (int sq = 0; sq < 144; sq++) t.piece[code][sq] = key();
    for (int sq = 1; sq < 144; sq++) t.ep[sq] = key();
    for (int j = 0; j < 2; j++) {
        t.castle_wk[j] = key();
        t.castle_wq[j] = key();
        t.castle_bk[j] = key();
        t.castle_bq[j] = key();
    }
    t.side[0] = key();
    t.side[1] = key();
    return t;
}

inline constexpr KeyTables key_tables = make_key_tables();
inline constexpr const auto &piece_keys = key_tables.piece;
inline constexpr const auto &ep_keys = key_tables.ep;
inline constexpr const auto &castle_keys_wk = key_tables.castle_wk;
inline constexpr const auto &castle_keys_wq = key_tables.castle_wq;
inline constexpr const auto &castle_keys_bk = key_tables.castle_bk;
inline constexpr const auto &castle_keys_bq = key_tables.castle_bq;
inline constexpr const auto &side_keys = key_tables.side;
