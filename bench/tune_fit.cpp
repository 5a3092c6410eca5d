// The tuner's model and fit. The frame is linear in every weight the tuner fits: a sample's score
// is a constant (material and the frame's own tables) plus each weight times its coefficient.
// The coefficients of the scalar fields come from the frame itself, run with one field at 1; the
// table coefficients are the pieces on their squares. check_linear proves the model equal to the
// frame sample by sample.
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "bench/tune.h"
#include "eval/eval.h"

#define F(f) {#f, &PhaseParams::f}
// A field's place in this list is its weight number within a phase. An entry must be an int in
// which the evaluation is linear, because linearise measures its coefficient by setting it to 1.
const Field fields[] = {
    F(backward),        F(isolated),          F(open_backward),   F(open_isolated),    F(doubled),
    F(passed_bonus),    F(seventh_rank),      F(queen_development), F(castled_bonus),  F(uncastled),
    F(uncastled_open),  F(file_shield),       F(side_shield),     F(missing_shield),   F(blocked),
    F(storm_weight),    F(open_king_file),    F(open_side_file),  F(bishop_pair),      F(one_step_mobility),
    F(bishop_mobility), F(rook_mobility),     F(queen_mobility),  F(royal_leaps),      F(royal_guards),
    F(royal_attackers), F(passed_rank),
};
#undef F
const int field_count = sizeof(fields) / sizeof(fields[0]);

// With the 27 fields above this is 27 + 7 * 64 = 475 weights a phase, 1425 for the three.
int weights_per_phase() { return field_count + TABLES * 64; }

// Both bounds belong to the earlier phase: a count equal to OPENING_MIN_PIECES is still opening,
// one equal to MIDDLEGAME_MIN_PIECES still middlegame.
int phase_index(int piece_count) {
    if (piece_count >= OPENING_MIN_PIECES) return 0;
    if (piece_count < MIDDLEGAME_MIN_PIECES) return 2;
    return 1;
}

namespace {

// The place in this list is the table number, so the order must match the tables' order in tune.h.
constexpr int white_codes[6] = {WPAWN, WKNIGHT, WBISHOP, WROOK, WQUEEN, WKING};

// A black piece's code is its white code plus one, so both colours share a table. Codes that
// belong to no piece give -1.
int table_of(int code) {
    for (int t = 0; t < 6; t++)
        if (code == white_codes[t] || code == white_codes[t] + 1) return t;
    return -1;
}

// Numbers a weight within one phase; callers add phase * weights_per_phase(). Square e4 (28) of
// the passed table is 27 + 6 * 64 + 28 = 439.
int table_weight(int table, int sq64) { return field_count + table * 64 + sq64; }

// Runs body(block) for blocks 0..blocks-1 on the threads.
template <class Body> void parallel_blocks(int blocks, int threads, Body body) {
    // Thread t takes blocks t, t + threads and so on: of 4 threads, thread 1 runs 1, 5, 9. No
    // block is run twice, so a body may write to its own block's slot without a lock. With 0
    // threads no body would run.
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            for (int b = t; b < blocks; b += threads) body(b);
        });
    for (auto &th : pool) th.join();
}

constexpr int BLOCKS = 64; // fixed: the sums are the same whatever the number of threads

// Turns a score into an expected result: 0 gives 0.5, and at k = 1 a score of 400 gives 1 / 1.1,
// about 0.909.
double sigmoid(double score, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

// The sample's entries run from start[i] up to, not including, start[i + 1]. Each index already
// includes the phase offset, so only weights of the sample's own phase take part.
double score_of(const Linear &lin, const Weights &w, size_t i) {
    double v = lin.base[i];
    for (uint32_t j = lin.start[i]; j < lin.start[i + 1]; j++) v += w.w[lin.index[j]] * lin.coef[j];
    return v;
}

} // namespace

void start_records(PhaseParams out[3]) {
    out[0] = opening_params;
    out[1] = middlegame_params;
    out[2] = endgame_params;
    for (int ph = 0; ph < 3; ph++) out[ph].knightmate_terms = true;
}

