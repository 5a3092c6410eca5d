// The key tables and the small linear-congruential generator that fills them.
#include "board/keys.h"

#include "board/board.h"

std::array<std::array<HashKey, 144>, 14> piece_keys; // piece code x square
std::array<HashKey, 144> ep_keys;                    // en-passant square
std::array<HashKey, 2> castle_keys_wk;               // White king side lost (0) / possible (1)
std::array<HashKey, 2> castle_keys_wq;               // White queen side
std::array<HashKey, 2> castle_keys_bk;               // Black king side
std::array<HashKey, 2> castle_keys_bq;               // Black queen side
std::array<HashKey, 2> side_keys;                    // side to move
int32_t rand_state = 1;                              // generator state

// The state wraps as a 32-bit two's-complement number; the multiplication is done unsigned so
// that the wrap is defined. The quotient is a signed division truncating toward zero, which for
// negative states differs from a shift and shows in the keys.
int rand15() {
    rand_state = static_cast<int32_t>(static_cast<uint32_t>(rand_state) * 1103515245u + 12345u);
    return (rand_state / 65536) & 32767;
}

int rand_byte() {
    int r;
    do {
        r = rand15() % 257;
    } while (r > 255);
    return r;
}

uint32_t rand32() {
    uint32_t b0 = static_cast<uint32_t>(rand_byte());
    uint32_t b1 = static_cast<uint32_t>(rand_byte());
    uint32_t b2 = static_cast<uint32_t>(rand_byte());
    uint32_t b3 = static_cast<uint32_t>(rand_byte());
    return b0 | (b1 << 8) | (b2 << 16) | (b3 << 24);
}

static HashKey random_key() {
    HashKey k;
    k.low = rand32();
    k.high = rand32();
    return k;
}

void init_hash_keys() {
    piece_keys[FRAME].fill(HashKey{0, 0});
    piece_keys[EMPTY].fill(HashKey{0, 0});
    for (int code = WPAWN; code <= BBISHOP; code++)
        for (int sq = 0; sq < BOARD_SIZE; sq++) piece_keys[code][sq] = random_key();
    ep_keys[0] = HashKey{0, 0};
    for (int sq = 1; sq < BOARD_SIZE; sq++) ep_keys[sq] = random_key();
    for (int j = 0; j < 2; j++) {
        castle_keys_wk[j] = random_key();
        castle_keys_wq[j] = random_key();
        castle_keys_bk[j] = random_key();
        castle_keys_bq[j] = random_key();
    }
    side_keys[0] = random_key();
    side_keys[1] = random_key();
}

HashKey compute_key() {
    HashKey k{0, 0};
    for (int i = 1; i <= pos.piece_list_len; i++) {
        int sq = pos.piece_list[i];
        if (sq != 0) k ^= piece_keys[pos.board[sq]][sq];
    }
    k ^= ep_keys[pos.ep_square];
    k ^= castle_keys_wk[pos.moved[E1] == 0 && pos.moved[H1] == 0];
    k ^= castle_keys_wq[pos.moved[E1] == 0 && pos.moved[A1] == 0];
    k ^= castle_keys_bk[pos.moved[E8] == 0 && pos.moved[H8] == 0];
    k ^= castle_keys_bq[pos.moved[E8] == 0 && pos.moved[A8] == 0];
    k ^= side_keys[pos.side];
    return k;
}
