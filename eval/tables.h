// Piece-square tables of the evaluation, laid out on the 144-square board (0 on the frame) and
// built at compile time from 8 x 8 grids written as a player reads a diagram: rank 8 first.
#pragma once

#include <array>

#include "board/board.h"

using Grid = std::array<int, 64>;               // rank 8 first, files a..h within a rank
using BoardTable = std::array<int, BOARD_SIZE>; // by square, 0 on every frame square

// Places a grid on the playing squares of the framed board.
constexpr BoardTable board_table(const Grid &grid) {
    BoardTable table{};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) table[make_square(file, rank)] = grid[(7 - rank) * 8 + file];
    return table;
}

// The same grid seen from the other side: the entry for rank k becomes that of rank 9 - k.
constexpr Grid mirror_ranks(const Grid &grid) {
    Grid out{};
    for (int row = 0; row < 8; row++)
        for (int file = 0; file < 8; file++) out[row * 8 + file] = grid[(7 - row) * 8 + file];
    return out;
}

namespace grids {
// clang-format off
constexpr Grid knight = {
    -10, -5, -5, -5, -5, -5, -5, -10,
     -5,  0,  0,  3,  3,  0,  0,  -5,
     -5,  0,  5,  5,  5,  5,  0,  -5,
     -5,  0,  5, 10, 10,  5,  0,  -5,
     -5,  0,  5, 10, 10,  5,  0,  -5,
     -5,  0,  5,  5,  5,  5,  0,  -5,
     -5,  0,  0,  3,  3,  0,  0,  -5,
    -10, -5, -5, -5, -5, -5, -5, -10,
};
constexpr Grid bishop = {
    -5, -5, -5, -5, -5, -5, -5, -5,
    -5, 10,  5, 10, 10,  5, 10, -5,
    -5,  5,  3, 12, 12,  3,  5, -5,
    -5,  3, 12,  3,  3, 12,  3, -5,
    -5,  3, 12,  3,  3, 12,  3, -5,
    -5,  5,  3, 12, 12,  3,  5, -5,
    -5, 10,  5, 10, 10,  5, 10, -5,
    -5, -5, -5, -5, -5, -5, -5, -5,
};
constexpr Grid white_pawn = {
    0,  0,  0,  0,  0,  0,  0, 0,
    5, 10, 15, 20, 20, 15, 10, 5,
    4,  8, 12, 16, 16, 12,  8, 4,
    3,  6,  9, 12, 12,  9,  6, 3,
    2,  4,  6,  8,  8,  6,  4, 2,
    1,  2,  3,  4,  4,  3,  2, 1,
    0,  0,  0, -5, -5,  0,  0, 0,
    0,  0,  0,  0,  0,  0,  0, 0,
};
constexpr Grid white_king = {
    -55, -55, -89, -89, -89, -89, -55, -55,
    -34, -34, -55, -55, -55, -55, -34, -34,
    -21, -21, -34, -34, -34, -34, -21, -21,
    -13, -13, -21, -21, -21, -21, -13, -13,
     -8,  -8, -13, -13, -13, -13,  -8,  -8,
     -5,  -5,  -8,  -8,  -8,  -8,  -5,  -5,
     -3,  -3,  -5,  -5,  -5,  -5,  -3,  -3,
      2,  10,   4,   0,   0,   7,  10,   2,
};
constexpr Grid king_endgame = {
    -5, -3, -1,  0,  0, -1, -3, -5,
    -3,  5,  5,  5,  5,  5,  5, -3,
    -1,  5, 10, 10, 10, 10,  5, -1,
     0,  5, 10, 15, 15, 10,  5,  0,
     0,  5, 10, 15, 15, 10,  5,  0,
    -1,  5, 10, 10, 10, 10,  5, -1,
    -3,  5,  5,  5,  5,  5,  5, -3,
    -5, -3, -1,  0,  0, -1, -3, -5,
};
// clang-format on
} // namespace grids

// One table serves both colours where the grid reads the same from either side.
static_assert(mirror_ranks(grids::knight) == grids::knight);
static_assert(mirror_ranks(grids::bishop) == grids::bishop);
static_assert(mirror_ranks(grids::king_endgame) == grids::king_endgame);

constexpr BoardTable knight_table = board_table(grids::knight);
constexpr BoardTable bishop_table = board_table(grids::bishop);
constexpr BoardTable white_pawn_table = board_table(grids::white_pawn);
constexpr BoardTable black_pawn_table = board_table(mirror_ranks(grids::white_pawn));
constexpr BoardTable white_king_table = board_table(grids::white_king);
constexpr BoardTable black_king_table = board_table(mirror_ranks(grids::white_king));
constexpr BoardTable king_endgame_table = board_table(grids::king_endgame);

static_assert(white_pawn_table[E4] == 8 && black_pawn_table[E5] == 8 && white_pawn_table[D2] == -5);
static_assert(white_king_table[B1] == 10 && black_king_table[B8] == 10 && black_king_table[C1] == -89);
static_assert(knight_table[A1] == -10 && bishop_table[0] == 0 && king_endgame_table[D4] == 15);

// File number 1..8 (a..h) and rank number 1..8 of a playing square, 0 on the frame: file numbers
// start at 1 so that the pawn statistics can keep sentinel files 0 and 9 beside a and h.
constexpr std::array<int, BOARD_SIZE> make_coordinate_table(bool files) {
    std::array<int, BOARD_SIZE> table{};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) table[make_square(file, rank)] = files ? file + 1 : rank + 1;
    return table;
}
constexpr std::array<int, BOARD_SIZE> file_number = make_coordinate_table(true);
constexpr std::array<int, BOARD_SIZE> rank_number = make_coordinate_table(false);
static_assert(file_number[A1] == 1 && file_number[H8] == 8 && rank_number[E8] == 8 && rank_number[0] == 0);
