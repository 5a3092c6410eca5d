// The network's output: the output bucket of the board's piece count, the two perspectives' dot
// products (side to move first), the bias and the linear path, scaled to centipawns.
#include "eval/nnue.h"

namespace {

int output_bucket(const NnueNetwork &net, const NnueAccumulator &acc) {
    if (net.output_buckets == 1) return 0;
    int count = 0;
    for (int i = 0; i < 64; i++) count += acc.board[i] != EMPTY;
    return net.output_map[count];
}

// With screlu the dot products are at scale QA^2 x QB: divided once by QA (truncated).
int finish(const NnueNetwork &net, const NnueAccumulator &acc, int side, int bucket, int32_t us,
           int32_t them) {
    int64_t sum = int64_t{us} + them;
    if (net.screlu) sum /= NNUE_QA;
    sum += net.out_bias[bucket] + int64_t{acc.psqt[side]} - acc.psqt[side ^ 1];
    return static_cast<int>(sum * net.output_scale / (NNUE_QA * NNUE_QB));
}

} // namespace

int nnue_output(const NnueNetwork &net, const NnueAccumulator &acc, int side) {
    const int bucket = output_bucket(net, acc);
    const int16_t *w = net.out_weights.data() + size_t(bucket) * 2 * net.hidden;
    return finish(net, acc, side, bucket, nnue_dot(net, acc.values[side], w),
                  nnue_dot(net, acc.values[side ^ 1], w + net.hidden));
}

int nnue_output_portable(const NnueNetwork &net, const NnueAccumulator &acc, int side) {
    const int bucket = output_bucket(net, acc);
    const int16_t *w = net.out_weights.data() + size_t(bucket) * 2 * net.hidden;
    return finish(net, acc, side, bucket, nnue_dot_portable(net, acc.values[side], w),
                  nnue_dot_portable(net, acc.values[side ^ 1], w + net.hidden));
}
