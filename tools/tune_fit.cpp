// The tuner's model and fit. The frame is linear in every weight the tuner fits: a sample's score
// is a constant (material and the frame's own tables) plus each weight of its record times a
// coefficient. The coefficients of the scalar fields come from the frame itself, run with one
// field at 1; the table coefficients are the pieces on their squares. check_linear proves the
// model equal to the frame sample by sample.
#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

#include "tools/tune.h"
#include "eval/eval.h"

namespace {

// Block b takes samples n*b/64 up to n*(b+1)/64. With 1000 samples, block 1 takes 15 to 30.
// Floating-point sums depend on the order of adding, so each block is summed alone and the blocks
// are then added in number order.
constexpr int BLOCKS = 64; // fixed: the sums are the same whatever the number of threads
constexpr int START_PIECES[ANCHORS] = {14, 4, 0};

// The two colours of a piece are neighbouring codes and share one table. Codes without a table
// give -1, which linearise uses to skip a square.
int table_of(int code) {
    for (int t = 0; t < 6; t++)
        if (code == TABLE_CODES[t] || code == TABLE_CODES[t] + 1) return t;
    return -1;
}

// The scalar fields come first in a record, then the tables one after another: square 10 of table
// 1 is weight BLENDED_FIELDS + 74.
int table_weight(int table, int sq64) { return BLENDED_FIELDS + table * 64 + sq64; }
Square square_of(int sq64) { return make_square(sq64 % 8, sq64 / 8); }
// Keeps the file and turns the ranks over, since a Grid starts with the eighth rank: a1 (0) goes
// to cell 56, h8 (63) to cell 7.
int cell_of(int sq64) { return (7 - sq64 / 8) * 8 + sq64 % 8; } // a Grid's index

// Runs body(block) for blocks 0..BLOCKS-1 on the threads.
template <class Body> void parallel_blocks(int threads, Body body) {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([&, t] {
            // Thread t takes every threads-th block: of 4 threads, thread 1 runs 1, 5, 9 and so on
            // to 61. Bodies run at the same time, so each may write only what belongs to its own
            // block. threads must be at least 1, or no block runs.
            for (int b = t; b < BLOCKS; b += threads) body(b);
        });
    for (auto &th : pool) th.join();
}

// The expected result for White from a score in White's view: 0 gives 0.5, and 400 with k = 1
// gives 1 / 1.1, about 0.91.
double sigmoid(double score, double k) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

// A record's weights, read back from its fields and tables.
void read_record(const PhaseParams &p, double *out) {
    for (int f = 0; f < BLENDED_FIELDS; f++) out[f] = p.*(blended_fields[f]);
    for (int sq = 0; sq < 64; sq++) {
        // Tables are read through White's side, the view the weights are kept in; a record without
        // tables reads as zeros.
        for (int t = 0; t < 6; t++)
            out[table_weight(t, sq)] = p.tables ? p.tables->piece[TABLE_CODES[t]][square_of(sq)] : 0;
        out[table_weight(TABLE_PASSED, sq)] = p.tables ? p.tables->passed[WHITE][square_of(sq)] : 0;
    }
}

// Each count's weights, blended from the anchors' as the engine blends them but unrounded.
// A count's record: `share` of anchor `hi`'s weights and the rest of anchor hi + 1's.
struct Share {
    int hi;
    double share;
};
Share share_of(const Anchors &shape, int count) {
    // With anchors at 14, 4 and 0 pieces, a count of 9 lies between the first two and takes (9 -
    // 4) / (14 - 4) = 0.5 of each; a count of 1 takes 0.25 of the second and 0.75 of the third.
    const int k = anchor_above(shape, count);
    return {k, double(count - shape[k + 1].pieces) / (shape[k].pieces - shape[k + 1].pieces)};
}

// The result is one flat array, PER_ANCHOR weights for each count in turn. Leaving out the
// rounding lets the error respond to steps smaller than one point, which the descent needs.
std::vector<double> count_weights(const Weights &w, const Anchors &shape) {
    std::vector<double> out(BLEND_COUNTS * PER_ANCHOR);
    for (int n = 0; n < BLEND_COUNTS; n++) {
        const auto [k, l] = share_of(shape, n);
        for (int j = 0; j < PER_ANCHOR; j++)
            out[n * PER_ANCHOR + j] = l * w.w[k * PER_ANCHOR + j] + (1 - l) * w.w[(k + 1) * PER_ANCHOR + j];
    }
    return out;
}

double score_of(const Linear &lin, const double *count_w, size_t i) {
    const double *w = count_w + lin.count[i] * PER_ANCHOR;
    double v = lin.base[i];
    // The sum visits just the weights that touch this sample. start has one entry more than there
    // are samples, so i + 1 is valid for the last one too.
    for (uint32_t j = lin.start[i]; j < lin.start[i + 1]; j++) v += w[lin.index[j]] * lin.coef[j];
    return v;
}

// The records with every fitted weight at 0: what stays fixed.
std::array<PhaseParams, BLEND_COUNTS> fixed_records() {
    Anchors zero = start_anchors();
    for (Anchor &a : zero) {
        for (const auto f : blended_fields) a.params.*f = 0;
        a.tables = PieceTables{};
    }
    const auto tables = std::make_unique<std::array<PieceTables, BLEND_COUNTS>>(blend_tables(zero));
    auto records = blend_records(zero, *tables);
    // The blended tables die when this function returns, so no record may keep a pointer to them.
    // They were blended from zeros, so nothing is lost.
    for (PhaseParams &p : records) p.tables = nullptr;
    return records;
}

} // namespace

