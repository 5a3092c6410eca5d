// The tuner's parts: quiet positions from games with their results, each position's score as a
// linear function of the strong records' weights, and the fit of those weights.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"
#include "eval/blend.h"

// A position as the evaluation needs it.
struct Sample {
    uint8_t board[64]; // by square a1..h8
    uint64_t moved;    // square moved from or to
    uint8_t side, castled_white, castled_black;
    int8_t piece_count; // below 0 after captures of promoted pieces
    float result;       // 1 White won, 0.5 draw, 0 Black won
};

void unpack(const Sample &s, Position &pos);
// Quiet positions after the opening of the first max_games games (0: all); every tenth game goes
// to `held`. Returns the number of games read.
int read_games(const char *path, int max_games, std::vector<Sample> &fit, std::vector<Sample> &held);

// ---- The weights: per anchor (eval/blend.h), the blended scalar fields, then one table of 64
// squares (a1..h8, White's view) for each of the pawn, one-step piece, bishop, rook, queen and
// royal piece, and one for passed pawns, added to the frame's own tables. A position with n
// pieces is scored with the blend of the anchors around n.
constexpr int TABLES = 7;
constexpr int TABLE_PASSED = 6;
constexpr int PER_ANCHOR = BLENDED_FIELDS + TABLES * 64;

struct Weights {
    std::vector<double> w; // ANCHORS x PER_ANCHOR
};

// The fit's start: the classic weights (the opening's at 14 pieces, the middlegame's at 4, the
// endgame's at 0) with the Knightmate terms on at 0. The same games always give the same records.
Anchors start_anchors();
Weights weights_of(const Anchors &a);
Anchors anchors_of(const Weights &w); // rounded

// A sample's score for White: a constant and coefficients of the weights of its count's record.
struct Linear {
    std::vector<float> base;     // per sample
    std::vector<uint8_t> count;  // per sample: its record, 0..BLEND_COUNTS-1
    std::vector<uint32_t> start; // per sample, into index/coef; one past the end at the back
    std::vector<uint16_t> index; // weight number within a record, 0..PER_ANCHOR-1
    std::vector<float> coef;
    std::vector<float> result;
};

Linear linearise(const std::vector<Sample> &samples, int threads);
// The number of samples whose linear score differs from the frame's with the records that the
// rounded anchors blend to.
long check_linear(const std::vector<Sample> &samples, const Linear &lin, const Anchors &a, int threads);

double error(const Linear &lin, const Weights &w, double k, int threads);
double fit_scale(const Linear &lin, const Weights &w, int threads);
// Gradient descent from w; each table keeps its mean (material stays as set). Returns the error.
double fit(const Linear &lin, Weights &w, double k, int iterations, int threads);