void fixed_records(PhaseParams out[3]) {
    start_records(out);
    for (int ph = 0; ph < 3; ph++) {
        for (int f = 0; f < field_count; f++) out[ph].*(fields[f].field) = 0;
        // Not among the fitted fields, so the loop misses it; its effect is carried by the
        // passed-pawn table's weights instead.
        out[ph].passed_multiple = 0;
        out[ph].tables = nullptr;
        out[ph].knightmate_terms = true;
    }
}

Weights weights_of_records(const PhaseParams records[3], const PieceTables *tables[3]) {
    const int per = weights_per_phase();
    Weights w;
    w.w.assign(3 * per, 0.0);
    for (int ph = 0; ph < 3; ph++) {
        double *p = &w.w[ph * per];
        for (int f = 0; f < field_count; f++) p[f] = records[ph].*(fields[f].field);
        for (int sq = 0; sq < 64; sq++) {
            // Records index their tables by the board's own Square, the weights by 0 to 63 from
            // a1.
            const Square s = make_square(sq % 8, sq / 8);
            if (tables[ph])
                for (int t = 0; t < 6; t++) p[table_weight(t, sq)] = tables[ph]->piece[white_codes[t]][s];
            // Pawns stand on ranks 2 to 7 only, so the passed-pawn weights of the outer ranks stay
            // 0. Elsewhere the multiple is folded in: a multiple of 2 on a table value of 10 adds
            // 20.
            const int rank = sq / 8;
            if (rank >= 1 && rank <= 6)
                p[table_weight(TABLE_PASSED, sq)] = (tables[ph] ? tables[ph]->passed[WHITE][s] : 0) +
                                                    records[ph].passed_multiple * white_pawn_table[s];
        }
    }
    return w;
}

Linear linearise(const std::vector<Sample> &samples, int threads) {
    const size_t n = samples.size();
    const int per = weights_per_phase();
    PhaseParams fixed[3];
    fixed_records(fixed);
    struct Part {
        std::vector<float> base, coef;
        std::vector<uint32_t> count, index;
    };
    // Each block fills a part of its own, and the parts are joined in block order below, which
    // keeps the samples in their original order without locking.
    std::vector<Part> parts(BLOCKS);
    parallel_blocks(BLOCKS, threads, [&](int b) {
        Part &part = parts[b];
        auto pos = std::make_unique<Position>();
        init_game(*pos);
        PhaseParams one[3] = {fixed[0], fixed[1], fixed[2]};
        // Blocks are contiguous ranges that together cover each sample once: with 100 samples,
        // block 0 takes sample 0 and block 1 takes samples 1 and 2. A block may be empty.
        for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
            const Sample &s = samples[i];
            unpack(s, *pos);
            const int ph = phase_index(s.piece_count);
            const int sign = s.side == WHITE ? 1 : -1;
            // With every fitted weight at 0 this is the constant part; the sign turns the score of
            // the side to move into White's view.
            const int base = sign * evaluate_with(*pos, one[ph]);
            part.base.push_back(static_cast<float>(base));
            const size_t before = part.index.size();
            auto add = [&](int weight, int c) {
                part.index.push_back(static_cast<uint32_t>(ph * per + weight));
                part.coef.push_back(static_cast<float>(c));
            };
            for (int f = 0; f < field_count; f++) {
                // A field's coefficient is the change its value of 1 makes: a base of 35 that
                // becomes 37 gives 2. The field must go back to 0 before the next is measured, or
                // the two would mix. Zero coefficients are not stored.
                one[ph].*(fields[f].field) = 1;
                const int c = sign * evaluate_with(*pos, one[ph]) - base;
                one[ph].*(fields[f].field) = 0;
                if (c != 0) add(f, c);
            }
            // Pawns per file, by colour and rank (0..7 from White's side), for the passed pawns.
            int lowest[2][10], highest[2][10];
            // Files are numbered 1 to 8, with 0 and 9 as empty borders, so neighbours need no edge
            // test. The values 8 and -1 mark a file without pawns and pass the comparisons below.
            for (int c = 0; c < 2; c++)
                for (int f = 0; f < 10; f++) lowest[c][f] = 8, highest[c][f] = -1;
            for (int sq = 0; sq < 64; sq++) {
                const int code = s.board[sq];
                if (code != WPAWN && code != BPAWN) continue;
                const int c = code == WPAWN ? WHITE : BLACK, f = sq % 8 + 1, r = sq / 8;
                lowest[c][f] = std::min(lowest[c][f], r);
                highest[c][f] = std::max(highest[c][f], r);
            }
            for (int sq = 0; sq < 64; sq++) {
                const int code = s.board[sq];
                const int t = table_of(code);
                if (t < 0) continue;
                const bool white = (code & 1) == WHITE;
                // Black uses White's weights through the rank-flipped square with coefficient -1:
                // a black piece on e7 (52) reads the weight of e2 (12), and cancels the same white
                // piece there.
                const int mirrored = (7 - sq / 8) * 8 + sq % 8;
                add(table_weight(t, white ? sq : mirrored), white ? 1 : -1);
                if (t != 0) continue;
                // Passed as the frame counts it: no enemy pawn on its file, none ahead beside it.
                const int f = sq % 8 + 1, r = sq / 8;
                // For a white pawn on e5 (r = 4), a black pawn on d5 does not stand in the way but
                // one on d6 does. An enemy pawn on the same file counts even from behind.
                const bool passed = white ? highest[BLACK][f] < 0 && highest[BLACK][f - 1] <= r && highest[BLACK][f + 1] <= r
                                          : lowest[WHITE][f] > 7 && lowest[WHITE][f - 1] >= r && lowest[WHITE][f + 1] >= r;
                // This entry comes on top of the pawn table's, so a passed pawn adds two.
                if (passed) add(table_weight(TABLE_PASSED, white ? sq : mirrored), white ? 1 : -1);
            }
            part.count.push_back(static_cast<uint32_t>(part.index.size() - before));
        }
    });
    Linear lin;
    lin.start.push_back(0);
    for (const Part &p : parts) {
        lin.base.insert(lin.base.end(), p.base.begin(), p.base.end());
        lin.index.insert(lin.index.end(), p.index.begin(), p.index.end());
        lin.coef.insert(lin.coef.end(), p.coef.begin(), p.coef.end());
        // Counts become running offsets: samples with 3 and 5 entries give 0, 3, 8.
        for (uint32_t c : p.count) lin.start.push_back(lin.start.back() + c);
    }
    for (const Sample &s : samples) lin.result.push_back(s.result);
    return lin;
}