Anchors start_anchors() {
    const PhaseParams classic[ANCHORS] = {opening_params, middlegame_params, endgame_params};
    const Grid *kings[ANCHORS] = {&grids::white_king, &grids::white_king, &grids::king_endgame};
    Anchors a{};
    for (int k = 0; k < ANCHORS; k++) {
        PhaseParams p = classic[k];
        // The passed pawns' share of the pawn table and the king's table move into the added tables.
        std::array<Grid, 6> grids{};
        // The other five grids stay zero because the frame still adds its own tables for those
        // pieces; filling them here would count those tables twice.
        grids[5] = *kings[k];
        Grid passed{};
        for (int i = 0; i < 64; i++) passed[i] = p.passed_multiple * grids::white_pawn[i];
        // The passed pawns' share now sits in the added table, so the multiple goes to 0 to keep
        // it from counting twice: a multiple of 2 on a square worth 10 becomes 20 in `passed`. The
        // king's own tables are replaced by no_table for the same reason.
        p.passed_multiple = 0;
        p.white_king = p.black_king = &no_table;
        p.shelter = p.board_terms = p.knightmate_terms = true;
        p.tables = nullptr;
        a[k] = Anchor{START_PIECES[k], p, piece_tables(grids, passed)};
    }
    return a;
}

Weights weights_of(const Anchors &a) {
    Weights w;
    w.w.assign(ANCHORS * PER_ANCHOR, 0.0);
    for (int k = 0; k < ANCHORS; k++) {
        PhaseParams p = a[k].params;
        // The anchor keeps its tables beside its params, whose own pointer start_anchors leaves
        // null. Without this line on the copy, the table weights would read as zeros.
        p.tables = &a[k].tables;
        read_record(p, &w.w[k * PER_ANCHOR]);
    }
    return w;
}

Anchors anchors_of(const Weights &w) {
    // Whatever is not fitted, such as the piece counts and the switches, comes from the start; the
    // loop overwrites just the fitted fields and tables.
    Anchors a = start_anchors();
    for (int k = 0; k < ANCHORS; k++) {
        const double *p = &w.w[k * PER_ANCHOR];
        for (int f = 0; f < BLENDED_FIELDS; f++)
            a[k].params.*(blended_fields[f]) = static_cast<int>(std::lround(p[f]));
        std::array<Grid, 6> grids{};
        Grid passed{};
        for (int sq = 0; sq < 64; sq++) {
            for (int t = 0; t < 6; t++)
                grids[t][cell_of(sq)] = static_cast<int>(std::lround(p[table_weight(t, sq)]));
            passed[cell_of(sq)] = static_cast<int>(std::lround(p[table_weight(TABLE_PASSED, sq)]));
        }
        a[k].tables = piece_tables(grids, passed);
    }
    return a;
}

