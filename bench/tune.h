// The tuner's parts: quiet positions from games with their results, each position's score as a
// linear function of the strong records' weights, and the fit of those weights.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "eval/params.h"

// A position as the evaluation needs it.
struct Sample {
    uint8_t board[64]; // by square a1..h8
    uint64_t moved;    // square moved from or to
    uint8_t side, castled_white, castled_black, piece_count;
    float result; // 1 White won, 0.5 draw, 0 Black won
};

void unpack(const Sample &s, Position &pos);
// Quiet positions after the opening of the first max_games games (0: all); every tenth game goes
// to `held`. Returns the number of games read.
int read_games(const char *path, int max_games, std::vector<Sample> &fit, std::vector<Sample> &held);

// ---- The weights. Per phase: the scalar fields below, then one table of 64 squares (a1..h8,
// White's view) for each of the pawn, one-step piece, bishop, rook, queen and royal piece, and
// one for passed pawns, added to the frame's own tables.
struct Field {
    const char *name;
    int PhaseParams::*field;
};
extern const Field fields[];
extern const int field_count;
constexpr int TABLES = 7;
constexpr int TABLE_PASSED = 6;
int weights_per_phase();
int phase_index(int piece_count); // 0 opening, 1 middlegame, 2 endgame

struct Weights {
    std::vector<double> w; // 3 phases of weights_per_phase() each
};

// A sample's score for White: a constant and the weights' coefficients.
struct Linear {
    std::vector<float> base;         // per sample
    std::vector<uint32_t> start;     // per sample, into index/coef; one past the end at the back
    std::vector<uint32_t> index;     // weight number
    std::vector<float> coef;
    std::vector<float> result;
};

// The fit's start: the classic records, the Knightmate terms on at 0 and no tables. The same
// games therefore always give the same strong records.
void start_records(PhaseParams out[3]);
// The start with every fitted weight at 0: what stays fixed.
void fixed_records(PhaseParams out[3]);
// The weights of records (their passed-pawn multiple moved into the passed-pawn table, so that
// every term is linear).
Weights weights_of_records(const PhaseParams records[3], const PieceTables *tables[3]);
Linear linearise(const std::vector<Sample> &samples, int threads);
// The number of samples whose linear score differs from the frame's with these records.
long check_linear(const std::vector<Sample> &samples, const Linear &lin, const Weights &w,
                  const PhaseParams records[3], int threads);

double error(const Linear &lin, const Weights &w, double k, int threads);
double fit_scale(const Linear &lin, const Weights &w, int threads);
// Gradient descent from w; each table keeps its mean (material stays as set). Returns the error.
double fit(const Linear &lin, Weights &w, double k, int iterations, int threads);