long check_linear(const std::vector<Sample> &samples, const Linear &lin, const Weights &w,
                  const PhaseParams records[3], int threads) {
    std::vector<long> wrong(BLOCKS, 0);
    const size_t n = samples.size();
    parallel_blocks(BLOCKS, threads, [&](int b) {
        auto pos = std::make_unique<Position>();
        init_game(*pos);
        for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
            unpack(samples[i], *pos);
            const int sign = samples[i].side == WHITE ? 1 : -1;
            const int frame = sign * evaluate_with(*pos, records[phase_index(samples[i].piece_count)]);
            // The frame's score is whole, so rounding removes only the float error of the sum. The
            // weights must be the records' own whole values; fractional ones would differ through
            // rounding alone.
            if (std::lround(score_of(lin, w, i)) != frame) wrong[b]++;
        }
    });
    long total = 0;
    for (long v : wrong) total += v;
    return total;
}

double error(const Linear &lin, const Weights &w, double k, int threads) {
    const size_t n = lin.base.size();
    std::vector<double> sums(BLOCKS, 0.0);
    parallel_blocks(BLOCKS, threads, [&](int b) {
        double sum = 0;
        for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
            const double d = lin.result[i] - sigmoid(score_of(lin, w, i), k);
            sum += d * d;
        }
        sums[b] = sum;
    });
    // Adding the block sums in a fixed order on one thread keeps floating-point rounding the same
    // for any thread count.
    double total = 0;
    for (double v : sums) total += v;
    return total / static_cast<double>(n);
}

double fit_scale(const Linear &lin, const Weights &w, int threads) {
    // Walks k from 1 in one direction while the error falls, then the other, and halves the step
    // from 0.5 down to about 0.0039.
    double k = 1.0, best = error(lin, w, k, threads);
    for (double step = 0.5; step > 0.002; step /= 2)
        for (double dir : {1.0, -1.0})
            for (;;) {
                const double e = error(lin, w, k + dir * step, threads);
                // An equal error also ends the walk, so a flat stretch cannot keep it going.
                if (e >= best) break;
                best = e;
                k += dir * step;
            }
    return k;
}