// Turns each sample into a base score and a sparse list of coefficients, so that the fit never has
// to run the frame again. Each block fills its own Part, and the parts are joined at the end.
Linear linearise(const std::vector<Sample> &samples, int threads) {
    const size_t n = samples.size();
    const auto fixed = fixed_records();
    struct Part {
        std::vector<float> base, coef;
        std::vector<uint8_t> count;
        std::vector<uint32_t> length;
        std::vector<uint16_t> index;
    };
    std::vector<Part> parts(BLOCKS);
    parallel_blocks(threads, [&](int b) {
        Part &part = parts[b];
        auto pos = std::make_unique<Position>();
        init_game(*pos);
        // The block's own copy, since the loop below changes its fields while other threads
        // evaluate with theirs.
        auto one = fixed;
        for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
            const Sample &s = samples[i];
            unpack(s, *pos);
            // Captures of promoted pieces can take the count below 0; such samples use the record
            // of count 0.
            const int count = std::clamp<int>(s.piece_count, 0, BLEND_COUNTS - 1);
            PhaseParams &rec = one[count];
            // The frame scores for the side to move; the sign turns that into White's view, in
            // which the results and the fit are kept.
            const int sign = s.side == WHITE ? 1 : -1;
            const int base = sign * evaluate_with(*pos, rec);
            part.base.push_back(static_cast<float>(base));
            part.count.push_back(static_cast<uint8_t>(count));
            const size_t before = part.index.size();
            auto add = [&](int weight, int c) {
                part.index.push_back(static_cast<uint16_t>(weight));
                part.coef.push_back(static_cast<float>(c));
            };
            for (int f = 0; f < BLENDED_FIELDS; f++) {
                // As the score is linear in the field, the change from 0 to 1 is its whole
                // coefficient: a base of 35 and a score of 38 give 3. The field must return to 0
                // before the next one is tried, or both would be measured together.
                rec.*(blended_fields[f]) = 1;
                const int c = sign * evaluate_with(*pos, rec) - base;
                rec.*(blended_fields[f]) = 0;
                if (c != 0) add(f, c);
            }
            // Pawns per file, by colour and rank (0..7 from White's side), for the passed pawns.
            int lowest[2][10], highest[2][10];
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
                const int mirrored = (7 - sq / 8) * 8 + sq % 8;
                // Black's pieces use the same weights from the mirrored square with the opposite
                // sign: a black pawn on e5 (36) adds -1 to the pawn table's e4 (28).
                add(table_weight(t, white ? sq : mirrored), white ? 1 : -1);
                if (t != 0) continue;
                // Passed as the frame counts it: no enemy pawn on its file, none ahead beside it.
                const int f = sq % 8 + 1, r = sq / 8;
                // For a white pawn on e5 (r = 4), a black pawn anywhere on the e-file, even behind
                // it, denies the status; on the d- and f-files only one on the sixth rank or above
                // does.
                const bool passed =
                    white ? highest[BLACK][f] < 0 && highest[BLACK][f - 1] <= r && highest[BLACK][f + 1] <= r
                          : lowest[WHITE][f] > 7 && lowest[WHITE][f - 1] >= r && lowest[WHITE][f + 1] >= r;
                if (passed) add(table_weight(TABLE_PASSED, white ? sq : mirrored), white ? 1 : -1);
            }
            // A block cannot know how many coefficients the blocks before it produce, so it stores
            // lengths, and the join turns them into offsets.
            part.length.push_back(static_cast<uint32_t>(part.index.size() - before));
        }
    });
    Linear lin;
    lin.start.push_back(0);
    // Joining in block order restores the order of the samples, so entry i of each per-sample
    // array belongs to samples[i].
    for (const Part &p : parts) {
        lin.base.insert(lin.base.end(), p.base.begin(), p.base.end());
        lin.count.insert(lin.count.end(), p.count.begin(), p.count.end());
        lin.index.insert(lin.index.end(), p.index.begin(), p.index.end());
        lin.coef.insert(lin.coef.end(), p.coef.begin(), p.coef.end());
        // Lengths 3 and 5 give starts 0, 3 and 8. The offsets have 32 bits, so the coefficients of
        // all samples together must number fewer than 2^32.
        for (uint32_t c : p.length) lin.start.push_back(lin.start.back() + c);
    }
    for (const Sample &s : samples) lin.result.push_back(s.result);
    return lin;
}

