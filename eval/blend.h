// The strong profile's records by the number of pieces: each weight runs linearly between anchor
// records (for example 14, 4 and 0 pieces), so that the evaluation changes smoothly as pieces
// come off instead of jumping where one phase ends. Material, the flags and the frame's king
// tables are the same for every count; the king's squares live in the added royal table.
#pragma once

#include <array>

#include "eval/params.h"

constexpr int BLEND_COUNTS = 15; // records for 0..14 pieces; more (after promotions) use the last

// The weights that run between the anchors.
constexpr int PhaseParams::*blended_fields[] = {
    &PhaseParams::backward,      &PhaseParams::isolated,          &PhaseParams::open_backward,
    &PhaseParams::open_isolated, &PhaseParams::doubled,           &PhaseParams::passed_bonus,
    &PhaseParams::seventh_rank,  &PhaseParams::queen_development, &PhaseParams::castled_bonus,
    &PhaseParams::uncastled,     &PhaseParams::uncastled_open,    &PhaseParams::file_shield,
    &PhaseParams::side_shield,   &PhaseParams::missing_shield,    &PhaseParams::blocked,
    &PhaseParams::storm_weight,  &PhaseParams::open_king_file,    &PhaseParams::open_side_file,
    &PhaseParams::bishop_pair,   &PhaseParams::one_step_mobility, &PhaseParams::bishop_mobility,
    &PhaseParams::rook_mobility, &PhaseParams::queen_mobility,    &PhaseParams::royal_leaps,
    &PhaseParams::royal_guards,  &PhaseParams::royal_attackers,   &PhaseParams::passed_rank,
};
constexpr int BLENDED_FIELDS = sizeof(blended_fields) / sizeof(blended_fields[0]);

inline constexpr BoardTable no_table{};

struct Anchor {
    int pieces;
    PhaseParams params; // its tables pointer is not read
    PieceTables tables;
};
constexpr int ANCHORS = 3;
using Anchors = std::array<Anchor, ANCHORS>; // by falling number of pieces, the first at 14, the last at 0

// The anchors around a count: a[k].pieces >= n >= a[k + 1].pieces.
constexpr int anchor_above(const Anchors &a, int n) {
    int k = 0;
    while (k + 2 < ANCHORS && n < a[k + 1].pieces) k++;
    return k;
}

// (hi * (n - n_lo) + lo * (n_hi - n)) / (n_hi - n_lo), rounded to the nearest, halves away from 0.
constexpr int blend_value(int hi, int lo, int n, int n_hi, int n_lo) {
    const int num = hi * (n - n_lo) + lo * (n_hi - n), den = n_hi - n_lo;
    return num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den));
}

constexpr std::array<PieceTables, BLEND_COUNTS> blend_tables(const Anchors &a) {
    std::array<PieceTables, BLEND_COUNTS> out{};
    for (int n = 0; n < BLEND_COUNTS; n++) {
        const int k = anchor_above(a, n);
        const Anchor &hi = a[k], &lo = a[k + 1];
        // The playing squares and the pieces only: the frame squares, FRAME and EMPTY stay 0, and
        // the compiler's budget for constant evaluation holds (clang's is a million steps).
        for (int i = 0; i < 64; i++) {
            const Square sq = make_square(i % 8, i / 8);
            for (int c = WPAWN; c <= BBISHOP; c++)
                out[n].piece[c][sq] =
                    blend_value(hi.tables.piece[c][sq], lo.tables.piece[c][sq], n, hi.pieces, lo.pieces);
            for (int c = 0; c < 2; c++)
                out[n].passed[c][sq] =
                    blend_value(hi.tables.passed[c][sq], lo.tables.passed[c][sq], n, hi.pieces, lo.pieces);
        }
    }
    return out;
}

// The record for each count; its tables are `tables`' entry of the same count.
constexpr std::array<PhaseParams, BLEND_COUNTS>
blend_records(const Anchors &a, const std::array<PieceTables, BLEND_COUNTS> &tables) {
    std::array<PhaseParams, BLEND_COUNTS> out{};
    for (int n = 0; n < BLEND_COUNTS; n++) {
        const int k = anchor_above(a, n);
        const Anchor &hi = a[k], &lo = a[k + 1];
        PhaseParams p = a[0].params;
        for (const auto f : blended_fields)
            p.*f = blend_value(hi.params.*f, lo.params.*f, n, hi.pieces, lo.pieces);
        p.exempt_start_rank = n >= OPENING_MIN_PIECES;
        p.tables = &tables[n];
        out[n] = p;
    }
    return out;
}
