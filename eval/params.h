// The weights of the three phase evaluators: one record per phase, all read by the one frame in
// evaluate.cpp, so that the phases differ only in these numbers and in the terms they switch on.
#pragma once

#include "eval/tables.h"

// Material, the same in every phase; the royal piece has none.
constexpr int PAWN_VALUE = 100;
constexpr int KNIGHT_VALUE = 310;
constexpr int BISHOP_VALUE = 325;
constexpr int ROOK_VALUE = 500;
constexpr int QUEEN_VALUE = 900;

// A rook on a file without own pawns, the same in every phase.
constexpr int ROOK_OPEN_FILE = 8;      // no enemy pawns on it either
constexpr int ROOK_HALF_OPEN_FILE = 5; // enemy pawns on it

// Dispatch: more than OPENING_MIN_PIECES - 1 pieces left is the opening, fewer than
// MIDDLEGAME_MIN_PIECES the endgame (pieces other than pawns and royal pieces, both sides).
constexpr int OPENING_MIN_PIECES = 12;
constexpr int MIDDLEGAME_MIN_PIECES = 5;

// A record's own piece-square values, added to the frame's: by piece code and square, each
// side's from its own view, and the same for a passed pawn. The classic records have none.
struct PieceTables {
    std::array<BoardTable, PIECE_CODES> piece;
    std::array<BoardTable, 2> passed; // by colour
};

// White's code of each piece that has a grid, in grid order; Black's code is one more.
constexpr int TABLE_CODES[6] = {WPAWN, WKNIGHT, WBISHOP, WROOK, WQUEEN, WKING};

// Tables for both colours from grids written from White's side (rank 8 first): the pawn, the
// one-step piece, bishop, rook, queen and royal piece, and the passed pawn.
constexpr PieceTables piece_tables(const std::array<Grid, 6> &grids, const Grid &passed) {
    PieceTables t{};
    for (int i = 0; i < 6; i++) {
        t.piece[TABLE_CODES[i]] = board_table(grids[i]);
        t.piece[TABLE_CODES[i] + 1] = board_table(mirror_ranks(grids[i]));
    }
    t.passed[WHITE] = board_table(passed);
    t.passed[BLACK] = board_table(mirror_ranks(passed));
    return t;
}

struct PhaseParams {
    // Material; the classic phases keep the constants above.
    int pawn_value = PAWN_VALUE;
    int one_step_value = KNIGHT_VALUE;
    int bishop_value = BISHOP_VALUE;
    int rook_value = ROOK_VALUE;
    int queen_value = QUEEN_VALUE;
    // Pawn structure.
    int backward;           // pawn behind both neighbouring files' pawns
    bool exempt_start_rank; // a backward pawn on its starting rank does not pay `backward`
    int isolated;           // backward with no own pawn on either neighbouring file
    int open_backward;      // backward, no enemy pawn on its file
    int open_isolated;      // isolated, no enemy pawn on its file
    int doubled;            // per other own pawn on the same file
    int passed_multiple;    // the table value counted again this many times
    int passed_bonus;       // passed and not isolated
    // Rook.
    int seventh_rank; // on the seventh rank (Black: the second)
    // Queen.
    int queen_development; // out before the minor pieces have left their squares; 0 = term off
    // King: its tables, and the shelter terms when `shelter` is on.
    const BoardTable *white_king;
    const BoardTable *black_king;
    bool shelter;
    int castled_bonus;
    int uncastled;      // has left e1 without castling, own pawn on its file
    int uncastled_open; // the same without an own pawn on its file
    int file_shield;    // per rank between the king and its file's rearmost own pawn
    int side_shield;    // the same on each neighbouring file
    int missing_shield; // a shelter file without an own pawn in front of the king
    // Whole-board terms, when `board_terms` is on.
    bool board_terms;
    int blocked;        // unmoved d- or e-pawn with the square in front occupied
    int storm_weight;   // kings on opposite wings: weight of the enemy pawns' advance
    int open_king_file; // opposite wings: no enemy pawn on the king's file
    int open_side_file; // opposite wings: no enemy pawn on a neighbouring file
    // Knightmate terms, when `knightmate_terms` is on (the strong profile's records).
    bool knightmate_terms = false;
    int bishop_pair = 0;       // both bishops
    int one_step_mobility = 0; // per neighbouring square a one-step piece may go to
    int bishop_mobility = 0;   // per square a slider reaches, its capture included
    int rook_mobility = 0;
    int queen_mobility = 0;
    int royal_leaps = 0;                 // per leap of the royal piece not blocked by its own pieces
    int royal_guards = 0;                // per own one-step piece next to the royal piece
    int royal_attackers = 0;             // per enemy one-step piece or queen within two squares of it
    int passed_rank = 0;                 // a passed pawn, per rank it has advanced beyond its third
    const PieceTables *tables = nullptr; // added piece-square values; none in the classic records
};

constexpr PhaseParams opening_params = {
    .backward = 3,
    .exempt_start_rank = true,
    .isolated = 2,
    .open_backward = 3,
    .open_isolated = 5,
    .doubled = 2,
    .passed_multiple = 1,
    .passed_bonus = 10,
    .seventh_rank = 8,
    .queen_development = 4,
    .white_king = &white_king_table,
    .black_king = &black_king_table,
    .shelter = true,
    .castled_bonus = 12,
    .uncastled = 4,
    .uncastled_open = 10,
    .file_shield = 5,
    .side_shield = 4,
    .missing_shield = 8,
    .board_terms = true,
    .blocked = 7,
    .storm_weight = 1,
    .open_king_file = 6,
    .open_side_file = 4,
};

// King safety weighs most here: the storm counts three times, missing shelter 12 per file.
constexpr PhaseParams middlegame_params = {
    .backward = 5,
    .exempt_start_rank = false,
    .isolated = 3,
    .open_backward = 4,
    .open_isolated = 8,
    .doubled = 2,
    .passed_multiple = 2,
    .passed_bonus = 15,
    .seventh_rank = 8,
    .queen_development = 0,
    .white_king = &white_king_table,
    .black_king = &black_king_table,
    .shelter = true,
    .castled_bonus = 20,
    .uncastled = 7,
    .uncastled_open = 15,
    .file_shield = 8,
    .side_shield = 7,
    .missing_shield = 12,
    .board_terms = true,
    .blocked = 5,
    .storm_weight = 3,
    .open_king_file = 8,
    .open_side_file = 6,
};

// Passed pawns dominate; the king only seeks the centre.
constexpr PhaseParams endgame_params = {
    .backward = 8,
    .exempt_start_rank = false,
    .isolated = 5,
    .open_backward = 3,
    .open_isolated = 5,
    .doubled = 3,
    .passed_multiple = 3,
    .passed_bonus = 18,
    .seventh_rank = 12,
    .queen_development = 0,
    .white_king = &king_endgame_table,
    .black_king = &king_endgame_table,
    .shelter = false,
    .castled_bonus = 0,
    .uncastled = 0,
    .uncastled_open = 0,
    .file_shield = 0,
    .side_shield = 0,
    .missing_shield = 0,
    .board_terms = false,
    .blocked = 0,
    .storm_weight = 0,
    .open_king_file = 0,
    .open_side_file = 0,
};