long check_linear(const std::vector<Sample> &samples, const Linear &lin, const Anchors &a, int threads) {
    const auto tables = std::make_unique<std::array<PieceTables, BLEND_COUNTS>>(blend_tables(a));
    const auto records = blend_records(a, *tables);
    std::vector<double> count_w(BLEND_COUNTS * PER_ANCHOR);
    // The weights are read from the very records the frame runs with, not from count_weights, so
    // that the rounding of the blend does not show up as a difference.
    for (int n = 0; n < BLEND_COUNTS; n++) read_record(records[n], &count_w[n * PER_ANCHOR]);
    std::vector<long> wrong(BLOCKS, 0);
    const size_t n = samples.size();
    parallel_blocks(threads, [&](int b) {
        auto pos = std::make_unique<Position>();
        init_game(*pos);
        for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
            unpack(samples[i], *pos);
            const int sign = samples[i].side == WHITE ? 1 : -1;
            const int frame = sign * evaluate_with(*pos, records[lin.count[i]]);
            // The frame's score is a whole number; rounding the model's sum removes floating-point
            // noise before the two are compared.
            if (std::lround(score_of(lin, count_w.data(), i)) != frame) wrong[b]++;
        }
    });
    long total = 0;
    for (long v : wrong) total += v;
    return total;
}

// The mean squared difference between result and expected result. lin must hold at least one
// sample, as the sum is divided by their number.
double error(const Linear &lin, const Weights &w, double k, int threads) {
    const size_t n = lin.base.size();
    const std::vector<double> count_w = count_weights(w, start_anchors());
    std::vector<double> sums(BLOCKS, 0.0);
    parallel_blocks(threads, [&](int b) {
        double sum = 0;
        for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
            const double d = lin.result[i] - sigmoid(score_of(lin, count_w.data(), i), k);
            sum += d * d;
        }
        sums[b] = sum;
    });
    double total = 0;
    for (double v : sums) total += v;
    return total / static_cast<double>(n);
}

double fit_scale(const Linear &lin, const Weights &w, int threads) {
    double k = 1.0, best = error(lin, w, k, threads);
    // Walks k up, then down, for as long as the error falls, then halves the step: 0.5, 0.25 and
    // so on to about 0.004. Stopping on an equal error keeps a flat stretch from looping forever.
    for (double step = 0.5; step > 0.002; step /= 2)
        for (double dir : {1.0, -1.0})
            for (;;) {
                const double e = error(lin, w, k + dir * step, threads);
                if (e >= best) break;
                best = e;
                k += dir * step;
            }
    return k;
}