double fit(const Linear &lin, Weights &w, double k, int iterations, int threads) {
    const size_t n = lin.base.size();
    const size_t m = w.w.size();
    const int per = weights_per_phase();
    // Kept unchanged as the reference for both the pull and the tables' means.
    const Weights start = w;
    std::vector<double> first(m, 0.0), second(m, 0.0);
    std::vector<std::vector<double>> grads(BLOCKS, std::vector<double>(m));
    constexpr double beta1 = 0.9, beta2 = 0.999, rate = 1.0;
    // A light pull towards the start: weights that few positions see stay near it.
    constexpr double decay = 1e-9;
    // The constant factor in the logistic's slope by score, which is p * (1 - p) * k * ln(10) /
    // 400.
    const double scale = k * std::log(10.0) / 400.0;
    for (int it = 1; it <= iterations; it++) {
        parallel_blocks(BLOCKS, threads, [&](int b) {
            std::vector<double> &g = grads[b];
            std::fill(g.begin(), g.end(), 0.0);
            for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
                const double p = sigmoid(score_of(lin, w, i), k);
                const double d = -2.0 * (lin.result[i] - p) * p * (1 - p) * scale;
                for (uint32_t j = lin.start[i]; j < lin.start[i + 1]; j++) g[lin.index[j]] += d * lin.coef[j];
            }
        });
        // The step shrinks linearly: over 600 iterations it is 0.55 at the 300th and 0.1 at the
        // last.
        const double lr = rate * (1.0 - 0.9 * it / iterations);
        for (size_t j = 0; j < m; j++) {
            double g = 0;
            for (int b = 0; b < BLOCKS; b++) g += grads[b][j];
            g = g / static_cast<double>(n) + 2 * decay * (w.w[j] - start.w[j]);
            first[j] = beta1 * first[j] + (1 - beta1) * g;
            second[j] = beta2 * second[j] + (1 - beta2) * g * g;
            // Adam's correction for averages that start at 0: at iteration 1, first is 0.1 * g,
            // and dividing by 1 - 0.9 gives g back. Counting from 1 keeps the divisor above 0.
            const double mh = first[j] / (1 - std::pow(beta1, it)), vh = second[j] / (1 - std::pow(beta2, it));
            // The small term avoids 0 / 0 for a weight that no sample touches, which then gets a
            // step of 0.
            w.w[j] -= lr * mh / (std::sqrt(vh) + 1e-12);
        }
        // Each piece table keeps its mean over the squares its piece can stand on.
        for (int ph = 0; ph < 3; ph++)
            for (int t = 0; t < 6; t++) {
                // Pawns use squares 8 to 55, so their mean is taken over 48 squares rather than
                // 64.
                const int lo = t == 0 ? 8 : 0, hi = t == 0 ? 56 : 64;
                double shift = 0;
                for (int sq = lo; sq < hi; sq++) {
                    const int j = ph * per + table_weight(t, sq);
                    shift += w.w[j] - start.w[j];
                }
                shift /= hi - lo;
                // If a table has risen by 3 on average, 3 comes off each square; otherwise the
                // table would act as a change of the piece's value.
                for (int sq = lo; sq < hi; sq++) w.w[ph * per + table_weight(t, sq)] -= shift;
            }
        // The pieces' and passed pawns' tables read the same from either wing.
        for (int ph = 0; ph < 3; ph++)
            for (int t = 1; t < TABLES; t++) {
                if (t == 5) continue; // the royal piece castles to one wing
                for (int sq = 0; sq < 64; sq++) {
                    // The same rank with the file reversed: b1 (1) pairs with g1 (6). Each pair is
                    // handled once, from its lower square.
                    const int other = sq - sq % 8 + 7 - sq % 8;
                    if (other < sq) continue;
                    double &a = w.w[ph * per + table_weight(t, sq)], &b = w.w[ph * per + table_weight(t, other)];
                    // The average keeps the pair's sum, so the means restored above still hold.
                    a = b = (a + b) / 2;
                }
            }
    }
    // Measured again because the last step and the table adjustments changed w after its gradient
    // was taken.
    return error(lin, w, k, threads);
}