double fit(const Linear &lin, Weights &w, double k, int iterations, int threads) {
    const size_t n = lin.base.size();
    const size_t m = w.w.size();
    const Anchors shape = start_anchors();
    const Weights start = w;
    std::vector<double> first(m, 0.0), second(m, 0.0);
    std::vector<std::vector<double>> grads(BLOCKS, std::vector<double>(BLEND_COUNTS * PER_ANCHOR));
    constexpr double beta1 = 0.9, beta2 = 0.999, rate = 1.0;
    // A light pull towards the start: weights that few positions see stay near it.
    constexpr double decay = 1e-9;
    // The constant part of the sigmoid's slope: its derivative by the score is p * (1 - p) * k *
    // ln(10) / 400.
    const double scale = k * std::log(10.0) / 400.0;
    for (int it = 1; it <= iterations; it++) {
        const std::vector<double> count_w = count_weights(w, shape);
        parallel_blocks(threads, [&](int b) {
            std::vector<double> &g = grads[b];
            std::fill(g.begin(), g.end(), 0.0);
            for (size_t i = n * b / BLOCKS; i < n * (b + 1) / BLOCKS; i++) {
                const double p = sigmoid(score_of(lin, count_w.data(), i), k);
                // The squared error's derivative by the score. A won game predicted at 0.5 gives
                // -0.25 * scale: negative, so the descent raises the weights with positive
                // coefficients.
                const double d = -2.0 * (lin.result[i] - p) * p * (1 - p) * scale;
                double *gc = &g[lin.count[i] * PER_ANCHOR];
                for (uint32_t j = lin.start[i]; j < lin.start[i + 1]; j++)
                    gc[lin.index[j]] += d * lin.coef[j];
            }
        });
        // Each count's gradient goes to the two anchors around it, by their shares of its weights.
        std::vector<double> g(m, 0.0);
        for (int c = 0; c < BLEND_COUNTS; c++) {
            const auto [a, l] = share_of(shape, c);
            for (int j = 0; j < PER_ANCHOR; j++) {
                double sum = 0;
                for (int b = 0; b < BLOCKS; b++) sum += grads[b][c * PER_ANCHOR + j];
                g[a * PER_ANCHOR + j] += l * sum;
                g[(a + 1) * PER_ANCHOR + j] += (1 - l) * sum;
            }
        }
        // The rate falls in a straight line to a tenth: over 100 iterations from 0.991 to 0.1, so
        // that the last steps settle.
        const double lr = rate * (1.0 - 0.9 * it / iterations);
        for (size_t j = 0; j < m; j++) {
            // The second term is the slope of decay * (w - start)^2. That pull steers the steps
            // but is not part of the error returned.
            const double gj = g[j] / static_cast<double>(n) + 2 * decay * (w.w[j] - start.w[j]);
            first[j] = beta1 * first[j] + (1 - beta1) * gj;
            second[j] = beta2 * second[j] + (1 - beta2) * gj * gj;
            // Adam's correction for averages that began at zero: in iteration 1, first is 0.1 * gj
            // and is divided by 0.1. The first step is thus about lr whatever the gradient's size,
            // and a weight with no gradient stays put.
            const double mh = first[j] / (1 - std::pow(beta1, it)),
                         vh = second[j] / (1 - std::pow(beta2, it));
            w.w[j] -= lr * mh / (std::sqrt(vh) + 1e-12);
        }
        for (int a = 0; a < ANCHORS; a++) {
            double *p = &w.w[a * PER_ANCHOR];
            const double *p0 = &start.w[a * PER_ANCHOR];
            // Each piece table keeps its mean over the squares its piece can stand on.
            for (int t = 0; t < 6; t++) {
                // Pawns stand on the second to seventh ranks, squares 8 to 55; the other squares
                // would distort their mean.
                const int lo = t == 0 ? 8 : 0, hi = t == 0 ? 56 : 64;
                double shift = 0;
                for (int sq = lo; sq < hi; sq++) shift += p[table_weight(t, sq)] - p0[table_weight(t, sq)];
                shift /= hi - lo;
                // If a table has risen by 3 on average, each of its squares drops by 3. The passed
                // pawns' table is outside this loop, so its mean is free to move.
                for (int sq = lo; sq < hi; sq++) p[table_weight(t, sq)] -= shift;
            }
            // The pieces' and passed pawns' tables read the same from either wing; the royal
            // piece castles to one wing and the pawns' centre squares differ.
            for (int t = 1; t < TABLES; t++) {
                if (t == 5) continue;
                for (int sq = 0; sq < 64; sq++) {
                    // The same rank with the file turned over: b2 (9) pairs with g2 (14). The test
                    // below handles each pair once.
                    const int other = sq - sq % 8 + 7 - sq % 8;
                    if (other < sq) continue;
                    double &x = p[table_weight(t, sq)], &y = p[table_weight(t, other)];
                    // Averaging a pair keeps its sum, so the mean restored above still holds.
                    x = y = (x + y) / 2;
                }
            }
        }
    }
    // Measured on the final, still unrounded weights, after the last shift and averaging; w itself
    // has been changed in place.
    return error(lin, w, k, threads);
}
